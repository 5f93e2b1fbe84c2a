// IP-family field types: the hook that finds the protocol behind IPv6 extension headers (against
// tshark's Next Header chain of packets that scapy builds), the SLL address size rule (against
// tshark's sll.halen), and the IPv6 options area that keeps a received Pad1-only padding under
// "Preserve".
#include "FieldTestTypes.h"
#include "IPv6OptionTypes.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <unistd.h>

using namespace ftest;

namespace {

const char* kPython = "/usr/bin/python3";
const char* kTshark = "/usr/bin/tshark";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

std::vector<std::string> Split(const std::string& line, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

bool HaveScapy()
{
    std::string out;
    return access(kPython, X_OK) == 0 && ZuTestRunTool(kPython, {"-c", "import scapy.all"}, "", out) == 0;
}

// An IPv6 header value with its extension headers, read from the octets of a packet: the fixed
// header, then one union element per extension header (Hop-by-Hop 0, Routing 43, Fragment 44,
// Destination Options 60; an "Opaque" kind without "Next Header" is there for the hook's
// corner case). The options areas are decoded with the options array.
struct CIPv6Types
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    COptionTypes options;
    CZuDTDStruct hbh, routing, fragment, dest, opaque;
    CIPv6ExtensionHeader ext;
    CZuDTDArray exts{&ext};
    CZuDTDStruct ipv6;
    CIPv6Types()
    {
        for (CZuDTDStruct* s : {&hbh, &routing, &fragment, &dest}) {
            s->AddMbr(CZuIdentified("Next Header"), &u8, FALSE, nullptr);
            s->AddMbr(CZuIdentified("Hdr Ext Len"), &u8, FALSE, nullptr);
        }
        hbh.AddMbr(CZuIdentified("Options"), &options.area, FALSE, nullptr);
        dest.AddMbr(CZuIdentified("Options"), &options.area, FALSE, nullptr);
        opaque.AddMbr(CZuIdentified("Data"), &u8, FALSE, nullptr);
        ext.AddAlt(CZuIdentified("Hop-by-Hop Options"), &hbh);
        ext.AddAlt(CZuIdentified("Routing"), &routing);
        ext.AddAlt(CZuIdentified("Fragment"), &fragment);
        ext.AddAlt(CZuIdentified("Destination Options"), &dest);
        ext.AddAlt(CZuIdentified("Opaque"), &opaque);
        ipv6.AddMbr(CZuIdentified("Next Header"), &u8, FALSE, nullptr);
        ipv6.AddMbr(CZuIdentified("Extension Headers"), &exts, FALSE, nullptr);
    }

    // The value of the IPv6 packet in the octets (from the fixed header on).
    std::unique_ptr<CZuDV> Read(const std::vector<int>& pkt, DWORD opts = 0)
    {
        auto v = NewDV(ipv6);
        int nh = pkt.at(6);
        SetInt(v.get(), "Next Header", nh);
        auto* arr = dynamic_cast<CZuDVArray*>(Sub(v.get(), "Extension Headers"));
        size_t p = 40;
        for (;;) {
            const int alt = nh == 0 ? 0 : nh == 43 ? 1 : nh == 44 ? 2 : nh == 60 ? 3 : -1;
            if (alt < 0) break;
            const size_t len = nh == 44 ? 8 : (static_cast<size_t>(pkt.at(p + 1)) + 1) * 8;
            arr->SetSize(arr->GetSize() + 1);
            auto* u = dynamic_cast<CZuDVUnion*>(arr->GetElement(arr->GetSize() - 1));
            CZuDV* h = u->SelectAlt(alt, 0);
            SetInt(h, "Next Header", pkt.at(p));
            SetInt(h, "Hdr Ext Len", pkt.at(p + 1));
            if (alt == 0 || alt == 3) {
                const std::vector<int> area(pkt.begin() + static_cast<long>(p) + 2,
                                            pkt.begin() + static_cast<long>(p + len));
                CZuDV* o = Sub(h, "Options");
                int32_t pos = 0;
                o->DecodeSpecific(FromOctets(area), pos, opts);
            }
            nh = pkt.at(p);
            p += len;
        }
        return v;
    }
};

TEST(IPFamilyTypes, ExtensionHeaderUnionMakesItsValueKind)
{
    CIPv6Types t;
    auto v = NewDV(t.ext);
    EXPECT_NE(dynamic_cast<CIPv6ExtensionHeaderVal*>(v.get()), nullptr);
    auto copy = t.ext.Clone(TRUE);
    EXPECT_NE(dynamic_cast<CIPv6ExtensionHeader*>(copy.get()), nullptr);
}

TEST(IPFamilyTypes, LastNextHeaderHookStoresTheProtocolBehindTheChain)
{
    CIPv6Types t;
    int32_t target = -1;
    CIPv6LastNextHeaderHook hook(&target);
    EXPECT_TRUE(hook.GetPath().IsEmpty());

    // Hop-by-Hop, then Fragment, then UDP.
    auto v = NewDV(t.ipv6);
    SetInt(v.get(), "Next Header", 0);
    auto* arr = dynamic_cast<CZuDVArray*>(Sub(v.get(), "Extension Headers"));
    arr->SetSize(2);
    SetInt(dynamic_cast<CZuDVUnion*>(arr->GetElement(0))->SelectAlt(0, 0), "Next Header", 44);
    SetInt(dynamic_cast<CZuDVUnion*>(arr->GetElement(1))->SelectAlt(2, 0), "Next Header", 17);
    EXPECT_TRUE(hook.Apply(v.get(), 0, 0));
    EXPECT_EQ(target, 17);

    // No extension headers: the header's own Next Header (TCP).
    auto plain = NewDV(t.ipv6);
    SetInt(plain.get(), "Next Header", 6);
    hook.Apply(plain.get(), 0, 0);
    EXPECT_EQ(target, 6);

    // A last extension header without "Next Header": the target keeps its value.
    arr->SetSize(3);
    dynamic_cast<CZuDVUnion*>(arr->GetElement(2))->SelectAlt(4, 0);
    target = 99;
    hook.Apply(v.get(), 0, 0);
    EXPECT_EQ(target, 99);
}

TEST(IPFamilyTypes, SLLAddressSizeIsTheLengthUpToEight)
{
    CSLLAddrSizeDep dep;
    const std::pair<uint32_t, int64_t> cases[] = {{0, 0}, {6, 6}, {8, 8}, {9, 8}, {20, 8}, {0xFFFFFFFFu, 8}};
    for (const auto& [v, size] : cases)
        EXPECT_EQ(dep.ValToSize(v), size) << v;
    EXPECT_EQ(dep.SizeToVal(6), 6);
}

// The rest of the 8-octet address field after the address.
class CSLLFillerDep : public CZuDTDMembered::CSizeDep
{
public:
    int64_t ValToSize(uint32_t val) const override { return val < 8 ? 8 - static_cast<int64_t>(val) : 0; }
    int64_t SizeToVal(uint32_t size) const override { return 8 - static_cast<int64_t>(size); }
};

class SLLOracle : public TempFolderTest
{
};

TEST_F(SLLOracle, AddressSizesFollowTsharksHalen)
{
    if (!HaveScapy()) GTEST_SKIP() << "python3-scapy missing";
    ZU_REQUIRE_TOOL(kTshark);
    const std::string pcap = P("sll.pcap");
    const std::string code = "import sys\n"
                             "from scapy.all import CookedLinux, IP, UDP, wrpcap\n"
                             "ps=[CookedLinux(pkttype=0,lladdrtype=1,lladdrlen=n,src=bytes(range(0x11,0x19)),"
                             "proto=0x0800)/IP(dst='127.0.0.1')/UDP() for n in (6,8,20,0)]\n"
                             "wrpcap(sys.argv[1],ps,linktype=113)\n"
                             "for p in ps: print(bytes(p).hex())\n";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {"-c", code, pcap}, "", out), 0);
    const auto frames = Lines(out);
    ASSERT_EQ(frames.size(), 4u);
    std::string fields;
    ASSERT_EQ(ZuTestRunTool(kTshark, {"-r", pcap, "-T", "fields", "-e", "sll.halen"}, "", fields), 0);
    const auto halens = Lines(fields);
    ASSERT_EQ(halens.size(), 4u);

    CZuDTDInteger u16(FALSE, 16, TRUE, 0);
    CZuDTDOctetStr octets;
    CSLLAddrSizeDep addrDep;
    CSLLFillerDep fillerDep;
    CZuDTDStruct sll;
    sll.AddMbr(CZuIdentified("Packet Type"), &u16, FALSE, nullptr);
    sll.AddMbr(CZuIdentified("ARPHRD"), &u16, FALSE, nullptr);
    sll.AddMbr(CZuIdentified("Link-layer address length"), &u16, FALSE, nullptr);
    sll.AddSizedMbr(CZuIdentified("Link-layer address"), &octets, "Link-layer address length", &addrDep);
    sll.AddSizedMbr(CZuIdentified("Unused"), &octets, "Link-layer address length", &fillerDep);
    sll.AddMbr(CZuIdentified("Protocol"), &u16, FALSE, nullptr);
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto bytes = FromHex(frames[i]);
        const std::vector<int> header(bytes.begin(), bytes.begin() + 16);
        auto v = NewDV(sll);
        ASSERT_TRUE(Decode(v.get(), FromOctets(header)).empty()) << frames[i];
        const int64_t halen = std::stoll(halens[i]);
        // The length value is read back from the address size (a size holder of the data-type
        // system), so a length above 8 shows as 8.
        EXPECT_EQ(GetInt(v.get(), "Link-layer address length"), std::min<int64_t>(halen, 8));
        const auto addr = GetOctets(v.get(), "Link-layer address");
        EXPECT_EQ(static_cast<int64_t>(addr.size()), std::min<int64_t>(halen, 8));
        EXPECT_EQ(addr, std::vector<int>(header.begin() + 6, header.begin() + 6 + static_cast<long>(addr.size())));
        EXPECT_EQ(GetInt(v.get(), "Protocol"), 0x0800);
    }
}

