#include "foundation/bits/TextStyle.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_textStyle{0};
} // namespace

void ZuSetTextStyle(int32_t style)
{
    g_textStyle.store(style, std::memory_order_relaxed);
}

BOOL ZuIsLowercaseTextStyle()
{
    return g_textStyle.load(std::memory_order_relaxed) != 0 ? TRUE : FALSE;
}
