// The object browser's pages: families and PCOs, the registered types, variables and functions,
// the unfolding of types, range texts and the location of a generalized type.
#include "tests/ui_panes/ObjectBrowserFixture.h"
#include "ui/panes/model/RangeText.h"

#include <gtest/gtest.h>

namespace {

using F = CBrowserFixture;

TEST(ObjectBrowser, FamiliesInFirstAppearanceOrderWithIPUnderGeneric)
{
    F f;
    f.Populate();
    // "Generic" (UDP, TCP), the family-less PCO at the root, then "NTP"; the hidden PCO is left out.
    EXPECT_EQ(F::Texts(f.types, nullptr), (std::vector<CString>{"Generic", "Loose", "NTP"}));
    HTREEITEM generic = F::Child(f.types, nullptr, "Generic");
    EXPECT_EQ(F::Texts(f.types, generic), (std::vector<CString>{"UDP", "TCP"}));
    EXPECT_TRUE(generic->state & TVIS_EXPANDED);
    EXPECT_FALSE(F::Child(f.types, nullptr, "NTP")->state & TVIS_EXPANDED);
    EXPECT_EQ(F::Child(f.types, nullptr, "IP"), nullptr);
    EXPECT_EQ(f.model.PCOMap().count(f.hidden), 0u);
    EXPECT_EQ(f.model.FamilyMap().size(), 2u);
    // Without a generic family name the IP family keeps its name and stays closed.
    F g;
    g.model.m_options.genericFamily = "";
    g.Populate();
    HTREEITEM ip = F::Child(g.types, nullptr, "IP");
    ASSERT_NE(ip, nullptr);
    EXPECT_FALSE(ip->state & TVIS_EXPANDED);
}

TEST(ObjectBrowser, RegisteredTypesAreBoldWithStateAndTypeNamesOnRequest)
{
    F f;
    f.Populate();
    HTREEITEM udp = F::Child(f.types, F::Child(f.types, nullptr, "Generic"), "UDP");
    HTREEITEM datagram = F::Child(f.types, udp, "Datagram");
    ASSERT_NE(datagram, nullptr);
    EXPECT_TRUE(datagram->state & TVIS_BOLD);
    EXPECT_EQ(ZuGetStateImage(datagram), static_cast<UINT>(ZuDTBState::Sendable));
    EXPECT_EQ(ZuGetStateImage(udp), static_cast<UINT>(ZuDTBState::PCOOnWire));
    EXPECT_EQ(ZuGetStateImage(f.PacketItem()), static_cast<UINT>(ZuDTBState::SendableReceivable));
    HTREEITEM carrier = F::Child(f.types, F::Child(f.types, F::Child(f.types, nullptr, "NTP"), "NTP"), "Carrier");
    EXPECT_EQ(ZuGetStateImage(carrier), static_cast<UINT>(ZuDTBState::Receivable));
    EXPECT_EQ(datagram->image, f.model.Icons().TypeIcon(&f.empty));
    // An empty structure has no expand button.
    EXPECT_EQ(datagram->firstChild, nullptr);
    EXPECT_EQ(f.model.TypeMap().at(&f.packet), f.PacketItem());

    F g;
    g.model.m_options.showTypeNames = true;
    g.Populate();
    HTREEITEM shown = F::Child(g.types, F::Child(g.types, F::Child(g.types, nullptr, "Generic"), "UDP"),
                               CString("Datagram ::= " + g.empty.GetKindName()));
    EXPECT_NE(shown, nullptr);
}

TEST(ObjectBrowser, PopulatingTwiceKeepsOneCopyAndNewMaps)
{
    F f;
    f.Populate();
    const int types = f.types.Tree().GetCount(), vars = f.vars.Tree().GetCount(), api = f.api.Tree().GetCount();
    f.Populate();
    EXPECT_EQ(f.types.Tree().GetCount(), types);
    EXPECT_EQ(f.vars.Tree().GetCount(), vars);
    EXPECT_EQ(f.api.Tree().GetCount(), api);
    EXPECT_EQ(f.model.TypeMap().at(&f.packet), f.PacketItem());
    EXPECT_EQ(f.model.PCOMap().at(f.ntp), F::Child(f.types, F::Child(f.types, nullptr, "NTP"), "NTP"));
    // The first item is the caret of the "Types" page.
    EXPECT_EQ(f.types.Tree().GetCaret(), f.types.Tree().GetRootItem());
}

TEST(ObjectBrowser, VariablesAndFunctions)
{
    F f;
    f.Populate();
    // The read-only value that is no environment variable is not listed.
    EXPECT_EQ(F::Texts(f.vars, nullptr), (std::vector<CString>{"Settings", "Counter"}));
    EXPECT_EQ(ZuGetStateImage(F::Child(f.vars, nullptr, "Counter")), static_cast<UINT>(ZuDTBState::WritableVariable));
    EXPECT_TRUE(F::Child(f.vars, nullptr, "Settings")->state & TVIS_BOLD);
    // Hidden functions are left out; arguments carry their state and kind icons.
    EXPECT_EQ(F::Texts(f.api, nullptr), (std::vector<CString>{"SendPDU", "Wait"}));
    HTREEITEM send = F::Child(f.api, nullptr, "SendPDU");
    EXPECT_EQ(ZuGetStateImage(send), static_cast<UINT>(ZuDTBApiState::NetworkFunction));
    EXPECT_EQ(ZuGetStateImage(F::Child(f.api, nullptr, "Wait")), static_cast<UINT>(ZuDTBApiState::PlainFunction));
    EXPECT_EQ(F::Texts(f.api, send), (std::vector<CString>{"pdu", "count", "mask"}));
    HTREEITEM pdu = F::Child(f.api, send, "pdu");
    HTREEITEM count = F::Child(f.api, send, "count");
    EXPECT_EQ(ZuGetStateImage(pdu), static_cast<UINT>(ZuDTBApiState::MandatoryArg));
    EXPECT_EQ(ZuGetStateImage(count), static_cast<UINT>(ZuDTBApiState::OptionalRepeatableArg));
    EXPECT_EQ(pdu->image, f.model.Icons().Get(ZuDTBIcon::ValueLine));
    // An integer argument takes the icon of its descriptor, when it has one.
    const CZuDTD* countType = f.funs.GetFunAt(0)->GetArg(1).GetDTD();
    EXPECT_EQ(count->image,
              countType ? f.model.Icons().TypeIcon(countType) : f.model.Icons().Get(ZuDTBIcon::GenericValue));
    EXPECT_EQ(F::Child(f.api, nullptr, "Wait")->image, f.model.Icons().TypeIcon(ZuDataTypeIcon::Empty));
}

TEST(ObjectBrowser, ExpansionOfAPacket)
{
    F f;
    f.Populate();
    HTREEITEM packet = f.PacketItem();
    // One placeholder until the first opening.
    ASSERT_NE(packet->firstChild, nullptr);
    EXPECT_TRUE(packet->firstChild->text.IsEmpty());
    F::Open(f.types, packet);
    EXPECT_EQ(F::Texts(f.types, packet), (std::vector<CString>{"header", "type", "ttl", "echo", "len", "data", "items",
                                                               "flags", "...extensions"}));
    EXPECT_EQ(ZuGetStateImage(F::Child(f.types, packet, "ttl")), static_cast<UINT>(ZuDTBState::Optional));
    EXPECT_EQ(ZuGetStateImage(F::Child(f.types, packet, "echo")), static_cast<UINT>(ZuDTBState::Conditional));
    EXPECT_EQ(ZuGetStateImage(F::Child(f.types, packet, "type")), static_cast<UINT>(ZuDTBState::Mandatory));
    EXPECT_EQ(ZuGetStateImage(F::Child(f.types, packet, "...extensions")), static_cast<UINT>(ZuDTBState::Extension));
    EXPECT_FALSE(F::Child(f.types, packet, "type")->state & TVIS_BOLD);

    // Field positions.
    HTREEITEM header = F::Child(f.types, packet, "header");
    F::Open(f.types, header);
    EXPECT_EQ(F::Texts(f.types, header),
              (std::vector<CString>{"bit (bit 4)", "flags (3 bits 5..7)", "rest (bits 16..MAX)"}));

    // Default, condition and size lines come first; the member type's own children follow.
    HTREEITEM ttl = F::Child(f.types, packet, "ttl");
    F::Open(f.types, ttl);
    // (after it, the integer's own constraint)
    EXPECT_EQ(F::Texts(f.types, ttl), (std::vector<CString>{"default = 5", "8 bits wide unsigned: 0..255"}));
    EXPECT_EQ(ZuGetStateImage(ttl->firstChild), static_cast<UINT>(ZuDTBState::DefaultValue));
    HTREEITEM echo = F::Child(f.types, packet, "echo");
    F::Open(f.types, echo);
    ASSERT_NE(echo->firstChild, nullptr);
    EXPECT_TRUE(echo->firstChild->text.Find("present if \"type\" ") == 0) << echo->firstChild->text;
    EXPECT_EQ(ZuGetStateImage(echo->firstChild), static_cast<UINT>(ZuDTBState::PresenceCondition));
    EXPECT_EQ(echo->firstChild->image, f.model.Icons().Get(ZuDTBIcon::Condition));
    HTREEITEM data = F::Child(f.types, packet, "data");
    EXPECT_NE(F::Child(f.types, data, "size = len"), nullptr);

    // Named values and ranges of an integer; named bits; the element of an array.
    HTREEITEM type = F::Child(f.types, packet, "type");
    F::Open(f.types, type);
    const std::vector<CString> typeLines = F::Texts(f.types, type);
    ASSERT_GE(typeLines.size(), 3u);
    EXPECT_EQ(typeLines[0], "1 = request");
    EXPECT_EQ(typeLines[1], "2 = reply");
    EXPECT_EQ(typeLines[2], "200..255 -> reserved");
    EXPECT_EQ(F::Child(f.types, type, "1 = request")->image, f.model.Icons().Get(ZuDTBIcon::NamedConst));
    HTREEITEM bits = F::Child(f.types, packet, "flags");
    F::Open(f.types, bits);
    EXPECT_NE(F::Child(f.types, bits, "bit #3: 1 = urgent"), nullptr);
    HTREEITEM items = F::Child(f.types, packet, "items");
    F::Open(f.types, items);
    HTREEITEM elem = F::Child(f.types, items, "items[]");
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(ZuGetStateImage(elem), static_cast<UINT>(ZuDTBState::ArrayElement));

    // A union's extension marker has the shared placeholder type.
    HTREEITEM choice = F::Child(f.types, F::Child(f.types, F::Child(f.types, nullptr, "NTP"), "NTP"), "Choice");
    F::Open(f.types, choice);
    EXPECT_EQ(F::Texts(f.types, choice), (std::vector<CString>{"nop", "packet"}));
    // Opening twice builds nothing more.
    const int count = f.types.Tree().GetCount();
    f.types.Tree().Expand(packet, TVE_COLLAPSE);
    F::Open(f.types, packet);
    EXPECT_EQ(f.types.Tree().GetCount(), count);
}

TEST(ObjectBrowser, TypesWithoutPartsCannotBeOpened)
{
    F f;
    CZuDTDOctetStr plain;
    EXPECT_FALSE(CZuObjectBrowserModel::TypeHasChildren(&f.empty));
    EXPECT_FALSE(CZuObjectBrowserModel::TypeHasChildren(nullptr));
    EXPECT_TRUE(CZuObjectBrowserModel::TypeHasChildren(&f.kind));
    EXPECT_TRUE(CZuObjectBrowserModel::TypeHasChildren(&f.items));
    EXPECT_TRUE(CZuObjectBrowserModel::TypeHasChildren(&f.flags));
    EXPECT_TRUE(CZuObjectBrowserModel::TypeHasChildren(&f.packet));
}

TEST(ObjectBrowser, LocateSelectsTheTypeOrThePCO)
{
    F f;
    f.Populate();
    HTREEITEM found = f.model.Locate(CZuGnrlzdPDUType(f.ntp, &f.packet));
    EXPECT_EQ(found, f.PacketItem());
    EXPECT_EQ(f.types.Tree().GetCaret(), found);
    EXPECT_TRUE(found->state & TVIS_EXPANDED);
    EXPECT_TRUE(F::Child(f.types, nullptr, "NTP")->state & TVIS_EXPANDED);
    EXPECT_EQ(f.model.Locate(CZuGnrlzdPDUType(f.udp)), f.model.PCOMap().at(f.udp));
    EXPECT_EQ(f.model.Locate(CZuGnrlzdPDUType(f.hidden)), nullptr);
    EXPECT_EQ(f.model.Locate(CZuGnrlzdPDUType()), nullptr);
}

struct CRangeCase
{
    DWORD kind;
    int64_t min, max;
    const char* text;
};

TEST(RangeText, Format)
{
    const CRangeCase cases[] = {
        {ZU_RANGE_CLOSED, 7, 7, "7"},
        {ZU_RANGE_CLOSED | ZU_RANGE_MIN_EXCL | ZU_RANGE_MAX_EXCL, 5, 10, "5<..<10"},
        {ZU_RANGE_MAX, 0, 10, "MIN..10"},
        {ZU_RANGE_MIN, -3, 0, "-3..MAX"},
        {0, 0, 0, "MIN..MAX"},
        {ZU_RANGE_CLOSED | ZU_RANGE_MAX_EXCL, 7, 7, "7..<7"},
        {ZU_RANGE_CLOSED, INT64_MIN, INT64_MAX, "-9223372036854775808..9223372036854775807"},
    };
    for (const CRangeCase& c : cases)
        EXPECT_EQ(ZuFormatRange(CZuRangeInt(c.kind, c.min, c.max)), CString(c.text)) << c.text;
    EXPECT_EQ(ZuFormatRange(CZuRangeSize(ZU_RANGE_CLOSED, 0u, 4294967295u)), CString("0..4294967295"));
}

TEST(RangeText, FieldPositions)
{
    EXPECT_EQ(ZuFieldPositionText(CZuRangeSize(5, 7), CZuRangeSize(5, 7)), CString("3 bits 5..7"));
    EXPECT_EQ(ZuFieldPositionText(CZuRangeSize(4, 4), CZuRangeSize(4, 4)), CString("bit 4"));
    EXPECT_EQ(ZuFieldPositionText(CZuRangeSize(16, 16), CZuRangeSize(ZU_RANGE_MIN, 16, 0)), CString("bits 16..MAX"));
    EXPECT_EQ(ZuFieldPositionText(CZuRangeSize(0, 7), CZuRangeSize(0, 15)), CString("bits 0..15"));
}

} // namespace
