// The message box of the whole workbench. Every message of the program reaches it: the platform's
// message function goes through it once the application object exists, and windows call it
// directly. It hides the splash window first, shows the text with the icon and caption of its
// type (the default icon added when the type has none) and answers the button pressed.
#pragma once

#include "platform/MessageBoxStyles.h"
#include "platform/String.h"
#include "ui/widgets/model/MessageRules.h"

#include <wx/dialog.h>

#include <functional>

class CWinAppEx2;
class CSplashScreenEx;

// Shows the message modally over the owner (the active window when none) and answers IDOK,
// IDCANCEL, IDYES, ... The help id is kept for the callers; there is no help context.
int AppMessageBox(wxWindow* owner, CWinAppEx2* app, const char* text, UINT type, UINT helpId);
// The top-level window a modal box belongs to: the owner's, else the active one, else the
// application's top window; never a window that is being closed or one that is hidden.
wxWindow* ZuModalOwner(wxWindow* owner);

// How the splash window is hidden and destroyed; the application shell installs it.
using ZuSplashHider = std::function<void(CSplashScreenEx* splash)>;
void ZuSetSplashHider(ZuSplashHider hider);

// Makes AppMessageBox the platform's message function (ZuMessageBox), or gives the default back.
void ZuInstallAppMessageBox(bool install);

// The message window itself: icon, text and the buttons of the type; Enter presses the first
// button, Esc and the close box answer the plan's escape answer (nothing for Yes/No and
// Abort/Retry/Ignore).
class CAppMessageDialog : public wxDialog
{
public:
    CAppMessageDialog(wxWindow* parent, const char* text, UINT type);
    const CMessageBoxPlan& GetPlan() const { return m_plan; }

private:
    CMessageBoxPlan m_plan;
};
