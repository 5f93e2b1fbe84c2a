// The "Variable" dialog: one user variable's name, type, scope, initial value and description,
// edited in place on the caller's working copy. A variable that an include defines can be looked
// at but not changed (OK disabled).
#pragma once

#include "engine/records/UserVariables.h"
#include "ui/panes/DataTypeImageList.h"
#include "ui/step_editors/model/WZControl.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <functional>

class wxCheckBox;
class CComboBoxExEx;
class wxChoice;
class wxComboBox;
class wxTextCtrl;

class CZuMsgSeqVar : public CResizableDialog
{
public:
    CZuMsgSeqVar(CZuEngineRecords::CUDVar& var, const CArrayEx<CString>& reservedNames,
                 const CZuEngineRecords::CUDVars& vars, int32_t row, int32_t flowchartMode, wxWindow* parent,
                 bool isNew);

    BOOL OnInitDialog() override;
    CString GetToolTipText(UINT nID) override;

    // Seen by the windows' checks when the dialog shows.
    static void SetOpenedObserver(std::function<void(CZuMsgSeqVar&)> observer);

    // The end-edit of the initial value: the text typed since the field last showed the value is
    // parsed into the variable (nothing when none was typed); false (the old value back, "Invalid
    // initial value" shown) when it does not parse.
    bool CommitInitialText();
    void OnOK();

private:
    void Load();
    // Makes the Type combo as wide as its items ask.
    void WidenForTypes();
    // The field shows the initial value's display line (a hint for a structured type).
    void ShowInitialValue();
    // Begin- and end-edit of the initial-value field (focus in and out).
    void BeginValueEdit();
    void EndValueEdit();
    void Save();
    void FillInitialValues();
    void OnTypeChosen();
    void OnInitialClicked();
    void OnScopeChosen();
    void OnMore();
    void OnInitialize();
    void MakeExample(CZuEngineRecords::CUDVar& example, const char* pco, bool& made);

    CZuEngineRecords::CUDVar& m_var;
    CArrayEx<CString> m_reserved;
    const CZuEngineRecords::CUDVars& m_vars;
    int32_t m_nRow;
    int32_t m_bFlowchart;
    bool m_bNew;
    bool m_bGuard = false;
    // Text was typed into the initial-value field since it last showed the value.
    bool m_bValueTyped = false;
    std::vector<CZuDTD*> m_types;
    // The two field-typed entries of the type list: variables declared like the field "Source
    // Address" of the "Frame" of the PCOs "IPv4" and "IPv6".
    CZuEngineRecords::CUDVar m_ipv4, m_ipv6;
    bool m_bHasIPv4 = false, m_bHasIPv6 = false;
    CZuWZControlVar m_wizard;
    CZuMsgSeqDataTypeImageList m_ilTypes;
    wxTextCtrl* m_pName = nullptr;
    CComboBoxExEx* m_pType = nullptr;
    wxChoice* m_pScope = nullptr;
    wxCheckBox* m_pInitial = nullptr;
    wxComboBox* m_pValue = nullptr;
    wxTextCtrl* m_pDescription = nullptr;
};
