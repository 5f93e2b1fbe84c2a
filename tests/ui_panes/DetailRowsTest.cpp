// Detail rows of event rows (layers, captions, notes, text pieces) and value rows with their
// in-place update and type icons.
#include "LogPaneFixture.h"

namespace {

using panestest::CHeadlessPane;
using panestest::CLayerRegistry;
using panestest::Event;

class DetailRows : public ::testing::Test
{
protected:
    // Eth > IPv4 > UDP > NTP, with notes on the NTP layer.
    CZuObjectPDUTree* Chain()
    {
        auto* tree = new CZuObjectPDUTree(TRUE, layers.Value(layers.eth, 1));
        m_trees.emplace_back(tree);
        CZuPDUNode* node = tree;
        for (CZuDTDStruct* t : {&layers.ipv4, &layers.udp, &layers.ntp}) {
            auto* child = new CZuPDUNode(layers.Value(*t, 2));
            node->InsertChild(child);
            node = child;
        }
        return tree;
    }
    HTREEITEM Expand(HTREEITEM row)
    {
        pane.tree.Tree().Expand(row, TVE_EXPAND);
        return row;
    }

    CLayerRegistry layers;
    CHeadlessPane pane;
    std::vector<std::unique_ptr<CZuObjectPDUTree>> m_trees;
};

TEST_F(DetailRows, AChainExpandsInnermostFirstWithTheLayerStateImage)
{
    CZuLogEvent ev = Event(2, "Received NTP.NTP", 0, 1);
    ev.m_nValue4 = reinterpret_cast<int64_t>(Chain());
    ev.m_errors = CZuTree<CZuFormatted>(CZuFormatted());
    CZuTree<CZuFormatted>* notes = &ev.m_errors;
    for (int i = 0; i < 3; ++i) {
        auto* child = new CZuTree<CZuFormatted>(CZuFormatted());
        notes->InsertChild(child);
        notes = child;
    }
    notes->GetValue().Add(CZuFormatted("stratum 2"));
    notes->GetValue().Add(CZuFormatted("leap none"));
    CZuFormatted piece("error: checksum");
    ev.m_text.Add(piece);
    ev.m_text.Add(CZuFormatted("Packet analysis"));
    ev.m_text.Add(CZuFormatted("other"));
    pane.core.AppendEvent(ev);
    // The producer's tree may go away: the pane holds a copy.
    m_trees.clear();

    HTREEITEM row = pane.TopRows()[0];
    // Nothing is built before the first expansion.
    ASSERT_NE(row->firstChild, nullptr);
    EXPECT_TRUE(row->firstChild->text.IsEmpty());
    Expand(row);
    EXPECT_EQ(CHeadlessPane::Texts(row), (std::vector<std::string>{"NTP.NTP", "UDP.Datagram", "IP.IPv4", "Eth.Frame",
                                                                   "error: checksum", "Packet analysis", "other"}));
    std::vector<HTREEITEM> kids;
    for (HTREEITEM c = row->firstChild; c; c = c->next)
        kids.push_back(c);
    for (int i = 0; i < 4; ++i) {
        // The received layer's icon (146) is image 2 of the state list.
        EXPECT_EQ(kids[static_cast<size_t>(i)]->state & TVIS_STATEIMAGEMASK, 2u << 12) << i;
        EXPECT_TRUE(pane.core.HasColumns(kids[static_cast<size_t>(i)])) << i;
        EXPECT_EQ(kids[static_cast<size_t>(i)]->image, pane.core.DataTypeIcons().Get(ZuDataTypeIcon::Struct)) << i;
    }
    EXPECT_EQ(CHeadlessPane::Texts(kids[0]),
              (std::vector<std::string>{"x", "mode", "stratum 2", "leap none", std::string(20, '-')}));
    EXPECT_EQ(std::string(pane.core.GetColumnText(kids[0]->firstChild, pane.core.GetColumnIndex("Value")).GetString()),
              "2");
    EXPECT_FALSE(pane.core.GetColumnText(kids[0], pane.core.GetColumnIndex("Value")).IsEmpty());
    EXPECT_EQ(kids[4]->image, pane.Image(140));
    EXPECT_EQ(kids[5]->image, pane.Image(148));
    EXPECT_EQ(kids[6]->image, pane.Image(141));
}

TEST_F(DetailRows, ABranchingTreeGetsHeadingsAndRepeatedTypesTheirIndexes)
{
    // Eth > IPv4 > {UDP, IPv4}: the second IPv4 makes the indexes appear.
    auto* tree = new CZuObjectPDUTree(TRUE, layers.Value(layers.eth, 1));
    m_trees.emplace_back(tree);
    auto* ip = new CZuPDUNode(layers.Value(layers.ipv4, 2));
    tree->InsertChild(ip);
    ip->InsertChild(new CZuPDUNode(layers.Value(layers.udp, 3)));
    ip->InsertChild(new CZuPDUNode(layers.Value(layers.ipv4, 4)));
    CZuLogEvent ev = Event(0, "Sent");
    ev.m_nValue2 = reinterpret_cast<int64_t>(static_cast<CZuPDUNode*>(tree));
    pane.core.AppendEvent(ev);
    HTREEITEM row = Expand(pane.TopRows()[0]);
    ASSERT_EQ(CHeadlessPane::Texts(row), (std::vector<std::string>{"Eth.Frame"}));
    HTREEITEM eth = row->firstChild;
    EXPECT_EQ(eth->image, pane.Image(145));
    EXPECT_FALSE(pane.core.HasColumns(eth));
    EXPECT_TRUE(eth->state & TVIS_EXPANDED);
    ASSERT_EQ(CHeadlessPane::Texts(eth).size(), 2u);
    EXPECT_EQ(CHeadlessPane::Texts(eth)[0], "Eth.Frame");
    HTREEITEM ipHeading = eth->lastChild;
    const std::string firstIp = ipHeading->text.GetString();
    EXPECT_TRUE(firstIp == "IP.IPv4 (1)" || firstIp == "IP.IPv4 (2)") << firstIp;
    std::vector<std::string> under = CHeadlessPane::Texts(ipHeading);
    ASSERT_EQ(under.size(), 3u);
    EXPECT_EQ(under[0], "IP.IPv4");
    EXPECT_EQ(under[1], "UDP.Datagram");
    EXPECT_NE(under[2], firstIp);
    EXPECT_EQ(under[2].rfind("IP.IPv4 (", 0), 0u);
}

TEST_F(DetailRows, AReceiveStartHasOnlyItsTextPieces)
{
    CZuGnrlzdPDUTypes types;
    CZuLogEvent ev = Event(1, "Waiting", reinterpret_cast<int64_t>(&types), 500);
    ev.m_text.Add(CZuFormatted("expects NTP"));
    pane.core.AppendEvent(ev);
    HTREEITEM row = Expand(pane.TopRows()[0]);
    EXPECT_EQ(CHeadlessPane::Texts(row), (std::vector<std::string>{"expects NTP"}));
    EXPECT_EQ(pane.EventOf(row)->m_Number, 500);
    // An event without pieces and packet has no expand button.
    pane.core.AppendEvent(Event(5, "plain"));
    EXPECT_EQ(pane.TopRows().back()->firstChild, nullptr);
}

TEST_F(DetailRows, TheWalkForTheSavedTextVisitsWhatTheRowsShow)
{
    struct CRecorder : IZuEventDetailVisitor
    {
        std::vector<std::string> seen;
        void Heading(const CZuPDUNode&, const CString& c, int d) override { Add("H", c, d); }
        void Layer(const CZuPDUNode&, const CString& c, int d) override { Add("L", c, d); }
        void Notes(const CZuFormatted& n, int d) override { Add("N", n.GetSubItem(0).GetText(), d); }
        void TextPiece(const CZuFormatted& p, UINT icon, UINT) override
        {
            seen.push_back("T " + std::string(p.GetText().GetString()) + " " + std::to_string(icon));
        }
        void Add(const char* what, const CString& text, int depth)
        {
            seen.push_back(std::string(what) + " " + text.GetString() + " " + std::to_string(depth));
        }
    } recorder;
    CZuLogEvent ev = Event(2, "Received", 0, 1);
    ev.m_nValue4 = reinterpret_cast<int64_t>(Chain());
    ev.m_text.Add(CZuFormatted("Error: late"));
    CZuLogItemDataEvent copy(ev);
    ZuWalkEventDetails(copy, nullptr, recorder);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"L NTP.NTP 0", "L UDP.Datagram 0", "L IP.IPv4 0",
                                                       "L Eth.Frame 0", "T Error: late 140"}));
}

