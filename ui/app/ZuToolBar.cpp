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
    // The Stop button's slots of the three lists take the spare Stop image; phase 1 swaps its
    // normal and hot look, the disabled look stays.
    const int32_t slot = m_nStopImage;
    const int32_t spare = m_nNormalStopImage;
    if (slot < 0 || spare < 0) return;
    for (const CImageListEx* list : {&m_imagesNormal, &m_imagesHot, &m_imagesDisabled})
        if (slot >= list->GetImageCount() || spare >= list->GetImageCount()) return;
    m_imagesNormal.ReplaceWithIcon(slot, phase ? &m_imagesHot : &m_imagesNormal, spare);
    m_imagesHot.ReplaceWithIcon(slot, phase ? &m_imagesNormal : &m_imagesHot, spare);
    m_imagesDisabled.ReplaceWithIcon(slot, &m_imagesDisabled, spare);
    // The button shows the slot of its state.
    const int id = ZuToWxId(ZuCmd::Stop);
    if (wxToolBarToolBase* tool = FindById(id))
        SetToolNormalBitmap(id, tool->IsEnabled() ? m_imagesNormal.GetBitmap(slot) : m_imagesDisabled.GetBitmap(slot));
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
