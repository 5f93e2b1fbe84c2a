// What the object browser's items carry out on a copy or a drag, and the types that dropped data
// yields; and the saved row heights of the browser's bar.
#include "ui/panes/model/ObjectBrowserDrag.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "tests/ui_panes/ObjectBrowserFixture.h"
#include "ui/panes/model/BrowserBarLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using F = CBrowserFixture;

struct CLabelCase
{
    const char* label;
    const char* name;
    const char* value;
};

TEST(ObjectBrowserDrag, NameAndValueParts)
{
    const CLabelCase cases[] = {
        {"default = {1, 2}", "default", "\"1, 2\""},
        {"default = 5", "default", "5"},
        {"ttl: 64", "ttl", "64"},
        {"a = b: c", "a", "b: c"},
        {"x = {...}", "x", ""},
        {"x = [3 bytes]", "x", ""},
        {"1 = request", "", "1 = request"},
        {"  = : 7", "", "7"},
        {"plain", "", "plain"},
        {"", "", ""},
    };
    for (const CLabelCase& c : cases) {
        EXPECT_EQ(ZuLabelNamePart(c.label), CString(c.name)) << c.label;
        EXPECT_EQ(ZuLabelValuePart(c.label), CString(c.value)) << c.label;
    }
}

class DragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.Populate();
        F::Open(f.types, f.PacketItem());
    }
    CZuDTBDragData Drag(HTREEITEM item, bool right, bool ctrl = false, bool drag = true)
    {
        return ZuDTBMakeDragData(item, CZuDTBDragState{drag, ctrl, right}, 77);
    }
    F f;
};

TEST_F(DragTest, PCOsCarryTheirNameOrLabelAndTheMessageType)
{
    HTREEITEM ntp = F::Child(f.types, F::Child(f.types, nullptr, "NTP"), "NTP");
    const CZuDTBDragData left = Drag(ntp, false);
    EXPECT_EQ(left.text, "NTP");
    EXPECT_EQ(left.effects, DROPEFFECT_COPY);
    const CZuDTBDragData right = Drag(ntp, true);
    EXPECT_EQ(right.text, "NTP"); // no script code: the label stays
    ASSERT_FALSE(left.msgType.empty());
    EXPECT_EQ(left.msgType, right.msgType);
    // The message type names the whole PCO.
    CZuObjectMsgType back;
    ZuLoadFromBytes(back, left.msgType.data(), left.msgType.size());
    EXPECT_TRUE(back.m_Type.IsWholePCO());
    EXPECT_EQ(back.m_Type.GetPCO(), f.ntp);
    EXPECT_EQ(back.m_SourceWnd, 77u);
    // A registered type's script-safe name and its own type.
    const CZuDTBDragData type = Drag(f.PacketItem(), false);
    EXPECT_EQ(type.text, "NTP_Packet");
    ZuLoadFromBytes(back, type.msgType.data(), type.msgType.size());
    EXPECT_EQ(back.m_Type.GetDTD(), &f.packet);
    // A family carries only its label.
    const CZuDTBDragData family = Drag(F::Child(f.types, nullptr, "NTP"), false);
    EXPECT_EQ(family.text, "NTP");
    EXPECT_TRUE(family.msgType.empty());
}

TEST_F(DragTest, NamedItemsAndValueLines)
{
    HTREEITEM type = F::Child(f.types, f.PacketItem(), "type");
    F::Open(f.types, type);
    HTREEITEM request = F::Child(f.types, type, "1 = request");
    EXPECT_EQ(Drag(request, false).text, "1");
    EXPECT_EQ(Drag(request, true).text, "1");
    HTREEITEM range = F::Child(f.types, type, "200..255 -> reserved");
    EXPECT_EQ(Drag(range, false).text, "200");
    EXPECT_EQ(Drag(range, true).text, "255");
    HTREEITEM bits = F::Child(f.types, f.PacketItem(), "flags");
    F::Open(f.types, bits);
    HTREEITEM urgent = F::Child(f.types, bits, "bit #3: 1 = urgent");
    EXPECT_EQ(Drag(urgent, true).text, "3");
    EXPECT_EQ(Drag(urgent, false).text, "urgent");
    // A line without payload: its name part (left) and value part (right).
    HTREEITEM line = f.types.Tree().InsertItem("default = {1, 2}", f.PacketItem());
    EXPECT_EQ(Drag(line, true).text, "\"1, 2\"");
    EXPECT_EQ(Drag(line, false).text, "default");
    // Ctrl keeps the label; a copy (no drag) keeps the label.
    EXPECT_EQ(Drag(request, false, true).text, "1 = request");
    EXPECT_EQ(Drag(request, false, false, false).text, "1 = request");
    // A member's element path is empty: a right-button drag keeps its label.
    EXPECT_EQ(Drag(F::Child(f.types, f.PacketItem(), "ttl"), true).text, "ttl");
    EXPECT_EQ(Drag(F::Child(f.types, f.PacketItem(), "ttl"), false).text, "ttl");
}

