// pcapng files: the input is the whole file, opened by path and read block by block to the end,
// every packet with a small buffer and comment room so that cut packets and comments are taken
// too. A damaged block must end the stream with an error text, never a read outside the block.
#include "capture/readers/PcapngReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("pcapng", 0);
    if (fd < 0 || size > (1u << 20)) return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    char error[zu_pcapng::errorBufferSize] = {};
    pcapng_file_info info;
    pcapng_handle* h = pcapng_open(path.c_str(), error, &info);
    if (!h) return 0;
    uint8_t buffer[64];
    char comment[8];
    for (int i = 0; i < 100000; ++i) {
        pcapng_packet_info pi;
        pi.comment = comment;
        pi.comment_capacity = sizeof comment;
        std::unique_ptr<pcapng_option_list> options;
        if (pcapng_read_packet(h, &pi, buffer, sizeof buffer, &options) != 1) break;
        if (options) (void)pcapng_flatten_options(*options, info.byte_swapped);
    }
    pcapng_file_info copy;
    pcapng_file_info_copy(copy, info);
    pcapng_close(h, false);
    return 0;
}
