#include "app/core/DetailLevels.h"

#include "engine/settings/NativeDTReg.h"

namespace {
CString Capitalised(CString name)
{
    if (!name.IsEmpty() && name[0] >= 'a' && name[0] <= 'z') name.SetAt(0, static_cast<char>(name[0] - 'a' + 'A'));
    return name;
}
} // namespace

const std::vector<int32_t>& ZuMenuDetailLevels()
{
    static const std::vector<int32_t> levels = {0, 2}; // "minimal" and "full"
    return levels;
}

CString ZuDetailLevelName(int32_t level)
{
    return ZuGetVerbosityName(level, FALSE, nullptr);
}

CString ZuDetailLevelMenuText(int32_t level, bool flowchart)
{
    CString description;
    const CString name = ZuGetVerbosityName(level, flowchart ? TRUE : FALSE, &description);
    if (name.IsEmpty()) return CString();
    CString text = Capitalised(name);
    if (!description.IsEmpty()) text += " (" + description + ")";
    return text;
}

CString ZuDetailLevelControlText(int32_t level)
{
    const CString name = ZuGetVerbosityName(level, FALSE, nullptr);
    return name.IsEmpty() ? CString() : "Details level: " + Capitalised(name);
}
