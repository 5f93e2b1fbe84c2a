// The PDU wizard dialog's modes over the field tree and the hex view of a DNS query: Edit
// Encoded saves the encoding and greys the tree, Edit Decoded decodes and re-encodes, a kept
// broken encoding stays in Edit Encoded, Decode keeps the typed bytes, Restore brings back the
// saved encoding, OK's checks, the note of a local service primitive, the read-only request.
#include "ui/step_editors/pdu_wizard/model/DVEditorCore.h"
#include "tests/ui_step_editors/pdu_wizard/PacketTreeFixture.h"
#include "text/ScalarKinds.h"

using namespace wizardtest;

namespace {

// The tree's host hands the encoding to the dialog; message boxes are answered from a queue.
class CDialogHost : public CRecordingHost
{
public:
    void ShowEncoding(const CZuBitString& bits, int32_t first, int32_t last) override
    {
        CRecordingHost::ShowEncoding(bits, first, last);
        if (dialog) dialog->ShowEncoding(bits, first, last);
    }
    void ShowEncodingMessage(const CString& text, bool error) override
    {
        CRecordingHost::ShowEncodingMessage(text, error);
        if (dialog) dialog->ShowEncodingMessage(text, error);
    }
    CZuDVEditorCore* dialog = nullptr;
};

class Wizard : public ::testing::Test
{
protected:
    void Open(DWORD flags = ZU_WZ_ENCODING_PANEL, bool local = false)
    {
        ZuInstallStackHooks();
        dnstest::CDNSSet& s = dnstest::Set();
        value = s.Type(s.dns.m_pDNS, "Query")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1).release();
        core.m_ppValue = &value;
        core.m_strTypeLabel = "DNS.Query";
        core.m_bLocalPrimitive = local;
        host.dialog = &dialog;
        dialog.m_dwFlags = flags;
        dialog.m_strReadOnlyReason = "The step is running";
        dialog.Open();
    }
    void TearDown() override
    {
        tree.DeleteAllItemsAndData();
        delete value;
    }
    std::string Shown() const { return dnstest::ToHex(dialog.GetShownEncoding()); }
    void TypeHex(const char* digits)
    {
        for (const char* p = digits; *p; ++p)
            hex.OnChar(static_cast<unsigned char>(*p), false);
    }

    CTreeViewCore tree;
    CDialogHost host;
    CZuPacketParasiticCore core{tree, host};
    CHexEditCore hex;
    CZuDVEditorCore dialog{core, hex, [this](const CString& text, UINT style) { return host.MessageBox(text, style); }};
    CZuDV* value = nullptr;
};

const std::string kNewQuery = "0000010000010000000000000000010001";

} // namespace

TEST(DVEditorTitle, SuffixAfterAColon)
{
    EXPECT_EQ(std::string(CZuDVEditorCore::MakeTitle("").GetString()), "PDU Wizard");
    EXPECT_EQ(std::string(CZuDVEditorCore::MakeTitle("Send 3").GetString()), "PDU Wizard: Send 3");
}

TEST_F(Wizard, EditEncodedThenDecodedReencodes)
{
    Open();
    EXPECT_EQ(Shown(), kNewQuery);
    EXPECT_EQ(dialog.GetMode(), ZU_WZ_EDIT_DECODED);
    EXPECT_FALSE(hex.m_bEditable);
    EXPECT_FALSE(dialog.AreEncodedButtonsEnabled());
    dialog.OnEditEncoded();
    EXPECT_EQ(dialog.GetMode(), ZU_WZ_EDIT_ENCODED);
    EXPECT_TRUE(hex.m_bEditable);
    EXPECT_TRUE(dialog.AreEncodedButtonsEnabled());
    EXPECT_FALSE(core.m_bEditable);
    EXPECT_TRUE(core.m_bGreyed);
    EXPECT_EQ(std::string(core.m_strReadOnlyReason.GetString()),
              "To edit PDU tree select \"Edit Decoded\" radio-button above");
    // The user types a new identifier over the first two bytes.
    hex.SetSel(0, 0);
    TypeHex("ABCD");
    EXPECT_EQ(Shown().substr(0, 4), "abcd");
    EXPECT_TRUE(dialog.OnEditDecoded());
    EXPECT_EQ(dialog.GetMode(), ZU_WZ_EDIT_DECODED);
    EXPECT_EQ(dnstest::Num(value, "ID"), 0xABCD);
    EXPECT_TRUE(core.m_bEditable);
    EXPECT_FALSE(hex.m_bEditable);
    EXPECT_EQ(Shown(), "abcd" + kNewQuery.substr(4));
}

