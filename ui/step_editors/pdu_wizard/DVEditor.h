// CZuDVEditor, the "PDU Wizard" dialog over CZuDVEditorCore: the field tree, and with the
// encoding panel the hex view and the text view above it with a splitter between, the Edit
// Decoded and Edit Encoded modes, "As text", Insert, Decode, Restore, the offset base and the
// shared "Highlight children" and "Show tooltips" options; size and place are kept while the
// program runs.
#pragma once

#include "ui/step_editors/pdu_wizard/model/DVEditorCore.h"
#include "ui/step_editors/pdu_wizard/model/MsgTypeChooserCore.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <memory>

class CEditEx;
class CHexEdit;
class CSplitterControl;
class CSplitterNotifyEvent;
class CZuPacketParasitic;

// Templates: with and without the encoding panel.
constexpr UINT ZU_IDD_PDU_WIZARD = 375;
constexpr UINT ZU_IDD_PDU_WIZARD_ENCODING = 376;

class CZuDVEditor : public CResizableDialog
{
public:
    // The request; see CZuPacketParasiticCore for the flags. pduNode and contextNode are the
    // PDU's and its parent's nodes in the message's PDU tree, or null.
    CZuDVEditor(const CString& titleSuffix, DWORD flags, const CString& typeLabel, CString* name, CZuDV** value,
                CZuDV** selectedField, const CZuPDUNode* pduNode, const std::vector<CZuValPath>* assignedPaths,
                const CZuPCOTypeSubset* allowedTypes, IWZControl* typeChange, const CString& readOnlyReason,
                const CZuPDUNode* contextNode, wxWindow* parent);
    ~CZuDVEditor() override;

    BOOL OnInitDialog() override;
    CString GetToolTipText(UINT nID) override;

    // What the field tree and the caller ask of the dialog.
    void ShowEncoding(const CZuBitString& bits, int32_t firstByte, int32_t lastByte);
    void ShowEncodingMessage(const CString& text, bool error);
    void OnTreeSelChanged();
    void GetShownEncoding(CZuBitString& bits, int32_t& first, int32_t& last);

    CZuDVEditorCore* Core() { return m_core.get(); }
    CZuPacketParasitic* Tree() { return m_pTree; }
    CHexEdit* HexView() { return m_pHex; }
    CEditEx* TextView() { return m_pText; }

private:
    bool HasPanel() const { return (m_dwFlags & ZU_WZ_ENCODING_PANEL) != 0; }
    std::unique_ptr<CZuDV> ChooseType(const CZuDV& current, CString* name, CString& typeLabel);
    void TakeTextView();
    void UpdateViews();
    void UpdateButtons();
    void AddAnchors();
    void OnSplitter(CSplitterNotifyEvent& e);
    void OnEditEncoded();
    void OnEditDecoded();
    void OnAsText();
    void OnOffsets();
    void OnOptions();
    void OnOK();

    CString m_strTitle;
    DWORD m_dwFlags;
    CString m_strTypeLabel;
    CString* m_pName;
    CZuDV** m_ppValue;
    CZuDV** m_ppSelectedField;
    const CZuPDUNode* m_pPDUNode;
    const std::vector<CZuValPath>* m_pAssignedPaths;
    const CZuPCOTypeSubset* m_pAllowedTypes;
    IWZControl* m_pTypeChange;
    CString m_strReadOnlyReason;
    const CZuPDUNode* m_pContextNode;

    CZuPacketParasitic* m_pTree = nullptr;
    CHexEdit* m_pHex = nullptr;
    CEditEx* m_pText = nullptr;
    CSplitterControl* m_pSplitter = nullptr;
    std::unique_ptr<CZuDVEditorCore> m_core;
    // Tree selections move the encoding highlight.
    bool m_bSelMovesHighlight = true;
    bool m_bUpdating = false;
};

// The field picker of the step editors: the wizard in field-selection mode on a copy of the
// value; true with the picked field's path from the value.
bool ZuPDUWizardPickField(wxWindow* parent, const CString& title, const CString& typeText, const CString& name,
                          CZuDV& value, CZuValPath& path);

// The wizard on a start value that the caller owns; the wizard may replace it (a type switch, a
// decoding), and value holds the one shown last. preselect: the path of the field to put the
// caret on (null or unreachable: the root). On OK selected (when given) gets the absolute path
// of the field under the caret, empty when there is none. True on OK.
bool ZuPDUWizardRun(wxWindow* parent, const CString& title, DWORD flags, const CString& typeLabel, CString* name,
                    std::unique_ptr<CZuDV>& value, const CZuValPath* preselect, CZuValPath* selected,
                    IWZControl* control, const CString& extraText);
