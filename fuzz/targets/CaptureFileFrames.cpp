// Capture files read as frame records for the import: the input is the whole file (a classic pcap
// or a pcapng, told apart by its first word), read to the end with the reader's pointers and link
// types, including the Frame Relay header removal; every record must stay inside its buffer.
#include "capture/file/CaptureFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("capture", 0);
    if (fd < 0 || size > (1u << 20)) return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    CCaptureFile file;
    if (!file.Open(path.c_str()).IsEmpty()) return 0;
    file.GetLinkTypes();
    CCaptureFrame frame;
    CCaptureFrameExtras extras;
    for (int i = 0; i < 100000; ++i) {
        bool stop = false;
        CString error;
        if (!file.ReadFrame(frame, stop, error, i % 2 ? &extras : nullptr) && (stop || !error.IsEmpty())) break;
        file.GetPosition();
    }
    return 0;
}
