// Decoding settings files read from arbitrary bytes through the settings loader: a damaged file
// must end in the reader's error text (the record left with the defaults), never in a crash, a
// hang or an allocation that the bytes do not back.
#include "decoding_settings/file/DecodingSettingsFile.h"
#include "fuzz/FuzzInputFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzzing::CFuzzInputFile input("settings");
    if (!input.Write(data, size)) return 0;
    static CDecodingSettings* settings = new CDecodingSettings();
    CString error;
    ZuLoadDecodingSettings(*settings, input.Path().c_str(), error);
    return 0;
}
