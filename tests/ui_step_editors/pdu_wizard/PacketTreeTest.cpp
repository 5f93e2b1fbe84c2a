// The field tree over DNS messages: rows, refresh with the decoded copy, presence, raw data,
// overwrite kinds, the primitive top value, decoding given bits and the in-place edits.
#include "tests/ui_step_editors/pdu_wizard/PacketTreeFixture.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "datatypes/values/ViewText.h"

using namespace wizardtest;

namespace {

// Header of a new query: ID 0, RD set, one question; then the root name, type A, class IN.
const std::string kNewQuery = "000001000001000000000000"
                              "00"
                              "00010001";

} // namespace

TEST_F(PacketTree, RowsOfAQueryAndTheirTexts)
{
    Open("Query", nullptr, ZU_WZ_ENCODING_PANEL | ZU_WZ_CHANGE_TYPE);
    HTREEITEM root = core.GetRootRow();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(root->text.GetString()), "q ::= DNS.Query");
    EXPECT_EQ(Text(root, 1), "Change type...");
    EXPECT_EQ(core.GetTextColor(root, 1, FALSE), kZuWzBlue);
    EXPECT_TRUE(root->state & TVIS_EXPANDED);
    EXPECT_EQ(Text(Row({"OPCODE"}), 1), "QUERY (0)");
    EXPECT_EQ(Text(Row({"Question"}), 1), "1 Elements");
    // The free place after an array's elements is an absent optional member.
    HTREEITEM free = Row({"Question", "[1]"});
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(core.RowValue(free), nullptr);
    EXPECT_EQ(Text(free, 1), "absent, check to include");
    EXPECT_EQ(core.PresenceIconId(free), ZU_ICON_OPTIONAL_ABSENT);
    EXPECT_EQ(core.GetColumnImage(free, 0, TRUE), 100);
    EXPECT_EQ(core.GetColumnImage(free, 1, TRUE), -1);
    EXPECT_EQ(core.GetTextColor(free, 0, FALSE), kZuWzGrey);
    EXPECT_EQ(core.GetBkColor(free, 1, FALSE, FALSE), kZuWzAbsentBk);
    EXPECT_EQ(core.GetBkColor(free, 1, TRUE, FALSE), kZuWzAbsentSelBk);
    EXPECT_EQ(core.PresenceIconId(Row({"Question", "[0]"})), ZU_ICON_OPTIONAL_PRESENT);
    // An expanded structured value reads "}...{"; the text follows the row's state.
    HTREEITEM q0 = Row({"Question", "[0]"});
    EXPECT_EQ(Text(q0, 1), "{...}");
    tree.Tree().Expand(Row({"Question"}), TVE_EXPAND);
    tree.Tree().Expand(q0, TVE_EXPAND);
    EXPECT_EQ(Text(q0, 1), "}...{");
    EXPECT_TRUE(core.IsCellClickable(q0, 1));
    EXPECT_FALSE(core.IsCellClickable(Row({"ID"}), 1));
    EXPECT_TRUE(core.IsCellClickable(root, 1));
    EXPECT_EQ(Hex(), kNewQuery);
}

TEST_F(PacketTree, RefreshTakesTheDecodedCopySoFieldsKnowTheirBits)
{
    Open("Query");
    // The value the tree holds now is the decoded copy: every field has its bits.
    CZuDV* id = At("ID");
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(id->HasEncPos());
    EXPECT_EQ(id->GetEncPos().valuePos.first, 0);
    EXPECT_EQ(id->GetEncPos().valuePos.last, 15);
    EXPECT_TRUE(At("Question[0].QTYPE")->HasEncPos());
    EXPECT_EQ(dnstest::ToHex(host.shown), kNewQuery);
    // The rows carry the new value's fields.
    EXPECT_EQ(core.RowValue(Row({"ID"})), id);
    // The caret row's field is highlighted in the encoding.
    tree.SetCaretKeepSelection(Row({"Question", "[0]", "QTYPE"}));
    core.Refresh(false);
    EXPECT_EQ(host.highlight, std::make_pair(13, 14));
}

