// The script engine's PDU-tree accessor over a frame decoded by the stack model (Ethernet II,
// IPv4, UDP): a script walks the layers of a received packet as the decoder built them.
#include "tests/ip/IPLayerSupport.h"
#include "tests/support/ScriptHost.h"

#include "engine/run/PDUTreeAccessor.h"
#include "stack/capture/DecodedMessage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace iptest;

namespace {

// An Ethernet II frame with an IPv4 header (checksum filled in) over a UDP datagram from port
// 4000 to port 5000 carrying four octets.
Bytes UDPFrame()
{
    Bytes ip = Hex("45000020 42424000 4011 0000 0a000001 0a000002");
    uint32_t sum = 0;
    for (size_t i = 0; i < ip.size(); i += 2)
        sum += static_cast<uint32_t>(ip[i] << 8 | ip[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    ip[10] = static_cast<uint8_t>(~sum >> 8);
    ip[11] = static_cast<uint8_t>(~sum);
    Bytes frame = Hex("020000000002 020000000001 0800");
    frame.insert(frame.end(), ip.begin(), ip.end());
    const Bytes udp = Hex("0fa0 1388 000c 0000 01020304");
    frame.insert(frame.end(), udp.begin(), udp.end());
    return frame;
}

class PDUTreeAccessorDecode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_f.reg.Finish();
        ZuSetCurrentRegistry(&m_f.reg);
        const Bytes frame = UDPFrame();
        const CZuBitString bits(frame.data(), static_cast<int>(frame.size()));
        CZuCaptureDecodeIn in;
        in.pRegistry = &m_f.reg;
        in.pCache = &m_cache;
        CViewList rows;
        CZuDumpReceivers r;
        r.pRows = &rows;
        CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x40, nullptr, m_f.ip.m_pEthernet, in, r, &m_rec);
        Index(&m_rec.values, &m_rec.pcos);
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }

    // The PCO of each node, from the decoder's parallel tree.
    void Index(CZuPDUNode* v, const CZuTree<CZuPCO*>* p)
    {
        m_pcoOf[v] = p->GetValue() ? p->GetValue()->GetIdText() : "?";
        if (p->GetValue()) m_nodeOf[p->GetValue()->GetIdText()] = v;
        for (int64_t i = 0; i < v->GetChildCount() && i < p->GetChildCount(); ++i)
            Index(v->GetChild(i), p->GetChild(i));
    }
    std::string PCOOf(const VARIANT& v)
    {
        if (v.vt == VT_NULL) return "-";
        auto* acc = v.vt == VT_DISPATCH
                        ? dynamic_cast<CZuPDUTreeAccessor*>(CZuIDispatchImplWoTI::FromIDispatch(v.pdispVal))
                        : nullptr;
        return acc && m_pcoOf.count(acc->GetTree()) ? m_pcoOf[acc->GetTree()] : "?";
    }
    std::string ListOf(ScriptHost& host, const char* member)
    {
        ScriptCall list = host.Get(member);
        if (!list.Ok() || !list.result.Dispatch()) return "failed";
        std::vector<ScriptVariant> items;
        ScriptHost(list.result.Dispatch()).Enumerate(items);
        std::string out;
        for (const ScriptVariant& v : items)
            out += (out.empty() ? "" : " / ") + PCOOf(v);
        return out;
    }
    IDispatch* AccessorAt(const char* pco)
    {
        return CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), m_nodeOf.at(pco))
            ->GetIDispatch(false);
    }

    CFamily m_f;
    CZuReassCache m_cache;
    CZuProvider::CDecodedMessage m_rec;
    std::map<const CZuPDUNode*, std::string> m_pcoOf;
    std::map<std::string, CZuPDUNode*> m_nodeOf;
};

TEST_F(PDUTreeAccessorDecode, LayersOfAReceivedDatagram)
{
    ASSERT_TRUE(m_nodeOf.count("UDP")) << "the frame did not decode up to UDP";
    // The record's root holds no value: the frame's PDU is the first one on it.
    ASSERT_EQ(m_rec.values.GetValue(), nullptr);
    ASSERT_EQ(m_rec.values.GetChildCount(), 1);
    const std::string eth = m_pcoOf[m_rec.values.GetChild(0)];
    struct CCase
    {
        std::string at, bottom, lower, uppers, allBelow, allAbove;
    };
    const CCase cases[] = {
        {"UDP", eth, "IPv4", "", "IPv4 / " + eth, ""},
        {"IPv4", eth, eth, "UDP", eth, "UDP"},
        {eth, eth, "-", "IPv4", "", "IPv4 / UDP"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.at);
        ScriptHost host(AccessorAt(c.at.c_str()));
        // The decoder's PDUs would be deleted by a script's last release: the script reads a
        // copy of its own, equal to the PDU in the tree.
        const CZuDV* held = m_nodeOf[c.at]->GetValue();
        {
            ScriptCall pdu = host.Get("PDU");
            const auto* seen = dynamic_cast<const CZuDV*>(CZuIDispatchImplWoTI::FromIDispatch(pdu.result.Dispatch()));
            ASSERT_NE(seen, nullptr);
            EXPECT_NE(seen, held);
            EXPECT_EQ(seen->GetDTD(), held->GetDTD());
            EXPECT_TRUE(seen->IsEqualTo(held, 0));
        }
        // The tree's PDU outlived the script's reference.
        EXPECT_EQ(m_nodeOf[c.at]->GetValue(), held);
        EXPECT_GT(held->GetSubValCount(), 0);
        EXPECT_EQ(PCOOf(host.Get("BOTTOM").result), c.bottom);
        EXPECT_EQ(PCOOf(host.Get("LOWER").result), c.lower);
        EXPECT_EQ(ListOf(host, "UPPERS"), c.uppers);
        EXPECT_EQ(ListOf(host, "ALL_BELOW"), c.allBelow);
        EXPECT_EQ(ListOf(host, "ALL_ABOVE"), c.allAbove);
    }
}

TEST_F(PDUTreeAccessorDecode, ScriptReadsFieldsOfOtherLayers)
{
    ASSERT_TRUE(m_nodeOf.count("UDP"));
    // From the UDP datagram: its own port, the protocol number of the IPv4 header below it and,
    // from the bottom back up, the UDP port again.
    ScriptHost udp(AccessorAt("UDP"));
    ScriptHost pdu(udp.Get("PDU").result.Dispatch());
    EXPECT_EQ(pdu.Get("Destination_Port").result.Int(), 5000);
    ScriptHost lower(udp.Get("LOWER").result.Dispatch());
    ScriptHost ip(lower.Get("PDU").result.Dispatch());
    EXPECT_EQ(ip.Get("Protocol").result.Int(), 17);
    ScriptHost bottom(udp.Get("BOTTOM").result.Dispatch());
    ScriptHost above(bottom.Get("ALL_ABOVE", {1}).result.Dispatch());
    ScriptHost again(above.Get("PDU").result.Dispatch());
    EXPECT_EQ(again.Get("Source_Port").result.Int(), 4000);
}

} // namespace
