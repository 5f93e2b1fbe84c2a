#include "ui/step_editors/MsgSeqVarOp.h"

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "ui/panes/DataTypeImageList.h"
#include "ui/step_editors/FormulaDlg.h"
#include "ui/step_editors/StepEditorIcons.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/NameList.h"
#include "ui/step_editors/model/VariableRules.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/ListCtrlEx.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/SmallDialogs.h"
#include "ui/widgets/controls/TAIButton.h"
#include "ui/widgets/images/EnBitmap.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/odcombo.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr UINT kTemplate = 373;

const char* const kWatchNote =
    "ATTENTION: Only format specifications following '=' sign or having 'F' modifier\r\nwill "
    "be printed in Watch Pane. Other variables will be ignored.";

const char* const kFormatsHelp =
    "Formatting in Print operations\n\n"
    "Without \"Format:\" the arguments are printed automatically: a bare variable with its name, a character "
    "string with its length and in quotes (backslash, CR and LF escaped), an expression bare; arguments are "
    "separated by a comma and a blank.\n\n"
    "With \"Format:\" a printf-like string formats them. Each element is\n"
    "  % [flags - + blank 0] [width] [.precision] [modifiers] type\n"
    "modifiers: F print the formula, L print the length, Q print quotes, R raw special characters;\n"
    "type: s, d, f, x, X or o.\n"
    "Arguments beyond the format are printed automatically. \"\\n\" starts a new line, and \"Print in column\" "
    "is then ignored. In the Watch pane only elements after a \"=\" sign or with the F modifier are shown.";

// The images of every operation editor's lists, made when the first editor opens: icon 148, the
// list icons, then the data-type images.
struct COpImages
{
    CZuMsgSeqDataTypeImageList list;
    int script = -1;
    int procedure = -1;
    int namedValue = -1;
};

COpImages& OpImages()
{
    static COpImages images;
    static bool made = false;
    if (!made) {
        made = true;
        ZuRegisterPaneIcons();
        ZuRegisterStepEditorIcons();
        CreateDataTypeImageList(images.list, false);
        images.list.AddIconResource(148);
        images.script = images.list.AddIconResource(130);
        images.procedure = images.list.AddIconResource(303);
        for (UINT id : {184u, 333u})
            images.list.AddIconResource(id);
        images.namedValue = images.list.AddIconResource(156);
        for (UINT id : {345u, 158u, 153u})
            images.list.AddIconResource(id);
        images.list.LoadIcons();
    }
    return images;
}

// A name list with the image of each item drawn before its text.
class CZuNameCombo : public wxOwnerDrawnComboBox
{
public:
    CZuNameCombo(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
        : wxOwnerDrawnComboBox(parent, id, "", pos, size, 0, nullptr)
    {
    }
    std::vector<int> m_images;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override
    {
        if (item == wxNOT_FOUND) return;
        int x = rect.x + 2;
        const int image = size_t(item) < m_images.size() ? m_images[size_t(item)] : -1;
        if (!(flags & wxODCB_PAINTING_CONTROL)) {
            if (image >= 0)
                OpImages().list.Draw(image, dc, x, rect.y + (rect.height - 16) / 2, wxIMAGELIST_DRAW_TRANSPARENT);
            x += 20;
        }
        dc.DrawText(GetString(unsigned(item)), x, rect.y + (rect.height - dc.GetCharHeight()) / 2);
    }
    wxCoord OnMeasureItem(size_t) const override { return 18; }
};

std::function<void(CZuMsgSeqVarOp&)>& OpenedObserver()
{
    static std::function<void(CZuMsgSeqVarOp&)> observer;
    return observer;
}

void BuildTemplate(wxWindow* d)
{
    new wxStaticText(d, 1023, "Type:", wxPoint(8, 12));
    new wxChoice(d, kZuOpIdType, wxPoint(70, 8), wxSize(380, 28));
    new wxStaticText(d, kZuOpIdXLabel, "X:", wxPoint(8, 48));
    new CZuNameCombo(d, kZuOpIdX, wxPoint(70, 44), wxSize(380, 28));
    new CTAIButton(d, kZuOpIdElement, "Element...", wxPoint(458, 44), wxSize(110, 28));
    new wxStaticText(d, kZuOpIdYLabel, "Y:", wxPoint(8, 84));
    new CZuNameCombo(d, kZuOpIdY, wxPoint(70, 80), wxSize(380, 28));
    new wxChoice(d, kZuOpIdApi, wxPoint(70, 80), wxSize(380, 28));
    new CTAIButton(d, kZuOpIdFormula, "Formula...", wxPoint(458, 80), wxSize(110, 28));
    new CTAIButton(d, kZuOpIdBrowse, "Browse...", wxPoint(458, 80), wxSize(110, 28));
    new wxStaticText(d, kZuOpIdArgsLabel, "Args:", wxPoint(8, 120));
    new CListCtrlEx(d, kZuOpIdArgs, wxPoint(70, 116), wxSize(380, 150), wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    const struct
    {
        int id;
        const char* caption;
    } args[] = {{kZuOpIdArgAdd, "Add"},
                {kZuOpIdArgEdit, "Edit..."},
                {kZuOpIdArgDelete, "Delete"},
                {kZuOpIdArgUp, "Up"},
                {kZuOpIdArgDown, "Down"}};
    int y = 116;
    for (const auto& a : args) {
        new CTAIButton(d, a.id, a.caption, wxPoint(458, y), wxSize(110, 26));
        y += 30;
    }
    new wxTextCtrl(d, kZuOpIdApiHelp, "", wxPoint(70, 276), wxSize(498, 60), wxTE_MULTILINE | wxTE_READONLY);
    new wxCheckBox(d, kZuOpIdInColumn, "Print in column", wxPoint(70, 272));
    new wxStaticText(d, kZuOpIdDuplicateLabel, "Duplicate to :", wxPoint(250, 274));
    new wxCheckBox(d, kZuOpIdReport, "Report", wxPoint(360, 272));
    new wxCheckBox(d, kZuOpIdWatch, "Watch", wxPoint(460, 272));
    new wxTextCtrl(d, kZuOpIdWatchNote, "", wxPoint(70, 300), wxSize(498, 40), wxTE_MULTILINE | wxTE_READONLY);
    // The in-place editors of an API argument's value, shown over the selected row's value cell.
    new CZuNameCombo(d, kZuOpIdCellCombo, wxPoint(0, 0), wxSize(200, 26));
    new wxTextCtrl(d, kZuOpIdCellEdit, "", wxPoint(0, 0), wxSize(200, 26));
    d->FindWindow(kZuOpIdCellCombo)->Hide();
    d->FindWindow(kZuOpIdCellEdit)->Hide();
    new wxCheckBox(d, kZuOpIdFormatOn, "Format:", wxPoint(8, 352));
    new wxTextCtrl(d, kZuOpIdFormat, "", wxPoint(90, 348), wxSize(478, 28));
    new CTAIButton(d, kZuOpIdVariables, "Variables List...", wxPoint(8, 390), wxSize(150, 28));
    new CTAIButton(d, kZuOpIdFormats, "Formats...", wxPoint(290, 390), wxSize(90, 28));
    new wxButton(d, IDOK, "OK", wxPoint(392, 390), wxSize(84, 28));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(484, 390), wxSize(84, 28));
}

void RegisterMsgSeqVarOpTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(kTemplate, CDialogTemplate{"Operation", wxSize(576, 426), true, BuildTemplate});
}

