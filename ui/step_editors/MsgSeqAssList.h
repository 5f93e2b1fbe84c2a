// The assignment editor and the list of assignments in the Receive and Send editors. The editor
// (template 372) edits one record "Variable := PDU field", "Variable = PDU field" (Receive) or
// "PDU field := Variable" (Send) in place on the opener's working copy; the PDU type comes from an
// embedded PDU-type chooser (Receive face) or PDU-node chooser over the step's message (Send face).
// The rules without a window are in model/AssignmentRules.h.
#pragma once

#include "engine/records/UserVariables.h"
#include "flowchart/model/MSChanges.h"
#include "ui/panes/DataTypeImageList.h"
#include "ui/step_editors/model/WZControl.h"
#include "ui/step_editors/pdu_wizard/model/MsgTypeChooserCore.h"
#include "ui/widgets/controls/ListCtrlEx.h"
#include "ui/widgets/dialogs/DialogEx2.h"

#include <functional>

class CZuMsgSeqMsgNode;
class CZuMsgSeqMsgType;
class CTAIButton;
class wxButton;
class CComboBoxExEx;
class wxTextCtrl;
class wxCommandEvent;

// The openers' captions and group labels.
constexpr const char* kZuAssCaptionReceive = "Assignment:  Variable := PDU field";
constexpr const char* kZuAssCaptionCompare = "Comparison:  Variable = PDU field";
constexpr const char* kZuAssCaptionSend = "Assignment: PDU field := Variable";

class CZuMsgSeqVarAss : public CDialogEx2
{
public:
    // allowed: the types the Receive step accepts (null: all; unused on the Send face); tree: the
    // Send step's message (null for the Receive face); anyPDU: the type chooser offers
    // "--- any PDU ---". wizardContext is handed through to the PDU wizard (null here).
    CZuMsgSeqVarAss(int32_t flowchartMode, CZuEngineRecords::CUDVarAss& ass, CZuMSChanges& changes, void* wizardContext,
                    const CArrayEx<CString>& reservedNames, const CZuPCOTypeSubset* allowed, CZuPDUNode* tree,
                    bool anyPDU, const CString& caption, const CString& fieldLabel, const CString& varLabel,
                    bool comparison, wxWindow* parent);
    ~CZuMsgSeqVarAss() override;

    BOOL OnInitDialog() override;
    CString GetToolTipText(UINT nID) override;

    // Seen by the windows' checks when the dialog shows.
    static void SetOpenedObserver(std::function<void(CZuMsgSeqVarAss&)> observer);

    // The commands (also reached by the checks).
    void OnChooserChanged();
    bool OnFieldEdited();
    void OnSelectField();
    void OnApplyFormula();
    void OnToggleWildcards();
    void OnVariablesList();
    void OnOK();
    void ShowSelectMenu();

    bool IsSendFace() const { return m_pTree != nullptr; }
    bool IsFormulaPossible() const;
    // The split button's menu as loaded last: the command ids in order.
    const std::vector<int>& MenuCommands() const { return m_menu; }
    CZuMsgSeqMsgType* TypeChooser() const { return m_typeChooser.get(); }
    CZuMsgSeqMsgNode* NodeChooser() const { return m_nodeChooser.get(); }
    const CZuEngineRecords::CUDVars& VariableList() const { return m_list; }

private:
    class IWZControlImpl : public CZuWZControlAss
    {
    };

    void Load();
    void Save();
    void FillVariables();
    void RefreshList();
    std::unique_ptr<CZuDV> StartValue() const;
    const CZuEngineRecords::CUDVars& CheckSet() const;

    CZuEngineRecords::CUDVarAss& m_ass;
    CZuMSChanges& m_changes;
    void* m_pWizardContext;
    CArrayEx<CString> m_reserved;
    int32_t m_bFlowchart;
    bool m_bComparison;
    CZuPCOTypeSubset m_allowed;
    bool m_bHasAllowed;
    CZuPDUNode* m_pTree;
    bool m_bAnyPDU;
    CString m_strCaption, m_strFieldLabel, m_strVarLabel;
    IWZControlImpl m_wizard;
    CZuEngineRecords::CUDVars m_list;
    std::vector<int32_t> m_choices;
    std::vector<int> m_menu;
    bool m_bLoading = false;

    // The embedded chooser of the face.
    std::unique_ptr<CZuMsgSeqMsgType> m_typeChooser;
    std::unique_ptr<CZuMsgSeqMsgNode> m_nodeChooser;
    wxTextCtrl* m_pField = nullptr;
    CComboBoxExEx* m_pVar = nullptr;
    CZuMsgSeqDataTypeImageList m_ilTypes;
    wxTextCtrl* m_pDescription = nullptr;
    wxButton* m_pMenuArrow = nullptr;
};

// The Receive and Send editors' entry: the editor on the record (changed in place; its own
// renames go to changes). Answers IDOK or IDCANCEL.
struct ZuAssEditRequest
{
    const CArrayEx<CString>* reservedNames = nullptr;
    const CZuPCOTypeSubset* allowed = nullptr;
    CZuPDUNode* tree = nullptr;
    bool anyPDU = false;
    bool comparison = false;
    CString caption;
};
int ZuEditAssignments(wxWindow* parent, CZuEngineRecords::CUDVarAss& record, CZuMSChanges& changes,
                      const ZuAssEditRequest& request);

// The list of assignments or comparisons of a Receive or Send editor. Set the side, the
// comparison flag and the variable set, then attach; FillRecords shows the records.
class CZuMsgSeqAssList : public CListCtrlEx
{
public:
    using CListCtrlEx::CListCtrlEx;

    // Extended styles, the small images (icon 148, the kind icon, the data-type icons, each with
    // its greyed form), the columns "Variable" and "PDU field", on the send side the state images
    // and the column order "PDU field", "Variable"; the list emptied.
    void Attach();
    // The rows of the records: type icon, "// " before a disabled record's name on the receive
    // side (before its field on the send side), the kind icon, the disabled look; surplus rows
    // removed, the columns sized.
    void FillRecords(const CZuEngineRecords::CUDVarAsses& records);
    // The row image of a record's variable: its type's icon when the set has it, else 0.
    int VariableImage(const CString& name) const;

    bool m_bReceiveSide = false;
    bool m_bComparisonList = false;
    const CZuEngineRecords::CUDVars* m_pVars = nullptr;
    // The columns' places: the send side shows "PDU field" first.
    int m_nVarColumn = 0;
    int m_nFieldColumn = 1;
    int m_nKindImage = -1;
    int m_nStateKindImage = -1;
    CZuMsgSeqDataTypeImageList m_ilSmall;
    CImageListEx m_ilState;
};
