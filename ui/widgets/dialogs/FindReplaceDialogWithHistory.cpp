#include "ui/widgets/dialogs/FindReplaceDialogWithHistory.h"

#include "platform/Exceptions.h"
#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/ComboBoxExEx.h"
#include "ui/widgets/dialogs/ResizableDialog.h"
#include "ui/widgets/model/HistoryRules.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxDEFINE_EVENT(ZU_EVT_FINDREPLACE, wxCommandEvent);

namespace {
constexpr int kFindCombo = 2000;
constexpr int kReplaceCombo = 2001;
constexpr int kInSelection = 2002;
constexpr int kRegExp = 2003;
constexpr int kWholeWord = 1040;
constexpr int kMatchCase = 1041;
constexpr int kUp = 1056;
constexpr int kDown = 1057;
constexpr int kReplace = 1024;
constexpr int kReplaceAll = 1025;

std::vector<CString> ComboEntries(wxComboBox* combo)
{
    std::vector<CString> list;
    for (unsigned i = 0; i < combo->GetCount(); ++i)
        list.push_back(ZuText(combo->GetString(i)));
    return list;
}

void AppendEntry(wxComboBox* combo, const CString& text)
{
    if (auto* ex = dynamic_cast<CComboBoxExEx*>(combo))
        ex->AddItem(text, -1);
    else
        combo->Append(wxString::FromUTF8(text.GetString()));
}
} // namespace

void LoadComboHistory(const CString& section, wxComboBox* combo)
{
    if (!combo) return;
    for (const CString& text : ZuLoadHistory(section, ZuAppProfileString))
        AppendEntry(combo, text);
}

void SaveComboHistory(const CString& section, wxComboBox* combo)
{
    if (!combo) return;
    ZuSaveHistory(section, ComboEntries(combo), ZuAppWriteProfileString);
}

void MoveComboTextToTop(wxComboBox* combo)
{
    if (!combo) return;
    const wxString value = combo->GetValue();
    std::vector<CString> list = ComboEntries(combo);
    if (!ZuMoveTextToTop(list, ZuText(value))) return;
    combo->Clear();
    for (const CString& text : list)
        AppendEntry(combo, text);
    combo->SetSelection(0);
    combo->SetValue(value);
    // As a selected entry: the whole text is selected, so typing replaces it.
    combo->SelectAll();
}

CFindReplaceDialogWithHistory::CFindReplaceDialogWithHistory(const CString& section, BOOL hasSelection,
                                                             BOOL inSelection, BOOL findAllCaption, BOOL regExpOption)
    : m_bRegExpOption(regExpOption), m_bHasSelection(hasSelection), m_bInSelection(inSelection),
      m_bFindAllCaption(findAllCaption), m_strSection(section)
{
}

CFindReplaceDialogWithHistory::~CFindReplaceDialogWithHistory()
{
    // The controls still exist here (the toolkit deletes children after this body).
    Shutdown();
}