class IPv6ChainOracle : public TempFolderTest
{
};

TEST_F(IPv6ChainOracle, LastNextHeaderEqualsTsharksChain)
{
    if (!HaveScapy()) GTEST_SKIP() << "python3-scapy missing";
    ZU_REQUIRE_TOOL(kTshark);
    const std::string pcap = P("ipv6.pcap");
    const std::string code = "import sys\n"
                             "from scapy.all import *\n"
                             "b=Ether()/IPv6(src='2001:db8::1',dst='2001:db8::2')\n"
                             "ps=[b/IPv6ExtHdrHopByHop()/IPv6ExtHdrFragment()/UDP(sport=1,dport=2)/b'x',\n"
                             "    b/TCP(sport=1,dport=2),\n"
                             "    b/IPv6ExtHdrHopByHop(options=[RouterAlert(),Pad1(),Pad1()])/IPv6ExtHdrDestOpt()/"
                             "IPv6ExtHdrRouting()/UDP(),\n"
                             "    b/IPv6ExtHdrDestOpt()/ICMPv6EchoRequest()]\n"
                             "wrpcap(sys.argv[1],ps)\n"
                             "for p in ps: print(bytes(p)[14:].hex())\n";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {"-c", code, pcap}, "", out), 0);
    const auto packets = Lines(out);
    ASSERT_EQ(packets.size(), 4u);
    std::string fields;
    ASSERT_EQ(ZuTestRunTool(kTshark,
                            {"-r", pcap, "-T", "fields", "-E", "separator=/t", "-E", "aggregator=,", "-e", "ipv6.nxt",
                             "-e", "ipv6.hopopts.nxt", "-e", "ipv6.fraghdr.nxt", "-e", "ipv6.dstopts.nxt", "-e",
                             "ipv6.routing.nxt"},
                            "", fields),
              0);
    const auto rows = Lines(fields);
    ASSERT_EQ(rows.size(), 4u);
    const std::set<int64_t> extension = {0, 43, 44, 60};
    CIPv6Types t;
    for (size_t i = 0; i < packets.size(); ++i) {
        // tshark's upper protocol: the Next Header of the chain that is no extension header.
        int64_t upper = -1;
        for (const std::string& col : Split(rows[i], '\t'))
            for (const std::string& n : Split(col, ','))
                if (!n.empty() && !extension.count(std::stoll(n))) upper = std::stoll(n);
        ASSERT_NE(upper, -1) << rows[i];
        auto v = t.Read(FromHex(packets[i]));
        int32_t target = -1;
        CIPv6LastNextHeaderHook hook(&target);
        hook.Apply(v.get(), 0, 0);
        EXPECT_EQ(target, upper) << packets[i];
    }
    // The padded Hop-by-Hop header of the third packet ends in two Pad1 options.
    auto v = t.Read(FromHex(packets[2]), ZU_CODE_PRESERVE);
    auto* arr = dynamic_cast<CZuDVArray*>(St(v.get())->GetSubValByName("Extension Headers"));
    CZuDV* area = St(dynamic_cast<CZuDVUnion*>(arr->GetElement(0))->GetChosenVal())->GetSubValByName("Options");
    auto* xso = dynamic_cast<const CIPv6OptionsArray::CXSenderOpts*>(area->GetXSenderOpts());
    ASSERT_NE(xso, nullptr);
    EXPECT_TRUE(xso->m_nPad1Only);
}

} // namespace
