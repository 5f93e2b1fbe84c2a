// The "Operation" dialog: one operation of the script language (an assignment or arithmetic
// step, a Print, a call of a procedure, a script or an API function, a stop, the removal of an
// optional field) or the condition of a Decision block. Opened by the operations list on a
// record the caller owns, or on a Decision block's working copy, whose one operation it edits.
#pragma once

#include "ui/panes/model/ValueRows.h"
#include "ui/step_editors/MsgSeqActionEditor.h"
#include "ui/step_editors/model/OperationEditorRules.h"
#include "ui/widgets/images/ImageListEx.h"

#include <functional>

class CListCtrlEx;
class wxCheckBox;
class wxChoice;
class wxOwnerDrawnComboBox;
class wxTextCtrl;

class CZuMsgSeqVarOp : public CZuMsgSeqActionEditor
{
public:
    // For the operations list: the caller's record (kept by the caller only after IDOK).
    CZuMsgSeqVarOp(CZuEngineRecords::CUDVarOp& op, bool isNew, CZuMSChanges* changes, wxWindow* parent);
    // For a Decision block; Setup makes the working copy.
    CZuMsgSeqVarOp();

    std::unique_ptr<CZuMSAction> CloneAction(const CZuMSAction& action) override;
    int DoModal() override;
    BOOL OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void OnOK() override;
    void OnCancel() override;
    CString GetToolTipText(UINT nID) override;

    // Seen by the windows' checks when the dialog shows.
    static void SetOpenedObserver(std::function<void(CZuMsgSeqVarOp&)> observer);
    // How a warning is asked (Yes keeps editing); a message box unless a test sets it.
    std::function<bool(const CString& question)> m_askKeepEditing;

    CZuEngineRecords::CUDVarOp* GetOperation() const { return m_pOp; }
    bool IsOperationClass() const { return m_bOperationClass; }
    void SelectKind(int32_t kind);
    void UpdateControls(bool fromList);

private:
    void BuildLists();
    void FillNameCombo(wxOwnerDrawnComboBox* combo, bool allNames, const CZuDTD* valueType, bool withSettingPaths);
    void FillProcedureCombo();
    void FillScriptCombo();
    void FillApiCombo();
    void FillXList();
    void FillSecondList();
    const CZuDTD* TypeOfX() const;
    const CZuEngineRecords::CUDVars& Vars() const;
    const CZuEngineRecords::CUDVars& SortedVars();
    std::vector<CString> Items(const wxOwnerDrawnComboBox* combo) const;

    void OnTypeChange();
    void OnXChange();
    void OnYPick();
    void OnApiChange();
    void OnBrowse();
    void OnVariablesList();
    void OnFormula();
    void OnElement();
    void OnArgAdd();
    void OnArgEdit();
    void OnArgDelete();
    void OnArgMove(bool up);
    void OnFormatCheck();
    void OnFormatsHelp();
    int SelectedArg() const;
    void PlaceCellEditor();
    void SizeArgColumns();
    void OnCellEdited();
    void SelectArg(int row);

    CZuEngineRecords::CUDVarOp* m_pOp = nullptr;
    wxWindow* m_pOpParent = nullptr;
    bool m_bOperationClass = true;
    bool m_bNew = false;
    bool m_bFilling = false;
    const CZuDTD* m_pValueType = nullptr;
    CZuOpEditorFields m_fields;
    CZuEngineRecords::CUDVars m_sortedVars;
    bool m_bSorted = false;
    bool m_bNoVariables = true;
    std::vector<const CZuFunRegistry::CRegisteredFun*> m_apis;

    wxChoice* m_pType = nullptr;
    wxOwnerDrawnComboBox* m_pX = nullptr;
    wxOwnerDrawnComboBox* m_pY = nullptr;
    wxChoice* m_pApi = nullptr;
    CListCtrlEx* m_pArgs = nullptr;
    wxCheckBox* m_pInColumn = nullptr;
    wxCheckBox* m_pReport = nullptr;
    wxCheckBox* m_pWatch = nullptr;
    wxCheckBox* m_pFormatOn = nullptr;
    wxTextCtrl* m_pFormat = nullptr;
    wxTextCtrl* m_pApiHelp = nullptr;
    wxTextCtrl* m_pWatchNote = nullptr;
    wxOwnerDrawnComboBox* m_pCellCombo = nullptr;
    wxTextCtrl* m_pCellEdit = nullptr;
    bool m_bComboActive = false;
    bool m_bEditActive = false;
    CImageListEx m_argImages;
    CZuDataTypeIconIndexes m_argIcons;
    int m_nFilledImage = -1;
};
