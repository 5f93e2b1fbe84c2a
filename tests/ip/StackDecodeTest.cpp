// The link layers through the stack model's own decoder (as the receive path and capture decoding
// run it): the decode tree climbs through the same PCOs as the transformer walk of the other tests.
#include "tests/ip/IPLayerSupport.h"

#include "stack/decode/Decode.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace iptest;

namespace {

std::vector<std::string> DecodeChain(CFamily& f, CZuPCO* root, const Bytes& frame, int& errorNodes)
{
    CZuDecodeTrees trees(true);
    CTreeDecoder(f).Decode(root, frame, trees);
    std::vector<std::string> chain;
    errorNodes = 0;
    const CZuTree<CZuPCO*>* node = &trees.pcos;
    const CZuTree<int32_t>* errors = &trees.errors;
    if (node->GetValue()) chain.emplace_back(node->GetValue()->GetIdText());
    while (node->GetChildCount() > 0) {
        node = node->GetChild(0);
        errors = errors->GetChildCount() > 0 ? errors->GetChild(0) : errors;
        if (errors->GetValue() != 0) ++errorNodes;
        chain.emplace_back(node->GetValue() ? node->GetValue()->GetIdText() : "?");
    }
    return chain;
}

} // namespace

TEST(IPStackDecode, LinkLayersClimbAsTheWalk)
{
    CFamily f;
    f.reg.Finish();
    const std::string macs = "001b213c4d5e 020000000001";
    const std::string ip4 = "4500001c 00010000 4001 0000 0a000001 0a000002 0800f7ff00000000";
    struct CCase
    {
        CZuPCO* root;
        std::string frame;
    };
    // The innermost EtherType or family leads nowhere, so that decoding ends at a link layer.
    const CCase cases[] = {
        {f.ip.m_pEthernet, macs + "8100 6064 8100 00c8 88b5" + ip4},
        {f.ip.m_pEthernet, macs + "8847 00010440 000111ff 0000 0007" + macs + "0800" + ip4},
        {f.ip.m_pEthernet, macs + "0028 aaaa03 000000 8100 0005 88b5" + ip4},
        {f.ip.m_pEthernet, macs + "8909 0101 0001 1234 8909 0101 0001 1234 88b5" + ip4},
        {f.ip.m_pSLL, "0000 0001 0006 001b213c4d5e 0000 8100 0007 88b5" + ip4},
        {f.ip.m_pNullLoopback, "17000000" + ip4},
        {f.ip.m_pEncIP, "07000000 00001001 000c0000" + ip4},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.frame);
        const Bytes frame = Hex(c.frame.c_str());
        int errorNodes = 0;
        const auto chain = DecodeChain(f, c.root, frame, errorNodes);
        EXPECT_GE(chain.size(), 1u);
        EXPECT_EQ(chain, Chain(Walk(c.root, frame)));
        EXPECT_EQ(errorNodes, 0);
    }
}

TEST(IPStackDecode, APCOWithoutRegisteredTypesEndsTheClimb)
{
    // IPv4 has its bindings but no frame type yet: decoding reaches it and stops there.
    CFamily f;
    f.reg.Finish();
    const Bytes frame =
        Hex("001b213c4d5e 020000000001 0800 4500001c 00010000 4001 0000 0a000001 0a000002 0800f7ff00000000");
    int errorNodes = 0;
    const auto chain = DecodeChain(f, f.ip.m_pEthernet, frame, errorNodes);
    ASSERT_GE(chain.size(), 1u);
    EXPECT_EQ(chain.front(), f.ip.m_pEthernet->GetIdText());
}

// Thousands of stacked 802.1Q tags or MPLS labels climb no further than the layer limit: the data
// above the last layer is stray data with a decoding error row, and the next frame decodes whole.
TEST(IPStackDecode, StackedTagsAndLabelsStopAtTheLayerLimit)
{
    CFamily f;
    CStackDecoder d(f);
    const std::string macs = "001b213c4d5e 020000000001";
    const std::string ip4udp = "4500001c 00010000 4011 66ce 0a000001 0a000002 1234 5678 0008 0000";
    std::string tags, labels;
    for (int i = 0; i < 2000; ++i) {
        tags += "0005 8100 ";
        labels += "00010040 ";
    }
    const std::string cases[] = {
        macs + "8100 " + tags + "0005 0800" + ip4udp,
        macs + "8847 " + labels + "00010140" + ip4udp,
    };
    for (const std::string& c : cases) {
        const CDecodedFrame& deep = d.Decode(f.ip.m_pEthernet, Hex(c.c_str()));
        int32_t depth = 0;
        for (const CPdu& p : deep.pdus)
            depth = std::max(depth, p.depth);
        EXPECT_EQ(depth, ZU_DECODE_MAX_LAYERS);                                       // the first PDU at depth 1
        EXPECT_EQ(static_cast<int32_t>(deep.chain.size()), ZU_DECODE_MAX_LAYERS + 1); // and the error row
        std::string all;
        for (const std::string& e : deep.errors)
            all += e + "|";
        EXPECT_TRUE(deep.HasError(ZU_DECODE_TOO_DEEP_TEXT)) << all;

        const CDecodedFrame& next = d.Decode(f.ip.m_pEthernet, Hex((macs + "0800" + ip4udp).c_str()));
        EXPECT_TRUE(next.errors.empty()) << next.errors[0];
        ASSERT_GE(next.chain.size(), 3u);
        EXPECT_EQ(next.chain[2], "UDP");
    }
}
