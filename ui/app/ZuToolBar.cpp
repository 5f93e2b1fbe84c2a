#include "ui/app/ZuToolBar.h"

#include "app/core/MenuIconRules.h"
#include "app/core/RunDriver.h"
#include "ui/app/FrameIds.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/panes/LogPane.h"
#include "ui/widgets/app/CommandIds.h"

namespace {

struct CButton
{
    int32_t command;
    UINT icon;
    const char* text;
    bool grayed;
    bool dropDown;
};

// The buttons in their order; 0 is a separator.
constexpr CButton kButtons[] = {
    {ZuCmd::ImportCapture, 283, "Import", true, false},
    {ZuFrameCmd::FileOpen, 188, "Open", false, false},
    {ZuFrameCmd::FileSave, 190, "Save", false, false},
    {0, 0, nullptr, false, false},
    {57643, 280, "Undo", true, false},
    {57644, 281, "Redo", true, false},
    {34871, 157, "Variables", true, false},
    {0, 0, nullptr, false, false},
    {ZuFrameCmd::OutputBar, 148, "Output", false, true},
    {ZuFrameCmd::ObjectsBar, 194, "Objects", false, false},
    {0, 0, nullptr, false, false},
    {ZuCmd::Compile, 324, "Compile", true, false},
    {0, 0, nullptr, false, false},
    {ZuCmd::Run, 202, "Run", true, false},
    {ZuCmd::Stop, 206, "Stop", true, false},
};

// The disabled-image mode of the grayed buttons.
constexpr int kDisabledMode = 2;

} // namespace

CZuToolBar::CZuToolBar(wxWindow* parent)
{
    ZuRegisterAppIcons();
    CreateWithImages(parent, wxSize(24, 24), kDisabledMode, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    for (const CButton& b : kButtons) {
        if (!b.command) {
            AddSeparatorButton();
            continue;
        }
        if (b.command == ZuCmd::Run) m_nRunImage = m_imagesNormal.GetImageCount();
        if (b.command == ZuCmd::Stop) m_nStopImage = m_imagesNormal.GetImageCount();
        AddButton(static_cast<UINT>(b.command), b.icon, b.text, b.grayed ? TRUE : FALSE,
                  b.dropDown ? TBBS_DROPDOWN : TBBS_BUTTON);
    }
    // The Output button's state images and the disabled-looking Run and Stop images follow the
    // buttons' images, without buttons of their own.
    m_nFirstStateImage = m_imagesNormal.GetImageCount();
    for (int32_t i = 0; i < 20; ++i)
        AddCommandIcon(ZuToolbarStateIcon(i), FALSE);
    AddCommandIcon(202, TRUE);
    m_nNormalStopImage = m_imagesNormal.GetImageCount();
    AddCommandIcon(206, TRUE);
    ApplyImageLists();
}

void CZuToolBar::ShowStopImage(int32_t phase)
{
    // Phase 1 swaps the Stop button's normal and hot look.
    const int32_t image = m_nNormalStopImage >= 0 ? m_nStopImage : -1;
    if (image < 0 || image >= m_imagesNormal.GetImageCount() || image >= m_imagesHot.GetImageCount()) return;
    const wxBitmap shown = phase ? m_imagesHot.GetBitmap(image) : m_imagesNormal.GetBitmap(image);
    const int id = ZuToWxId(ZuCmd::Stop);
    if (wxToolBarToolBase* tool = FindById(id); tool && tool->IsEnabled()) SetToolNormalBitmap(id, shown);
}

void CZuToolBar::StartBlink(uint32_t tick)
{
    m_nLastBlink = tick;
    m_nBlinkPhase = 0;
    ShowStopImage(0);
}

void CZuToolBar::Blink(uint32_t tick)
{
    if (tick - m_nLastBlink < 250) return;
    m_nBlinkPhase = m_nBlinkPhase ? 0 : 1;
    ShowStopImage(m_nBlinkPhase);
    m_nLastBlink = tick;
}

void CZuToolBar::ShowNormal()
{
    m_nBlinkPhase = 0;
    ShowStopImage(0);
}

void CZuToolBar::SetOutputState(int32_t level, bool filtered)
{
    const int32_t index = ZuOutputButtonStateIndex(level, filtered);
    if (index == m_nOutputState) return;
    const int32_t image = m_nFirstStateImage + index;
    if (m_nFirstStateImage < 0 || image >= m_imagesNormal.GetImageCount()) return;
    m_nOutputState = index;
    SetToolNormalBitmap(ZuToWxId(ZuFrameCmd::OutputBar), m_imagesNormal.GetBitmap(image));
}

void CZuToolBar::UpdateWindowUI(long flags)
{
    CToolBarEx::UpdateWindowUI(flags);
    CZuApp* app = ZuGetApp();
    if (!app) return;
    auto* frame = dynamic_cast<CZuMainFrame*>(GetParent());
    CZuLog* log = frame ? frame->GetOutputLog() : nullptr;
    SetOutputState(app->GetVerbosity(), log && log->Core().HasFilter() && frame->HasCellColumns());
}
