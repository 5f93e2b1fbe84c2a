#include "ui/widgets/model/HistoryRules.h"

#include "platform/Registry.h"

#include <string>

int ZuFindHistoryEntry(const std::vector<CString>& list, const CString& text)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].CompareNoCase(text) == 0) return static_cast<int>(i);
    return -1;
}

bool ZuMoveTextToTop(std::vector<CString>& list, const CString& text)
{
    if (text.IsEmpty()) return false;
    const int found = ZuFindHistoryEntry(list, text);
    if (found >= 0) list.erase(list.begin() + found);
    list.insert(list.begin(), text);
    return true;
}

std::vector<CString> ZuLoadHistory(const CString& section, const ZuProfileReader& read)
{
    std::vector<CString> list;
    for (int i = 0; i < kZuHistorySize; ++i) {
        CString entry;
        entry.Format("%d", i);
        CString text = read(section, entry);
        if (!text.IsEmpty()) list.push_back(text);
    }
    return list;
}

bool ZuSaveHistory(const CString& section, const std::vector<CString>& list, const ZuProfileWriter& write)
{
    bool ok = true;
    for (size_t i = 0; i < list.size() && i < size_t(kZuHistorySize); ++i) {
        if (list[i].IsEmpty()) continue;
        CString entry;
        entry.Format("%d", static_cast<int>(i));
        if (!write(section, entry, list[i])) ok = false;
    }
    return ok;
}

CString ZuProfileKeyPath(const CString& registryKey, const CString& profileName, const CString& section)
{
    CString path = "Software/" + registryKey + "/" + profileName + "/" + section;
    path.Replace("\\", "/");
    return path;
}

CString ZuReadUserProfile(const CString& section, const CString& entry)
{
    DWORD type = 0;
    std::vector<unsigned char> data;
    if (!ZuRegQueryValue(ZuRegRoot::CurrentUser, ZuProfileKeyPath("Tessvar", "Marlowin", section), entry, type, data) ||
        (type != ZU_REG_SZ && type != ZU_REG_EXPAND_SZ))
        return CString();
    return CString(std::string(data.begin(), data.end()).c_str());
}

bool ZuWriteUserProfile(const CString& section, const CString& entry, const CString& text)
{
    const std::string bytes(text.GetString());
    return ZuRegSetValue(ZuRegRoot::CurrentUser, ZuProfileKeyPath("Tessvar", "Marlowin", section), entry, ZU_REG_SZ,
                         std::vector<unsigned char>(bytes.begin(), bytes.end()));
}