TEST_F(Wizard, BrokenEncodingKeptStaysInEditEncoded)
{
    Open();
    dialog.OnEditEncoded();
    hex.SetSel(5, 16);
    hex.Clear(); // the question is cut short
    const std::string typed = Shown();
    host.answers = {IDCANCEL};
    EXPECT_FALSE(dialog.OnEditDecoded());
    EXPECT_EQ(dialog.GetMode(), ZU_WZ_EDIT_ENCODED);
    EXPECT_EQ(Shown(), typed);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].find("Use the broken PDU anyway?"), std::string::npos);
    // OK with the undecodable bytes shows the illegal-data message and stays open.
    EXPECT_FALSE(dialog.OnOK());
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].rfind("Illegal binary data, could not decode completely.\r\n", 0), 0u);
    EXPECT_EQ(host.styles[1], static_cast<UINT>(MB_ICONERROR | MB_OK));
}

TEST_F(Wizard, DecodeKeepsTheTypedBytesRestoreTheSavedOnes)
{
    Open();
    // Edit Encoded saves the encoding of that moment.
    hex.SetSel(0, 0);
    dialog.OnEditEncoded();
    TypeHex("0007");
    dialog.OnEditDecoded();
    dialog.OnEditEncoded();
    EXPECT_EQ(dnstest::ToHex(dialog.GetSavedEncoding()).substr(0, 4), "0007");
    // Decode takes the bytes as they are typed, without re-encoding.
    hex.SetSel(0, 0);
    TypeHex("0009");
    dialog.OnDecode();
    EXPECT_EQ(dnstest::Num(value, "ID"), 9);
    EXPECT_EQ(Shown().substr(0, 4), "0009");
    EXPECT_TRUE(host.boxes.empty());
    // Restore: the encoding saved when Edit Encoded was last chosen, not the opening one.
    dialog.OnRestore();
    EXPECT_EQ(dnstest::Num(value, "ID"), 7);
    EXPECT_EQ(Shown().substr(0, 4), "0007");
}

TEST_F(Wizard, OkChecksTheSelectionAndTheValue)
{
    CZuDV* selected = nullptr;
    core.m_ppSelectedField = &selected;
    Open(ZU_WZ_ENCODING_PANEL | ZU_WZ_SELECT_FIELD | ZU_WZ_VALIDATE_ON_OK);
    // An absent member as caret: no value to hand back.
    tree.SetCaretKeepSelection(RowByNames(core, {"Answer", "[0]"}));
    EXPECT_FALSE(dialog.OnOK());
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back(), "Please, select valid PDU element");
    tree.SetCaretKeepSelection(RowByNames(core, {"Question", "[0]", "QTYPE"}));
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(selected, dnstest::At(value, "Question[0].QTYPE"));
    // Field selection keeps the tree's colours but allows no change.
    EXPECT_FALSE(core.m_bEditable);
    EXPECT_FALSE(core.m_bGreyed);
}

TEST_F(Wizard, ReadOnlyRequestAndLocalPrimitive)
{
    Open(ZU_WZ_ENCODING_PANEL | ZU_WZ_READ_ONLY);
    EXPECT_FALSE(dialog.AreModeButtonsEnabled());
    EXPECT_TRUE(core.m_bGreyed);
    dialog.OnEditEncoded();
    EXPECT_EQ(dialog.GetMode(), ZU_WZ_EDIT_DECODED);
    core.BeginEdit(RowByNames(core, {"ID"}));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], "The step is running");
}