void ShowControl(wxWindow* dlg, int id, bool shown)
{
    if (wxWindow* w = dlg->FindWindow(id)) w->Show(shown);
}

} // namespace

void CZuMsgSeqVarOp::SetOpenedObserver(std::function<void(CZuMsgSeqVarOp&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuMsgSeqVarOp::CZuMsgSeqVarOp(CZuEngineRecords::CUDVarOp& op, bool isNew, CZuMSChanges* changes, wxWindow* parent)
    : CZuMsgSeqActionEditor((RegisterMsgSeqVarOpTemplate(), kTemplate)), m_pOp(&op),
      m_bOperationClass(!ZuOpIsDecisionKind(op.m_nKind)), m_bNew(isNew)
{
    m_pChanges = changes;
    m_pOpParent = parent;
}

CZuMsgSeqVarOp::CZuMsgSeqVarOp() : CZuMsgSeqActionEditor((RegisterMsgSeqVarOpTemplate(), kTemplate)) {}

std::unique_ptr<CZuMSAction> CZuMsgSeqVarOp::CloneAction(const CZuMSAction& action)
{
    auto copy = std::make_unique<CZuMSActionOperations>();
    if (const auto* ops = dynamic_cast<const CZuMSActionOperations*>(&action)) *copy = *ops;
    if (copy->m_Ops.GetSize() == 1) {
        m_pOp = &copy->m_Ops[0];
        m_bOperationClass = !ZuOpIsDecisionKind(m_pOp->m_nKind);
    }
    return copy;
}

int CZuMsgSeqVarOp::DoModal()
{
    if (!m_pOp) return IDCANCEL;
    if (!m_pWork) {
        // The operations list's record: no working copy, the dialog ends by itself.
        if (!Create(kTemplate, m_pOpParent)) return -1;
        return ShowModal();
    }
    return CZuMsgSeqActionEditor::DoModal();
}

const CZuEngineRecords::CUDVars& CZuMsgSeqVarOp::Vars() const
{
    return ZuFormulaCheckVariables();
}

const CZuEngineRecords::CUDVars& CZuMsgSeqVarOp::SortedVars()
{
    if (!m_bSorted) {
        ZuAssignVars(m_sortedVars, Vars());
        ZuSortVarsByName(m_sortedVars);
        m_bSorted = true;
    }
    return m_sortedVars;
}

BOOL CZuMsgSeqVarOp::OnInitDialog()
{
    ZuRegisterStepEditorIcons();
    m_pType = dynamic_cast<wxChoice*>(FindWindow(kZuOpIdType));
    m_pX = dynamic_cast<wxOwnerDrawnComboBox*>(FindWindow(kZuOpIdX));
    m_pY = dynamic_cast<wxOwnerDrawnComboBox*>(FindWindow(kZuOpIdY));
    m_pApi = dynamic_cast<wxChoice*>(FindWindow(kZuOpIdApi));
    m_pArgs = dynamic_cast<CListCtrlEx*>(FindWindow(kZuOpIdArgs));
    m_pInColumn = dynamic_cast<wxCheckBox*>(FindWindow(kZuOpIdInColumn));
    m_pReport = dynamic_cast<wxCheckBox*>(FindWindow(kZuOpIdReport));
    m_pWatch = dynamic_cast<wxCheckBox*>(FindWindow(kZuOpIdWatch));
    m_pFormatOn = dynamic_cast<wxCheckBox*>(FindWindow(kZuOpIdFormatOn));
    m_pFormat = dynamic_cast<wxTextCtrl*>(FindWindow(kZuOpIdFormat));
    m_pApiHelp = dynamic_cast<wxTextCtrl*>(FindWindow(kZuOpIdApiHelp));
    m_pWatchNote = dynamic_cast<wxTextCtrl*>(FindWindow(kZuOpIdWatchNote));
    m_pCellCombo = dynamic_cast<wxOwnerDrawnComboBox*>(FindWindow(kZuOpIdCellCombo));
    m_pCellEdit = dynamic_cast<wxTextCtrl*>(FindWindow(kZuOpIdCellEdit));

    for (int id : {int(IDOK), int(IDCANCEL), int(kZuOpIdFormats)})
        AddAnchor(id, AnchorBottomRight);
    for (int id : {int(kZuOpIdVariables), int(kZuOpIdFormatOn)})
        AddAnchor(id, AnchorBottomLeft);
    for (int id : {int(kZuOpIdType), int(kZuOpIdX), int(kZuOpIdY), int(kZuOpIdApi)})
        AddAnchor(id, AnchorTopLeft, AnchorTopRight);
    for (int id : {kZuOpIdElement, kZuOpIdFormula, kZuOpIdBrowse, kZuOpIdArgAdd, kZuOpIdArgEdit, kZuOpIdArgDelete,
                   kZuOpIdArgUp, kZuOpIdArgDown, kZuOpIdReport, kZuOpIdWatch, kZuOpIdDuplicateLabel})
        AddAnchor(id, AnchorTopRight);
    AddAnchor(kZuOpIdArgs, AnchorTopLeft, AnchorBottomRight);
    AddAnchor(kZuOpIdApiHelp, SIZE{0, 20}, AnchorBottomRight);
    for (int id : {int(kZuOpIdWatchNote), int(kZuOpIdFormat)})
        AddAnchor(id, AnchorBottomLeft, AnchorBottomRight);
    if (m_pWork) {
        m_nIconID = m_bOperationClass ? 293 : 291;
        CZuMsgSeqActionEditor::OnInitDialog();
    } else {
        CResizableDialog::OnInitDialog();
        EnableSaveRestore(nullptr, nullptr);
        ZuSetSmallIcon(this, m_bOperationClass ? 293 : 291);
        EnableToolTips(TRUE);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, IDCANCEL);
    }
    const struct
    {
        int id;
        UINT icon;
    } images[] = {{kZuOpIdVariables, 157}, {kZuOpIdBrowse, 188},    {kZuOpIdFormula, 349}, {kZuOpIdArgAdd, 319},
                  {kZuOpIdArgEdit, 337},   {kZuOpIdArgDelete, 216}, {kZuOpIdArgUp, 353},   {kZuOpIdArgDown, 354},
                  {kZuOpIdFormats, 208},   {kZuOpIdElement, 203}};
    for (const auto& im : images)
        if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(im.id))) b->SetImage(im.icon, SIZE{16, 16});
    m_pArgs->AddColumn("Arg  ", 141);
    m_pArgs->AddColumn("Value", 141);
    // The argument rows' images come in pairs (the list greys a row by its image's partner).
    if (m_argImages.CreateSmall(TRUE)) {
        ZuRegisterPaneIcons();
        for (size_t i = 0; i < kZuDataTypeIconIds.size(); ++i)
            m_argIcons.Set(static_cast<ZuDataTypeIcon>(i), m_argImages.AddIconResource(kZuDataTypeIconIds[i]));
        m_nFilledImage = m_argImages.AddIconResource(345);
        m_pArgs->SetImageList(&m_argImages, wxIMAGE_LIST_SMALL);
    }

    // The Type list: the kinds of the editor's class (an edited Execute Script included).
    for (int32_t k : ZuOpTypeListKinds(m_bOperationClass, m_pOp->m_nKind))
        m_pType->Append(ZuWx(ZuOpTypeListText(k)), reinterpret_cast<void*>(static_cast<intptr_t>(k)));
    BuildLists();
    m_fields = ZuOpLoadFields(*m_pOp);
    const CString x = ZuOpXAtOpening(m_pOp->m_nKind, m_pOp->m_strX, Items(m_pX), !m_bNoVariables);
    if (x != m_pOp->m_strX) m_pOp->m_strX = x;
    SetTitle(ZuWx(ZuOpEditorCaption(m_bOperationClass, m_bNew)));
    DoDataExchange(false);
    UpdateControls(false);

    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnTypeChange(); }, kZuOpIdType);
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnXChange(); }, kZuOpIdX);
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent&) {
            if (!m_bFilling) UpdateControls(false);
        },
        kZuOpIdX);
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnYPick(); }, kZuOpIdY);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnApiChange(); }, kZuOpIdApi);
    const struct
    {
        int id;
        void (CZuMsgSeqVarOp::*fn)();
    } buttons[] = {
        {kZuOpIdBrowse, &CZuMsgSeqVarOp::OnBrowse},      {kZuOpIdVariables, &CZuMsgSeqVarOp::OnVariablesList},
        {kZuOpIdFormula, &CZuMsgSeqVarOp::OnFormula},    {kZuOpIdElement, &CZuMsgSeqVarOp::OnElement},
        {kZuOpIdArgAdd, &CZuMsgSeqVarOp::OnArgAdd},      {kZuOpIdArgEdit, &CZuMsgSeqVarOp::OnArgEdit},
        {kZuOpIdFormats, &CZuMsgSeqVarOp::OnFormatsHelp}};
    for (const auto& b : buttons)
        Bind(
            wxEVT_BUTTON, [this, fn = b.fn](wxCommandEvent&) { CallAfter([this, fn] { (this->*fn)(); }); }, b.id);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnArgDelete(); }, kZuOpIdArgDelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnArgMove(true); }, kZuOpIdArgUp);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnArgMove(false); }, kZuOpIdArgDown);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnFormatCheck(); }, kZuOpIdFormatOn);
    for (int id : {int(kZuOpIdWatch), int(kZuOpIdInColumn), int(kZuOpIdReport)})
        Bind(
            wxEVT_CHECKBOX,
            [this](wxCommandEvent&) {
                DoDataExchange(true);
                UpdateControls(false);
            },
            id);
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { CallAfter([this] { OnArgEdit(); }); }, kZuOpIdArgs);
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnCellEdited(); }, kZuOpIdCellCombo);
    for (int id : {int(kZuOpIdCellCombo), int(kZuOpIdCellEdit)})
        Bind(
            wxEVT_TEXT, [this](wxCommandEvent&) { OnCellEdited(); }, id);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        CallAfter([this] { PlaceCellEditor(); });
    });
    for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED})
        Bind(
            type, [this](wxListEvent&) { UpdateControls(true); }, kZuOpIdArgs);
    if (OpenedObserver())
        CallAfter([this] {
            if (OpenedObserver()) OpenedObserver()(*this);
        });
    return TRUE;
}

