// The base of the step editors: a modal dialog on a working copy of a block's action. The
// editor records the edits that like steps may have to repeat in the caller's change list; OK
// decides with the user whether they go to all like steps (of the flowchart or of this sheet),
// Cancel drops the working copy. The variable-edit flags are kept aside while the dialog runs.
#pragma once

#include "flowchart/model/Actions.h"
#include "flowchart/model/MSChanges.h"
#include "ui/step_editors/model/EditorRules.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <memory>
#include <optional>

// The apply-to-all check boxes of the Receive and Send editors.
constexpr int kZuApplyToAllFlowchart = 1065;
constexpr int kZuApplyToAllSheet = 1066;

class CZuMsgSeqActionEditor : public CResizableDialog
{
public:
    explicit CZuMsgSeqActionEditor(UINT nIDTemplate);
    ~CZuMsgSeqActionEditor() override;

    // One call before DoModal: the working copy is made from the action (CloneAction), the other
    // arguments are kept. changed: in nonzero offers the apply-to-all boxes, out whether the edit
    // must be propagated; onSheet (may be null, which hides box 1066): out 1 for this sheet only.
    void Setup(const CZuMSAction& action, wxWindow* parent, UINT iconId, CZuMSChanges* changes, int32_t flowchartMode,
               int32_t* changed, int32_t* onSheet, int32_t readOnly);
    // The working copy after IDOK (null after Cancel); the caller takes it over.
    std::unique_ptr<CZuMSAction> TakeEditedAction() { return std::move(m_pWork); }
    CZuMSAction* GetEditedAction() const { return m_pWork.get(); }

    int DoModal() override;
    BOOL OnInitDialog() override;
    // Reads (save) or shows the controls; false keeps the dialog open after a failed check.
    virtual bool DoDataExchange(bool save);
    bool UpdateData(bool save) { return DoDataExchange(save); }
    virtual void OnOK();
    virtual void OnCancel();

    // Makes the working copy: a new action of the editor's kind copied from action.
    virtual std::unique_ptr<CZuMSAction> CloneAction(const CZuMSAction& action) = 0;
    // Whether the user asked to apply the changes to all like steps; sheetScope 1 for this sheet.
    virtual bool GetApplyToAll(int32_t& sheetScope, CString& kindText);
    // How OK's question is asked (a message box with OK and Cancel unless a test sets it).
    std::function<bool(const CString& question)> m_confirm;

    bool IsReadOnly() const { return m_bReadOnly != 0; }
    CZuMSChanges* GetChangeList() const { return m_pChanges; }

protected:
    // The apply-to-all boxes as the editor holds them (kept in step with the controls by the
    // data exchange); the editors with boxes answer GetApplyToAll from them.
    bool GetApplyToAllFromBoxes(const char* kind, int32_t& sheetScope, CString& kindText);
    int32_t m_nApplyFlowchart = 0;
    int32_t m_nApplySheet = 0;

    std::unique_ptr<CZuMSAction> m_pWork;
    UINT m_nIconID = 0;
    int32_t* m_pChanged = nullptr;
    int32_t* m_pOnSheet = nullptr;
    CZuMSChanges* m_pChanges = nullptr;
    int32_t m_bFlowchart = 0;
    int32_t m_bReadOnly = 0;

private:
    void InitApplyToAllBoxes();
    void ExchangeApplyToAllBoxes(bool save);
    void EndDialogWith(int code);

    UINT m_nTemplate;
    wxWindow* m_pParent = nullptr;
    std::optional<CZuVarEditFlagsScope> m_flags;
};

// Runs an editor on a block's action of kind Action: Setup, DoModal and, on IDOK, the working copy
// copied into the action. True on IDOK.
template <class Editor, class Action>
bool ZuRunActionEditor(Action& action, CZuMSChanges& changes, int32_t* changed, int32_t* onSheet, bool readOnly)
{
    Editor editor;
    editor.Setup(action, nullptr, 0, &changes, 1, changed, onSheet, readOnly ? 1 : 0);
    if (editor.DoModal() != IDOK) return false;
    const std::unique_ptr<CZuMSAction> work = editor.TakeEditedAction();
    if (auto* typed = dynamic_cast<Action*>(work.get())) action = *typed;
    return true;
}
