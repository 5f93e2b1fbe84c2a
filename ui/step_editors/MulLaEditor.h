// CZuMulLaEditor, the editor of a flowchart Send block (dialog 105, "'Send' step - edit packet
// contents layer by layer"): the packet's layers in a list (a chain) or a tree, each opened in the
// PDU wizard, its type changed by a right-click, PDUs added, deleted (also keeping their bytes in
// the layer below) and moved, and the assignments that fill PDU fields before sending; the
// windows over CZuLayerEditModel.
#pragma once

#include "ui/step_editors/MsgSeqActionEditor.h"
#include "ui/step_editors/model/LayerEditModel.h"
#include "ui/step_editors/model/WZControl.h"

#include <wx/timer.h>
#include <wx/treebase.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CListCtrlEx;
class CZuMsgSeqAssList;
class CZuDVEditor;
class CZuMsgSeqMsgType;
class CZuMsgTypeList;
class wxTreeCtrl;

constexpr UINT ZU_IDD_MSGSEQ_SEND = 105;

class CZuMulLaEditor : public CZuMsgSeqActionEditor
{
public:
    enum : int
    {
        idLayerGroup = 1105,
        idPicture = 1061,
        idList = 1001,
        idTree = 1060,
        idAdd = 1097,
        idEdit = 1002,
        idDelete = 1086,
        idSafeDelete = 1087,
        idUp = 1054,
        idDown = 1055,
        idView = 1059,
        idAssGroup = 1026,
        idAss = 1084,
        idAssAdd = 1094,
        idAssEdit = 1095,
        idAssDelete = 1096,
        idAssDisable = 1125,
        idAssCopy = 1102,
        idAssPaste = 1103,
        idAfterGroup = 1024,
        idAfter = 1006,
    };

    CZuMulLaEditor();
    ~CZuMulLaEditor() override;

    std::unique_ptr<CZuMSAction> CloneAction(const CZuMSAction& action) override;
    bool GetApplyToAll(int32_t& sheetScope, CString& kindText) override;
    BOOL OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    CString GetToolTipText(UINT nID) override;
    void OnIdleUpdate() override;

    // The handlers.
    void EditLayer();
    void ChangeLayerType();
    void AddPDU();
    void DeleteLayer(bool safe);
    void MoveLayer(bool up);
    void SwitchView();
    void EditRecord(int32_t index);
    void DeleteRecords();
    void ToggleDisabled();
    void CopyRecords();
    void PasteRecords();

    bool IsTreeView() const { return m_bTreeView; }
    // The selected layer (null: none, or the blank row when BlankRowSelected).
    CZuPDUNode* SelectedNode() const;
    bool BlankRowSelected() const;
    void SelectNode(const CZuPDUNode* node);
    void SelectRow(int32_t row);
    std::vector<int32_t> AssSelection() const;
    void SelectAssRows(const std::vector<int32_t>& rows);
    bool IsCommandEnabled(int id) const;

    CZuMSActionSend& Work() { return *static_cast<CZuMSActionSend*>(m_pWork.get()); }
    CZuLayerEditModel& Model() { return *m_model; }
    CZuMsgTypeList* LayerList() const { return m_pList; }
    wxTreeCtrl* LayerTree() const { return m_pTree; }

    // How the wizard and the chooser run (modal unless a test replaces them); true for OK. The
    // wizard's runner gets the value the wizard edits (it may put another one in its place).
    static std::function<bool(CZuDVEditor&, CZuDV*& value)>& WizardRunner();
    static std::function<bool(CZuMsgSeqMsgType&)>& ChooserRunner();
    std::function<void(const CString&)> m_tell;
    static void SetOpenedObserver(std::function<void(CZuMulLaEditor&)> observer);

private:
    void Refresh();
    void TraceLayers();
    void FillLayers();
    void FillRecords();
    void ShowView();
    void Tell(const CString& text);
    bool RunWizard(CZuDV*& value, const CArrayEx<const CZuDTD*>& allowed, const CZuPDUNode* pduNode,
                   const CZuPDUNode* context, const std::vector<CZuValPath>& marked);
    bool ClipboardHasAsses() const;

    std::unique_ptr<CZuLayerEditModel> m_model;
    CZuMSChanges m_noChanges; // the records' list when the caller gave none
    std::string m_lastTrace;
    bool m_bOnScreen = false;
    CZuWZControlLastUsed m_wizardControl;
    bool m_bTreeView = false;
    bool m_bViewChosen = false;
    CZuMsgTypeList* m_pList = nullptr;
    wxTreeCtrl* m_pTree = nullptr;
    CZuMsgSeqAssList* m_pAss = nullptr;
    bool m_bClipAsses = false;
    wxTimer m_clipboardTimer;
};

// The step editor of Send blocks (registered for ZuContentDialog::Send).
bool ZuEditSendStep(CZuMSAction& work, CString* name, CZuMSChanges& changes, int32_t* changed, int32_t* onSheet,
                    bool readOnly);