std::vector<CString> CZuMsgSeqVarOp::Items(const wxOwnerDrawnComboBox* combo) const
{
    std::vector<CString> items;
    for (unsigned i = 0; combo && i < combo->GetCount(); ++i)
        items.push_back(ZuText(combo->GetString(i)));
    return items;
}

const CZuDTD* CZuMsgSeqVarOp::TypeOfX() const
{
    if (!m_pOp || m_pOp->m_strX.IsEmpty()) return nullptr;
    CZuEngineRecords::CUDVarOp probe;
    probe.m_strX = m_pOp->m_strX;
    return probe.GetTargetDTD(Vars(), nullptr);
}

void CZuMsgSeqVarOp::FillNameCombo(wxOwnerDrawnComboBox* combo, bool allNames, const CZuDTD* valueType,
                                   bool withSettingPaths)
{
    if (!combo) return;
    ZuNameListRequest request;
    request.allNames = allNames;
    request.withSettingPaths = withSettingPaths;
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    request.resultsDefined = s.resultsDefined && s.resultsDefined();
    std::vector<CString> names;
    std::vector<int32_t> images;
    COpImages& icons = OpImages();
    m_bNoVariables = ZuBuildNameList(Vars(), request, &icons.list.Indexes(), names, images) != 0;
    m_bFilling = true;
    const wxString text = combo->GetValue();
    combo->Clear();
    wxArrayString items;
    std::vector<int> itemImages;
    if (allNames) {
        m_pValueType = valueType;
        const std::vector<ZuFormulaValuePair> values = ZuFormulaValueList(valueType);
        for (const ZuFormulaValuePair& v : values) {
            items.Add(ZuWx(v.second));
            itemImages.push_back(icons.namedValue);
        }
        if (!values.empty()) {
            items.Add(" ");
            itemImages.push_back(-1);
        }
    } else if (ZuOpKindTraitsOf(m_pOp->m_nKind).xOptional) {
        items.Add(kZuDoNotStoreResult);
        itemImages.push_back(-1);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        items.Add(ZuWx(names[i]));
        itemImages.push_back(i < images.size() ? images[i] : -1);
    }
    combo->Append(items);
    if (auto* named = dynamic_cast<CZuNameCombo*>(combo)) named->m_images = std::move(itemImages);
    combo->ChangeValue(text);
    m_bFilling = false;
}

