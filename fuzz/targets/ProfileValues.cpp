// Values read from the per-user profile: the settings' "Font" record (any length; only 60 bytes
// are taken), followed by the three integers of the section, as the settings record loads them;
// the loaded record is written to bytes and loaded again, which must give the same record. The
// same bytes as the main frame's stored placement text: a restored rectangle always lies on the
// screen, and its text reads back as the same placement.
#include "app/core/FramePlacement.h"
#include "app/core/Settings.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
void CheckPlacement(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const CZuPlacementRestore r = ZuRestoreFramePlacement(text.c_str(), 1920, 1080, 1);
    if (!r.applyRect) return;
    const CZuFramePlacement& p = r.rect;
    if (p.left < 0 || p.top < 0 || p.left > 1728 || p.top > 972 || p.right < p.left + 192 || p.bottom < p.top + 108)
        std::abort();
    CZuFramePlacement back;
    if (!ZuParseFramePlacement(ZuFormatFramePlacement(p), back) ||
        ZuFormatFramePlacement(back) != ZuFormatFramePlacement(p))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckPlacement(data, size);
    const size_t fontSize = size > 12 ? size - 12 : size;
    std::vector<BYTE> font(data, data + fontSize);
    int32_t ints[3] = {0, 0, 0};
    if (size > 12) std::memcpy(ints, data + fontSize, 12);
    CZuSettings s;
    if (!s.LoadValues(font, ints[0], ints[1], ints[2])) return 0;
    const auto bytes = s.Font.ToBytes();
    CZuSettings again;
    if (!again.LoadValues(std::vector<BYTE>(bytes.begin(), bytes.end()), s.ShowTypeNames, s.CheckAllReceiveAmbiguities,
                          s.ReFilterLog) ||
        !again.IsEqual(s))
        std::abort();
    return 0;
}
