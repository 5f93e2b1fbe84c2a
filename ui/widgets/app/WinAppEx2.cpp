#include "ui/widgets/app/WinAppEx2.h"

#include "ui/widgets/model/HistoryRules.h"

#include "foundation/system/TickCount.h"
#include "platform/Registry.h"
#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/controls/MessageBox.h"

#include <wx/evtloop.h>
#include <wx/thread.h>
#include <wx/timer.h>

namespace {
// Classifies the events that one dispatched toolkit event produced: does any of them re-arm idle
// processing? Repeated mouse moves at the same point, paints and timers do not.
class CIdleEventFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_PAINT || type == wxEVT_TIMER || type == wxEVT_IDLE || type == wxEVT_UPDATE_UI ||
            type == wxEVT_ERASE_BACKGROUND || type == wxEVT_NC_PAINT)
            return Event_Skip;
        if (type == wxEVT_MOTION) {
            const wxPoint pos = static_cast<wxMouseEvent&>(event).GetPosition();
            const bool same = m_haveMove && pos == m_lastMove;
            m_lastMove = pos;
            m_haveMove = true;
            if (same) return Event_Skip;
        }
        m_rearm = true;
        return Event_Skip;
    }

    bool m_rearm = false;

private:
    wxPoint m_lastMove;
    bool m_haveMove = false;
};

std::function<BOOL()>& ThemeHook()
{
    static std::function<BOOL()> hook;
    return hook;
}
} // namespace

class CWinAppEx2::CHost : public IPumpHost
{
public:
    explicit CHost(CWinAppEx2& app) : m_app(app) { wxEvtHandler::AddFilter(&m_filter); }
    ~CHost() override { wxEvtHandler::RemoveFilter(&m_filter); }

    bool IsAppThread() override { return wxThread::IsMain(); }
    void DrainOtherThread() override
    {
        // The toolkit has no queue per thread: events of other threads are posted to the
        // user-interface thread, so there is nothing to drain here.
    }
    bool HasPending() override
    {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        return (loop && loop->Pending()) || m_app.HasPendingEvents();
    }
    bool PumpOne(bool& rearms) override
    {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (!loop) return false;
        m_filter.m_rearm = false;
        bool goOn = true;
        if (!m_app.ProcessOnePendingEvent()) goOn = loop->Dispatch();
        if (m_app.m_quitRequested) {
            m_app.m_quitRequested = false;
            return false;
        }
        // Only a quit the program asked for ends the pump. The toolkit's dispatch also answers
        // false when the loop it runs in was told to look again whether it is to end, which it is
        // each time a nested loop (a modal dialog's) has ended: that is no quit, and taking it
        // for one ended the whole program after a modal dialog inside a command that pumps.
        (void)goOn;
        rearms = m_filter.m_rearm;
        return true;
    }
    void RepostQuit() override { m_app.wxApp::ExitMainLoop(); }
    BOOL OnIdle(LONG count) override { return m_app.OnIdle(count); }
    BOOL IsPaused() override { return m_app.IsPaused(); }
    DWORD TickCount() override { return ZuGetTickCount(); }

    CWinAppEx2& m_app;
    CIdleEventFilter m_filter;
};

CWinAppEx2::CWinAppEx2() : m_host(std::make_unique<CHost>(*this))
{
    // Every message of the program goes through the application's message box from now on.
    ZuInstallAppMessageBox(true);
    ZuInstallUiTraceFilter(true);
}

CWinAppEx2::~CWinAppEx2()
{
    ZuInstallUiTraceFilter(false);
    ZuInstallAppMessageBox(false);
}

bool CWinAppEx2::CallOnInit()
{
    m_bStarting = true;
    const bool ok = wxApp::CallOnInit();
    m_bStarting = false;
    return ok;
}

void CWinAppEx2::PumpMessagesFor(DWORD ms)
{
    ZuPumpMessagesFor(*m_host, m_idle, ms);
}

void CWinAppEx2::ExitMainLoop()
{
    m_quitRequested = true;
    wxApp::ExitMainLoop();
}

bool CWinAppEx2::ProcessOnePendingEvent()
{
    if (!m_bDoPendingEventProcessing) return false;
    wxEvtHandler* handler = nullptr;
    {
        wxCriticalSectionLocker lock(m_handlersWithPendingEventsLocker);
        if (m_handlersWithPendingEvents.IsEmpty()) return false;
        handler = m_handlersWithPendingEvents[0];
    }
    // One event of the first handler that has any. An error it raises is the application's to
    // handle, as one raised by any other event handler.
    try {
        handler->ProcessPendingEvents();
    } catch (...) {
        if (!OnExceptionInMainLoop()) throw;
    }
    return true;
}

BOOL CWinAppEx2::OnIdle(LONG)
{
    return ProcessIdle() ? TRUE : FALSE;
}

CString CWinAppEx2::GetRecentFile(int index) const
{
    if (!m_pRecentFileList || index < 0 || size_t(index) >= m_pRecentFileList->GetCount()) return CString();
    return CString(m_pRecentFileList->GetHistoryFile(size_t(index)).utf8_str().data());
}

namespace {
CString ProfileKey(const CWinAppEx2& app, const CString& section)
{
    CString path = "Software/" + app.m_strRegistryKey + "/" + app.m_strProfileName + "/" + section;
    path.Replace("\\", "/");
    return path;
}
} // namespace

CString CWinAppEx2::GetProfileString(const CString& section, const CString& entry, const CString& defaultText) const
{
    DWORD type = 0;
    std::vector<unsigned char> data;
    if (!ZuRegQueryValue(ZuRegRoot::CurrentUser, ProfileKey(*this, section), entry, type, data) ||
        (type != ZU_REG_SZ && type != ZU_REG_EXPAND_SZ))
        return defaultText;
    return CString(std::string(data.begin(), data.end()).c_str());
}

BOOL CWinAppEx2::WriteProfileString(const CString& section, const CString& entry, const CString& text) const
{
    const std::string bytes(text.GetString());
    return ZuRegSetValue(ZuRegRoot::CurrentUser, ProfileKey(*this, section), entry, ZU_REG_SZ,
                         std::vector<unsigned char>(bytes.begin(), bytes.end()))
               ? TRUE
               : FALSE;
}

CWinAppEx2* ZuGetWinAppEx2()
{
    return dynamic_cast<CWinAppEx2*>(wxApp::GetInstance());
}

BOOL IsVisualThemeActive()
{
    if (ThemeHook()) return ThemeHook()();
    return TRUE;
}

void ZuSetVisualThemeActiveHook(std::function<BOOL()> hook)
{
    ThemeHook() = std::move(hook);
}

CString ZuAppProfileString(const CString& section, const CString& entry)
{
    if (CWinAppEx2* app = ZuGetWinAppEx2()) return app->GetProfileString(section, entry, CString());
    return ZuReadUserProfile(section, entry);
}

bool ZuAppWriteProfileString(const CString& section, const CString& entry, const CString& text)
{
    if (CWinAppEx2* app = ZuGetWinAppEx2()) return app->WriteProfileString(section, entry, text) != FALSE;
    return ZuWriteUserProfile(section, entry, text);
}