TEST_F(PacketTree, SelectedFieldBecomesTheCaretAndIsFoundAgainInTheCopy)
{
    dnstest::CDNSSet& s = dnstest::Set();
    value = s.Type(s.dns.m_pDNS, "Query")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1).release();
    CZuDV* selected = dnstest::At(value, "Question[0].QCLASS");
    core.m_ppSelectedField = &selected;
    OpenValue(ZU_WZ_ENCODING_PANEL, "DNS.Query");
    // OK fills the pointer again; the refresh empties it.
    EXPECT_EQ(selected, nullptr);
    HTREEITEM caret = tree.Tree().GetCaret();
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(std::string(caret->text.GetString()), "QCLASS");
    EXPECT_EQ(core.GetCaretDV(), At("Question[0].QCLASS"));
}

TEST_F(PacketTree, TogglingAnOptionalFieldChangesTheEncodingAndKeepsTheRow)
{
    Open("Query");
    HTREEITEM label = Row({"Question", "[0]", "QNAME", "[0]"});
    ASSERT_NE(label, nullptr);
    core.TogglePresence(label);
    ASSERT_TRUE(host.boxes.empty()) << host.boxes.front();
    ASSERT_NE(core.RowValue(label), nullptr);
    EXPECT_EQ(core.PresenceIconId(label), ZU_ICON_OPTIONAL_PRESENT);
    // A present label: one more octet (its length) before the root label.
    EXPECT_EQ(Hex().size(), kNewQuery.size() + 2);
    // Absent again: the row stays, with a null value and the clear check box.
    core.TogglePresence(label);
    EXPECT_EQ(Row({"Question", "[0]", "QNAME", "[0]"}), label);
    EXPECT_EQ(core.RowValue(label), nullptr);
    EXPECT_EQ(Text(label, 1), "absent, check to include");
    EXPECT_EQ(Hex(), kNewQuery);
    // Not editable: the reason is shown and nothing changes.
    core.SetEditable(false, true, "To edit PDU tree select \"Edit Decoded\" radio-button above");
    core.TogglePresence(label);
    EXPECT_EQ(core.RowValue(label), nullptr);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], "To edit PDU tree select \"Edit Decoded\" radio-button above");
    EXPECT_EQ(host.styles[0], static_cast<UINT>(MB_ICONWARNING | MB_OK));
    EXPECT_EQ(core.GetTextColor(label, 1, FALSE), kZuWzGrey);
}

TEST_F(PacketTree, ClickOnThePresenceIconTogglesAndOnTheValueCellEdits)
{
    Open("Query");
    // A query holds one question at most: the refusal names the row and the cause.
    HTREEITEM free = Row({"Question", "[1]"});
    CZuInPlaceEditor editor;
    EXPECT_EQ(core.OnClick(free, 0, HT_RIGHTIMAGE, false, &editor), ZuClickResult::Handled);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].rfind("Can't make field \"[1]\" present.\nCause: size of this array must be <= 1.", 0), 0u)
        << host.boxes[0];
    EXPECT_NE(host.boxes[0].substr(host.boxes[0].size() - 2), "..");
    EXPECT_EQ(host.styles[0], static_cast<UINT>(MB_ICONERROR | MB_OK));
    EXPECT_EQ(core.RowValue(free), nullptr);
    // An answer record can be added.
    HTREEITEM answer = Row({"Answer", "[0]"});
    EXPECT_EQ(core.OnClick(answer, 0, HT_RIGHTIMAGE, false, &editor), ZuClickResult::Handled);
    EXPECT_NE(core.RowValue(answer), nullptr);
    EXPECT_EQ(dnstest::Size(value, "Answer"), 1);
    // Double click on the root row's name is swallowed; on a field row it toggles expansion.
    EXPECT_EQ(core.OnClick(core.GetRootRow(), 0, TVHT_ONITEMLABEL, true, &editor), ZuClickResult::Swallowed);
    HTREEITEM q0 = Row({"Question", "[0]"});
    EXPECT_EQ(core.OnClick(q0, 0, TVHT_ONITEMLABEL, true, &editor), ZuClickResult::Handled);
    EXPECT_TRUE(q0->state & TVIS_EXPANDED);
    // The Value cell of an absent member opens no editor.
    HTREEITEM absent = Row({"Answer", "[1]"});
    EXPECT_EQ(core.OnClick(absent, 1, TVHT_ONITEMRIGHT, false, &editor), ZuClickResult::Handled);
    EXPECT_EQ(editor.kind, ZuInPlaceKind::None);
    EXPECT_FALSE(core.IsEditing());
    // The Value cell of a field opens an edit box with the detailed text.
    EXPECT_EQ(core.OnClick(Row({"ID"}), 1, TVHT_ONITEMRIGHT, false, &editor), ZuClickResult::Handled);
    EXPECT_EQ(editor.kind, ZuInPlaceKind::Edit);
    EXPECT_TRUE(core.IsEditing());
    EXPECT_EQ(core.GetBkColor(Row({"ID"}), 1, TRUE, FALSE), kZuWzEditBk);
}