void CZuMsgSeqVarOp::FillProcedureCombo()
{
    m_bFilling = true;
    const wxString text = m_pX->GetValue();
    m_pX->Clear();
    std::vector<CString> names;
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (CZuSDL* model = s.flowchartModel ? s.flowchartModel() : nullptr) {
        for (int32_t i = 0; i < model->m_Nodes.m_ProcStarts.GetSize(); ++i)
            names.push_back(model->m_Nodes.m_ProcStarts[i]->m_Name);
        for (int32_t i = 0; i < model->m_IncludeDefs.m_IncProcStarts.GetSize(); ++i)
            names.push_back(model->m_IncludeDefs.m_IncProcStarts[i]->m_Name);
    }
    std::sort(names.begin(), names.end(),
              [](const CString& a, const CString& b) { return ZuCompareVarNames(a.GetString(), b.GetString()) < 0; });
    for (const CString& n : names)
        m_pX->Append(ZuWx(n));
    if (auto* named = dynamic_cast<CZuNameCombo*>(m_pX)) named->m_images.assign(names.size(), OpImages().procedure);
    m_pX->ChangeValue(text);
    m_bFilling = false;
}

void CZuMsgSeqVarOp::FillScriptCombo()
{
    m_bFilling = true;
    const wxString text = m_pY->GetValue();
    m_pY->Clear();
    CZuIncludeFolders folders;
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (s.includeFolders) s.includeFolders(folders);
    CString path = m_pOp->m_strY;
    if (path.IsEmpty()) {
        wxFileName doc(ZuWx(folders.documentPath));
        doc.SetExt("qdl");
        path = ZuText(doc.GetFullPath());
    } else {
        path = ZuResolveIncludePath(path, folders);
    }
    const wxFileName at(ZuWx(path));
    wxDir dir(at.GetPath());
    wxString name;
    if (!at.GetPath().IsEmpty() && dir.IsOpened() && dir.GetFirst(&name, "*." + at.GetExt(), wxDIR_FILES)) {
        do {
            const wxFileName file(at.GetPath(), name);
            m_pY->Append(ZuWx(ZuMakeRelativePath(ZuText(file.GetFullPath()), CString(), folders)));
        } while (dir.GetNext(&name));
    }
    if (auto* named = dynamic_cast<CZuNameCombo*>(m_pY)) named->m_images.assign(m_pY->GetCount(), OpImages().script);
    m_pY->ChangeValue(text);
    m_bFilling = false;
}

