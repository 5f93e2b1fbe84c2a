#include "ui/step_editors/MsgSeqVars.h"

#include "flowchart/compile/Includes.h"
#include "flowchart/model/SDL.h"
#include "operations/records/VariableRecords.h"
#include "ui/step_editors/MsgSeqTextInclude.h"
#include "ui/step_editors/MsgSeqVar.h"
#include "ui/step_editors/StepEditorIcons.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/EditorRules.h"
#include "ui/step_editors/model/VariableRules.h"
#include "ui/step_editors/model/VarsClipboard.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/ListCtrlEx.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/TAIButton.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

constexpr UINT kTemplate = 370;
enum : int
{
    idList = 1027,
    idAdd = 1028,
    idEdit = 1029,
    idDelete = 1030,
    idCopy = 1126,
    idPaste = 1127,
    idFindBlocks = 1044,
    idFindUnused = 1045,
    idDescLabel = 1096,
    idDescription = 1066,
    idTextGroup = 1106,
    idTextList = 1013,
    idTextAdd = 1031,
    idTextEdit = 1032,
    idTextDelete = 1033,
};

std::function<void(CZuMsgSeqVars&)>& OpenedObserver()
{
    static std::function<void(CZuMsgSeqVars&)> observer;
    return observer;
}

const wxDataFormat& VarsFormat()
{
    static const wxDataFormat format(ZU_CLIPBOARD_UDVARS);
    return format;
}

void BuildTemplate(wxWindow* d)
{
    new CListCtrlEx(d, idList, wxPoint(8, 8), wxSize(560, 400), wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    const struct
    {
        int id;
        const char* caption;
    } buttons[] = {{idAdd, "Add..."},  {idEdit, "Edit..."},           {idDelete, "Delete"},         {idCopy, "Copy"},
                   {idPaste, "Paste"}, {idFindBlocks, "Find Blocks"}, {idFindUnused, "Find Unused"}};
    int y = 8;
    for (const auto& b : buttons) {
        new CTAIButton(d, b.id, b.caption, wxPoint(576, y), wxSize(110, 26));
        y += 30;
    }
    new wxStaticText(d, idDescLabel, "Description:", wxPoint(8, 414));
    new wxTextCtrl(d, idDescription, "", wxPoint(8, 432), wxSize(678, 44), wxTE_MULTILINE | wxTE_READONLY);
    new wxStaticBox(d, idTextGroup, "Textual definition files", wxPoint(8, 482), wxSize(678, 120));
    new CListCtrlEx(d, idTextList, wxPoint(16, 502), wxSize(546, 92), wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    new CTAIButton(d, idTextAdd, "Add...", wxPoint(570, 502), wxSize(110, 26));
    new CTAIButton(d, idTextEdit, "Edit...", wxPoint(570, 532), wxSize(110, 26));
    new CTAIButton(d, idTextDelete, "Delete", wxPoint(570, 562), wxSize(110, 26));
    new wxButton(d, IDOK, "OK", wxPoint(510, 610), wxSize(84, 26));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(602, 610), wxSize(84, 26));
}

void RegisterMsgSeqVarsTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(kTemplate, CDialogTemplate{"Variables", wxSize(694, 644), true, BuildTemplate});
}

bool Confirm(wxWindow* owner, const CString& warning)
{
    return AppMessageBox(owner, nullptr, warning.GetString(), MB_ICONWARNING | MB_OKCANCEL, 0) == IDOK;
}

} // namespace

