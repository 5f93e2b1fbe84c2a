// The PCO and PDU type choosers' windows over their rules (MsgTypeChooserCore.h): two combos,
// "PCO (Layer):" and "PDU type:", run modally or as a child inside another dialog. A child
// chooser is made from its template as the modal one is, and its controls are attached to the
// other dialog (AttachAsChild) until the chooser goes; it has no OK and Cancel and posts
// ZU_EVT_CHOOSER_SELECTION to its parent after each selection in either combo.
#pragma once

#include "ui/step_editors/pdu_wizard/model/MsgTypeChooserCore.h"
#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <wx/event.h>

class wxChoice;
class wxTextCtrl;

// Posted to the parent of a child chooser after every selection (the id is the chooser's).
wxDECLARE_EVENT(ZU_EVT_CHOOSER_SELECTION, wxCommandEvent);

// Templates and control ids.
constexpr UINT ZU_IDD_SELECT_PDU_TYPE = 160;
constexpr UINT ZU_IDD_SELECT_PDU_TYPE_NAME = 377;
constexpr int ZU_IDC_PCO_COMBO = 1087;
constexpr int ZU_IDC_TYPE_COMBO = 1088;
constexpr int ZU_IDC_VAR_NAME = 1144;
constexpr int ZU_IDC_VAR_NAME_LABEL = 1038;
constexpr int ZU_IDC_TYPE_LABEL = 1023;
constexpr int ZU_IDC_TYPE_GROUP = 1037;

// What both choosers share: the window the controls live in (the dialog itself, or a child
// panel), the two combos and the posting of the selection event.
class CZuChooserWindow : public CResizableDialog
{
public:
    CZuChooserWindow(UINT nIDTemplate, wxWindow* parent) : CResizableDialog(nIDTemplate, parent) {}
    // A child chooser hands its controls back before it goes.
    ~CZuChooserWindow() override;
    // The controls' window: the host panel of a child chooser, else the dialog.
    wxWindow* Host();
    bool IsEmbedded() const { return m_pPanel != nullptr; }
    CString GetToolTipText(UINT nID) override;

protected:
    // Makes the chooser from its template (its opening runs), drops OK, Cancel and the type
    // row's group and attaches the rest to the parent, shrunk to the visible controls; with a
    // control id the controls take that control's left, top, width and id.
    bool BuildChild(UINT nIDTemplate, wxWindow* parent, int controlId);
    // Made as a child: the opening leaves out the modal chooser's layout rules, placement and
    // buttons.
    bool IsChild() const { return m_bChild; }
    void Fill(wxChoice* combo, const std::vector<CString>& list, const CString& selected);
    static CString Text(wxChoice* combo);
    void Notify();
    // OK and Cancel of a modal chooser.
    void BindButtons();
    virtual void OnOK() { EndModal(IDOK); }

    bool m_bChild = false;
    wxWindow* m_pPanel = nullptr;
    wxChoice* m_pPCO = nullptr;
    wxChoice* m_pType = nullptr;
};

class CZuMsgSeqMsgType : public CZuChooserWindow
{
public:
    CZuMsgSeqMsgType(bool anyAllowed, bool pcoOnly, DWORD typeMask, const CZuPCOTypeSubset* allowed,
                     const CZuGnrlzdPDUType& current, const CZuGnrlzdPDUTypes* used, wxWindow* parent,
                     CString* name = nullptr, IWZControl* callback = nullptr);

    bool CreateAsChild(wxWindow* parent, int controlId = 0);
    void SetAllowedTypes(const CZuPCOTypeSubset* allowed);
    CZuGnrlzdPDUType GetChosenType() const { return m_core.GetChosenType(); }
    void SelectType(const CZuGnrlzdPDUType& type);
    CZuMsgSeqMsgTypeCore& Core() { return m_core; }

    BOOL OnInitDialog() override;

private:
    void Init();
    void UpdateControls();
    void OnOK() override;

    CZuMsgSeqMsgTypeCore m_core;
    wxTextCtrl* m_pName = nullptr;
};

class CZuMsgSeqMsgNode : public CZuChooserWindow
{
public:
    CZuMsgSeqMsgNode(CZuPDUNode* root, CZuPDUNode* select, wxWindow* parent);

    void SetTree(CZuPDUNode* root);
    bool CreateAsChild(wxWindow* parent, int controlId = 0);
    void SelectNode(CZuPDUNode* node);
    void SelectByType(const CZuGnrlzdPDUType& type, int32_t sameTypeIndex);
    CZuPDUNode* GetChosenNode() const { return m_core.GetChosenNode(); }
    CZuMsgSeqMsgNodeCore& Core() { return m_core; }

    BOOL OnInitDialog() override;

private:
    void Init();
    void UpdateControls();

    CZuMsgSeqMsgNodeCore m_core;
};
