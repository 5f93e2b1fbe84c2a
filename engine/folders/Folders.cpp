#include "engine/folders/Folders.h"

#include "foundation/system/AppShellHooks.h"

#include <climits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ZuEngineProductNames& Names()
{
    static ZuEngineProductNames names;
    return names;
}

CString ExecutableDir()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return CString();
    buf[n] = 0;
    CString path(buf);
    const int slash = path.ReverseFind('/');
    return slash > 0 ? path.Left(slash) : CString("/");
}

bool IsDir(const CString& path)
{
    struct stat st;
    return ::stat(path.GetString(), &st) == 0 && S_ISDIR(st.st_mode);
}

CString LocateInstallDir()
{
    CString dir = ZuReadInstallPath(ZuRegRoot::CurrentUser, ZuGetEngineProductNames().productName.GetString());
    if (!dir.IsEmpty()) return dir;
    const CString exe = ExecutableDir();
    const CString share = exe + "/../share/marlowin";
    return IsDir(share) ? share : exe;
}

CString& InstallDir()
{
    static CString dir = LocateInstallDir();
    return dir;
}

} // namespace

void ZuSetEngineProductNames(const ZuEngineProductNames& names)
{
    Names() = names;
}
const ZuEngineProductNames& ZuGetEngineProductNames()
{
    return Names();
}

CString ZuReadInstallPath(ZuRegRoot root, const char* productName)
{
    const CString key = CString("software\\") + ZuGetShellMakerName() + "\\" + productName + "\\General";
    DWORD type = 0;
    std::vector<unsigned char> data;
    if (!ZuRegQueryValue(root, key.GetString(), "Path", type, data) || type != ZU_REG_SZ) return CString();
    // The text ends at its terminating zero, or at the size when the data has none.
    size_t len = 0;
    while (len < data.size() && data[len] != 0)
        ++len;
    CString text(std::string(reinterpret_cast<const char*>(data.data()), len).c_str());
    while (!text.IsEmpty() && (text[text.GetLength() - 1] == '\\' || text[text.GetLength() - 1] == '/'))
        text = text.Left(text.GetLength() - 1);
    return text;
}

CString ZuGetInstallDir()
{
    return InstallDir();
}
void ZuReloadInstallDir()
{
    InstallDir() = LocateInstallDir();
}

CString& ZuGetExamplesDirRef()
{
    static CString dir;
    return dir;
}
CString ZuGetExamplesDir()
{
    return ZuGetExamplesDirRef();
}
CString ZuGetExtraFolder1()
{
    return CString();
}
CString ZuGetExtraFolder2()
{
    return CString();
}

const ZuScriptLangDescr* GetScriptLangDescr(int32_t kind)
{
    static const ZuScriptLangDescr descrs[7] = {
        {nullptr, "QDL", "", "", "", 0}, {nullptr, "", "", "", "", 0}, {nullptr, "", "", "", "", 0},
        {nullptr, "", "", "", "", 0},    {nullptr, "", "", "", "", 0}, {nullptr, "", "", "", "", 0},
        {nullptr, "", "", "", "", 0},
    };
    return kind >= 0 && kind < 7 ? &descrs[kind] : nullptr;
}
