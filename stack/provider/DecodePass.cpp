#include "stack/provider/DecodePass.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ZuDecodePassStartFn>& Handlers()
{
    static std::vector<ZuDecodePassStartFn> handlers;
    return handlers;
}

} // namespace

void ZuAddDecodePassStartHandler(ZuDecodePassStartFn fn)
{
    if (fn == nullptr) return;
    std::lock_guard<std::mutex> guard(Lock());
    std::vector<ZuDecodePassStartFn>& h = Handlers();
    if (std::find(h.begin(), h.end(), fn) == h.end()) h.push_back(fn);
}

void ZuStartDecodePass()
{
    std::vector<ZuDecodePassStartFn> handlers;
    {
        std::lock_guard<std::mutex> guard(Lock());
        handlers = Handlers();
    }
    for (ZuDecodePassStartFn fn : handlers)
        fn();
}
