// Reads one formula text per line and writes, tab-separated: the bracket check with repair
// (1 or 0), the repaired text, whether a comment was cut, the check without repair (1 or 0),
// and the text after the comparison normalisation of the formula editor's accepted text.
#include "operations/formula/FormulaText.h"
#include "ui/step_editors/model/EditorRules.h"

#include <iostream>
#include <string>

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        CString repaired(line.c_str());
        bool comment = false;
        const bool okRepair = ZuCheckFormulaBrackets(repaired, true, &comment);
        CString strict(line.c_str());
        const bool okStrict = ZuCheckFormulaBrackets(strict, false, nullptr);
        CString text("unchanged");
        CZuMSChanges none;
        ZuFinishFormulaEdit(text, true, CString(line.c_str()), none, nullptr, nullptr, nullptr, 0);
        std::cout << (okRepair ? 1 : 0) << '\t' << repaired.GetString() << '\t' << (comment ? 1 : 0) << '\t'
                  << (okStrict ? 1 : 0) << '\t' << text.GetString() << '\n';
    }
    return 0;
}
