// Values read from the per-user profile: the settings' "Font" record (any length; only 60 bytes
// are taken), followed by the three integers of the section, as the settings record loads them;
// the loaded record is written to bytes and loaded again, which must give the same record.
#include "app/core/Settings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
