// Classic pcap files: the input is the whole file, opened by path and read record by record to
// the end with a small buffer, so that records longer than the room are cut and skipped.
#include "capture/readers/PcapFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("pcap", 0);
    if (fd < 0 || size > (1u << 20)) return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    CPcapFile file;
    CString error;
    if (!file.Open(path.c_str(), error)) return 0;
    uint8_t buffer[64];
    PcapRecordTime t;
    PcapRecordExtension ext;
    uint32_t cap = 0, orig = 0;
    for (int i = 0; i < 100000; ++i)
        if (file.ReadRecord(&t, &ext, &cap, &orig, buffer, sizeof buffer) < 0) break;
    return 0;
}
