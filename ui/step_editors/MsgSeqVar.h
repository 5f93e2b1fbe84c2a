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

    // The end-edit of the initial value: the typed text parsed into the variable; false (the old
    // value back, "Invalid initial value" shown) when it does not parse.
    bool CommitInitialText();
    void OnOK();

private:
    void Load();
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