void CZuMsgSeqVars::SetOpenedObserver(std::function<void(CZuMsgSeqVars&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuMsgSeqVars::CZuMsgSeqVars(CZuMSChanges& changes, const CString& nameToSelect, wxWindow* parent, bool readOnly,
                             CZuEngineRecords::CUDVars* own, CZuSDL* model, CZuEngineRecords::CUDVars* all)
    : CResizableDialog((RegisterMsgSeqVarsTemplate(), kTemplate), parent), m_pOwn(own), m_pModel(model), m_pAll(all),
      m_model(own ? *own : CZuEngineRecords::CUDVars(), model ? &model->m_Nodes.m_TextIncludes : nullptr, all, changes,
              readOnly),
      m_strCurrent(nameToSelect), m_bReadOnly(readOnly)
{
    // The include resolution of the application over the working copies; unchanged included
    // flowcharts come from the dialog's cache.
    if (m_pModel && m_pAll) {
        m_model.SetResolver([this](const CZuEngineRecords::CUDVars& ownVars, const CArrayEx<CZuTextInclude>& texts,
                                   CZuEngineRecords::CUDVars& allVars) {
            CZuIncludeFolders folders;
            const ZuStepEditorServices& s = ZuGetStepEditorServices();
            if (s.includeFolders) s.includeFolders(folders);
            ZuIncludeContext ctx;
            ctx.includeDirs.Copy(folders.includeDirs);
            CZuSDLVars defs;
            CZuArrayIndirect<CZuSDL> loaded;
            wxBusyCursor wait;
            CZuIncludeLoadCache::CScope scope(m_cache);
            ZuPreprocessIncludes(m_pModel->m_Nodes.m_Includes, texts, ownVars, m_pModel->m_Nodes.m_ProcStarts,
                                 folders.documentPath, ctx, defs, loaded, nullptr, {}, CString(), m_pModel);
            ZuAssignVars(allVars, defs.m_AllVars);
        });
    }
}

CZuMsgSeqVars::~CZuMsgSeqVars()
{
    m_clipboardTimer.Stop();
}

int32_t CZuMsgSeqVars::ChangeBits() const
{
    return (m_model.added ? kZuVarsAdded : 0) | (m_model.changed ? kZuVarsChanged : 0) |
           (m_model.deleted ? kZuVarsDeleted : 0);
}

BOOL CZuMsgSeqVars::OnInitDialog()
{
    ZuRegisterStepEditorIcons();
    m_pList = dynamic_cast<CListCtrlEx*>(FindWindow(idList));
    m_pTextList = dynamic_cast<CListCtrlEx*>(FindWindow(idTextList));
    m_pDescription = dynamic_cast<wxTextCtrl*>(FindWindow(idDescription));

    AddAnchor(idList, AnchorTopLeft, AnchorBottomRight);
    for (int id :
         {int(idAdd), int(idEdit), int(idDelete), int(idCopy), int(idPaste), int(idFindBlocks), int(idFindUnused)})
        AddAnchor(id, AnchorTopRight);
    AddAnchor(idDescLabel, AnchorBottomLeft);
    for (int id : {int(idDescription), int(idTextGroup), int(idTextList)})
        AddAnchor(id, AnchorBottomLeft, AnchorBottomRight);
    for (int id : {int(idTextAdd), int(idTextEdit), int(idTextDelete), int(IDOK), int(IDCANCEL)})
        AddAnchor(id, AnchorBottomRight);
    if (!m_model.HasTextIncludes()) HideControlAndCollapse(FindWindow(idTextGroup));
    CResizableDialog::OnInitDialog();
    ZuSetSmallIcon(this, 157);
    EnableToolTips(TRUE);
    const struct
    {
        int id;
        UINT icon;
    } images[] = {{idAdd, 319},        {idEdit, 337},       {idDelete, 216},  {idCopy, 336},     {idPaste, 339},
                  {idFindBlocks, 350}, {idFindUnused, 359}, {idTextAdd, 319}, {idTextEdit, 337}, {idTextDelete, 216}};
    for (const auto& im : images)
        if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(im.id))) b->SetImage(im.icon, SIZE{16, 16});

    CreateDataTypeImageList(m_ilTypes, true);
    m_pList->SetImageList(&m_ilTypes, wxIMAGE_LIST_SMALL);
    for (const char* title : {"Name", "N", "Name", "Type", "Initial Value", "Scope"})
        m_pList->AddColumn(title);
    if (m_model.HasCombined()) m_pList->AddColumn("Definition source");
    m_pList->AddColumn("Description");
    if (m_pTextList) {
        // Image 0: a parser script is given; image 1: none.
        ZuRegisterPaneIcons();
        m_ilText.Create(16, 16);
        m_ilText.AddIconResource(130);
        m_ilText.AddIconResource(148);
        m_pTextList->SetImageList(&m_ilText, wxIMAGE_LIST_SMALL);
        // Shown in the order "N", "Text file", "Parser script"; the toolkit's list cannot
        // reorder its columns, so they are made in that order.
        m_pTextList->AddColumn("N");
        m_pTextList->AddColumn("Text file");
        m_pTextList->AddColumn("Parser script");
    }
    EnableSaveRestore(nullptr, nullptr);
    Fill();

    if (!m_selection.empty()) {
        SelectRows(m_selection);
    } else if (!m_strCurrent.IsEmpty()) {
        const int32_t at = m_model.Shown().Find(m_strCurrent.GetString());
        if (at >= 0)
            SelectRows({at});
        else
            m_strCurrent.Empty();
    }
    m_model.added = m_model.changed = m_model.deleted = 0;

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EditVariable(m_pOwn ? m_model.Own().GetCount() : -1); }, idAdd);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const auto rows = SelectedRows();
            EditVariable(rows.size() == 1 ? rows[0] : -1);
        },
        idEdit);
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED,
        [this](wxListEvent& e) {
            if (e.GetIndex() < m_model.Own().GetCount()) EditVariable(int32_t(e.GetIndex()));
        },
        idList);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, idDelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter([this] { OnCopy(); }); }, idCopy);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter([this] { OnPaste(); }); }, idPaste);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindBlocks(); }, idFindBlocks);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindUnused(); }, idFindUnused);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EditTextInclude(int32_t(m_model.TextIncludes().GetSize())); },
        idTextAdd);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EditTextInclude(SelectedTextInclude()); }, idTextEdit);
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { EditTextInclude(int32_t(e.GetIndex())); }, idTextList);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteTextInclude(); }, idTextDelete);
    for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED}) {
        Bind(
            type,
            [this](wxListEvent&) {
                if (m_bUnusedLook) {
                    m_bUnusedLook = false;
                    m_pList->SetBackgroundColour(wxNullColour);
                    m_pList->SetForegroundColour(wxNullColour);
                    m_pList->Refresh();
                }
                UpdateControls();
            },
            idList);
        Bind(
            type, [this](wxListEvent&) { UpdateControls(); }, idTextList);
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    // Whether the clipboard holds variables is asked outside the controls' handlers: asking
    // waits for the owner of the selection, which must not happen inside a click. While another
    // window's question waits so (the clipboard is open), the timer leaves its answer as it was.
    m_bClipboardHasVars = !m_bReadOnly && ClipboardHasVars();
    m_clipboardTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (wxTheClipboard->IsOpened()) return;
        const bool has = !m_bReadOnly && ClipboardHasVars();
        if (has == m_bClipboardHasVars) return;
        m_bClipboardHasVars = has;
        UpdateControls();
    });
    m_clipboardTimer.Start(500);
    if (OpenedObserver())
        CallAfter([this] {
            if (OpenedObserver()) OpenedObserver()(*this);
        });
    return TRUE;
}