TEST_F(PacketTree, RawDataOverwriteAndDrop)
{
    Open("Query");
    tree.SetCaretKeepSelection(core.GetRootRow());
    EXPECT_FALSE(core.CanToggleRawData()); // not the top value
    HTREEITEM qtype = Row({"Question", "[0]", "QTYPE"});
    tree.SetCaretKeepSelection(qtype);
    ASSERT_TRUE(core.CanToggleRawData());
    EXPECT_FALSE(core.IsRawDataTicked());
    core.ToggleRawData();
    ASSERT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_TRUE(core.IsRawDataTicked());
    EXPECT_EQ(Text(qtype, 1), "[raw data]");
    // The raw data is a sub-row that holds the field's encoding; the packet's bits stay.
    ASSERT_NE(qtype->firstChild, nullptr);
    EXPECT_EQ(Hex(), kNewQuery);
    CString title;
    EXPECT_EQ(std::string(core.GetColumnToolTip(qtype, 1, 0, title).GetString())
                  .rfind("This field is overwritten with raw data", 0),
              0u);
    // Editing the raw data changes only those bits.
    HTREEITEM bitsRow = FirstPrimitiveBelow(core, qtype);
    ASSERT_NE(bitsRow, nullptr);
    CZuInPlaceEditor editor = core.BeginEdit(bitsRow);
    EXPECT_EQ(std::string(editor.text.GetString()), "00 01");
    ASSERT_EQ(editor.kind, ZuInPlaceKind::Edit);
    EXPECT_EQ(core.EndEdit(true, false, "00 1C"), CZuPacketParasiticCore::ZuEndAnswer::Closed)
        << (host.boxes.empty() ? "" : host.boxes.back());
    EXPECT_EQ(Hex(), "00000100000100000000000000001c0001");
    // Dropping the raw data gives the normal encoding back.
    tree.SetCaretKeepSelection(Row({"Question", "[0]", "QTYPE"}));
    ASSERT_TRUE(core.IsRawDataTicked());
    core.ToggleRawData();
    EXPECT_FALSE(core.IsRawDataTicked());
    EXPECT_EQ(Hex(), kNewQuery);
}

TEST_F(PacketTree, OverwriteKindsAndTheirTexts)
{
    std::vector<CZuValPath> assigned{CZuValPath("ID")};
    core.m_pAssignedPaths = &assigned;
    Open("Response");
    HTREEITEM id = Row({"ID"});
    EXPECT_EQ(core.GetOverwriteKind(core.RowValue(id)), 4);
    EXPECT_EQ(Text(id, 1), "0 (overwritten by external assignment)");
    EXPECT_EQ(core.GetTextColor(id, 1, FALSE), kZuWzOverwriteRed);
    CString title;
    const std::string tip = core.GetColumnToolTip(id, 1, 0, title).GetString();
    EXPECT_NE(tip.find("\nRed color emphasizes that the value entered here can be overwritten."), std::string::npos);
    EXPECT_EQ(core.GetOverwriteKind(core.RowValue(Row({"RCODE"}))), 0);
    // A record's data length is auto-calculated.
    core.TogglePresence(Row({"Answer", "[0]"}));
    HTREEITEM length = Row({"Answer", "[0]", "RDLENGTH"});
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(core.GetOverwriteKind(core.RowValue(length)), 1);
    EXPECT_EQ(Text(length, 1), "0 (auto-calculated)");
    // Typing into it is taken over after the once-only note.
    core.BeginEdit(length);
    EXPECT_EQ(core.EndEdit(true, false, "3"), CZuPacketParasiticCore::ZuEndAnswer::Closed);
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0].first, 61333);
    EXPECT_EQ(host.notes[0].second, "This value is auto-calculated, entered value will be ignored");
    // Payload fields of the PDU node's children are kind 3.
    core.m_pPDUNode = &assigned;
    core.m_payloadFields = [&](const CZuDV* top, const void*, std::vector<const CZuDV*>& out) {
        out.push_back(dnstest::At(top, "RCODE"));
    };
    EXPECT_EQ(core.GetOverwriteKind(core.RowValue(Row({"RCODE"}))), 3);
    EXPECT_EQ(Text(Row({"RCODE"}), 1), "No error (0) (overwritten to carry upper layer payload)");
}

