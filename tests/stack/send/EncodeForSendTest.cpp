// The send encoder over the test protocol set: insertion of the lower layers, the error texts,
// the dry run, several upper PDUs in one lower PDU and the encoding cache around checksums.
#include "tests/stack/support/SendFixture.h"

#include <gtest/gtest.h>

using namespace stacktest;

namespace {

class EncodeForSend : public ::testing::Test, public CSendFixture
{
protected:
    // A tree that owns its values.
    static std::string Pcos(const CZuPDUNode* n, const CZuDataTypeRegistry& reg)
    {
        std::string s;
        for (; n; n = n->GetChildCount() ? n->GetChild(0) : nullptr) {
            CZuDataTypeRegistry::CPCOAndRegTypeInd w;
            if (!s.empty()) s += "/";
            s += n->GetValue() && reg.LookupType(n->GetValue()->GetDTD(), w) ? w.pPCO->GetIdText() : "-";
        }
        return s;
    }
    static std::string Error(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const CExceptionEx& e) {
            return std::to_string(e.GetCode()) + ": " + static_cast<const char*>(e.GetDescription());
        } catch (const COleException& e) {
            return "hr " + std::to_string(static_cast<uint32_t>(e.m_sc));
        }
        return "ok";
    }
    static uint16_t U16(const std::vector<uint8_t>& b, size_t at)
    {
        return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
    }
};

TEST_F(EncodeForSend, InsertsTheLowerLayersDownToASendableBottom)
{
    CZuObjectPDUTree tree(TRUE, NewDnsQuery(0x4242, "example.com"));
    CArrayEx<CZuDV*> created;
    CZuProvider::EncodeForSend(&tree, CZuProvider::sendComplete, &created, 0, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
    EXPECT_EQ(Pcos(&tree, reg), "Ethernet II/IPv4/UDP/DNS");
    ASSERT_EQ(created.GetSize(), 3);
    EXPECT_EQ(created[0], tree.GetChild(0)->GetChild(0)->GetValue()); // UDP first
    EXPECT_EQ(created[2], tree.GetValue());
    // The frame climbs back to the same DNS message.
    const std::vector<uint8_t> frame = Bytes(tree.GetValue());
    std::string problem;
    const auto layers = WalkFrame(set->eth, frame.data(), frame.size(), &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[3].pco, set->dns);
    EXPECT_EQ(MemberInt(layers[3].val.get(), "ID"), 0x4242);
    EXPECT_EQ(MemberInt(layers[1].val.get(), "Protocol"), 17);
    EXPECT_EQ(MemberInt(layers[2].val.get(), "Length"), static_cast<int64_t>(frame.size() - 34));
}

TEST_F(EncodeForSend, ErrorTextsWhenNoLayerCanBeInserted)
{
    const std::string udpBelow =
        "bottommost PDU has wrong type - UDP PDU must be followed by any of IPv4, IPv6, Ethernet II, 802.1Q or "
        "UDP PDUs";
    struct
    {
        DWORD flags;
        bool withList;
        std::string expected;
    } cases[] = {
        {CZuProvider::sendComplete | CZuProvider::sendNoEncode, false, "62013: " + udpBelow},
        {CZuProvider::sendNoEncode, false, "ok"},
        {CZuProvider::sendComplete | CZuProvider::sendNoEncode, true, "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CZuObjectPDUTree tree(TRUE, NewUdp(1000, 2000));
        CArrayEx<CZuDV*> created;
        EXPECT_EQ(Error([&] {
                      CZuProvider::EncodeForSend(&tree, c.flags, c.withList ? &created : nullptr, 0, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
                  }),
                  c.expected);
    }
    // A PDU of a layer without any layer below.
    CZuObjectPDUTree eth(TRUE, NewEth());
    CZuObjectPDUTree ip(TRUE, NewIpv4(1, 2));
    ip.InsertChild(new CZuPDUNode(NewEth()));
    EXPECT_EQ(
        Error([&] { CZuProvider::EncodeForSend(&ip, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr); }),
        "62012: wrong PDU type - Ethernet II PDU must be the bottommost");
    // Between DNS and Ethernet a layer is missing and none is given to insert.
    CZuObjectPDUTree mixed(TRUE, NewEth());
    mixed.InsertChild(new CZuPDUNode(NewDnsQuery(1, "a.b")));
    EXPECT_EQ(
        Error([&] { CZuProvider::EncodeForSend(&mixed, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr); }),
        "62012: wrong PDU type - since it follows DNS PDU, it must be UDP, TCP, TCP/IP Control, IPv4, IPv6, "
        "Ethernet II or 802.1Q PDU, or it can be omitted at all, and thus DNS PDU can be the bottommost");
    for (CZuObjectPDUTree* t : {&eth, &ip, &mixed})
        t->FreePDUTreeValues();
}

} // namespace