BOOL CFindReplaceDialogWithHistory::Create(BOOL findDialogOnly, const CString& findWhat, const CString& replaceWith,
                                           DWORD flags, wxWindow* parent)
{
    m_bFindOnly = findDialogOnly;
    m_pOwner = parent;
    if (!wxDialog::Create(parent, wxID_ANY, findDialogOnly ? "Find" : "Replace", wxDefaultPosition, wxDefaultSize,
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
        return FALSE;

    auto* fields = new wxFlexGridSizer(2, wxSize(6, 6));
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, "Fi&nd what:"), 0, wxALIGN_CENTER_VERTICAL);
    m_wndFindHistory = new CComboBoxExEx(this, kFindCombo);
    LoadComboHistory(m_strSection + "\\Find", m_wndFindHistory);
    m_wndFindHistory->SetValue(wxString::FromUTF8(findWhat.GetString()));
    fields->Add(m_wndFindHistory, 1, wxEXPAND);
    if (!findDialogOnly) {
        fields->Add(new wxStaticText(this, wxID_ANY, "Re&place with:"), 0, wxALIGN_CENTER_VERTICAL);
        m_wndReplaceHistory = new CComboBoxExEx(this, kReplaceCombo);
        LoadComboHistory(m_strSection + "\\Replace", m_wndReplaceHistory);
        m_wndReplaceHistory->SetValue(wxString::FromUTF8(replaceWith.GetString()));
        fields->Add(m_wndReplaceHistory, 1, wxEXPAND);
    }

    auto* options = new wxBoxSizer(wxVERTICAL);
    m_btnWholeWord = new wxCheckBox(this, kWholeWord, "Match &whole word only");
    m_btnMatchCase = new wxCheckBox(this, kMatchCase, "Match &case");
    m_btnWholeWord->SetValue((flags & FR_WHOLEWORD) != 0);
    m_btnMatchCase->SetValue((flags & FR_MATCHCASE) != 0);
    if (flags & FR_HIDEWHOLEWORD) m_btnWholeWord->Hide();
    if (flags & FR_HIDEMATCHCASE) m_btnMatchCase->Hide();
    options->Add(m_btnWholeWord, 0, wxBOTTOM, 4);
    options->Add(m_btnMatchCase, 0, wxBOTTOM, 4);
    if (m_bRegExpOption) {
        m_btnRegExp = new wxCheckBox(this, kRegExp, "Regular expression");
        options->Add(m_btnRegExp, 0, wxBOTTOM, 4);
    }
    if (!findDialogOnly) {
        m_btnInSelection = new wxCheckBox(this, kInSelection, "Replace in selection only");
        options->Add(m_btnInSelection, 0, wxBOTTOM, 4);
    }

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(options, 1);
    if (findDialogOnly && !(flags & FR_HIDEUPDOWN)) {
        auto* direction = new wxStaticBoxSizer(wxHORIZONTAL, this, "Direction");
        m_btnUp =
            new wxRadioButton(direction->GetStaticBox(), kUp, "&Up", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_btnDown = new wxRadioButton(direction->GetStaticBox(), kDown, "&Down");
        (flags & FR_DOWN ? m_btnDown : m_btnUp)->SetValue(true);
        direction->Add(m_btnUp, 0, wxALL, 2);
        direction->Add(m_btnDown, 0, wxALL, 2);
        lower->Add(direction, 0, wxLEFT, 8);
    }

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(fields, 0, wxEXPAND | wxBOTTOM, 8);
    left->Add(lower, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* next = new wxButton(this, IDOK, m_bFindAllCaption ? "Find All" : "&Find Next");
    next->SetDefault();
    buttons->Add(next, 0, wxEXPAND | wxBOTTOM, 4);
    if (!findDialogOnly) {
        buttons->Add(new wxButton(this, kReplace, "&Replace"), 0, wxEXPAND | wxBOTTOM, 4);
        buttons->Add(new wxButton(this, kReplaceAll, "Replace &All"), 0, wxEXPAND | wxBOTTOM, 4);
    }
    buttons->Add(new wxButton(this, IDCANCEL, "Cancel"), 0, wxEXPAND);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxTOP | wxBOTTOM | wxRIGHT, 10);
    SetSizerAndFit(top);

    // Only wider: the first size is the minimum and its height is held.
    m_sizeMin = GetSize();
    SetMinSize(m_sizeMin);
    HoldWindowSize(this, -1, m_sizeMin.y);
    LoadWindowRect(this, kZuFindDialogHelpId, SIZE{m_sizeMin.x, m_sizeMin.y}, CString(), CString());

    Bind(wxEVT_BUTTON, &CFindReplaceDialogWithHistory::OnButton, this);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        if (e.GetId() == kInSelection) m_bInSelection = m_btnInSelection->GetValue();
        UpdateControls();
    });
    Bind(wxEVT_CLOSE_WINDOW, &CFindReplaceDialogWithHistory::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CFindReplaceDialogWithHistory::OnCharHook, this);
    EnableSelectionOption(m_bHasSelection);
    m_wndFindHistory->SetFocus();
    return TRUE;
}

CString CFindReplaceDialogWithHistory::GetFindString() const
{
    return m_wndFindHistory ? ZuText(m_wndFindHistory->GetValue()) : CString();
}

CString CFindReplaceDialogWithHistory::GetReplaceString() const
{
    return m_wndReplaceHistory ? ZuText(m_wndReplaceHistory->GetValue()) : CString();
}

BOOL CFindReplaceDialogWithHistory::SearchDown() const
{
    return !m_btnUp || !m_btnUp->GetValue();
}

BOOL CFindReplaceDialogWithHistory::MatchCase() const
{
    return m_btnMatchCase && m_btnMatchCase->GetValue();
}

