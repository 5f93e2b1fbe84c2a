// The "Formula Wizard": a resizable dialog in which the tester composes one formula with a
// keypad of digits, operators and function buttons, a list of the names a formula may use, a
// Math drop-down, bracket repair and a tip line that explains what the mouse points at. OK
// accepts the text only when it compiles. ZuEditFormulaText is the step editors' one entry.
#pragma once

#include "flowchart/model/MSChanges.h"
#include "ui/step_editors/model/FormulaDialogRules.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <wx/timer.h>

#include <functional>
#include <vector>

class CZuMsgSeqActionEditor;
class wxListBox;
class wxOwnerDrawnComboBox;
class wxStaticText;
class wxTextCtrl;

class CFormulaDlg : public CResizableDialog
{
public:
    // vars: the names offered and checked (null: the open flowchart's); changes receives the
    // change records of the variables list opened from here; values: enumerated values of a
    // type as (text to insert, text to show). None is owned; all may be null.
    CFormulaDlg(CZuEngineRecords::CUDVars* vars, CZuMSChanges* changes, const std::vector<ZuFormulaValuePair>* values,
                wxWindow* parent);
    ~CFormulaDlg() override;

    BOOL OnInitDialog() override;
    CString GetToolTipText(UINT nID) override;
    void EndModal(int retCode) override;

    CString m_strFormula;
    int32_t m_bEmptyAllowed = 0;
    int32_t m_bWholeVariable = 0;

    // Seen by the windows' checks: the dialog once it shows, each new tip line and each new
    // formula text.
    struct Observer
    {
        std::function<void(CFormulaDlg&)> opened;
        std::function<void(const CString&)> tip;
        std::function<void(const CString&)> text;
    };
    static void SetObserver(Observer observer);

    // The parts the checks reach.
    wxTextCtrl* GetEdit() const { return m_pEdit; }
    wxListBox* GetNameList() const { return m_pList; }
    wxOwnerDrawnComboBox* GetMathDropDown() const { return m_pMath; }
    CString GetTipLine() const;
    // One pass of the tip timer.
    void UpdateTip();

private:
    void UpdateData(bool save);
    void FillList();
    void InsertAtCaret(const CString& text);
    void FocusEdit(long from, long to);
    void OnFunction(int id);
    void OnBracketRepair();
    void OnMath();
    void OnMathPick();
    void OnBackspace();
    void OnClear();
    void OnVariablesList();
    void OnInsertElement();
    void OnOK();
    void OnTextChanged();

    CZuEngineRecords::CUDVars* m_pVars;
    CZuMSChanges* m_pChanges;
    const std::vector<ZuFormulaValuePair>* m_pValues;
    std::vector<CString> m_helpLines;
    CZuFormulaListFill m_fill;
    wxTimer m_timer;
    wxTextCtrl* m_pEdit = nullptr;
    wxListBox* m_pList = nullptr;
    wxOwnerDrawnComboBox* m_pMath = nullptr;
    wxStaticText* m_pTip = nullptr;
    CString m_lastText;
};

// The step editors' entry: the formula editor on the flowchart's variables with the text; the
// renames made inside go to the caller's list, the step editor's list and the operation's texts;
// an accepted text replaces the text and is normalised for comparisons ("=" as "==", "#" as
// "<>" outside string literals). editor, op, callerList and valueType may be null. True on OK.
bool ZuEditFormulaText(CZuMsgSeqActionEditor* editor, CString& text, CZuEngineRecords::CUDVarOp* op,
                       CZuMSChanges* callerList, bool emptyAllowed, const CZuDTD* valueType);
