// Generalized PDU types and the registered-type constraint with sub-value conditions: matching,
// covering, check, apply, the condition edits and texts, and a condition set against its tshark
// display filter over a capture.
#include "stack/pdutypes/RegTypeConds.h"
#include "tests/datatypes/encoding/IpHeaderTypes.h"
#include "tests/stack/support/SendFixture.h"
#include "tests/stack/support/StackTestData.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace stacktest;

namespace {

class Conditions : public ::testing::Test, public CSendFixture
{
protected:
    const CZuPCO::CRegisteredType* Rt(CZuPCO* pco) { return pco->GetRegisteredType(0); }
};

TEST_F(Conditions, GeneralizedTypesNameMatchAndCover)
{
    const CZuGnrlzdPDUType dnsAny(set->dns);
    const CZuGnrlzdPDUType dnsMsg(Rt(set->dns));
    EXPECT_EQ(dnsAny.GetName(), "DNS");
    EXPECT_EQ(dnsMsg.GetName(), "DNS.Message");
    EXPECT_EQ(CZuGnrlzdPDUType(&set->dnsMessage), dnsMsg);
    CZuDTDStruct unregistered;
    const CZuGnrlzdPDUType none(&unregistered);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetPCO(), nullptr);
    EXPECT_TRUE(dnsAny.Matches(&set->dnsMessage));
    EXPECT_FALSE(dnsAny.Matches(&unregistered));
    EXPECT_TRUE(dnsAny.MatchesRegisteredType(Rt(set->dns)));
    EXPECT_FALSE(dnsMsg.MatchesRegisteredType(Rt(set->udp)));
    const CZuGnrlzdPDUTypes list(CZuGnrlzdPDUType(set->udp), dnsMsg);
    EXPECT_EQ(list.MatchesDTD(&set->udpDatagram), 1);
    EXPECT_EQ(list.MatchesDTD(&set->ipv4Packet), 0);
    EXPECT_EQ(list.Covers(dnsMsg), 1);
    EXPECT_EQ(list.Covers(dnsAny), 0); // a named DNS type does not cover every DNS PDU
    EXPECT_EQ(list.Covers(CZuGnrlzdPDUType(set->udp)), 1);
    EXPECT_EQ(ZuFindGnrlzdPDUType(list, dnsMsg, 0), 1);
    EXPECT_EQ(ZuFindGnrlzdPDUType(list, dnsMsg, 2), -1);
    EXPECT_EQ(ZuFindGnrlzdPDUType(list, dnsAny, 0), -1);
    CArrayEx<const CZuDTD*> dtds;
    dtds.Add(&set->udpDatagram);
    dtds.Add(&set->dnsMessage);
    dtds.Add(&set->udpDatagram);
    const CZuPDUTypeSelection sel(dtds);
    EXPECT_EQ(sel.GetPCOIndexes().GetSize(), 2);
    EXPECT_EQ(sel.GetFirstChoice(), Rt(set->udp));
}

TEST_F(Conditions, CheckApplyAndTexts)
{
    CZuDCRegTypeAndSubValConds c{CZuGnrlzdPDUType(Rt(set->udp))};
    std::unique_ptr<CZuDV> udp(NewUdp(1000, 53));
    std::unique_ptr<CZuDV> dns(NewDnsQuery(1, "a.b"));
    EXPECT_TRUE(c.Check(udp.get(), 0));  // no conditions: every UDP PDU
    EXPECT_FALSE(c.Check(dns.get(), 0)); // another type
    c.AddCond(CZuValPath("Destination Port"), "53", -1);
    c.AddCond(CZuValPath("Source Port"), "01000", -1);
    EXPECT_TRUE(c.Check(udp.get(), 0));
    SetMbr(udp.get(), "Destination Port", 54);
    EXPECT_FALSE(c.Check(udp.get(), 0));
    c.AddCond(CZuValPath("Checksum"), "not a number", 0);
    EXPECT_FALSE(c.Check(udp.get(), 0));
    c.RemoveConds(0, 1);
    // Apply writes the conditions; the texts show the values as the type prints them.
    EXPECT_TRUE(c.Apply(udp.get()));
    EXPECT_TRUE(c.Check(udp.get(), 0));
    EXPECT_EQ(c.FormatConds(", ", TRUE), "Destination Port = 53, Source Port = 1000");
    CZuFormattedList pieces;
    c.Describe(pieces);
    ASSERT_EQ(pieces.GetSize(), 1);
    EXPECT_EQ(pieces[0].GetText(), "Destination Port = 53, Source Port = 1000");
    // A whole PCO prints the condition with the first of its types that accepts it.
    CZuDCRegTypeAndSubValConds anyDns{CZuGnrlzdPDUType(set->dns)};
    anyDns.AddCond(CZuValPath("QDCOUNT"), "007", -1);
    EXPECT_EQ(anyDns.FormatCond(0, TRUE), "QDCOUNT = 7");
    anyDns.AddCond(CZuValPath("No Such Field"), "x", -1);
    EXPECT_EQ(anyDns.FormatCond(1, TRUE), "No Such Field = x");
    EXPECT_FALSE(anyDns.Apply(dns.get()));
    EXPECT_EQ(MemberInt(dns.get(), "QDCOUNT"), 7); // the conditions that could be written are
}

