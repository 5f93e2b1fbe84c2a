#include "ui/widgets/controls/WaitNotice.h"

#include "ui/widgets/app/WxText.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

CZuWaitNotice::CZuWaitNotice(const CString& text, wxFrame* frame)
{
    if (text.IsEmpty()) return;
    m_pFrame = frame ? frame : (wxTheApp ? dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()) : nullptr);
    m_bShown = true;
    wxBeginBusyCursor();
    if (m_pFrame && m_pFrame->GetStatusBar()) {
        m_pFrame->SetStatusText(ZuWx(text), 0);
        m_pFrame->GetStatusBar()->Update();
    }
}

CZuWaitNotice::~CZuWaitNotice()
{
    if (!m_bShown) return;
    if (m_pFrame && m_pFrame->GetStatusBar()) m_pFrame->SetStatusText(kZuIdlePrompt, 0);
    if (wxIsBusy()) wxEndBusyCursor();
}
