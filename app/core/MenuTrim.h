// The menus trimmed to this edition at start-up, over a toolkit-free copy of the menu bar: items
// of other editions removed, the "New" popup of the File menu made one plain command, and every
// separator that starts or ends a menu or follows another one removed. The frame copies its
// menu bar into entries, trims them and applies what went (by each entry's handle).
#pragma once

#include "platform/String.h"

#include <vector>

struct CZuMenuEntry
{
    int32_t id = 0;
    CString text;
    bool separator = false;
    bool popup = false;
    std::vector<CZuMenuEntry> items;
    // The toolkit's item, opaque here.
    void* handle = nullptr;
    // Set when the popup became the plain command id.
    bool madeCommand = false;
};

// The commands of the detail levels -1 to 8.
constexpr int32_t kZuFirstDetailLevelCommand = 34912;
constexpr int32_t kZuLastDetailLevelCommand = 34921;

// The command a "New" popup of the File menu becomes.
constexpr int32_t kZuNewFlowchartCommand = 34929;

// Trims the bar (its popups in order, each with its title as text).
void ZuTrimMenusToEdition(std::vector<CZuMenuEntry>& bar);