TEST_F(Conditions, Edits)
{
    CZuDCRegTypeAndSubValConds c{CZuGnrlzdPDUType(Rt(set->udp))};
    c.AddCond(CZuValPath("Source Port"), "1", -1);
    c.AddCond(CZuValPath("Destination Port"), "2", -1);
    c.AddCond(CZuValPath("Source Port"), "3", -1);
    c.AddCond(CZuValPath("Length"), "9", 0);
    EXPECT_TRUE(c.HasCondOnPath(CZuValPath("Source Port")));
    EXPECT_FALSE(c.HasCondOnPath(CZuValPath("source port")));
    std::unique_ptr<CZuDV> udp(NewUdp(1000, 53));
    c.RemoveCond(udp.get(), CZuValPath("Source Port"));
    EXPECT_EQ(c.FormatConds("; ", FALSE), "Length; Destination Port; Source Port");
    EXPECT_EQ(c[2].text, "3");                             // the later condition on the same path stays
    EXPECT_ANY_THROW(MemberInt(udp.get(), "Source Port")); // back to a new value's content: undefined
    c.AddCond(CZuValPath("Nothing"), "1", 1);
    c.AddCond(CZuValPath("Nothing Either"), "1", 2);
    c.RefreshCondTexts(udp.get(), TRUE);
    EXPECT_EQ(c.FormatConds("; ", FALSE), "Length; Destination Port; Source Port");
    EXPECT_EQ(c[1].text, "53");
    EXPECT_THROW(c.RemoveConds(2, 5), CInvalidArgException);
    EXPECT_THROW(c.InsertConds(-1, CZuDCSubValCond(), 1), CInvalidArgException);
    c.InsertConds(6, CZuDCSubValCond{CZuValPath("ID"), "1"}, 2); // past the end: the gap stays empty
    EXPECT_EQ(c.GetSize(), 8);
    EXPECT_TRUE(c[4].path.IsEmpty());
}

TEST(CaptureConditions, SelectTheFramesOfTheDisplayFilterAndFramesEncodeBack)
{
    ZU_REQUIRE_TOOL("tshark");
    CZuDataTypeRegistry reg;
    CZuDataTypeRegistry::ResetEventCodeRanges();
    CTestProtocolSet set(reg);
    reg.Finish(0);
    ZuSetCurrentRegistry(&reg);
    const std::string pcap = StackTestDataDir() + "/stack-frames.pcap";
    const auto frames = iptypes::ReadPcap(pcap);
    ASSERT_GE(frames.size(), 40u);
    CZuDCRegTypeAndSubValConds cond{CZuGnrlzdPDUType(set.udp)};
    cond.AddCond(CZuValPath("Destination Port"), "53", -1);
    std::set<int> ours;
    for (size_t k = 0; k < frames.size(); ++k) {
        std::string problem;
        const auto layers = WalkFrame(set.eth, frames[k].bytes.data(), frames[k].bytes.size(), &problem);
        ASSERT_FALSE(layers.empty());
        // The bottom PDU encodes back to the frame.
        CZuBitString bits;
        layers[0].val->Encode(bits, 0);
        EXPECT_EQ(std::vector<uint8_t>(bits.GetData(), bits.GetData() + bits.GetLengthInBytes()), frames[k].bytes)
            << "frame " << k + 1;
        for (const auto& l : layers)
            if (cond.Check(l.val.get(), 0)) ours.insert(static_cast<int>(k + 1));
    }
    std::string out;
    ASSERT_EQ(ZuTestRunTool("tshark",
                            {"-n", "-r", pcap, "-Y", "udp.dstport == 53", "-T", "fields", "-e", "frame.number"},
                            std::string(), out),
              0);
    std::set<int> theirs;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty()) theirs.insert(std::atoi(line.c_str()));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
    ZuSetCurrentRegistry(nullptr);
    CZuDataTypeRegistry::ResetEventCodeRanges();
}

} // namespace
