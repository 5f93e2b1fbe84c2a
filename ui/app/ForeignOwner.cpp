#include "ui/app/ForeignOwner.h"

#include "foundation/trace/Trace.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace {

// The toolkit's GTK and GDK are in the process (the toolkit library needs them); the three calls
// that give the frame's X window are looked up there, so the build needs no GTK headers.
using WidgetFn = void (*)(void*);
using WindowOfWidgetFn = void* (*)(void*);
using XidOfWindowFn = unsigned long (*)(void*);

template <class Fn> Fn ToolkitFunction(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

// The X window of the frame, realised (not shown) first; 0 when there is none.
Window FrameWindow(wxTopLevelWindow& frame)
{
    const auto realize = ToolkitFunction<WidgetFn>("gtk_widget_realize");
    const auto windowOf = ToolkitFunction<WindowOfWidgetFn>("gtk_widget_get_window");
    const auto xidOf = ToolkitFunction<XidOfWindowFn>("gdk_x11_window_get_xid");
    void* widget = frame.GetHandle();
    if (!realize || !windowOf || !xidOf || !widget) return 0;
    realize(widget);
    void* window = windowOf(widget);
    return window ? static_cast<Window>(xidOf(window)) : 0;
}

// The X error of the requests made while the trap is set (Xlib's error handler is per process;
// the toolkit's own is put back afterwards).
int g_nXError = 0;

int TrapXError(Display*, XErrorEvent* error)
{
    g_nXError = error->error_code;
    return 0;
}

} // namespace

bool ZuSetForeignOwner(wxTopLevelWindow& frame, uint32_t ownerId)
{
    if (ownerId == 0) return false;
    const wxDisplayInfo display = wxGetDisplayInfo();
    if (display.type != wxDisplayX11 || !display.dpy) {
        ZuTrace("hwndowner=%u is not used: the display is not an X display\n", ownerId);
        return false;
    }
    const Window own = FrameWindow(frame);
    if (!own) return false;
    Display* x = static_cast<Display*>(display.dpy);
    XSync(x, False);
    g_nXError = 0;
    XErrorHandler previous = XSetErrorHandler(&TrapXError);
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(x, static_cast<Window>(ownerId), &attributes) != 0 && g_nXError == 0;
    if (exists) XSetTransientForHint(x, own, static_cast<Window>(ownerId));
    XSync(x, False);
    XSetErrorHandler(previous);
    if (!exists || g_nXError != 0) {
        ZuTrace("hwndowner=%u is not used: no window has that id\n", ownerId);
        return false;
    }
    return true;
}
