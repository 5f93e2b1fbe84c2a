#include "ui/step_editors/MsgSeqDelay.h"

#include "ui/step_editors/MsgSeqProcess.h"
#include "ui/step_editors/StepEditorIcons.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/TAIButton.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr UINT kTemplate = 380;
enum : int
{
    idName = 1073,
    idDelay = 1046,
    idFormula = 1115,
};

std::function<void(CZuMsgSeqDelay&)>& OpenedObserver()
{
    static std::function<void(CZuMsgSeqDelay&)> observer;
    return observer;
}

void BuildTemplate(wxWindow* d)
{
    new wxStaticText(d, wxID_ANY, "Name (opt.):", wxPoint(8, 12));
    new wxTextCtrl(d, idName, "", wxPoint(110, 8), wxSize(280, 26));
    new wxStaticText(d, wxID_ANY, "Delay (ms):", wxPoint(8, 46));
    new wxTextCtrl(d, idDelay, "", wxPoint(110, 42), wxSize(280, 26));
    new CTAIButton(d, idFormula, "Formula...", wxPoint(398, 42), wxSize(110, 26));
    new wxButton(d, IDOK, "OK", wxPoint(332, 80), wxSize(84, 28));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(424, 80), wxSize(84, 28));
}

void RegisterDelayTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(kTemplate, CDialogTemplate{"'Delay' settings", wxSize(516, 116), true, BuildTemplate});
}

wxTextCtrl* Text(wxWindow* d, int id)
{
    return dynamic_cast<wxTextCtrl*>(d->FindWindow(id));
}

} // namespace

void CZuMsgSeqDelay::SetOpenedObserver(std::function<void(CZuMsgSeqDelay&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuMsgSeqDelay::CZuMsgSeqDelay() : CZuMsgSeqActionEditor((RegisterDelayTemplate(), kTemplate)) {}

std::unique_ptr<CZuMSAction> CZuMsgSeqDelay::CloneAction(const CZuMSAction& action)
{
    auto copy = std::make_unique<CZuMSActionProcess>();
    if (const auto* p = dynamic_cast<const CZuMSActionProcess*>(&action)) *copy = *p;
    return copy;
}

BOOL CZuMsgSeqDelay::OnInitDialog()
{
    ZuRegisterStepEditorIcons();
    m_nIconID = 513;
    for (int id : {int(idName), int(idDelay)})
        AddAnchor(id, AnchorTopLeft, AnchorTopRight);
    AddAnchor(idFormula, AnchorTopRight);
    for (int id : {int(IDOK), int(IDCANCEL)})
        AddAnchor(id, AnchorBottomRight);
    CZuMsgSeqActionEditor::OnInitDialog();
    DoDataExchange(false);
    if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(idFormula))) b->SetImage(349, SIZE{16, 16});
    if (IsReadOnly())
        for (int id : {int(idName), int(idDelay), int(idFormula)})
            FindWindow(id)->Enable(false);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter([this] { OnFormula(); }); }, idFormula);
    if (OpenedObserver())
        CallAfter([this] {
            if (OpenedObserver()) OpenedObserver()(*this);
        });
    return TRUE;
}

bool CZuMsgSeqDelay::DoDataExchange(bool save)
{
    CZuMSActionProcess* work = Work();
    if (!work || !FindWindow(idDelay)) return true;
    if (save) {
        m_strName = ZuText(Text(this, idName)->GetValue());
        work->m_Delay = ZuText(Text(this, idDelay)->GetValue());
    } else {
        Text(this, idName)->ChangeValue(ZuWx(m_strName));
        Text(this, idDelay)->ChangeValue(ZuWx(work->m_Delay));
    }
    return CZuMsgSeqActionEditor::DoDataExchange(save);
}

void CZuMsgSeqDelay::OnFormula()
{
    DoDataExchange(true);
    ZuEditProcessFormula(*this, *Work(), Work()->m_Delay);
    DoDataExchange(false);
}

CString CZuMsgSeqDelay::GetToolTipText(UINT nID)
{
    return nID == idDelay ? CString("How long to wait") : CString();
}
