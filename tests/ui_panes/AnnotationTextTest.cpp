// The annotation pane's texts for the kinds of browser items.
#include "ui/panes/model/AnnotationText.h"
#include "tests/ui_panes/ObjectBrowserFixture.h"

#include <gtest/gtest.h>

namespace {

using F = CBrowserFixture;

CZuAnnotation Build(HTREEITEM item)
{
    return ZuBuildAnnotation(dynamic_cast<const CDTBItemData*>(item->data),
                             CZuAnnotItem{true, static_cast<int>(ZuGetStateImage(item)), item->image});
}

// The runs of a page whose text is the given one.
const CZuAnnotRun* FindRun(const CZuAnnotation& a, int page, const char* text)
{
    for (const CZuAnnotRun& r : a.pages[static_cast<size_t>(page)])
        if (r.text == CString(text)) return &r;
    return nullptr;
}

// The navy text of the What's this page (the notation line).
CString Navy(const CZuAnnotation& a)
{
    CString s;
    for (const CZuAnnotRun& r : a.pages[ZU_ANNOT_WHATSTHIS])
        if (r.colour == kZuAnnotNavy) s += r.text;
    return s;
}

class AnnotationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.Populate();
        F::Open(f.types, f.PacketItem());
    }
    F f;
};

TEST_F(AnnotationTest, Family)
{
    const CZuAnnotation a = Build(F::Child(f.types, nullptr, "NTP"));
    EXPECT_EQ(a.Text(ZU_ANNOT_WHATSTHIS),
              "  Family \"NTP\".\n  A family is just a visual clue to get PCOs sorted. It is not used in scripts.");
    const CZuAnnotRun* title = FindRun(a, ZU_ANNOT_WHATSTHIS, "Family");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->bold && title->underline);
    const CZuAnnotRun* name = FindRun(a, ZU_ANNOT_WHATSTHIS, "NTP");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->colour, kZuAnnotGreen);
    EXPECT_EQ(a.Text(ZU_ANNOT_DESCRIPTION), "No description.");
    EXPECT_EQ(a.Text(ZU_ANNOT_DOCREF), "No document reference.");
}

TEST_F(AnnotationTest, PCOHintsAndLegend)
{
    const CZuAnnotation a = Build(F::Child(f.types, F::Child(f.types, nullptr, "Generic"), "UDP"));
    const CString text = a.Text(ZU_ANNOT_WHATSTHIS);
    EXPECT_EQ(text.Find("  PCO \"UDP\".\n  PCO (Point of Control and Observation) is a common term in formal testing "
                        "lexicon."),
              0);
    EXPECT_GE(text.Find("\n  In Code Editor, to insert the name of this PCO into the script, drag-and-drop the item "
                        "into the Code Editor window with the left mouse button. To generate a block of code that "
                        "receives a PDU at this PCO, drag-and-drop the item into the Code Editor with the right "
                        "mouse button. This can be used as a starting point in your programming."),
              0);
    EXPECT_GE(text.Find("\n  In Sequencer, to add a Send step that sends a PDU at this PCO, drag-and-drop the item "
                        "into the Sequencer with the left mouse button. To add a Receive step that expects any PDU "
                        "at this PCO, drag-and-drop the item into the Sequencer with the right mouse button."),
              0);
    EXPECT_GE(text.Find("\n  The  icon signifies a PCO containing actual PDUs transmitted and received on the wire. "
                        "The  icon signifies a PCO."),
              0)
        << text;
    // The two pictures: the state image, then the image.
    std::vector<const CZuAnnotRun*> pictures;
    for (const CZuAnnotRun& r : a.pages[ZU_ANNOT_WHATSTHIS])
        if (r.picture >= 0) pictures.push_back(&r);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(pictures[0]->pictureOfState);
    EXPECT_EQ(pictures[0]->picture, static_cast<int>(ZuDTBState::PCOOnWire));
    EXPECT_FALSE(pictures[1]->pictureOfState);
    EXPECT_EQ(pictures[1]->picture, f.model.Icons().Get(ZuDTBIcon::PCO));
    // Without a tree neither hints nor legend.
    const CZuAnnotation bare = ZuBuildAnnotation(
        dynamic_cast<const CDTBItemData*>(F::Child(f.types, F::Child(f.types, nullptr, "Generic"), "UDP")->data),
        CZuAnnotItem{});
    EXPECT_LT(bare.Text(ZU_ANNOT_WHATSTHIS).Find("In Code Editor"), 0);
    EXPECT_LT(bare.Text(ZU_ANNOT_WHATSTHIS).Find(" icon signifies"), 0);
}

