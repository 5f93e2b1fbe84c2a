#include "app/core/Profile.h"

#include "app/core/ProductInfo.h"
#include "platform/Registry.h"

#include <cstring>
#include <string>

CString ZuProfileKey(const CString& section)
{
    ZuGetVersionInfo();
    CString key = "Software\\" + ZuGetCompanyInfo().makerName + "\\" + ZuGetProductInfo().profileName;
    if (!section.IsEmpty()) key += "\\" + section;
    key.Replace("\\", "/");
    return key;
}

bool ZuProfileGetBinary(const CString& section, const CString& entry, std::vector<BYTE>& out)
{
    DWORD type = 0;
    std::vector<unsigned char> data;
    if (!ZuRegQueryValue(ZuRegRoot::CurrentUser, ZuProfileKey(section), entry, type, data) || type != ZU_REG_BINARY)
        return false;
    out.assign(data.begin(), data.end());
    return true;
}

bool ZuProfileWriteBinary(const CString& section, const CString& entry, const std::vector<BYTE>& bytes)
{
    return ZuRegSetValue(ZuRegRoot::CurrentUser, ZuProfileKey(section), entry, ZU_REG_BINARY,
                         std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

int32_t ZuProfileGetInt(const CString& section, const CString& entry, int32_t defaultValue)
{
    DWORD type = 0;
    std::vector<unsigned char> data;
    if (!ZuRegQueryValue(ZuRegRoot::CurrentUser, ZuProfileKey(section), entry, type, data) || type != ZU_REG_DWORD ||
        data.size() != 4)
        return defaultValue;
    uint32_t v = 0;
    std::memcpy(&v, data.data(), 4);
    return static_cast<int32_t>(v);
}

bool ZuProfileWriteInt(const CString& section, const CString& entry, int32_t value)
{
    std::vector<unsigned char> data(4);
    const uint32_t v = static_cast<uint32_t>(value);
    std::memcpy(data.data(), &v, 4);
    return ZuRegSetValue(ZuRegRoot::CurrentUser, ZuProfileKey(section), entry, ZU_REG_DWORD, data);
}

bool ZuProfileGetString(const CString& section, const CString& entry, CString& out)
{
    DWORD type = 0;
    std::vector<unsigned char> data;
    if (!ZuRegQueryValue(ZuRegRoot::CurrentUser, ZuProfileKey(section), entry, type, data) ||
        (type != ZU_REG_SZ && type != ZU_REG_EXPAND_SZ))
        return false;
    out = CString(std::string(data.begin(), data.end()).c_str());
    return true;
}

bool ZuProfileWriteString(const CString& section, const CString& entry, const CString& text)
{
    const std::string bytes(text.GetString());
    return ZuRegSetValue(ZuRegRoot::CurrentUser, ZuProfileKey(section), entry, ZU_REG_SZ,
                         std::vector<unsigned char>(bytes.begin(), bytes.end()));
}