TEST_F(DragTest, DroppedDataYieldsATypeOrNothing)
{
    const std::vector<BYTE> own = Drag(f.PacketItem(), false).msgType;
    CZuDTBDropBlocks blocks;
    blocks.msgType = &own;
    // From this tree: refused; from another window: the type.
    EXPECT_TRUE(ZuDTBDroppedType(blocks, 77).IsEmpty());
    EXPECT_EQ(ZuDTBDroppedType(blocks, 78).GetDTD(), &f.packet);
    // Damaged blocks yield nothing.
    const std::vector<BYTE> junk = {0xFF, 0x13, 0x00};
    const std::vector<BYTE> cut(own.begin(), own.begin() + static_cast<long>(own.size() / 2));
    for (const auto* bad : {&junk, &cut}) {
        CZuDTBDropBlocks b;
        b.msgType = bad;
        b.value = bad;
        b.action = bad;
        EXPECT_TRUE(ZuDTBDroppedType(b, 1).IsEmpty());
    }
    EXPECT_TRUE(ZuDTBDroppedType(CZuDTBDropBlocks{}, 1).IsEmpty());
}

TEST_F(DragTest, ADroppedSendStepLocatesItsFirstPDU)
{
    CZuDVInteger echoValue(4, &f.u8);
    std::unique_ptr<CZuDV> packetValue = f.packet.CreateDV(0, nullptr, -1);
    CZuMSActionSend send(packetValue.get());
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CZuMSObjectArchive objects;
        objects.WriteAction(ar, send);
        ar.Close();
    }
    const std::vector<BYTE> block = file.Detach();
    CZuDTBDropBlocks blocks;
    blocks.action = &block;
    const CZuGnrlzdPDUType type = ZuDTBDroppedType(blocks, 1);
    EXPECT_EQ(type.GetDTD(), &f.packet);
    EXPECT_EQ(f.model.Locate(type), f.PacketItem());
    EXPECT_EQ(f.types.Tree().GetCaret(), f.PacketItem());
}

TEST(BrowserBarLayout, RowHeights)
{
    std::map<std::string, int32_t> store;
    auto read = [&store](const CString& s, const CString& e, int32_t d) {
        auto it = store.find((s + "/" + e).str());
        return it == store.end() ? d : it->second;
    };
    auto write = [&store](const CString& s, const CString& e, int32_t v) {
        store[(s + "/" + e).str()] = v;
        return true;
    };
    EXPECT_EQ(ZuBarRowSection("Bars", 32780), CString("Bars-SCBar-32780"));
    EXPECT_EQ(ZuReadBarRowHeights("Bars", 32780, 1080, read), (std::array<int32_t, 2>{360, 154}));
    store["Bars-SCBar-32780/Row0Height"] = -5;
    EXPECT_EQ(ZuReadBarRowHeights("Bars", 32780, 1080, read), (std::array<int32_t, 2>{0, 154}));
    ZuWriteBarRowHeights("Bars", 32781, {200, 100}, write);
    EXPECT_EQ(ZuReadBarRowHeights("Bars", 32781, 1080, read), (std::array<int32_t, 2>{200, 100}));
    EXPECT_EQ(ZuReadBarRowHeights("Bars", 32780, 1080, read), (std::array<int32_t, 2>{0, 154}));
}

} // namespace
