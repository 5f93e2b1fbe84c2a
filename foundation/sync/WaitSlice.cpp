#include "foundation/sync/WaitSlice.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <vector>

namespace {

std::atomic<int> g_wakeDescriptor{-1};

} // namespace

void ZuSetWaitWakeDescriptor(int descriptor)
{
    g_wakeDescriptor = descriptor;
}

int ZuGetWaitWakeDescriptor()
{
    return g_wakeDescriptor;
}

int ZuWaitSlice(DWORD timeoutMs, CZuInterrupter* interrupter, const int* descriptors, int count)
{
    if (interrupter && interrupter->CheckInterrupt()) return 0;
    if (timeoutMs == 0 && count <= 0) return 1;
    const DWORD wait = timeoutMs == ZU_INFINITE ? ZU_WAIT_SLICE_MS : std::min(timeoutMs, ZU_WAIT_SLICE_MS);

    std::vector<pollfd> fds;
    for (int i = 0; descriptors && i < count; ++i)
        fds.push_back({descriptors[i], POLLIN, 0});
    if (const int wake = g_wakeDescriptor; wake >= 0) fds.push_back({wake, POLLIN, 0});
    // poll() also serves as the plain sleep when there is nothing to watch.
    while (poll(fds.data(), fds.size(), static_cast<int>(wait)) < 0 && errno == EINTR) {
    }
    return 1;
}
