// The command line's "hwndowner": the main frame owned by a window of another program. On an X
// display the frame becomes a transient window of that window (WM_TRANSIENT_FOR), so that the
// window manager keeps it above its owner and minimises it with it. A Wayland display has no
// window ids that another program could name: there the value is not used.
#pragma once

#include <cstdint>

class wxTopLevelWindow;

// Makes the frame owned by the X window with that id; call it before the frame is first shown.
// False when the id is 0, the display is not an X display or no window has that id.
bool ZuSetForeignOwner(wxTopLevelWindow& frame, uint32_t ownerId);
