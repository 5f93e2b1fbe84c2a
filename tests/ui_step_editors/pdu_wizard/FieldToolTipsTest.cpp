// The texts that explain the field tree: documentation of identification records, cell
// tooltips by column and place (presence icons, type images, members of each container kind,
// the extension place, values), the wizard's control tooltips; over a small message type with
// an optional, a conditional and a union member and an extension place, and over DNS.
#include "tests/ui_step_editors/pdu_wizard/PacketTreeFixture.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "foundation/script/Identified.h"
#include "stack/registry/DataTypeRegistry.h"

using namespace wizardtest;

namespace {

// kind (8 bits), opt (optional), cond (present when kind is 1), choice (a or b), and an extension
// place after them.
struct CSmallMessage
{
    CSmallMessage()
    {
        choice.AddAlt(CZuIdentified("a"), &u8);
        choice.AddAlt(CZuIdentified("b"), &u16);
        msg.AddMbr(CZuIdentified("kind", "MsgKind", "The kind of message.", CZuDocReference("RFC 9999", "2")), &u8,
                   FALSE, nullptr);
        msg.AddMbr(CZuIdentified("opt", "Option", nullptr), &u8, TRUE, nullptr);
        msg.AddCondMbrIfVal(CZuIdentified("cond"), &u8, "kind", 1, nullptr);
        msg.AddMbr(CZuIdentified("choice"), &choice, FALSE, nullptr);
        msg.AddExtMarker(nullptr, CZuIdentified("..."));
        CZuDataTypeRegistry::FinishType(&msg);
    }
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDUnion choice;
    CZuDTDStruct msg;
};

CSmallMessage& Small()
{
    static CSmallMessage types;
    return types;
}

class SmallTree : public PacketTree
{
protected:
    void SetUp() override
    {
        value = Small().msg.CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1).release();
        OpenValue(0, "Small");
    }
    std::string Tip(HTREEITEM row, int column, UINT flags, std::string* title = nullptr)
    {
        CString t;
        const std::string text = core.GetColumnToolTip(row, column, flags, t).GetString();
        if (title) *title = t.GetString();
        return text;
    }
};

} // namespace

TEST_F(SmallTree, AlternativesAndConditionalMembers)
{
    HTREEITEM a = Row({"choice", "a"}), b = Row({"choice", "b"});
    EXPECT_EQ(core.PresenceIconId(a), ZU_ICON_ALTERNATIVE_ON);
    EXPECT_EQ(Text(b, 1), "select to use this alternative");
    core.TogglePresence(b);
    ASSERT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_EQ(core.PresenceIconId(b), ZU_ICON_ALTERNATIVE_ON);
    EXPECT_EQ(core.PresenceIconId(a), ZU_ICON_ALTERNATIVE_OFF);
    EXPECT_EQ(core.RowValue(a), nullptr);
    EXPECT_EQ(Text(Row({"choice"}), 1), "b");
    // A conditional member only shows its condition.
    HTREEITEM cond = Row({"cond"});
    EXPECT_EQ(Text(cond, 1), "absent, presence condition: \"kind\" = 1");
    EXPECT_EQ(core.GetTextColor(cond, 1, FALSE), kZuWzCondRed);
    EXPECT_EQ(core.OnClick(cond, 0, HT_RIGHTIMAGE, false, nullptr), ZuClickResult::Handled);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], "This PDU element is conditional. The condition is:\n\"kind\" = 1");
    EXPECT_EQ(host.styles[0], static_cast<UINT>(MB_ICONINFORMATION | MB_OK));
    EXPECT_EQ(core.RowValue(cond), nullptr);
}