TEST_F(DetailRows, ValueRowsUpdateInPlaceAndMarkChanges)
{
    CZuDTDStruct pair;
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    pair.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    pair.AddMbr(CZuIdentified("b"), &u8, FALSE, nullptr);
    std::unique_ptr<CZuDV> before(pair.CreateDV(0, nullptr, -1)), after(pair.CreateDV(0, nullptr, -1));
    CLayerRegistry::SetField(before.get(), 0, u8, 1);
    CLayerRegistry::SetField(before.get(), 1, u8, 2);
    CLayerRegistry::SetField(after.get(), 0, u8, 1);
    CLayerRegistry::SetField(after.get(), 1, u8, 7);
    CZuDataTypeIconIndexes& icons = pane.core.DataTypeIcons();
    CTreeViewCore& tree = pane.tree;

    HTREEITEM top = ZuInsertDVItems(tree, nullptr, -1, "pair", before.get(), nullptr, true, false, true, 3, nullptr,
                                    nullptr, TVI_LAST, icons, true);
    EXPECT_EQ(CHeadlessPane::Texts(top), (std::vector<std::string>{"a", "b"}));
    auto changed = [&](HTREEITEM item) { return dynamic_cast<CItemDataDV*>(tree.GetItemData(item))->m_bChanged; };
    EXPECT_EQ(changed(top->firstChild), 0);
    EXPECT_EQ(top->firstChild->image, icons.Get(ZuDataTypeIcon::Integer));

    HTREEITEM firstChild = top->firstChild;
    HTREEITEM again = ZuInsertDVItems(tree, nullptr, -1, "pair now", after.get(), after->GetSubValAt(1), true, false,
                                      true, 3, nullptr, top, TVI_LAST, icons, true);
    EXPECT_EQ(again, top);
    EXPECT_EQ(std::string(top->text.GetString()), "pair now");
    EXPECT_EQ(top->firstChild, firstChild);
    EXPECT_EQ(changed(top->firstChild), 0);
    EXPECT_EQ(changed(top->lastChild), 1);
    EXPECT_EQ(tree.Tree().GetCaret(), top->lastChild);

    // A value with fewer shown members deletes the surplus items; a null value has none.
    std::unique_ptr<CZuDV> single(u8.CreateDV(0, nullptr, -1));
    ZuInsertDVItems(tree, nullptr, -1, "single", single.get(), nullptr, true, false, false, 3, nullptr, top, TVI_LAST,
                    icons, true);
    EXPECT_EQ(top->firstChild, nullptr);
    HTREEITEM none = ZuInsertDVItems(tree, nullptr, -1, "none", nullptr, nullptr, true, false, false, -1, nullptr,
                                     nullptr, TVI_LAST, icons, true);
    EXPECT_EQ(none->firstChild, nullptr);
    EXPECT_EQ(dynamic_cast<CItemDataDV*>(tree.GetItemData(none))->m_pValue, nullptr);
    EXPECT_EQ(std::string(pane.core.GetColumnText(none, 3).GetString()), "absent");
}