TEST_F(AnnotationTest, RegisteredTypeWithDescriptionAndReference)
{
    const CZuAnnotation a = Build(f.PacketItem());
    const CString kind = f.packet.GetKindName();
    EXPECT_EQ(a.Text(ZU_ANNOT_WHATSTHIS).Find("  PDU type \"NTP_Packet\" derived from " + kind + " type."), 0);
    EXPECT_EQ(Navy(a), "NTP-Packet ::= " + kind + " {");
    EXPECT_GE(a.Text(ZU_ANNOT_WHATSTHIS).Find("In Sequencer, to add a Receive step that waits for a PDU of this type"),
              0);
    EXPECT_GE(a.Text(ZU_ANNOT_WHATSTHIS).Find("signifies PDU that can be both sent and received by the script."), 0);
    EXPECT_EQ(a.Text(ZU_ANNOT_DESCRIPTION), "  NTP_Packet\n  (aka Packet)\nAn NTP packet.");
    EXPECT_EQ(a.Text(ZU_ANNOT_DOCREF), "RFC 5905\n  Clause 7.3");
}

TEST_F(AnnotationTest, MemberNotation)
{
    // A mandatory integer member: value form and the kind name in bold.
    const CZuAnnotation len = Build(F::Child(f.types, f.PacketItem(), "len"));
    EXPECT_EQ(Navy(len), "len " + f.u8.GetKindName() + ",");
    EXPECT_TRUE(FindRun(len, ZU_ANNOT_WHATSTHIS, f.u8.GetKindName())->bold);
    EXPECT_EQ(len.Text(ZU_ANNOT_WHATSTHIS).Find("  Member \"len\" of " + f.u8.GetKindName() + " type."), 0);
    EXPECT_GE(len.Text(ZU_ANNOT_WHATSTHIS).Find("signifies mandatory data element of the enclosing structure."), 0);
    // An optional member with a default.
    EXPECT_EQ(Navy(Build(F::Child(f.types, f.PacketItem(), "ttl"))),
              "ttl " + f.u8.GetKindName() + " OPTIONAL DEFAULT ...,");
    // An optional member whose type is a registered PDU type: its name in type form, no closing brace.
    HTREEITEM carrier = F::Child(f.types, F::Child(f.types, F::Child(f.types, nullptr, "NTP"), "NTP"), "Carrier");
    F::Open(f.types, carrier);
    const CZuAnnotation inner = Build(F::Child(f.types, carrier, "inner_packet"));
    EXPECT_EQ(Navy(inner), "inner-packet NTP-Packet OPTIONAL,NTP-Packet ::= " + f.packet.GetKindName() + " {");
    EXPECT_GE(inner.Text(ZU_ANNOT_WHATSTHIS).Find("OPTIONAL,\n  ...\n  NTP-Packet ::= "), 0);
    // A union alternative and a field.
    HTREEITEM choice = F::Child(f.types, F::Child(f.types, F::Child(f.types, nullptr, "NTP"), "NTP"), "Choice");
    F::Open(f.types, choice);
    EXPECT_EQ(Build(F::Child(f.types, choice, "nop")).Text(ZU_ANNOT_WHATSTHIS).Find("  Alternative \"nop\""), 0);
    HTREEITEM header = F::Child(f.types, f.PacketItem(), "header");
    F::Open(f.types, header);
    EXPECT_EQ(Build(header->firstChild).Text(ZU_ANNOT_WHATSTHIS).Find("  Field \"bit\""), 0);
    // The member's properties.
    HTREEITEM ttl = F::Child(f.types, f.PacketItem(), "ttl");
    F::Open(f.types, ttl);
    const CZuAnnotation def = Build(ttl->firstChild);
    EXPECT_EQ(def.Text(ZU_ANNOT_WHATSTHIS)
                  .Find("  Default value for member \"ttl\".\n  ASN.1 notation:\n  ...\n  "
                        "DEFAULT 5,\n  ...\n  The \"ttl\" has the shown value"),
              0)
        << def.Text(ZU_ANNOT_WHATSTHIS);
    HTREEITEM data = F::Child(f.types, f.PacketItem(), "data");
    F::Open(f.types, data);
    EXPECT_GE(Build(F::Child(f.types, data, "size = len")).Text(ZU_ANNOT_WHATSTHIS).Find("has size equal to \"len\"."),
              0);
}

TEST_F(AnnotationTest, NamedItemsAndExtension)
{
    HTREEITEM type = F::Child(f.types, f.PacketItem(), "type");
    F::Open(f.types, type);
    const CZuAnnotation c = Build(F::Child(f.types, type, "2 = reply"));
    EXPECT_EQ(c.Text(ZU_ANNOT_WHATSTHIS).Find("  Named constant \"reply\".\n  ASN.1 notation:\n  ...\n  reply (2),"),
              0);
    EXPECT_GE(c.Text(ZU_ANNOT_WHATSTHIS).Find("To insert the value of this constant, drag-and-drop"), 0);
    EXPECT_GE(c.Text(ZU_ANNOT_WHATSTHIS).Find("\n  The  icon signifies named constant."), 0);
    const CZuAnnotation r = Build(F::Child(f.types, type, "200..255 -> reserved"));
    EXPECT_GE(r.Text(ZU_ANNOT_WHATSTHIS).Find("insert the literal numeric value of the range's left bound"), 0);
    const CZuAnnotation x = Build(F::Child(f.types, f.PacketItem(), "...extensions"));
    EXPECT_EQ(Navy(x), "...,");
    EXPECT_GE(x.Text(ZU_ANNOT_WHATSTHIS).Find("is a point where additional members can be inserted"), 0);
}

