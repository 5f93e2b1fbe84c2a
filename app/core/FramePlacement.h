// The main frame's stored placement: "GUI State\Main Frame"/"Layout" as "%d,%d,%d,%d,%d" (left,
// top, right and bottom of the restored rectangle, then the show command), restored into the
// screen and written back at close. Show commands use the window system's numbers (1 normal,
// 2 minimised, 3 maximised, 5 show, 10 default, -1 none given).
#pragma once

#include "platform/String.h"

struct CZuFramePlacement
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t showCmd = 1;
};

// What restoring decides: whether a rectangle is to be applied, the rectangle (clamped into the
// screen), and the show command the application then shows the frame with.
struct CZuPlacementRestore
{
    bool applyRect = false;
    CZuFramePlacement rect;
    int32_t appShowCmd = 1;
};

// Parses the stored text; false when it holds fewer than five numbers.
bool ZuParseFramePlacement(const CString& text, CZuFramePlacement& out);
CString ZuFormatFramePlacement(const CZuFramePlacement& placement);

// The restore of the stored text on a screen of width w and height h with the application's show
// command: an empty text (first start) maximises a normal, shown or default start; a stored
// rectangle is kept on the screen: left and top at least 0 and at most nine tenths of the screen,
// right and bottom at most the screen and at least a tenth of it beyond left and top; a stored
// maximised frame starts maximised when the application gives no other command (-1, 1 or 10).
CZuPlacementRestore ZuRestoreFramePlacement(const CString& text, int32_t screenW, int32_t screenH, int32_t appShowCmd);
