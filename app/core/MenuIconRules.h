// Which icon each menu item of the main frame shows: the query of the frame's menu-icon painter
// after its base (the registered toolbars) found nothing. The answer names where the image comes
// from: an icon resource, one of the three single-icon lists (Run, "filter...", "Show
// Timestamps", whose index is the state), the shared list (the flowchart file icon, or the shell
// icon of a recent file's extension) or the detail-level images of the main toolbar; with the
// check-mark and no-icon flags the painter uses when a menu opens.
#pragma once

#include "platform/String.h"

#include <cstdint>

enum class EZuMenuIconSource
{
    None,
    IconId,
    RunList,
    FilterList,
    TimestampsList,
    SharedFlowchart,
    SharedExtension,
    ToolbarStates,
};

// States of a query.
constexpr int32_t kZuMenuIconNormal = 0;
constexpr int32_t kZuMenuIconDisabled = 1;
constexpr int32_t kZuMenuIconHot = 2;

struct CZuMenuIconAnswer
{
    EZuMenuIconSource source = EZuMenuIconSource::None;
    // The icon resource id (IconId), the index in the named list (the single-icon lists: the
    // state; ToolbarStates: the detail-level image counted from the first state image).
    uint32_t iconId = 0;
    int32_t index = -1;
    // The hot variant (the shared list's flowchart icon, the toolbar's hot list).
    bool hot = false;
    // The extension of a recent file ("." included, lower case) for SharedExtension.
    CString extension;
    bool checkMark = false;
    bool noIcon = false;
};

// The query for a command in a state. recentPath answers the path of recent file n (0-based)
// of the commands 57616 to 57631.
CZuMenuIconAnswer ZuMenuIconQuery(uint32_t id, int32_t state, const CString& recentPath);
// The icon resource of a main toolbar button's command, 0 for a command without a button.
uint32_t ZuMainToolbarIcon(uint32_t id);
// The toolbar's state image icons: ten detail levels (-1 to 8), then the same with a filter.
uint32_t ZuToolbarStateIcon(int32_t index);
// The Output button's state image: the detail level (-1 to 8, held to that range) counted from the
// first state image, ten further on while an instance filter shows (the Output pane has a filter
// and cell columns).
int32_t ZuOutputButtonStateIndex(int32_t level, bool filtered);
