// Formula texts from flowchart files: parse (with and without the type check), evaluate against
// a resolver that answers every path with a number, a string or a list, copy the tree, and run
// the text helpers (bracket check with repair, normalising, renaming). Octet 0 picks the
// options; the rest is the text.
#include "operations/formula/FormulaNode.h"
#include "operations/formula/FormulaText.h"
#include "platform/Exceptions.h"

#include <string>

namespace {

void Answer(CFormula::Value& out, const char* name, int32_t*, const CArrayEx<CString>& names, int32_t index, void*,
            int64_t)
{
    const size_t h = std::string(name).size() + static_cast<size_t>(names.GetSize()) + static_cast<size_t>(index + 3);
    switch (h % 3) {
    case 0: out.SetNumber(static_cast<int64_t>(h) - 4); break;
    case 1: out.SetString(CString(name)); break;
    default:
        out.SetString("ab");
        out.next = std::make_unique<CFormula::Value>();
        out.next->SetNumber(0);
        out.next->next = std::make_unique<CFormula::Value>();
        out.next->next->SetString("xyz");
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096) return 0;
    const uint8_t opt = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CFormulaNode f;
    const uint32_t options = (opt & 1 ? CFormulaNode::FormulaTypeCheck : 0) | (opt & 2 ? 0x20 : 0);
    if (f.Parse(CString(text), nullptr, nullptr, options).IsEmpty()) {
        try {
            (void)f.EvaluateValue(&Answer, nullptr).GetText(opt >> 4);
            const CFormulaNode copy(f);
            (void)copy.SelectBranch(&Answer, nullptr);
        } catch (const COleException&) {
            // a bad computed index
        }
    }
    CString t(text);
    (void)ZuCheckFormulaBrackets(t, (opt & 4) != 0);
    CString n(text);
    ZuNormalizeComparisons(n);
    CString r(text);
    (void)ZuRenameInFormula(r, "x", "yy");
    return 0;
}
