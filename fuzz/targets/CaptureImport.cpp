// The first half of the capture import over arbitrary bytes: the option octet answers the user
// interface (fuzz/CaptureImportFuzz.h), two octets give the length of a decoding settings file
// that follows (written where the import reads it), the rest is the capture file (classic pcap or
// pcapng). The capture is opened, the settings read, confirmed and written, the whole capture
// loaded into a trace; a Cancel gives no trace. When the trace goes, its store goes with it: no
// store file is ever left, and nothing crashes or leaks.
#include "fuzz/CaptureImportFuzz.h"

#include "capture/file/CaptureFile.h"
#include "capture/store/TraceCreator.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1u << 18)) return 0;
    fuzzing::ImportHome();
    const size_t settingsLength = std::min<size_t>(data[1] | data[2] << 8, size - 3);
    const std::string settingsFile = ZuGetDecodingSettingsPath().GetString();
    std::filesystem::create_directories(std::filesystem::path(settingsFile).parent_path());
    if (settingsLength > 0)
        std::ofstream(settingsFile, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + 3), static_cast<std::streamsize>(settingsLength));
    else
        std::filesystem::remove(settingsFile);
    const std::string path = fuzzing::CaptureFileOf(data + 3 + settingsLength, size - 3 - settingsLength);
    if (path.empty()) return 0;
    ZuSetCurrentRegistry(&fuzzing::ImportSet().reg);
    fuzzing::CAnsweringUI ui(data[0]);
    {
        CCaptureFile file;
        std::unique_ptr<CTraceCreator> trace;
        const CString error = file.ImportToTrace(path.c_str(), trace, ui, &fuzzing::ImportSet().ip);
        if (!error.IsEmpty() && trace) std::abort();
        if (error.IsEmpty() && !trace) std::abort();
        if (error == CTraceCreator::kCanceled && (data[0] & 1) == 0) std::abort();
    }
    if (fuzzing::StoreFilesLeft()) std::abort();
    ZuSetCurrentRegistry(nullptr);
    return 0;
}