TEST_F(PacketTree, PrimitiveTopValueHasAPlainRootAndOneChild)
{
    dnstest::CDNSSet& s = dnstest::Set();
    std::unique_ptr<CZuDV> query =
        s.Type(s.dns.m_pDNS, "Query")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1);
    value = dnstest::At(query.get(), "ID")->GetDTD()->CreateDV(ZU_DV_SAMPLE, nullptr, -1).release();
    OpenValue(0, "ID");
    HTREEITEM root = core.GetRootRow();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(core.Payload(root), nullptr);
    ASSERT_NE(root->firstChild, nullptr);
    EXPECT_EQ(root->firstChild->next, nullptr);
    EXPECT_EQ(std::string(root->firstChild->text.GetString()), "");
    EXPECT_EQ(core.RowValue(root->firstChild), value);
    // The child is rebuilt at every refresh and still carries the value.
    core.BeginEdit(root->firstChild);
    EXPECT_EQ(core.EndEdit(true, false, "7"), CZuPacketParasiticCore::ZuEndAnswer::Closed);
    ASSERT_NE(core.GetRootRow()->firstChild, nullptr);
    EXPECT_EQ(core.RowValue(core.GetRootRow()->firstChild), value);
    EXPECT_EQ(Text(core.GetRootRow()->firstChild, 1), "7");
    // Without flags the root row's Value cell only beeps.
    core.BeginEdit(core.GetRootRow());
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(PacketTree, DecodingGivenBits)
{
    Open("Query");
    // A whole query with the name "a": taken over and re-encoded to the same bits.
    const std::string good = "1234010000010000000000000161000001000100";
    const std::string goodQuery = good.substr(0, good.size() - 2);
    EXPECT_EQ(std::string(core.DecodeEncoding(dnstest::Bits(dnstest::FromHex(goodQuery)), true, true).GetString()), "");
    EXPECT_EQ(dnstest::Num(value, "ID"), 0x1234);
    EXPECT_EQ(Hex(), goodQuery);
    EXPECT_TRUE(host.boxes.empty());
    // Broken bits: the user keeps them (Cancel) and the message stays; the encoding is the
    // given bits, not a re-encoding.
    const auto broken = dnstest::Bits(dnstest::FromHex("1234010000"));
    host.answers = {IDCANCEL};
    const std::string message = core.DecodeEncoding(broken, true, true).GetString();
    EXPECT_EQ(message.rfind("Illegal binary data, could not decode completely.\r\n", 0), 0u) << message;
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].find("\nUse the broken PDU anyway?"), std::string::npos);
    EXPECT_EQ(Hex(), "1234010000");
    // OK takes the broken PDU: no message.
    host.answers = {IDOK};
    EXPECT_EQ(std::string(core.DecodeEncoding(broken, true, true).GetString()), "");
}

TEST_F(PacketTree, EncodingErrorAndLocalPrimitiveNotes)
{
    Open("Query");
    core.m_bLocalPrimitive = true;
    core.Refresh(false);
    EXPECT_EQ(host.message, "This PDU is a local service primitive and thus has no standardized encoding.");
    EXPECT_FALSE(host.messageIsError);
    // Still editable in the tree.
    core.BeginEdit(Row({"ID"}));
    EXPECT_EQ(core.EndEdit(true, false, "9"), CZuPacketParasiticCore::ZuEndAnswer::Closed);
    EXPECT_EQ(dnstest::Num(value, "ID"), 9);
}
