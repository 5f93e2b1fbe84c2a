#include "ui/app/ZuToolBar.h"

#include "app/core/MenuIconRules.h"
#include "app/core/RunDriver.h"
#include "ui/app/FrameIds.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/panes/LogPane.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/images/EnBitmap.h"

#include <wx/artprov.h>
#include <wx/image.h>

namespace {
wxBitmap Art(const wxArtID& id)
{
    return wxArtProvider::GetBitmap(id, wxART_TOOLBAR, wxSize(16, 16));
}
wxBitmap Dimmed(const wxBitmap& bmp)
{
    return wxBitmap(bmp.ConvertToImage().ConvertToGreyscale().ConvertToDisabled(200));
}
} // namespace

CZuToolBar::CZuToolBar(wxWindow* parent)
    : wxToolBar(parent, ZuToWxId(kZuToolBarId), wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT)
{
    ZuRegisterAppIcons();
    SetToolBitmapSize(wxSize(16, 16));
    AddTool(ZuToWxId(ZuFrameCmd::FileNew), "New", Art(wxART_NEW), "New");
    AddTool(ZuToWxId(ZuFrameCmd::FileOpen), "Open", Art(wxART_FILE_OPEN), "Open");
    AddSeparator();
    AddTool(ZuToWxId(ZuCmd::Run), "Run", Art(wxART_GO_FORWARD), "Run");
    AddTool(ZuToWxId(ZuCmd::Step), "Step", Art(wxART_GO_DOWN), "Step");
    AddTool(ZuToWxId(ZuCmd::Pause), "Pause", Art(wxART_TIP), "Pause");
    AddTool(ZuToWxId(ZuCmd::Stop), "Stop", Art(wxART_CROSS_MARK), "Stop");
    AddSeparator();
    AddTool(ZuToWxId(ZuFrameCmd::OutputBar), "Output", Art(wxART_REPORT_VIEW), "Output", wxITEM_DROPDOWN);
    Realize();
}

void CZuToolBar::SetStopImage(bool dimmed)
{
    if (dimmed == m_bStopDimmed) return;
    m_bStopDimmed = dimmed;
    const wxBitmap normal = Art(wxART_CROSS_MARK);
    SetToolNormalBitmap(ZuToWxId(ZuCmd::Stop), dimmed ? Dimmed(normal) : normal);
}

void CZuToolBar::StartBlink(uint32_t tick)
{
    m_nLastBlink = tick;
    SetStopImage(false);
}

void CZuToolBar::Blink(uint32_t tick)
{
    if (tick - m_nLastBlink < 250) return;
    m_nLastBlink = tick;
    SetStopImage(!m_bStopDimmed);
}

void CZuToolBar::ShowNormal()
{
    SetStopImage(false);
}

void CZuToolBar::SetOutputState(int32_t level, bool filtered)
{
    const int32_t index = ZuOutputButtonStateIndex(level, filtered);
    if (index == m_nOutputState) return;
    const wxBitmap image = LoadIconOfSize(ZuToolbarStateIcon(index), wxSize(16, 16));
    if (!image.IsOk()) return;
    m_nOutputState = index;
    SetToolNormalBitmap(ZuToWxId(ZuFrameCmd::OutputBar), image);
}

void CZuToolBar::UpdateWindowUI(long flags)
{
    wxToolBar::UpdateWindowUI(flags);
    CZuApp* app = ZuGetApp();
    if (!app) return;
    auto* frame = dynamic_cast<CZuMainFrame*>(GetParent());
    CZuLog* log = frame ? frame->GetOutputLog() : nullptr;
    SetOutputState(app->GetVerbosity(), log && log->Core().HasFilter() && frame->HasCellColumns());
}
