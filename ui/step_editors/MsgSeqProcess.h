// The operations list and trigger editor: an ordered list of operations (Add, Edit, Delete,
// Copy, Paste, Enable/Disable, Up, Down), and in trigger mode the delay, period and repeat with
// which a trigger block starts new instances. Each operation opens the Operation dialog.
#pragma once

#include "ui/step_editors/MsgSeqActionEditor.h"
#include "ui/step_editors/model/TriggerRules.h"

#include "ui/widgets/images/ImageListEx.h"

#include <functional>
#include <wx/timer.h>

class CListCtrlEx;
class wxRadioButton;
class wxTextCtrl;

class CZuMsgSeqProcess : public CZuMsgSeqActionEditor
{
public:
    // mode 1: trigger, 0: operations.
    explicit CZuMsgSeqProcess(int32_t mode = 1);

    std::unique_ptr<CZuMSAction> CloneAction(const CZuMSAction& action) override;
    BOOL OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    CString GetToolTipText(UINT nID) override;

    // The block's name (trigger mode): set before the dialog, read after IDOK.
    CString m_strName;

    // Seen by the windows' checks when the dialog shows.
    static void SetOpenedObserver(std::function<void(CZuMsgSeqProcess&)> observer);

    CZuMSActionProcess* Work() const { return dynamic_cast<CZuMSActionProcess*>(m_pWork.get()); }
    CListCtrlEx* GetList() const { return m_pList; }
    int32_t GetMode() const { return m_nMode; }
    void EditOperation(int32_t index);
    void UpdateButtons();

private:
    std::vector<int32_t> SelectedRows() const;
    void SelectRows(const std::vector<int32_t>& rows, bool lastVisible);
    void RefreshPastable();
    void AfterChanges(const CZuMSChanges& changes);
    void OnActivate(int32_t choice);
    void OnDelete();
    void OnCopy();
    void OnPaste();
    void OnToggle();
    void OnMove(bool up);
    void OnFormula(int which);

    int32_t m_nMode;
    CZuTriggerFields m_fields;
    bool m_bPastable = false;
    wxTimer m_clipboardTimer;
    CListCtrlEx* m_pList = nullptr;
    CImageListEx m_images;
    // Script, procedure, API call, network API call, Print, any other kind.
    int m_rowImages[6] = {-1, -1, -1, -1, -1, -1};
};

// The formula editor on a delay, period or repeat text of the working copy (no operation, a
// private change list): the renames reach the editor's list and the working copy, whose
// operations that no longer pass their check are disabled. True when the text was accepted.
bool ZuEditProcessFormula(CZuMsgSeqActionEditor& editor, CZuMSActionProcess& work, CString& text);

// Registers the Decision, Operations, Trigger and Delay editors with the block-edit dispatch.
void ZuRegisterOperationEditors();
