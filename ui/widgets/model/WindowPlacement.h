// Remembered window placements: the process-wide map from a placement key to a placement, the
// profile text form "%d,%d,%d,%d,%u,%u" and the clamping of a restored rectangle to the screen.
#pragma once

#include "platform/String.h"
#include "ui/widgets/model/Geometry.h"

#include <map>
#include <optional>

// Show commands of a placement.
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOWMINIMIZED = 2;
constexpr UINT SW_SHOWMAXIMIZED = 3;

struct CWindowPlacement
{
    RECT normalPosition;
    UINT showCmd = SW_SHOWNORMAL;
    UINT flags = 0;
    bool operator==(const CWindowPlacement&) const = default;
};

// The text of a placement: left, top, right, bottom, show command and flags.
CString ZuFormatPlacementText(const CWindowPlacement& placement);
// Reads that text back; none unless all six fields convert.
std::optional<CWindowPlacement> ZuParsePlacementText(const char* text);

// Pulls a normal-position rectangle onto the primary screen and up to the minimum size: left and
// top at least 0 and at most the screen less the minimum; right and bottom at most the screen,
// but at least the minimum from left and top.
RECT ZuClampPlacementRect(RECT rect, SIZE screen, SIZE minSize);

// The placements remembered while the program runs, by key; never written to disk.
class CPlacementMap
{
public:
    static CPlacementMap& Instance();

    void Store(UINT key, const CWindowPlacement& placement) { m_map[key] = placement; }
    std::optional<CWindowPlacement> Find(UINT key) const;
    // For tests: forgets every placement, as a restart does.
    void Clear() { m_map.clear(); }

private:
    std::map<UINT, CWindowPlacement> m_map;
};