void CZuMsgSeqVarOp::FillApiCombo()
{
    m_pApi->Clear();
    m_apis = ZuApiFunctionList();
    for (const CZuFunRegistry::CRegisteredFun* fun : m_apis)
        m_pApi->Append(ZuWx(CString(fun->GetId())));
}

void CZuMsgSeqVarOp::FillXList()
{
    if (m_pOp->m_nKind == 4)
        FillProcedureCombo();
    else
        FillNameCombo(m_pX, !m_bOperationClass, nullptr, true);
}

void CZuMsgSeqVarOp::FillSecondList()
{
    const int32_t kind = m_pOp->m_nKind;
    if (kind == 5)
        FillScriptCombo();
    else if (kind == 6)
        FillApiCombo();
    else
        FillNameCombo(m_pY, true, TypeOfX(), true);
}

void CZuMsgSeqVarOp::BuildLists()
{
    FillXList();
    FillSecondList();
    if (m_pApi->GetCount() == 0) FillApiCombo();
}

void CZuMsgSeqVarOp::SelectKind(int32_t kind)
{
    for (unsigned i = 0; i < m_pType->GetCount(); ++i)
        if (reinterpret_cast<intptr_t>(m_pType->GetClientData(i)) == kind) {
            m_pType->SetSelection(int(i));
            OnTypeChange();
            return;
        }
}

bool CZuMsgSeqVarOp::DoDataExchange(bool save)
{
    if (!m_pOp || !m_pType) return true;
    if (save) {
        const int sel = m_pType->GetSelection();
        m_fields.kind = sel < 0 ? 0 : int32_t(reinterpret_cast<intptr_t>(m_pType->GetClientData(unsigned(sel))));
        m_fields.x = ZuText(m_pX->GetValue());
        m_fields.y = ZuText(m_pY->GetValue());
        m_fields.api = m_pApi->GetSelection() < 0 ? CString() : ZuText(m_pApi->GetStringSelection());
        m_fields.inColumn = m_pInColumn->GetValue();
        m_fields.report = m_pReport->GetValue();
        m_fields.watch = m_pWatch->GetValue();
        m_fields.formatOn = m_pFormatOn->GetValue();
        m_fields.format = ZuText(m_pFormat->GetValue());
        ZuOpSaveFields(m_fields, *m_pOp);
        if (m_pOp->HasArgs()) {
            std::vector<CString> rows;
            for (int i = 0; i < m_pArgs->GetItemCount(); ++i)
                rows.push_back(ZuText(m_pArgs->GetItemText(i, 1)));
            ZuOpStoreArgumentRows(rows, *m_pOp);
        }
        return CZuMsgSeqActionEditor::DoDataExchange(true);
    }
    m_fields = ZuOpLoadFields(*m_pOp);
    m_bFilling = true;
    m_pX->ChangeValue(ZuWx(m_fields.x));
    m_pY->ChangeValue(ZuWx(m_fields.y));
    m_pApi->SetSelection(m_pApi->FindString(ZuWx(m_fields.api), true));
    int typeSel = wxNOT_FOUND;
    for (unsigned i = 0; i < m_pType->GetCount(); ++i)
        if (reinterpret_cast<intptr_t>(m_pType->GetClientData(i)) == m_fields.kind) typeSel = int(i);
    m_pType->SetSelection(typeSel);
    m_pInColumn->SetValue(m_fields.inColumn);
    m_pReport->SetValue(m_fields.report);
    m_pWatch->SetValue(m_fields.watch);
    m_pFormatOn->SetValue(m_fields.formatOn);
    m_pFormat->ChangeValue(ZuWx(m_fields.format));
    m_pX->Enable(ZuOpXEnabled(*m_pOp) && !IsReadOnly());
    m_bFilling = false;
    if (m_pOp->HasArgs()) {
        const std::vector<CZuOpArgRow> rows = ZuOpArgumentRows(*m_pOp);
        const int selected = SelectedArg();
        m_pArgs->DeleteAllItems();
        for (size_t i = 0; i < rows.size(); ++i) {
            const long at = m_pArgs->InsertItem(long(i), ZuWx(rows[i].caption),
                                                rows[i].type ? m_argIcons.GetImageIndex(rows[i].type) : -1);
            m_pArgs->SetItem(at, 1, ZuWx(rows[i].value), rows[i].valueImage ? m_nFilledImage : -1);
        }
        if (selected >= 0 && selected < m_pArgs->GetItemCount()) SelectArg(selected);
        SizeArgColumns();
    }
    return CZuMsgSeqActionEditor::DoDataExchange(false);
}

