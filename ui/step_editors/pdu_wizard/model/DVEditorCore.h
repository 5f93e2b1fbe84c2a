// The PDU wizard dialog apart from any toolkit: its title, the Edit Decoded and Edit Encoded
// modes over the field tree and the hex view, the encoding saved for Restore, Decode, the
// message shown instead of an encoding, the highlight of the caret row's bytes, the shown
// encoding and OK's checks. The dialog window (CZuDVEditor) shows what this holds; the field
// tree's host calls ShowEncoding and ShowEncodingMessage here.
#pragma once

#include "ui/step_editors/pdu_wizard/model/HexEditCore.h"
#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"

// The wizard's process-wide options: "AddressDec" (decimal offsets in the hex view),
// "HighlightChildren" and "ToolTips". The shell fills them from its profile at start-up and
// stores them at exit.
struct CZuPDUWizardOptions
{
    int32_t addressDec = 0;
    bool highlightChildren = false;
    bool toolTips = true;
};
CZuPDUWizardOptions& ZuPDUWizardOptions();

// The text-type descriptor of a type's text encoding (the PDUs of text-based PCOs), or null.
const CZuDTD* ZuGetTextEncodingDTD(const CZuDTD* type);

// Modes.
constexpr int ZU_WZ_EDIT_DECODED = 0;
constexpr int ZU_WZ_EDIT_ENCODED = 1;

class CZuDVEditorCore
{
public:
    // messageBox: the dialog's message boxes (MB_ styles; answers IDOK, ...).
    CZuDVEditorCore(CZuPacketParasiticCore& tree, CHexEditCore& hex,
                    std::function<int(const CString&, UINT)> messageBox);

    // "PDU Wizard", then ": " and the suffix when it is not empty.
    static CString MakeTitle(const CString& suffix);

    // The request's flags and read-only reason (set before Open).
    DWORD m_dwFlags = 0;
    CString m_strReadOnlyReason;
    // Opening: the tree's first refresh and the read-only rules of the request.
    void Open();

    // What the field tree asks of the dialog.
    void ShowEncoding(const CZuBitString& bits, int32_t firstByte, int32_t lastByte);
    void ShowEncodingMessage(const CString& text, bool error);
    // After a selection change of the tree: the caret row's bytes are highlighted.
    void OnTreeSelChanged();

    // Commands; the window has ended an open in-place edit first.
    void OnEditEncoded();
    // false when the user kept a broken encoding (the mode stays Edit Encoded).
    bool OnEditDecoded();
    void OnDecode();
    void OnRestore();
    void OnInsert() { m_hex.Insert(); }
    // true when the dialog may close.
    bool OnOK();

    // "As text": the text view shows the encoding as text (types with a text encoding only).
    bool HasTextEncoding() const { return m_pTextType != nullptr; }
    // The text encoding has 8 bits per character: text and byte positions correspond.
    bool IsText8Bit() const;
    bool IsAsText() const { return m_bAsText; }
    // Switches the view: the shown encoding and its highlight move to the other view.
    void OnAsText(bool asText);
    CString BitsToText(const CZuBitString& bits) const;
    CZuBitString TextToBits(const CString& text) const;
    // The text view's content and selection (characters; start == end: none).
    CString m_strText;
    int32_t m_nTextSelStart = 0, m_nTextSelEnd = 0;
    void SelectTextBytes(int32_t first, int32_t last);
    void GetTextSelectionBytes(int32_t& first, int32_t& last) const;
    // The encoding shown now and its highlight (bytes; -1 for none with an 8-bit text or hex).
    void GetShownEncoding(CZuBitString& bits, int32_t& first, int32_t& last) const;

    CZuBitString GetShownEncoding() const;
    int GetMode() const { return m_nMode; }
    bool IsMessageShown() const { return m_bMessageShown; }
    bool IsMessageError() const { return m_bMessageError; }
    const CString& GetMessage() const { return m_strMessage; }
    bool AreModeButtonsEnabled() const { return m_bModeButtons; }
    bool AreOffsetButtonsEnabled() const { return m_bOffsetButtons; }
    // Insert, Decode and Restore.
    bool AreEncodedButtonsEnabled() const { return m_bEncodedButtons; }
    const CZuBitString& GetSavedEncoding() const { return m_saved; }
    // Colours of the text view: text and background (kZuWzBaseColor: the default).
    COLORREF TextViewColor() const;
    COLORREF TextViewBackground() const;

private:
    CZuPacketParasiticCore& m_tree;
    CHexEditCore& m_hex;
    std::function<int(const CString&, UINT)> m_messageBox;
    int m_nMode = ZU_WZ_EDIT_DECODED;
    CZuBitString m_saved;
    bool m_bMessageShown = false;
    bool m_bMessageError = false;
    CString m_strMessage;
    bool m_bModeButtons = true;
    bool m_bOffsetButtons = true;
    bool m_bEncodedButtons = false;
    const CZuDTD* m_pTextType = nullptr;
    bool m_bAsText = false;
};
