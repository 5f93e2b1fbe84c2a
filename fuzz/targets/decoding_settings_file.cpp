// Decoding settings files read from arbitrary bytes through the settings loader: a damaged file
// must end in the reader's error text (the record left with the defaults), never in a crash, a
// hang or an allocation that the bytes do not back.
#include "decoding_settings/file/DecodingSettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::string p = "/tmp/zu-fuzz-settings-XXXXXX";
        const int fd = mkstemp(p.data());
        if (fd >= 0) close(fd);
        return p;
    }();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    static CDecodingSettings* settings = new CDecodingSettings();
    CString error;
    ZuLoadDecodingSettings(*settings, path.c_str(), error);
    return 0;
}