int CZuMsgSeqVarOp::SelectedArg() const
{
    return m_pArgs ? m_pArgs->GetFirstSelectedItem() : -1;
}

void CZuMsgSeqVarOp::SelectArg(int row)
{
    m_pArgs->SelectOnly(row);
    if (row >= 0 && row < m_pArgs->GetItemCount()) m_pArgs->EnsureVisible(row);
}

void CZuMsgSeqVarOp::UpdateControls(bool fromList)
{
    if (!m_pOp) return;
    const int32_t kind = m_pOp->m_nKind;
    for (int id : {kZuOpIdX,         kZuOpIdElement,   kZuOpIdY,        kZuOpIdApi,      kZuOpIdFormula,
                   kZuOpIdBrowse,    kZuOpIdArgsLabel, kZuOpIdArgs,     kZuOpIdArgAdd,   kZuOpIdArgEdit,
                   kZuOpIdArgDelete, kZuOpIdArgUp,     kZuOpIdArgDown,  kZuOpIdInColumn, kZuOpIdDuplicateLabel,
                   kZuOpIdReport,    kZuOpIdWatch,     kZuOpIdFormatOn, kZuOpIdFormat,   kZuOpIdFormats})
        ShowControl(this, id, ZuOpControlShown(id, kind));
    if (auto* l = dynamic_cast<wxStaticText*>(FindWindow(kZuOpIdXLabel))) l->SetLabel(ZuWx(ZuOpXLabel(kind)));
    if (auto* l = dynamic_cast<wxStaticText*>(FindWindow(kZuOpIdYLabel))) l->SetLabel(ZuWx(ZuOpYLabel(kind)));
    if (auto* b = dynamic_cast<wxButton*>(FindWindow(kZuOpIdVariables)))
        b->SetLabel(ZuWx(ZuOpVariablesButtonText(kind)));
    const int sel = SelectedArg();
    const ZuOpArgButtons ab =
        ZuOpArgButtonStates(kind, sel, int32_t(m_pOp->m_args.GetSize()), m_pArgs ? m_pArgs->GetItemCount() : 0);
    const bool editable = !IsReadOnly();
    FindWindow(kZuOpIdArgAdd)->Enable(ab.add && editable);
    FindWindow(kZuOpIdArgEdit)->Enable(ab.edit && editable);
    FindWindow(kZuOpIdArgDelete)->Enable(ab.del && editable);
    FindWindow(kZuOpIdArgUp)->Enable(ab.up && editable);
    FindWindow(kZuOpIdArgDown)->Enable(ab.down && editable);
    m_pApiHelp->Hide();
    m_pWatchNote->Hide();
    m_bComboActive = m_bEditActive = false;
    if (kind == 6) {
        m_pApiHelp->Show();
        const CZuFunRegistry::CRegisteredFun* fun = ZuFindApiFunction(m_pOp->m_strY);
        CString help;
        if (fun && fromList && sel >= 0 && sel < fun->GetArgCount()) {
            help = fun->GetArg(sel).GetFullDescription();
            // The in-place editor of the selected argument: a list of the values of its type,
            // or a plain edit.
            const CZuDTD* type = fun->GetArg(sel).GetDTD();
            const wxString value = m_pArgs->GetItemText(sel, 1);
            m_bFilling = true;
            if (type) {
                m_bComboActive = true;
                FillNameCombo(m_pCellCombo, true, type, false);
                m_pCellCombo->ChangeValue(value);
            } else {
                m_bEditActive = true;
                m_pCellEdit->ChangeValue(value);
            }
            m_bFilling = false;
            m_pValueType = TypeOfX();
        } else if (fun) {
            help = fun->GetDescription();
        }
        m_pApiHelp->ChangeValue(ZuWx(help));
        m_pFormat->Hide();
        m_pFormatOn->Hide();
    } else if (kind == 3) {
        if (m_pWatch->GetValue() && m_pFormatOn->GetValue()) {
            m_pWatchNote->ChangeValue(kWatchNote);
            m_pWatchNote->Show();
        }
        m_pFormat->Enable(m_pFormatOn->GetValue() && editable);
        m_pInColumn->Enable(!m_pFormatOn->GetValue() && editable);
    }
    m_pCellCombo->Show(m_bComboActive && !IsReadOnly());
    m_pCellEdit->Show(m_bEditActive && !IsReadOnly());
    if (m_bComboActive || m_bEditActive) PlaceCellEditor();
    FindWindow(kZuOpIdElement)->Enable(ZuOpElementEnabled(ZuText(m_pX->GetValue()), Vars()));
    Layout();
}

void CZuMsgSeqVarOp::SizeArgColumns()
{
    // Only API calls show the arguments' names (and the list's header).
    const bool api = m_pOp->m_nKind == 6;
    m_pArgs->SetSingleStyle(wxLC_NO_HEADER, !api);
    if (!api) m_pArgs->SetColumnWidth(0, 0);
    m_pArgs->AutoSizeColumns(1, api ? 0 : 1);
}