TEST_F(SmallTree, PresenceIconTooltips)
{
    struct Case
    {
        std::initializer_list<const char*> row;
        const char* title;
        const char* textStart;
    };
    const Case cases[] = {
        {{"choice", "a"},
         "Selected radio-button denotes a currently selected alternative.",
         "This alternative is currently selected.\nYou can switch"},
        {{"choice", "b"},
         "Non-selected radio-button denotes a currently not selected alternative.",
         "This alternative is currently not selected.\nYou can select it by clicking here."},
        {{"cond"},
         "Checkbox with a red question mark denotes an absent conditional member.",
         "This conditional member is currently absent\ndue to the values of controlling field(s)."},
        {{"opt"},
         "Clear checkbox denotes an absent optional field.",
         "This optional field is currently absent.\nYou can the field present by checking it."},
    };
    for (const Case& c : cases) {
        std::string title;
        const std::string text = Tip(Row(c.row), 0, HT_RIGHTIMAGE, &title);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(text.rfind(c.textStart, 0), 0u) << text;
    }
    core.TogglePresence(Row({"opt"}));
    std::string title;
    EXPECT_EQ(Tip(Row({"opt"}), 0, HT_RIGHTIMAGE, &title),
              "This optional field is currently present.\nYou can make the field absent by unchecking it.");
    EXPECT_EQ(title, "Checked checkbox denotes a present optional field.");
    // A row without a presence icon has no icon tooltip.
    EXPECT_EQ(Tip(Row({"kind"}), 0, HT_RIGHTIMAGE, &title), "");
}

TEST_F(SmallTree, MemberTooltipsByContainer)
{
    const std::string structKind = Small().msg.GetKindName().GetString();
    const std::string unionKind = Small().choice.GetKindName().GetString();
    std::string title;
    // A documented member: title, documentation, the closing line.
    EXPECT_EQ(Tip(Row({"kind"}), 0, TVHT_ONITEMLABEL, &title),
              "This field is a member inside a containing \"" + structKind +
                  "\".\n\n\"kind\" is also known as \"MsgKind\".\n\n\"kind\" description from RFC 9999:\nThe "
                  "kind of "
                  "message.\n\nSee type definition for the full description.");
    EXPECT_EQ(title, "Field \"kind\".");
    EXPECT_EQ(Tip(Row({"choice", "b"}), 0, TVHT_ONITEMLABEL, &title),
              "This field is an alternative inside a containing \"" + unionKind +
                  "\".\n\nSee type definition for the full description.");
    EXPECT_EQ(title, "Field \"b\".");
    // The extension place of a structure: the long note and no title, so no closing line.
    HTREEITEM ext = core.GetRootRow()->lastChild;
    const std::string extTip = Tip(ext, 0, TVHT_ONITEMLABEL, &title);
    EXPECT_EQ(title, "");
    EXPECT_EQ(extTip.rfind("This field is an extension array inside a containing \"" + structKind +
                               "\".\nExtension can hold the data that is not directly described in the protocol "
                               "specification,\nand therefore cannot be held in any of the regular members of the \"" +
                               structKind + "\".",
                           0),
              0u)
        << extTip;
    EXPECT_NE(
        extTip.find("\nAll extensions in \"" + structKind + "\" are accessible as elements of this \"array\" field."),
        std::string::npos);
    EXPECT_EQ(extTip.find("See type definition"), std::string::npos);
}

TEST_F(SmallTree, ValueAndImageTooltips)
{
    std::string title;
    EXPECT_EQ(Tip(Row({"kind"}), 1, 0, &title).rfind("This is the value of the field.\nClick here to edit it.", 0), 0u);
    EXPECT_EQ(title, "");
    EXPECT_EQ(Tip(Row({"cond"}), 1, 0)
                  .rfind("This field is currently absent.\nThe condition specified here must be "
                         "fulfilled for this field to become present.",
                         0),
              0u);
    EXPECT_EQ(Tip(Row({"opt"}), 1, 0).rfind("This field is currently absent.", 0), 0u);
    EXPECT_EQ(Tip(Row({"opt"}), 1, 0).find("condition"), std::string::npos);
    const std::string kind = Small().u8.GetKindName().GetString();
    EXPECT_EQ(Tip(Row({"kind"}), 0, TVHT_ONITEMICON, &title),
              "A value of \"" + kind + "\" type is " + std::string(Small().u8.GetKindDescr().GetString()) + ".");
    EXPECT_EQ(title, "Image denotes \"" + kind + "\" type.");
    // The root row's Value cell without a type change has no tooltip.
    EXPECT_EQ(Tip(core.GetRootRow(), 1, 0), "");
}