TEST_F(Wizard, LocalPrimitiveShowsTheNoteInGrey)
{
    Open(ZU_WZ_ENCODING_PANEL, true);
    EXPECT_TRUE(dialog.IsMessageShown());
    EXPECT_FALSE(dialog.IsMessageError());
    EXPECT_EQ(std::string(dialog.GetMessage().GetString()),
              "This PDU is a local service primitive and thus has no standardized encoding.");
    EXPECT_EQ(dialog.TextViewColor(), ZuRGB(64, 64, 64));
    EXPECT_FALSE(dialog.AreModeButtonsEnabled());
    EXPECT_FALSE(dialog.AreOffsetButtonsEnabled());
}

TEST_F(Wizard, CaretRowBytesAreHighlighted)
{
    Open();
    tree.SetCaretKeepSelection(RowByNames(core, {"Question", "[0]", "QTYPE"}));
    dialog.OnTreeSelChanged();
    int32_t start = -1, end = -1;
    hex.GetSel(start, end);
    EXPECT_EQ(start, 13);
    EXPECT_EQ(end, 14);
}

namespace {

// A text-based PDU: an 8-bit text string whose text encoding is itself.
class TextWizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuInstallStackHooks();
        value = type.CreateDV(0, nullptr, -1).release();
        CString error;
        value->SetValueFromText("GET / HTTP/1.1", &error, FALSE);
        core.m_ppValue = &value;
        core.m_strTypeLabel = "Text";
        host.dialog = &dialog;
        dialog.m_dwFlags = ZU_WZ_ENCODING_PANEL;
        dialog.Open();
    }
    void TearDown() override
    {
        tree.DeleteAllItemsAndData();
        delete value;
    }

    CZuTextTypeStr type{8, FALSE};
    CTreeViewCore tree;
    CDialogHost host;
    CZuPacketParasiticCore core{tree, host};
    CHexEditCore hex;
    CZuDVEditorCore dialog{core, hex, [this](const CString& text, UINT style) { return host.MessageBox(text, style); }};
    CZuDV* value = nullptr;
};

} // namespace

TEST_F(TextWizard, OpensAsTextAndKeepsBytesAndHighlightInHex)
{
    ASSERT_TRUE(dialog.HasTextEncoding());
    EXPECT_TRUE(dialog.IsText8Bit());
    EXPECT_TRUE(dialog.IsAsText());
    EXPECT_FALSE(dialog.AreOffsetButtonsEnabled());
    EXPECT_EQ(std::string(dialog.m_strText.GetString()), "GET / HTTP/1.1");
    // Bytes 4 to 5 ("/ ") selected as text, then shown in hex with the same highlight.
    dialog.SelectTextBytes(4, 5);
    EXPECT_EQ(dialog.m_nTextSelStart, 4);
    EXPECT_EQ(dialog.m_nTextSelEnd, 6);
    int32_t first = 0, last = 0;
    dialog.GetTextSelectionBytes(first, last);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 5);
    dialog.OnAsText(false);
    EXPECT_FALSE(dialog.IsAsText());
    EXPECT_TRUE(dialog.AreOffsetButtonsEnabled());
    EXPECT_EQ(dnstest::ToHex(dialog.GetShownEncoding()), "474554202f20485454502f312e31");
    int32_t start = 0, end = 0;
    hex.GetSel(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 5);
    // And back: the text selection of those bytes.
    dialog.OnAsText(true);
    EXPECT_EQ(dialog.m_nTextSelStart, 4);
    EXPECT_EQ(dialog.m_nTextSelEnd, 6);
}

TEST_F(TextWizard, EditedTextDecodesIntoTheValue)
{
    dialog.OnEditEncoded();
    dialog.m_strText = "PUT";
    EXPECT_TRUE(dialog.OnEditDecoded());
    EXPECT_EQ(std::string(value->GetText().GetString()), "PUT");
    // An empty or outside selection is no highlight.
    dialog.SelectTextBytes(2, 9);
    int32_t first = 0, last = 0;
    dialog.GetTextSelectionBytes(first, last);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}
