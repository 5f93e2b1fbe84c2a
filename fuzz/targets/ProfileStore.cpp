// The per-user profile store's file form from arbitrary text: read and written back it reads back
// as the same (the writer writes only what the reader takes as written); read from its file in a
// private configuration folder, a value then stored under a key and name taken from the input
// reads back with its type and bytes, and every value read before under another key is still
// there, unchanged.
#include "fuzz/FuzzInputFile.h"
#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

// A private configuration folder for the process, its store file removed with each input.
const std::string& StoreFile()
{
    static const std::string s_file = [] {
        static const fuzzing::CFuzzFolder s_dir("profile");
        const std::string& dir = s_dir.Path();
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        return std::string(ZuRegistryFilePath().GetString());
    }();
    return s_file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CString once = ZuRegNormalizeStoreText(text);
    Check(ZuRegNormalizeStoreText(once.str()) == once);

    // The same text as the store file: a value of the input's choosing is stored and read back.
    const std::string& file = StoreFile();
    const std::string folder = file.substr(0, file.rfind('/'));
    std::string mk;
    for (size_t pos = folder.find('/', 1);; pos = folder.find('/', pos + 1)) {
        mk = pos == std::string::npos ? folder : folder.substr(0, pos);
        (void)::mkdir(mk.c_str(), 0700);
        if (pos == std::string::npos) break;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    const DWORD types[] = {ZU_REG_SZ, ZU_REG_EXPAND_SZ, ZU_REG_DWORD, ZU_REG_BINARY};
    const DWORD type = types[size ? data[0] % 4 : 0];
    std::vector<unsigned char> value(data + (size ? 1 : 0), data + size);
    if (type == ZU_REG_DWORD) value.resize(4);
    DWORD before = 0;
    std::vector<unsigned char> other;
    const bool hadOther = ZuRegQueryValue(ZuRegRoot::CurrentUser, "Software/Other", "Kept", before, other);
    if (ZuRegSetValue(ZuRegRoot::CurrentUser, "Software/Fuzz/Key", "Value", type, value)) {
        DWORD gotType = 0;
        std::vector<unsigned char> got;
        Check(ZuRegQueryValue(ZuRegRoot::CurrentUser, "Software\\Fuzz\\Key", "value", gotType, got));
        Check(gotType == type && got == value);
        DWORD after = 0;
        std::vector<unsigned char> still;
        Check(ZuRegQueryValue(ZuRegRoot::CurrentUser, "Software/Other", "Kept", after, still) == hadOther);
        Check(!hadOther || (after == before && still == other));
    }
    ::unlink(file.c_str());
    return 0;
}