TEST_F(DetailRows, TheIconOfADescriptor)
{
    CZuDataTypeIconIndexes& icons = pane.core.DataTypeIcons();
    CZuDTDInteger plain{FALSE, 8, TRUE, 0};
    CZuDTDInteger named{FALSE, 8, TRUE, 0};
    named.SetFlags(named.GetFlags() | ZU_DTD_OPTION_A);
    CZuDTDArray withOption(&plain, TRUE);
    CZuDTDArray withoutOption(&plain, FALSE);
    CZuDTDStruct st;
    EXPECT_EQ(icons.GetImageIndex(nullptr), -1);
    EXPECT_EQ(icons.GetImageIndex(&plain), icons.Get(ZuDataTypeIcon::Integer));
    EXPECT_EQ(icons.GetImageIndex(&named), icons.Get(ZuDataTypeIcon::Enumerated));
    EXPECT_EQ(icons.GetImageIndex(&st), icons.Get(ZuDataTypeIcon::Struct));
    EXPECT_NE(icons.GetImageIndex(&withOption), icons.GetImageIndex(&withoutOption));
    EXPECT_EQ(icons.GetImageIndex(&withoutOption), icons.Get(ZuDataTypeIcon::Array));
    // Unloaded icons answer -1.
    CZuDataTypeIconIndexes unloaded;
    EXPECT_EQ(unloaded.GetImageIndex(&plain), -1);
}

} // namespace
