// CZuMsgSeqReceive, the editor of a flowchart Receive block (dialog 159, "'Receive' step -
// specify packet(s) to wait for"): the expected PDU types, the additional PCOs, the instance-key
// comparisons and the assignments, each list with its buttons; the windows over
// CZuReceiveEditModel, which keeps the rows and the change records.
#pragma once

#include "ui/step_editors/MsgSeqActionEditor.h"
#include "ui/step_editors/model/ReceiveEditModel.h"

#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class CListCtrlEx;
class CZuMsgSeqAssList;
class CZuMsgSeqMsgType;
class CZuMsgTypeList;

constexpr UINT ZU_IDD_MSGSEQ_RECEIVE = 159;

class CZuMsgSeqReceive : public CZuMsgSeqActionEditor
{
public:
    enum : int
    {
        idTypeGroup = 1104,
        idTypes = 1080,
        idTypeAdd = 1108,
        idTypeEdit = 1109,
        idTypeDelete = 1110,
        idPCOGroup = 1008,
        idPCOs = 1081,
        idPCOAdd = 1087,
        idPCOEdit = 1088,
        idPCODelete = 1089,
        idPCOCopy = 1105,
        idPCOPaste = 1106,
        idWaitGroup = 1010,
        idTimeoutBox = 1083,
        idTimeout = 1082,
        idTimeoutUnit = 1016,
        idKeyGroup = 1027,
        idKey = 1085,
        idKeyAdd = 1097,
        idKeyEdit = 1098,
        idKeyDelete = 1099,
        idKeyDisable = 1126,
        idKeyCopy = 1100,
        idKeyPaste = 1101,
        idAssGroup = 1026,
        idAss = 1084,
        idAssAdd = 1094,
        idAssEdit = 1095,
        idAssDelete = 1096,
        idAssDisable = 1125,
        idAssCopy = 1102,
        idAssPaste = 1103,
        idAfterGroup = 1011,
        idIfSuccessful = 1006,
        idIfUnsuccessful = 1007,
        idSpecial = 1091,
        idSpecialAdd = 1090,
        idSpecialEdit = 1092,
        idSpecialDelete = 1093,
    };

    CZuMsgSeqReceive();
    ~CZuMsgSeqReceive() override;

    std::unique_ptr<CZuMSAction> CloneAction(const CZuMSAction& action) override;
    bool GetApplyToAll(int32_t& sheetScope, CString& kindText) override;
    BOOL OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    CString GetToolTipText(UINT nID) override;
    void OnIdleUpdate() override;

    // The handlers (the buttons, double-clicks and keys call them).
    void EditType(int32_t index);
    void DeleteType();
    void EditPCO(int32_t index);
    void DeletePCOs();
    void CopyPCOs();
    void PastePCOs();
    void EditRecord(ZuReceiveList list, int32_t index);
    void DeleteRecords(ZuReceiveList list);
    void ToggleDisabled(ZuReceiveList list);
    void CopyRecords(ZuReceiveList list);
    void PasteRecords(ZuReceiveList list);
    // Whether the key was taken (Enter, Ctrl/Shift+Insert and Delete in the lists).
    bool HandleKey(int focusId, int keyCode, bool ctrl, bool shift);

    CZuMSActionReceive& Work() { return *static_cast<CZuMSActionReceive*>(m_pWork.get()); }
    CZuReceiveEditModel& Model() { return *m_model; }
    CZuMsgSeqAssList* ListOf(ZuReceiveList list) const;
    std::vector<int32_t> Selection(int id) const;
    void SelectRows(int id, const std::vector<int32_t>& rows);
    // Whether the button would be enabled now.
    bool IsCommandEnabled(int id) const;

    // How choosers and message boxes run (modal unless a test replaces them). The chooser runner
    // answers whether the user pressed OK.
    static std::function<bool(CZuMsgSeqMsgType&)>& ChooserRunner();
    std::function<bool(const CString&)> m_ask;  // the ambiguity question: OK or Cancel
    std::function<void(const CString&)> m_tell; // errors and notes
    static void SetOpenedObserver(std::function<void(CZuMsgSeqReceive&)> observer);

private:
    bool AmbiguityCheckOn() const;
    void Refresh();
    void OnTimeoutBox();
    void Changed();
    void FillRecords(ZuReceiveList list);
    void Tell(const CString& text, UINT icon);
    bool ListFocused(int id) const;

    std::unique_ptr<CZuReceiveEditModel> m_model;
    CZuMSChanges m_noChanges; // the records' list when the caller gave none
    // The step options with the ambiguity check as the editor's option says.
    CZuMSOptions m_options;
    CString m_strTimeoutText;
    int32_t m_nTimeoutBox = 0;
    int32_t m_nTimeout = 0;
    CZuMsgTypeList* m_pTypes = nullptr;
    CZuMsgTypeList* m_pPCOs = nullptr;
    CZuMsgTypeList* m_pSpecial = nullptr;
    CZuMsgSeqAssList* m_pAss = nullptr;
    CZuMsgSeqAssList* m_pKey = nullptr;
    bool m_bClipPCOs = false;
    bool m_bClipAsses = false;
    wxTimer m_clipboardTimer;
};

// What both step editors share: list selections and the clipboard's bytes of a format (reading
// stops at the payload limit).
// The selected rows of a list from the top; selecting exactly the rows, the last one scrolled in.
std::vector<int32_t> ZuListSelection(const CListCtrlEx* list);
void ZuSelectListRows(CListCtrlEx* list, const std::vector<int32_t>& rows);
bool ZuClipboardHas(const char* format);
void ZuPutClipboardBytes(const char* format, const std::vector<BYTE>& bytes);
std::vector<BYTE> ZuTakeClipboardBytes(const char* format);

// Installs the assignment editor window (CZuMsgSeqVarAss) behind the records' Add and Edit.
void ZuInstallReceiveSendAssignmentEditor();

// The step editor of Receive blocks (registered for ZuContentDialog::Receive).
bool ZuEditReceiveStep(CZuMSAction& work, CString* name, CZuMSChanges& changes, int32_t* changed, int32_t* onSheet,
                       bool readOnly);