void CZuMsgSeqVarOp::PlaceCellEditor()
{
    const int row = SelectedArg();
    wxWindow* editor = m_bComboActive ? static_cast<wxWindow*>(m_pCellCombo) : m_pCellEdit;
    wxRect cell;
    if (row < 0 || !(m_bComboActive || m_bEditActive) || !m_pArgs->GetSubItemRect(row, 1, cell)) return;
    // The editors are the dialog's children (the toolkit does not draw a control created inside
    // the list): the cell's place in the list, seen from the dialog.
    const wxPoint at = ScreenToClient(m_pArgs->ClientToScreen(cell.GetTopLeft()));
    editor->SetSize(at.x + 14, at.y - 1, std::max(40, cell.width - 14),
                    std::max(editor->GetBestSize().y, cell.height + 2));
    editor->Raise();
}

void CZuMsgSeqVarOp::OnCellEdited()
{
    if (m_bFilling || !(m_bComboActive || m_bEditActive)) return;
    const int row = SelectedArg();
    if (row < 0 || row >= m_pArgs->GetItemCount()) return;
    const wxString text = m_bComboActive ? m_pCellCombo->GetValue() : m_pCellEdit->GetValue();
    m_pArgs->SetItem(row, 1, text);
    DoDataExchange(true);
    DoDataExchange(false);
}

void CZuMsgSeqVarOp::OnTypeChange()
{
    const int32_t oldKind = m_pOp->m_nKind;
    DoDataExchange(true);
    const int32_t kind = m_pOp->m_nKind;
    const ZuOpKindTraits t = ZuOpKindTraitsOf(kind);
    if (t.hasX || kind == 4) {
        FillXList();
        m_pOp->m_strX = ZuOpXAfterTypeChange(kind, m_pOp->m_strX, Items(m_pX), !m_bNoVariables);
    }
    if (t.secondField) {
        if (!ZuOpKeepsYOnTypeChange(oldKind, kind)) m_pOp->m_strY.Empty();
        FillSecondList();
    }
    if (t.hasArgs) {
        m_pOp->m_args.RemoveAll();
        m_pArgs->DeleteAllItems();
        SizeArgColumns();
    }
    if (kind == 6 && !m_apis.empty()) {
        m_pOp->m_strY = m_apis.front()->GetId();
        DoDataExchange(false);
        OnApiChange();
        return;
    }
    DoDataExchange(false);
    UpdateControls(false);
}

void CZuMsgSeqVarOp::OnXChange()
{
    DoDataExchange(true);
    if (ZuOpKindTraitsOf(m_pOp->m_nKind).formulaButton) {
        const CZuDTD* type = TypeOfX();
        if (type != m_pValueType &&
            ((type && type->GetEnumValCount() > 0) || (m_pValueType && m_pValueType->GetEnumValCount() > 0)))
            FillNameCombo(m_pY, true, type, true);
    }
    UpdateControls(false);
    DoDataExchange(false);
}

void CZuMsgSeqVarOp::OnYPick()
{
    if (ZuOpKindTraitsOf(m_pOp->m_nKind).formulaButton) {
        // An enumerated value picked: the combo shows its display text.
        const std::vector<ZuFormulaValuePair> values = ZuFormulaValueList(m_pValueType);
        const int at = m_pY->GetSelection();
        if (at >= 0 && size_t(at) < values.size()) m_pY->ChangeValue(ZuWx(values[size_t(at)].second));
    }
    DoDataExchange(true);
}

void CZuMsgSeqVarOp::OnApiChange()
{
    DoDataExchange(true);
    ZuOpApiFunctionChanged(*m_pOp, SortedVars());
    m_pArgs->DeleteAllItems();
    DoDataExchange(false);
    UpdateControls(false);
}