TEST_F(PacketTree, DNSTooltips)
{
    Open("Query", nullptr, ZU_WZ_ENCODING_PANEL | ZU_WZ_CHANGE_TYPE);
    CString title;
    EXPECT_EQ(std::string(core.GetColumnToolTip(core.GetRootRow(), 1, 0, title).GetString()),
              "Click here to change PDU type.");
    const std::string rootTip = core.GetColumnToolTip(core.GetRootRow(), 0, TVHT_ONITEMLABEL, title).GetString();
    EXPECT_EQ(std::string(title.GetString()), "\"Query\" PDU at \"DNS\" PCO.");
    const std::string closing = "\n\nSee type definition for the full description.";
    ASSERT_GT(rootTip.size(), closing.size());
    EXPECT_EQ(rootTip.substr(rootTip.size() - closing.size()), closing);
    // An array element: its position and no title.
    const std::string element = core.GetColumnToolTip(Row({"Question", "[0]"}), 0, TVHT_ONITEMLABEL, title).GetString();
    EXPECT_EQ(element.rfind("This field is an element #0 inside a containing \"", 0), 0u) << element;
    EXPECT_TRUE(title.IsEmpty());
    // A closed list of named numbers: the enumerated wording.
    HTREEITEM opcode = Row({"OPCODE"});
    const auto* integer = dynamic_cast<const CZuDTDInteger*>(core.RowType(opcode));
    ASSERT_NE(integer, nullptr);
    if (integer->IsConfinedToNamed()) {
        const std::string text = core.GetColumnToolTip(opcode, 0, TVHT_ONITEMICON, title).GetString();
        EXPECT_EQ(text.rfind("A value of enumerated type is ", 0), 0u) << text;
        EXPECT_EQ(std::string(title.GetString()), "Image denotes enumerated type (i.e., \"" +
                                                      std::string(integer->GetKindName().GetString()) +
                                                      "\" type limited to named values only).");
    }
    // A value with sub-values whose row has children.
    tree.Tree().Expand(Row({"Question"}), TVE_EXPAND);
    const std::string complex = core.GetColumnToolTip(Row({"Question", "[0]"}), 1, 0, title).GetString();
    EXPECT_NE(complex.find("\nSince this is a value of a complex type and thus contains other fields inside, you can "
                           "click here to expand or collapse it."),
              std::string::npos);
}

TEST(TypeDoc, AliasAndDescription)
{
    struct Case
    {
        CZuIdentified ident;
        const char* text;
    };
    const Case cases[] = {
        {CZuIdentified("QR"), ""},
        {CZuIdentified("Query", "query"), ""},
        {CZuIdentified("QR", "Query/Response"), "\"QR\" is also known as \"Query/Response\"."},
        {CZuIdentified("ID", nullptr, "A 16 bit identifier."), "\"ID\" description:\nA 16 bit identifier."},
        {CZuIdentified("ID", "Ident", "A 16 bit identifier.", CZuDocReference("RFC 1035", "4.1.1")),
         "\"ID\" is also known as \"Ident\".\n\n\"ID\" description from RFC 1035:\nA 16 bit identifier."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ZuFormatTypeDoc(c.ident).GetString()), c.text) << c.ident.GetIdText();
}

TEST(ControlToolTips, WizardAndChoosers)
{
    EXPECT_EQ(std::string(ZuPDUWizardControlToolTip(1025).GetString()), "PDU's encoding in hexadecimal form");
    EXPECT_EQ(std::string(ZuPDUWizardControlToolTip(1157).GetString()), "Show tooltips, like this one");
    EXPECT_EQ(std::string(ZuPDUWizardControlToolTip(1153).GetString()),
              "Represent encoding as text for a text-based PCO");
    EXPECT_TRUE(ZuPDUWizardControlToolTip(1).IsEmpty());
    EXPECT_EQ(std::string(ZuTypeChooserControlToolTip(1087).GetString()), "PCO (layer) to which the PDU belongs");
    EXPECT_EQ(std::string(ZuTypeChooserControlToolTip(1088).GetString()),
              "Particular PDU type within the selected PCO");
    EXPECT_TRUE(ZuTypeChooserControlToolTip(1025).IsEmpty());
}
