// Where the main frame offers a command before its own routing: a few commands go to the Output
// pane first, the editing commands to the window that has the keyboard focus (then to its parent
// when that is a view). Toolkit-free: the frame describes the focus window.
#pragma once

#include <cstdint>

// Commands the Output pane is offered first.
bool ZuIsOutputPaneFirstCommand(int32_t id);
// Commands the focus window is offered first.
bool ZuIsFocusFirstCommand(int32_t id);

// The focus window as the frame sees it.
struct CZuFocusWindow
{
    bool exists = false;
    bool isFrame = false;
    bool isActiveView = false;
    // A dialog whose parent is the frame.
    bool isFrameDialog = false;
    bool parentIsView = false;
};
// Who is offered a focus-first command before the frame's routing.
enum class EZuFocusTarget
{
    None,
    // The focus window, then its parent view when it does not handle it.
    FocusThenParentView,
    // The focus window only.
    Focus,
};
EZuFocusTarget ZuFocusCommandTarget(int32_t id, const CZuFocusWindow& focus);
