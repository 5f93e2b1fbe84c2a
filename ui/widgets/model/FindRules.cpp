#include "ui/widgets/model/FindRules.h"

#include "foundation/system/FileHelpers.h"
#include "ui/widgets/model/DocRules.h"
#include "ui/widgets/model/HistoryRules.h"

#include <regex.h>

CZuFindState& ZuGetFindState()
{
    static CZuFindState state;
    return state;
}

CString ZuCheckSearchFolder(const CString& folder)
{
    const CString stripped = ZuStripTrailingSlashes(folder);
    if (!stripped.IsEmpty() && ZuDirExists(stripped)) return CString();
    return ZuFormat("Folder '%s' doesn't exist", folder.GetString());
}

CString ZuCheckSearchPattern(const CString& text, bool matchCase)
{
    regex_t re;
    const int rc = regcomp(&re, text, REG_EXTENDED | REG_NOSUB | (matchCase ? 0 : REG_ICASE));
    if (rc == 0) {
        regfree(&re);
        return CString();
    }
    char message[256] = {};
    regerror(rc, &re, message, sizeof message);
    return ZuFormat("Error in regular expression: %s.", message);
}

std::vector<CString> ZuMergeFolders(const std::vector<CString>& history, const std::vector<CString>& offered)
{
    std::vector<CString> list = history;
    for (const CString& folder : offered)
        if (ZuFindHistoryEntry(list, folder) < 0) list.push_back(folder);
    return list;
}