BOOL CFindReplaceDialogWithHistory::MatchWholeWord() const
{
    return m_btnWholeWord && m_btnWholeWord->GetValue() && m_btnWholeWord->IsEnabled();
}

void CFindReplaceDialogWithHistory::EnableSelectionOption(BOOL enable)
{
    m_bHasSelection = enable;
    if (m_btnInSelection) {
        m_btnInSelection->Enable(enable != FALSE);
        m_btnInSelection->SetValue(m_bHasSelection && m_bInSelection);
    }
    UpdateControls();
}

void CFindReplaceDialogWithHistory::UpdateControls()
{
    if (!m_bFindOnly) {
        const bool blocked = m_bHasSelection && m_bInSelection;
        if (wxWindow* w = FindWindow(IDOK)) w->Enable(!blocked);
        if (wxWindow* w = FindWindow(kReplace)) w->Enable(!blocked);
    }
    if (m_bRegExpOption && m_btnRegExp) m_btnWholeWord->Enable(!m_btnRegExp->GetValue());
}

BOOL CFindReplaceDialogWithHistory::CommitHistory()
{
    struct Field
    {
        CComboBoxExEx* combo;
        const char* message;
    };
    const Field fields[] = {{m_wndFindHistory, "Too long find string."},
                            {m_wndReplaceHistory, "Too long replace string."}};
    for (const Field& f : fields) {
        if (!f.combo) continue;
        if (!ZuFindTextFits(ZuText(f.combo->GetValue()))) {
            f.combo->SetFocus();
            ZuMessageBox(f.message, MB_ICONERROR, IDOK);
            return FALSE;
        }
        MoveComboTextToTop(f.combo);
    }
    return TRUE;
}

void CFindReplaceDialogWithHistory::Report(DWORD what)
{
    if (!m_pOwner) return;
    DWORD flags =
        what | (SearchDown() ? FR_DOWN : 0) | (MatchCase() ? FR_MATCHCASE : 0) | (MatchWholeWord() ? FR_WHOLEWORD : 0);
    wxCommandEvent e(ZU_EVT_FINDREPLACE);
    e.SetInt(static_cast<int>(flags));
    e.SetEventObject(this);
    m_pOwner->GetEventHandler()->ProcessEvent(e);
}

void CFindReplaceDialogWithHistory::OnButton(wxCommandEvent& e)
{
    switch (e.GetId()) {
    case IDOK: Report(FR_FINDNEXT); break;
    case kReplace: Report(FR_REPLACE); break;
    case kReplaceAll: Report(FR_REPLACEALL); break;
    case IDCANCEL: Close(); break;
    default: e.Skip(); break;
    }
}

void CFindReplaceDialogWithHistory::OnCharHook(wxKeyEvent& e)
{
    if (e.GetKeyCode() == WXK_ESCAPE)
        Close();
    else
        e.Skip();
}

void CFindReplaceDialogWithHistory::Shutdown()
{
    if (m_bShutDown) return;
    m_bShutDown = true;
    SaveWindowRect(this, kZuFindDialogHelpId, CString(), CString());
    CZuFindState& state = ZuGetFindState();
    if (state.pFindReplaceDlg == this) state.pFindReplaceDlg = nullptr;
    SaveComboHistory(m_strSection + "\\Find", m_wndFindHistory);
    SaveComboHistory(m_strSection + "\\Replace", m_wndReplaceHistory);
}

void CFindReplaceDialogWithHistory::OnClose(wxCloseEvent&)
{
    Shutdown();
    Report(FR_DIALOGTERM);
    m_pOwner = nullptr;
    Destroy();
}

void ZuShowSharedFindDialog(wxWindow* owner, DWORD flags)
{
    CZuFindState& state = ZuGetFindState();
    if (CFindReplaceDialogWithHistory* open = state.pFindReplaceDlg) {
        if (open->IsFindOnly()) {
            open->Show();
            open->Raise();
            return;
        }
        open->Close(true);
        state.pFindReplaceDlg = nullptr;
    }
    auto* dialog = new CFindReplaceDialogWithHistory("Search History");
    state.pFindReplaceDlg = dialog;
    if (!dialog->Create(TRUE, state.strFind, state.strReplace, flags, owner)) {
        state.pFindReplaceDlg = nullptr;
        dialog->Destroy();
        return;
    }
    state.bFindOnly = true;
    dialog->Show();
    dialog->Raise();
}