void CZuMsgSeqVarOp::OnBrowse()
{
    DoDataExchange(true);
    CZuIncludeFolders folders;
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (s.includeFolders) s.includeFolders(folders);
    const CString start = ZuResolveIncludePath(m_pOp->m_strY, folders);
    wxFileDialog dlg(this, "Open", wxFileName(ZuWx(start)).GetPath(), wxFileName(ZuWx(start)).GetFullName(),
                     "QDL Flowcharts and Scripts (*.qdl)|*.qdl|", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return;
    m_pOp->m_strY = ZuMakeRelativePath(ZuText(dlg.GetPath()), CString(), folders);
    DoDataExchange(false);
    UpdateControls(false);
    FillScriptCombo();
}

void CZuMsgSeqVarOp::OnVariablesList()
{
    DoDataExchange(true);
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (m_pOp->m_nKind == 4) {
        // The procedures are shown, not edited: nothing to refill afterwards.
        if (s.showProcedures) s.showProcedures();
    } else if (s.editVariables) {
        CZuMSChanges changes;
        const int32_t what = s.editVariables(this, changes);
        if (what) {
            if (GetChangeList()) GetChangeList()->AppendClones(changes);
            if (what & (kZuVarsChanged | kZuVarsDeleted)) {
                ZuApplyRenames(changes, m_pOp->m_strX, true);
                ZuApplyRenames(changes, m_pOp->m_strY, true);
                for (int64_t i = 0; i < m_pOp->m_args.GetSize(); ++i)
                    ZuApplyRenames(changes, m_pOp->m_args[i], true);
            }
            m_bSorted = false;
            BuildLists();
            DoDataExchange(false);
        }
    }
    UpdateControls(false);
}

void CZuMsgSeqVarOp::OnFormula()
{
    DoDataExchange(true);
    CString text = m_pOp->m_strY;
    if (ZuEditFormulaText(this, text, m_pOp, nullptr, false, TypeOfX())) m_pOp->m_strY = text;
    m_bSorted = false;
    BuildLists();
    DoDataExchange(false);
    UpdateControls(false);
}

void CZuMsgSeqVarOp::OnElement()
{
    DoDataExchange(true);
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    CString name;
    CArrayEx<CString> path;
    ZuOpSplitElement(m_pOp->m_strX, Vars(), name, path);
    const CZuDTD* type = Vars().GetDTDByName(name.GetString());
    if (!type || !s.pickField) return;
    std::unique_ptr<CZuDV> value = type->CreateDV(16, nullptr, -1);
    if (!value) return;
    const int32_t at = Vars().Find(name.GetString());
    const CString typeText = at >= 0 ? Vars().GetAt(at).GetTypeText(FALSE) : CString();
    CZuValPath picked;
    for (int64_t i = 0; i < path.GetSize(); ++i)
        picked.Add(path[i]);
    CString title;
    title.Format("select a field in '%s' variable", name.GetString());
    if (!s.pickField(this, title, typeText, name, *value, picked) || picked.GetSize() == 0) return;
    m_pOp->m_strX = ZuFieldInsertText(name, picked);
    DoDataExchange(false);
    OnXChange();
}

void CZuMsgSeqVarOp::OnArgAdd()
{
    DoDataExchange(true);
    CString text;
    if (!ZuEditFormulaText(this, text, m_pOp, nullptr, false, nullptr)) return;
    m_pOp->m_args.Add(text);
    FillXList();
    DoDataExchange(false);
    SelectArg(m_pArgs->GetItemCount() - 1);
    UpdateControls(true);
}

void CZuMsgSeqVarOp::OnArgEdit()
{
    const int row = SelectedArg();
    if (row < 0 || row >= m_pOp->m_args.GetSize() || IsReadOnly()) return;
    DoDataExchange(true);
    const CZuDTD* valueType = nullptr;
    if (m_pOp->m_nKind == 6)
        if (const CZuFunRegistry::CRegisteredFun* fun = ZuFindApiFunction(m_pOp->m_strY))
            if (row < fun->GetArgCount()) valueType = fun->GetArg(row).GetDTD();
    CString text = m_pOp->m_args[row];
    if (!ZuEditFormulaText(this, text, m_pOp, nullptr, m_pOp->m_nKind == 6, valueType)) return;
    m_pOp->m_args[row] = text;
    FillXList();
    DoDataExchange(false);
    SelectArg(row);
    UpdateControls(true);
}

void CZuMsgSeqVarOp::OnArgDelete()
{
    const int row = SelectedArg();
    if (row < 0 || row >= m_pOp->m_args.GetSize()) return;
    DoDataExchange(true);
    const int32_t next = ZuOpDeleteArgument(*m_pOp, row);
    DoDataExchange(false);
    if (next >= 0) SelectArg(next);
    UpdateControls(true);
}

void CZuMsgSeqVarOp::OnArgMove(bool up)
{
    const int row = SelectedArg();
    DoDataExchange(true);
    const int32_t to = ZuOpMoveArgument(*m_pOp, row, up);
    if (to < 0) return;
    DoDataExchange(false);
    SelectArg(to);
    UpdateControls(false);
}

void CZuMsgSeqVarOp::OnFormatCheck()
{
    DoDataExchange(true);
    if (m_pFormatOn->GetValue() && m_pOp->m_strPrintFormat.IsEmpty() && m_pOp->m_args.GetSize() > 0) {
        const CString format = ZuOpDefaultPrintFormat(*m_pOp, Vars());
        if (!format.IsEmpty()) {
            m_pFormat->ChangeValue(ZuWx(format));
            DoDataExchange(true);
            DoDataExchange(false);
        }
    }
    UpdateControls(false);
}

void CZuMsgSeqVarOp::OnFormatsHelp()
{
    const int height = wxGetDisplaySize().y * 3 / 5;
    CRichInfoDialog help(kFormatsHelp, "Formatting in Print operations", LoadIconOfSize(208, wxSize(16, 16)),
                         wxSize(800, height), std::nullopt, FALSE, FALSE, this);
    help.DoModal();
}

void CZuMsgSeqVarOp::OnOK()
{
    if (IsReadOnly()) return;
    if (!DoDataExchange(true)) return;
    const ZuOpOKVerdict verdict = ZuOpCheckForOK(*m_pOp, Vars());
    if (verdict.action == 2) {
        AppMessageBox(this, nullptr, verdict.text.GetString(), MB_ICONERROR | MB_OK, 0);
        return;
    }
    if (verdict.action == 1) {
        const bool keepEditing = m_askKeepEditing ? m_askKeepEditing(verdict.text)
                                                  : AppMessageBox(this, nullptr, verdict.text.GetString(),
                                                                  MB_ICONERROR | MB_YESNO, 0) == IDYES;
        if (keepEditing) return;
    }
    if (m_pWork) {
        CZuMsgSeqActionEditor::OnOK();
        return;
    }
    EndModal(IDOK);
}

void CZuMsgSeqVarOp::OnCancel()
{
    if (m_pWork) {
        m_pOp = nullptr;
        CZuMsgSeqActionEditor::OnCancel();
        return;
    }
    EndModal(IDCANCEL);
}

CString CZuMsgSeqVarOp::GetToolTipText(UINT nID)
{
    return ZuOpEditorToolTip(int(nID), m_pOp ? m_pOp->m_nKind : 0);
}
