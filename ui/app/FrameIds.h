// Command and window ids of the main frame and its bars.
#pragma once

#include <cstdint>

namespace ZuFrameCmd {
constexpr int32_t FileNew = 57600;
constexpr int32_t FileOpen = 57601;
constexpr int32_t FileSave = 57603;
constexpr int32_t FileSaveAs = 57604;
constexpr int32_t FilePrint = 57607;
constexpr int32_t FilePrintDirect = 57608;
constexpr int32_t FilePrintPreview = 57609;
constexpr int32_t AppExit = 57665;
// Bars (the window id of each bar is its toggle command).
constexpr int32_t OutputBar = 32771;
constexpr int32_t ObjectsBar = 32780;
constexpr int32_t WatchBar = 35772;
constexpr int32_t PaletteBar = 34845;
constexpr int32_t HideOutput = 32785;
constexpr int32_t HideWatch = 34973;
constexpr int32_t SaveLog = 32786;
// View "filter...": the Output pane's instance filter.
constexpr int32_t OutputFilter = 34964;
} // namespace ZuFrameCmd