void CZuMsgSeqVars::Fill()
{
    const CZuEngineRecords::CUDVars& shown = m_model.Shown();
    const int32_t n = shown.GetCount();
    m_pList->Freeze();
    while (m_pList->GetItemCount() > n)
        m_pList->DeleteItem(m_pList->GetItemCount() - 1);
    for (int32_t i = 0; i < n; ++i) {
        const CZuEngineRecords::CUDVar& v = shown.GetAt(i);
        if (i >= m_pList->GetItemCount())
            m_pList->InsertItem(i, ZuWx(v.GetName()));
        else
            m_pList->SetItem(i, 0, ZuWx(v.GetName()));
        CString number;
        number.Format("%d", i + 1);
        int col = 1;
        m_pList->SetItem(i, col++, ZuWx(number));
        m_pList->SetItem(i, col++, ZuWx(v.GetName()));
        const CZuDTD* type = ZuVarGetDTD(v);
        m_pList->SetItem(i, col, ZuWx(v.GetTypeText(TRUE)));
        // A reused row loses the icon of the variable it showed before.
        m_pList->SetItemColumnImage(i, col++, type ? m_ilTypes.GetImageIndex(type) : -1);
        m_pList->SetItem(i, col++, ZuWx(v.m_pVal ? v.GetValueText() : CString()));
        m_pList->SetItem(i, col++, ZuWx(ZuVarScopeText(v)));
        if (m_model.HasCombined()) {
            const CArrayEx<CString> none;
            const CString source = ZuVarDefSourceText(v, m_pModel ? m_pModel->m_IncludeDefs.m_IncPaths : none);
            m_pList->SetItem(i, col++, ZuWx(source));
        }
        m_pList->SetItem(i, col, ZuWx(ZuVarDescriptionListText(v.m_ident.GetDescription())));
    }
    m_pList->Thaw();
    if (n > 0) m_pList->AutoSizeColumns();
    m_pList->SetColumnWidth(0, 0);
    if (m_pTextList && m_model.HasTextIncludes()) {
        m_pTextList->DeleteAllItems();
        const auto& texts = m_model.TextIncludes();
        for (int64_t i = 0; i < texts.GetSize(); ++i) {
            CString number;
            number.Format("%d", int(i + 1));
            m_pTextList->InsertItem(long(i), ZuWx(number), -1);
            m_pTextList->SetItem(long(i), 1, ZuWx(texts[i].strFile));
            m_pTextList->SetItem(long(i), 2, ZuWx(texts[i].strParser), texts[i].strParser.IsEmpty() ? 1 : 0);
        }
        if (texts.GetSize() > 0) m_pTextList->AutoSizeColumns();
    }
    UpdateControls();
}

