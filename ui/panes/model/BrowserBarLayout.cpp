#include "ui/panes/model/BrowserBarLayout.h"

#include <algorithm>

CString ZuBarRowSection(const CString& section, int32_t barId)
{
    CString s;
    s.Format("%s-SCBar-%d", static_cast<const char*>(section), barId);
    return s;
}

CString ZuBarRowEntry(int row)
{
    CString s;
    s.Format("Row%dHeight", row);
    return s;
}

std::array<int32_t, 2> ZuReadBarRowHeights(const CString& section, int32_t barId, int32_t screenHeight,
                                           const ZuProfileIntReader& read)
{
    const CString rows = ZuBarRowSection(section, barId);
    const std::array<int32_t, 2> defaults = {screenHeight / 3, screenHeight / 7};
    std::array<int32_t, 2> heights{};
    for (int row = 0; row < 2; ++row)
        heights[static_cast<size_t>(row)] =
            std::max<int32_t>(0, read(rows, ZuBarRowEntry(row), defaults[static_cast<size_t>(row)]));
    return heights;
}

void ZuWriteBarRowHeights(const CString& section, int32_t barId, const std::array<int32_t, 2>& heights,
                          const ZuProfileIntWriter& write)
{
    const CString rows = ZuBarRowSection(section, barId);
    for (int row = 0; row < 2; ++row)
        write(rows, ZuBarRowEntry(row), heights[static_cast<size_t>(row)]);
}
