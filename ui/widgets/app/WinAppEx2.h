// The application base class: the bounded message pump that keeps the window alive while a
// flowchart runs on the user-interface thread, idle re-arming, the recent-file list, the paused
// state and the menu iconizer slots, and the visual-theme query.
#pragma once

#include "platform/String.h"
#include "ui/widgets/model/MessagePump.h"

#include <wx/app.h>
#include <wx/filehistory.h>

#include <functional>
#include <memory>

class CMenuIconizer;
class CSplashScreenEx;

class CWinAppEx2 : public wxApp
{
public:
    CWinAppEx2();
    ~CWinAppEx2() override;

    // Pumps the thread's events for about ms milliseconds; kZuPumpNoLimit (-1) means without a
    // time limit. See ZuPumpMessagesFor for when it returns.
    void PumpMessagesFor(DWORD ms);
    // Re-arms idle processing (flag set, counter 0).
    void ResetIdle() { m_idle.Reset(); }
    // Entry index of the recent-file list; "" without a list or past its end.
    CString GetRecentFile(int index) const;

    // Profile texts under Software/<m_strRegistryKey>/<m_strProfileName>/<section> of the
    // per-user store; sections keep their "\\" between levels.
    CString GetProfileString(const CString& section, const CString& entry, const CString& defaultText) const;
    BOOL WriteProfileString(const CString& section, const CString& entry, const CString& text) const;
    CString m_strRegistryKey = "Tessvar";
    CString m_strProfileName = "Marlowin";

    // TRUE while a run is paused; the application class answers it.
    virtual BOOL IsPaused() { return FALSE; }
    // The main frame's menu iconizer; none by default.
    virtual CMenuIconizer* GetMenuIconizer() { return nullptr; }
    // One idle pass with the pass counter; FALSE when no more idle work is wanted. The default
    // does the toolkit's idle work (pending events, idle events of the windows).
    virtual BOOL OnIdle(LONG count);

    // The recent-file list (not owned); none until the application gives one.
    wxFileHistory* m_pRecentFileList = nullptr;
    // Set by the application while the splash screen is shown.
    CSplashScreenEx* m_pSplashScreen = nullptr;

    const CPumpIdleState& GetIdleState() const { return m_idle; }
    // True while the application's start-up (OnInit) runs: its message boxes are shown although
    // the main loop has not begun.
    bool IsStarting() const { return m_bStarting; }
    bool CallOnInit() override;
    // Notes a quit request, which a pump met inside hands on to the main loop.
    void ExitMainLoop() override;

private:
    class CHost;
    friend class CHost;
    bool ProcessOnePendingEvent();

    CPumpIdleState m_idle;
    bool m_quitRequested = false;
    bool m_bStarting = false;
    std::unique_ptr<CHost> m_host;
};

// The running application when it is a CWinAppEx2, else none.
CWinAppEx2* ZuGetWinAppEx2();

// Profile texts of the running application, or of the per-user store when there is none.
CString ZuAppProfileString(const CString& section, const CString& entry);
bool ZuAppWriteProfileString(const CString& section, const CString& entry, const CString& text);

// Whether the desktop draws themed controls: always TRUE with GTK. Tests can answer otherwise.
BOOL IsVisualThemeActive();
void ZuSetVisualThemeActiveHook(std::function<BOOL()> hook);