std::vector<int32_t> CZuMsgSeqVars::SelectedRows() const
{
    std::vector<int32_t> rows;
    if (!m_pList) return rows;
    for (long i = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = m_pList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(int32_t(i));
    return rows;
}

int32_t CZuMsgSeqVars::SelectedTextInclude() const
{
    if (!m_pTextList) return -1;
    return int32_t(m_pTextList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CZuMsgSeqVars::SelectRows(const std::vector<int32_t>& rows)
{
    for (long i = 0; i < m_pList->GetItemCount(); ++i)
        m_pList->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    for (int32_t r : rows)
        if (r >= 0 && r < m_pList->GetItemCount())
            m_pList->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    if (!rows.empty() && rows.back() >= 0 && rows.back() < m_pList->GetItemCount()) m_pList->EnsureVisible(rows.back());
    UpdateControls();
}

bool CZuMsgSeqVars::ClipboardHasVars() const
{
    bool has = false;
    if (wxTheClipboard->Open()) {
        has = wxTheClipboard->IsSupported(VarsFormat());
        wxTheClipboard->Close();
    }
    return has;
}

void CZuMsgSeqVars::UpdateControls()
{
    if (!m_pList) return;
    const std::vector<int32_t> rows = SelectedRows();
    const bool editable = m_pOwn != nullptr;
    ZuVarsButtonStates s = m_model.ButtonStates(rows, SelectedTextInclude(), m_bClipboardHasVars);
    const ZuStepEditorServices& services = ZuGetStepEditorServices();
    const struct
    {
        int id;
        bool on;
    } states[] = {{idAdd, s.add && editable},
                  {idEdit, s.edit && editable},
                  {idDelete, s.del && editable},
                  {idCopy, s.copy},
                  {idPaste, s.paste && editable},
                  {idFindBlocks, s.findBlocks && services.findUsages},
                  {idFindUnused, s.findUnused && services.reportItemUsage},
                  {idTextAdd, s.textAdd},
                  {idTextEdit, s.textEditDelete},
                  {idTextDelete, s.textEditDelete}};
    for (const auto& st : states)
        if (wxWindow* w = FindWindow(st.id)) w->Enable(st.on);
    const CZuEngineRecords::CUDVars& shown = m_model.Shown();
    const bool one = !rows.empty() && rows[0] < shown.GetCount();
    m_strCurrent = one ? shown.GetAt(rows[0]).GetName() : CString();
    if (m_pDescription) {
        const CString d = one ? CString(shown.GetAt(rows[0]).m_ident.GetDescription()) : CString();
        m_pDescription->SetValue(ZuWx(d));
        m_pDescription->SetBackgroundColour(d.IsEmpty() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)
                                                        : wxColour(198, 240, 240));
    }
}

void CZuMsgSeqVars::EditVariable(int32_t row)
{
    if (m_bReadOnly || row < 0 || row > m_model.Own().GetCount() || !m_pOwn) return;
    const bool isNew = row == m_model.Own().GetCount();
    CZuEngineRecords::CUDVar work = isNew ? m_model.NewVariable() : m_model.Own().GetAt(row);
    CArrayEx<CString> reserved;
    reserved.Add("getTime");
    CZuMsgSeqVar editor(work, reserved, m_model.Shown(), isNew ? -1 : row, 1, this, isNew);
    if (editor.DoModal() != IDOK) return;
    const int32_t at = m_model.ApplyEdit(row, work, [this](const CString& w) { return Confirm(this, w); });
    Fill();
    if (at >= 0) SelectRows({at});
}

void CZuMsgSeqVars::OnDelete()
{
    std::vector<int32_t> select;
    if (!m_model.DeleteRows(
            SelectedRows(), [this](const CString& w) { return Confirm(this, w); }, select))
        return;
    Fill();
    SelectRows(select);
}

void CZuMsgSeqVars::OnCopy()
{
    const std::vector<BYTE> payload = m_model.CopyRows(SelectedRows());
    if (wxTheClipboard->Open()) {
        auto* data = new wxCustomDataObject(VarsFormat());
        data->SetData(payload.size(), payload.data());
        wxTheClipboard->SetData(data);
        wxTheClipboard->Close();
        m_bClipboardHasVars = !m_bReadOnly;
    }
    UpdateControls();
}

void CZuMsgSeqVars::OnPaste()
{
    if (m_bReadOnly || !m_pOwn) return;
    std::vector<BYTE> bytes;
    if (wxTheClipboard->Open()) {
        if (wxTheClipboard->IsSupported(VarsFormat())) {
            wxCustomDataObject data(VarsFormat());
            if (wxTheClipboard->GetData(data) && data.GetSize() <= ZU_VARS_PAYLOAD_MAX) {
                const auto* p = static_cast<const BYTE*>(data.GetData());
                bytes.assign(p, p + data.GetSize());
            }
        }
        wxTheClipboard->Close();
    }
    const std::vector<int32_t> rows = m_model.Paste(bytes.data(), bytes.size());
    if (rows.empty()) return;
    Fill();
    SelectRows(rows);
}

void CZuMsgSeqVars::OnFindBlocks()
{
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (!s.findUsages) return;
    const CZuEngineRecords::CUDVars empty;
    const CZuEngineRecords::CUDVars set = m_model.SearchSet(SelectedRows(), m_pOwn ? *m_pOwn : empty);
    if (set.GetCount() == 0) return;
    std::vector<CString> names;
    for (int32_t i = 0; i < set.GetCount(); ++i)
        names.push_back(set.GetAt(i).GetName());
    s.findUsages(ZuVarsSubject(names), set);
}

void CZuMsgSeqVars::OnFindUnused()
{
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (!s.reportItemUsage) return;
    const CZuEngineRecords::CUDVars empty;
    for (int32_t r = 0; r < m_model.Shown().GetCount(); ++r) {
        CZuEngineRecords::CUDVars set;
        if (!m_model.UnusedSearchSet(r, m_pOwn ? *m_pOwn : empty, set)) continue;
        const bool used = s.reportItemUsage(set);
        m_pList->SetItemState(r, used ? 0 : wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // The unused variables stand out in red on yellow until the selection changes.
    m_pList->SetBackgroundColour(wxColour(255, 255, 0));
    m_pList->SetForegroundColour(wxColour(255, 0, 0));
    m_pList->Refresh();
    UpdateControls();
    m_bUnusedLook = true;
}

void CZuMsgSeqVars::EditTextInclude(int32_t row)
{
    if (m_bReadOnly || row < 0) return;
    CZuTextInclude pair = m_model.TextIncludeToEdit(row);
    CZuMsgSeqTextInclude editor(this);
    editor.m_pPair = &pair;
    if (editor.DoModal() != IDOK) return;
    const bool isNew = row >= m_model.TextIncludes().GetSize();
    m_model.ApplyTextInclude(row, pair);
    Fill();
    if (isNew && m_pTextList && row < m_pTextList->GetItemCount())
        m_pTextList->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CZuMsgSeqVars::OnDeleteTextInclude()
{
    const int32_t row = SelectedTextInclude();
    if (m_bReadOnly || row < 0 || row >= m_model.TextIncludes().GetSize()) return;
    if (!Confirm(this, ZuTextIncludeDeleteWarning(m_model.TextIncludes()[row].strFile))) return;
    m_model.DeleteTextInclude(row);
    Fill();
}

void CZuMsgSeqVars::OnOK()
{
    m_selection = SelectedRows();
    if (!m_bReadOnly) {
        ZuVarEditFlags& flags = ZuVarEditFlags::Global();
        flags.added |= m_model.added;
        flags.edited |= m_model.changed;
        flags.deleted |= m_model.deleted;
        if (m_pOwn) ZuAssignVars(*m_pOwn, m_model.Own());
        if (m_pModel && m_model.HasTextIncludes()) m_pModel->m_Nodes.m_TextIncludes.Copy(m_model.TextIncludes());
        if (m_pAll && m_model.HasCombined()) ZuAssignVars(*m_pAll, m_model.Combined());
    }
    EndModal(IDOK);
}

CString CZuMsgSeqVars::GetToolTipText(UINT nID)
{
    switch (nID) {
    case idTextList: return "List of textual definition files";
    case idList: return "Variable list";
    case idAdd: return "Add another variable";
    case idEdit: return "Change the selected variable";
    case idDelete: return "Delete the selected variable";
    case idTextAdd: return "Add another textual definition file";
    case idTextEdit: return "Change the selected textual definition file";
    case idTextDelete: return "Remove the selected textual definition file";
    case idFindBlocks: return "Find Blocks where the selected variable is used";
    case idCopy: return "Copy variable";
    case idPaste: return "Paste variable";
    default: return CString();
    }
}

int32_t ZuEditFlowchartVariables(wxWindow* parent, CZuMSChanges& changes)
{
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    CZuEngineRecords::CUDVars* own = s.flowchartVars ? s.flowchartVars() : nullptr;
    CZuEngineRecords::CUDVars* all = s.flowchartAllVars ? s.flowchartAllVars() : nullptr;
    CZuSDL* model = s.flowchartModel ? s.flowchartModel() : nullptr;
    const bool busy = s.isBusy && s.isBusy();
    CZuMsgSeqVars dlg(changes, CString(), parent, busy, own, model, all);
    if (dlg.DoModal() != IDOK) return 0;
    return dlg.ChangeBits();
}