TEST_F(AnnotationTest, ConstraintNotation)
{
    struct CCase
    {
        const char* description;
        const char* line;
    };
    const CCase cases[] = {
        {"8 bits wide unsigned: 0..255, enumerated values only", "0..255"},
        {"= 5", "5"},
        {"SIZE (MIN..MAX) FROM (\"a\"..\"z\")", "SIZE (MIN..MAX) FROM (\"a\"..\"z\")"},
    };
    for (const CCase& c : cases) {
        CString line;
        for (const CZuAnnotRun& r : ZuConstraintNotationRuns(c.description)) {
            EXPECT_EQ(r.colour, kZuAnnotNavy);
            line += r.text;
        }
        EXPECT_EQ(line, CString(c.line));
    }
    const std::vector<CZuAnnotRun> runs = ZuConstraintNotationRuns("SIZE (1..MAX)");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_TRUE(runs[0].bold);
    EXPECT_FALSE(runs[1].bold);
    EXPECT_TRUE(runs[2].bold);
    EXPECT_EQ(runs[3].text, ")");
    // A constraint item describes the item it restricts on the Description page.
    HTREEITEM len = F::Child(f.types, f.PacketItem(), "len");
    F::Open(f.types, len);
    const CZuAnnotation a = Build(len->firstChild);
    EXPECT_EQ(Navy(a), "0..255");
    EXPECT_EQ(a.Text(ZU_ANNOT_DESCRIPTION), "No description.");
}

TEST_F(AnnotationTest, FunctionsAndArguments)
{
    HTREEITEM send = F::Child(f.api, nullptr, "SendPDU");
    const CZuAnnotation fun = Build(send);
    EXPECT_GE(fun.Text(ZU_ANNOT_WHATSTHIS)
                  .Find("To insert a call to this API, drag-and-drop the item into the Code "
                        "Editor with the right mouse button. Then replace the names of formal "
                        "arguments with the actual arguments."),
              0);
    EXPECT_GE(fun.Text(ZU_ANNOT_WHATSTHIS).Find("signifies an API call used to send/receive data to/from a network."),
              0);
    EXPECT_GE(fun.Text(ZU_ANNOT_WHATSTHIS).Find("signifies that this API call returns a boolean value."), 0);
    const CString descr = fun.Text(ZU_ANNOT_DESCRIPTION);
    EXPECT_EQ(descr.Find("\n\nReturn value\nType: boolean.\n"), 0) << descr;
    EXPECT_GE(descr.Find("Arguments\npdu\nType: PDU/field.\nthe PDU to send.\n\ncount [optional, repeatable]\n"), 0)
        << descr;
    const CZuAnnotRun* heading = FindRun(fun, ZU_ANNOT_DESCRIPTION, "Arguments\n");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->spaceAfter, 70);
    EXPECT_EQ(FindRun(fun, ZU_ANNOT_DESCRIPTION, "Type: PDU/field.\n")->startIndent, 144);
    EXPECT_EQ(Build(F::Child(f.api, nullptr, "Wait")).Text(ZU_ANNOT_DESCRIPTION),
              "\n\nReturn value\nNone.\n\nArguments\nNone.\n\n");

    const CZuAnnotation count = Build(F::Child(f.api, send, "count"));
    EXPECT_EQ(count.Text(ZU_ANNOT_WHATSTHIS)
                  .Find("  API call argument.\n  count is an optional argument of the "
                        "\"SendPDU\" API call."),
              0);
    EXPECT_EQ(count.Text(ZU_ANNOT_DESCRIPTION), "count [optional, repeatable]\n\nType: integer.\n\n");
    // A kind without a phrase ends the sentence right after "is ".
    const CZuAnnotation mask = Build(F::Child(f.api, send, "mask"));
    const CString text = mask.Text(ZU_ANNOT_WHATSTHIS);
    EXPECT_EQ(text.Right(static_cast<int>(strlen("that this argument is ."))), "that this argument is .");
}

TEST(Annotation, NullPayloadAndProgramKind)
{
    const CZuAnnotation a = ZuBuildAnnotation(nullptr, CZuAnnotItem{});
    for (int p = 0; p < ZU_ANNOT_PAGE_COUNT; ++p)
        EXPECT_TRUE(a.pages[static_cast<size_t>(p)].empty());
    EXPECT_EQ(ZuAnnotationProgramKind(0), 2);
    EXPECT_EQ(ZuAnnotationProgramKind(0x13), 3);
}

} // namespace
