// IPv6 extension-header chains, IPv6 option padding and TCP option lists, with chains made by
// scapy and read by tshark as the oracle.
#include "transport/ipopts/IPOptions.h"

#include "fieldtypes/wrappers/WrappedInChecksum.h"

#include "../support/ExternalTool.h"
#include "../support/TraceTail.h"
#include "CipherTestUtil.h"
#include "IPv6TestTypes.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

using ctest::Bytes;
using ctest::Hex;
using ctest::ToHex;
using namespace ftest;

namespace {

Bytes ToBytes(const CZuBitString& b)
{
    return Bytes(b.GetData(), b.GetData() + b.GetLengthInBytes());
}

CString AltName(CZuDV* elem)
{
    return U(elem)->GetSubValName(U(elem)->GetChosen(), FALSE);
}

int64_t NextOf(CZuDV* header)
{
    CZuDV* n = St(header)->GetSubValByName("Next Header");
    return n ? dynamic_cast<CZuDVInteger*>(n)->GetVal() : -1;
}

// scapy builds the packets; tshark names the next headers of each chain.
const char* const kChainScript = R"PY(
import sys, json, subprocess, os, tempfile
from scapy.all import IPv6, IPv6ExtHdrHopByHop, IPv6ExtHdrFragment, IPv6ExtHdrRouting, IPv6ExtHdrDestOpt, TCP, UDP, Ether, wrpcap
src, dst = '0101:0101:0101:0101:0101:0101:0101:0101', '0202:0202:0202:0202:0202:0202:0202:0202'
pkts = [
 IPv6(src=src, dst=dst)/IPv6ExtHdrHopByHop()/IPv6ExtHdrFragment(id=7)/TCP(sport=1000, dport=80),
 IPv6(src=src, dst=dst)/IPv6ExtHdrRouting()/IPv6ExtHdrDestOpt()/UDP(sport=5, dport=6),
 IPv6(src=src, dst=dst)/IPv6ExtHdrDestOpt()/IPv6ExtHdrHopByHop()/IPv6ExtHdrRouting()/UDP(sport=7, dport=8),
]
d = tempfile.mkdtemp()
for i, p in enumerate(pkts):
    f = os.path.join(d, '%d.pcap' % i)
    wrpcap(f, [Ether()/p])
    r = subprocess.run(['timeout', '30', 'tshark', '-r', f, '-T', 'json', '-e', 'ipv6.nxt', '-e', 'ipv6.hopopts.nxt',
                        '-e', 'ipv6.routing.nxt', '-e', 'ipv6.fraghdr.nxt', '-e', 'ipv6.dstopts.nxt'],
                       capture_output=True, text=True)
    layers = json.loads(r.stdout)[0]['_source']['layers']
    chain = [int(layers['ipv6.nxt'][0])]
    # The header fields in wire order: the next headers follow the chain.
    order = {0: 'ipv6.hopopts.nxt', 43: 'ipv6.routing.nxt', 44: 'ipv6.fraghdr.nxt', 60: 'ipv6.dstopts.nxt'}
    used = {}
    while chain[-1] in order:
        key = order[chain[-1]]
        k = used.get(key, 0)
        used[key] = k + 1
        chain.append(int(layers[key][k]))
    print(bytes(p).hex(), ' '.join(map(str, chain)))
)PY";

TEST(IPv6ExtensionHeaders, ChainsMadeByScapyDecodeAsTsharkReadsThem)
{
    ZU_REQUIRE_TOOL("tshark");
    CIPv6Types t;
    std::string out;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", kChainScript}, "", out), 0);
    std::istringstream lines(out);
    std::string hex, rest;
    int count = 0;
    while (lines >> hex && std::getline(lines, rest)) {
        std::istringstream chainText(rest);
        std::vector<int64_t> tshark;
        for (int64_t v; chainText >> v;)
            tshark.push_back(v);
        const Bytes wire = Hex(hex);
        auto p = NewDV(t.packet);
        EXPECT_TRUE(Decode(p.get(), ctest::Bits(wire)).empty());
        std::vector<int64_t> ours = {GetInt(p.get(), "Next Header")};
        CZuDVArray* a = Arr(p.get(), "Extension Headers");
        for (int32_t i = 0; i < a->GetSize(); ++i)
            ours.push_back(NextOf(U(a->GetElement(i))->GetChosenVal()));
        EXPECT_EQ(ours, tshark) << hex;
        EXPECT_EQ(static_cast<size_t>(a->GetSize()), tshark.size() - 1);
        // "Data" is the upper-layer segment: 40 + 8 per header before it.
        EXPECT_EQ(GetOctets(p.get(), "Data").size(), wire.size() - 40 - 8 * static_cast<size_t>(a->GetSize()));
        // Encoded again: the same octets.
        EXPECT_EQ(ToHex(ToBytes(Encode(p.get()))), hex);
        // Built afresh with the same kinds, every next header left to the encoder but the last:
        // the octets that scapy wrote and tshark read.
        auto fresh = t.Packet(0);
        SetInt(fresh.get(), "Payload Length", GetInt(p.get(), "Payload Length"));
        for (int32_t i = 0; i < a->GetSize(); ++i) {
            const int kind = U(a->GetElement(i))->GetChosen();
            CZuDV* h = t.AddHeader(fresh.get(), kind, i + 1 == a->GetSize() ? static_cast<int>(tshark.back()) : -1);
            SetOctets(h, "Rest", GetOctets(U(a->GetElement(i))->GetChosenVal(), "Rest"));
        }
        SetOctets(fresh.get(), "Data", GetOctets(p.get(), "Data"));
        EXPECT_EQ(ToHex(ToBytes(Encode(fresh.get()))), hex);
        ++count;
    }
    EXPECT_EQ(count, 3);
}

TEST(IPv6ExtensionHeaders, DecodingStopsAtNoNextHeader)
{
    CIPv6Types t;
    auto p = t.Packet(59);
    SetOctets(p.get(), "Data", {1, 2, 3, 4, 5, 6, 7, 8});
    const CZuBitString wire = Encode(p.get());
    auto q = NewDV(t.packet);
    EXPECT_TRUE(Decode(q.get(), wire).empty());
    EXPECT_EQ(Arr(q.get(), "Extension Headers")->GetSize(), 0);
    EXPECT_EQ(GetOctets(q.get(), "Data").size(), 8u);
}

TEST(IPv6ExtensionHeaders, EncodingWritesTheChainAndClosesIt)
{
    CIPv6Types t;
    {
        // Routing then Destination Options, last next header 17.
        auto p = t.Packet(0);
        t.AddHeader(p.get(), 1);
        t.AddHeader(p.get(), 2, 17);
        const Bytes wire = ToBytes(Encode(p.get()));
        EXPECT_EQ(GetInt(p.get(), "Next Header"), 43);
        EXPECT_EQ(wire[6], 43);
        CZuDVArray* a = Arr(p.get(), "Extension Headers");
        EXPECT_EQ(NextOf(U(a->GetElement(0))->GetChosenVal()), 60);
        EXPECT_EQ(NextOf(U(a->GetElement(1))->GetChosenVal()), 17);
        EXPECT_EQ(wire[40], 60);
        EXPECT_EQ(wire[48], 17);
    }
    {
        // No headers while the packet names Hop-by-Hop: 59, in the value and the bits.
        auto p = t.Packet(0);
        const Bytes wire = ToBytes(Encode(p.get()));
        EXPECT_EQ(GetInt(p.get(), "Next Header"), 59);
        EXPECT_EQ(wire[6], 59);
    }
    {
        // The last header names a kind, but nothing follows.
        auto p = t.Packet(43);
        t.AddHeader(p.get(), 1, 60);
        const Bytes wire = ToBytes(Encode(p.get()));
        EXPECT_EQ(NextOf(U(Arr(p.get(), "Extension Headers")->GetElement(0))->GetChosenVal()), 59);
        EXPECT_EQ(wire[40], 59);
    }
    {
        // ESP last: its next header is encrypted, so "Data" goes.
        CZuTraceTail trace;
        auto p = t.Packet(50);
        t.AddHeader(p.get(), 4);
        SetOctets(p.get(), "Data", {1, 2, 3});
        const Bytes wire = ToBytes(Encode(p.get()));
        EXPECT_TRUE(GetOctets(p.get(), "Data").empty());
        EXPECT_EQ(wire.size(), 48u);
        EXPECT_EQ(wire[6], 50);
        if (trace.IsAvailable()) {
            EXPECT_FALSE(
                trace.MessagesWith("CIPv6ExtensionHeadersArray::EncodeValSpecific(), emptying 'Data'").empty());
        }
    }
}

TEST(IPv6ExtensionHeaders, UpperLayerNumberStaysLastWhenHeadersChange)
{
    CIPv6Types t;
    auto p = t.Packet(43);
    t.AddHeader(p.get(), 1, 6);
    CZuDVArray* a = Arr(p.get(), "Extension Headers");
    // Routing becomes Destination Options: the 6 stays.
    U(a->GetElement(0))->_21_SetSubValPresence(2, TRUE);
    EXPECT_EQ(AltName(a->GetElement(0)), "Destination Options");
    EXPECT_EQ(dynamic_cast<CZuDVInteger*>(GetIPv6LastNextHeader(p.get()))->GetVal(), 6);
    // A header appended takes the 6 over.
    a->_21_SetSubValPresence(1, TRUE);
    U(a->GetElement(1))->_21_SetSubValPresence(5, TRUE);
    CZuDV* lnh = GetIPv6LastNextHeader(p.get());
    ASSERT_NE(lnh, nullptr);
    EXPECT_EQ(lnh->GetParent()->GetParent(), a->GetElement(1));
    EXPECT_EQ(dynamic_cast<CZuDVInteger*>(lnh)->GetVal(), 6);
    // Removing the last gives it back to the one before.
    a->_21_SetSubValPresence(1, FALSE);
    EXPECT_EQ(dynamic_cast<CZuDVInteger*>(GetIPv6LastNextHeader(p.get()))->GetVal(), 6);
    // Only the last next header needs input.
    auto q = t.Packet(43);
    t.AddHeader(q.get(), 1, 6);
    EXPECT_NE(St(q.get())->GetSubValByName("Next Header")->IsAutoCalc(), 0u);
    EXPECT_EQ(GetIPv6LastNextHeader(q.get())->IsAutoCalc(), 0u);
}

TEST(IPv6ExtensionHeaders, ChainConstraints)
{
    CIPv6Types t;
    auto p = t.Packet(50);
    t.AddHeader(p.get(), 4);
    t.AddHeader(p.get(), 1, 17);
    CZuDVArray* a = Arr(p.get(), "Extension Headers");
    CZuDC* chain = t.hdrs.GetChainConstraint();
    ASSERT_NE(chain, nullptr);
    EXPECT_FALSE(chain->Check(a, 0));
    // The type lists it after its own constraint sets, so checking the type's sets finds it.
    const int32_t own = t.hdrs.CZuDTDArray::GetCount();
    EXPECT_EQ(t.hdrs.GetCount(), own + 1);
    EXPECT_EQ(t.hdrs.GetAt(own), chain);
    int32_t failed = -1;
    EXPECT_FALSE(static_cast<const CZuDCMultiple&>(t.hdrs).Check(a, 0, &failed));
    EXPECT_EQ(failed, own);
    auto copy = t.hdrs.Clone(FALSE);
    EXPECT_EQ(dynamic_cast<CTCP_IP_ExtensionHeadersArray*>(copy.get())->GetChainConstraint(), chain);
    EXPECT_TRUE(chain->Conform(a));
    EXPECT_EQ(a->GetSize(), 1);
    EXPECT_TRUE(chain->Check(a, 0));
    CZuFormattedList text;
    chain->Describe(text);
    EXPECT_EQ(text[0].GetText(), CString("all Extension Headers except last must have 'Next Header' member"));

    CIPv6LastNextHeaderConstraint udp(17), tcp(6);
    EXPECT_TRUE(udp.Check(p.get(), 0));
    EXPECT_FALSE(tcp.Check(p.get(), 0));
    EXPECT_TRUE(tcp.Conform(p.get()));
    EXPECT_TRUE(tcp.Check(p.get(), 0));
    std::vector<CZuDV*> vals;
    tcp.EnumVals(vals, p.get());
    ASSERT_EQ(vals.size(), 1u);
    EXPECT_EQ(vals[0], GetIPv6LastNextHeader(p.get()));
    CZuFormattedList d;
    tcp.Describe(d);
    EXPECT_EQ(d[0].GetText(), CString("NextHeader = 6"));
    // ESP last: no last next header.
    auto e = t.Packet(50);
    t.AddHeader(e.get(), 4);
    EXPECT_FALSE(tcp.Conform(e.get()));
    EXPECT_EQ(GetIPv6LastNextHeader(e.get()), nullptr);
}

TEST(IPv6Options, PaddingToEightOctets)
{
    CIPv6Types t;
    struct
    {
        int dataLen; // of one "Other" option: area = 2 + dataLen
        const char* padding;
    } const cases[] = {{2, "0100"}, {3, "00"}, {4, ""}, {0, "01020000"}};
    for (const auto& c : cases) {
        auto a = NewDV(t.opts6);
        auto* arr = dynamic_cast<CZuDVArray*>(a.get());
        arr->SetSize(1);
        U(arr->GetElement(0))->_21_SetSubValPresence(2, TRUE);
        CZuDV* o = U(arr->GetElement(0))->GetChosenVal();
        SetInt(o, "Option Type", 0x1E);
        SetOctets(o, "Opt Data", std::vector<int>(static_cast<size_t>(c.dataLen), 0xAA));
        const std::string hex = ToHex(ToBytes(Encode(a.get())));
        EXPECT_EQ(hex.substr(static_cast<size_t>(4 + 2 * c.dataLen)), c.padding) << c.dataLen;
    }
}

TEST(IPv6Options, ReceivedPad1PaddingIsKeptOnRequest)
{
    CIPv6Types t;
    const Bytes area = Hex("1e01aa000000"); // an option of 3 octets and three Pad1
    auto a = NewDV(t.opts6);
    int32_t pos = 0;
    t.opts6.DecodeValSpecific(a.get(), ctest::Bits(area), pos, CIPv6OptionsArray::kKeepForm);
    auto* arr = dynamic_cast<CZuDVArray*>(a.get());
    ASSERT_EQ(arr->GetSize(), 4);
    EXPECT_EQ(AltName(arr->GetElement(3)), "Pad1");
    CZuBitString keep;
    t.opts6.EncodeValSpecific(a.get(), keep, CIPv6OptionsArray::kKeepForm);
    EXPECT_EQ(ToHex(ToBytes(keep)), "1e01aa000000");
    // The flag travels in the generic encoding.
    CZuBitString gen;
    arr->GetXSenderOpts()->EncodeGeneric(gen);
    CIPv6OptionsArray::CXSenderOpts back;
    int32_t gpos = 0;
    back.DecodeGeneric(gen, gpos, 1);
    EXPECT_EQ(back.m_nPad1Only, 1);
    // Without the flag, PadN.
    CZuBitString plain;
    t.opts6.EncodeValSpecific(a.get(), plain, 0);
    EXPECT_EQ(ToHex(ToBytes(plain)), "1e01aa010100");
}

TEST(TCPOptions, EndOfOptionListAppendedAndRemovedFromTheMiddle)
{
    CIPv6Types t;
    auto a = NewDV(t.optsTcp);
    auto* arr = dynamic_cast<CZuDVArray*>(a.get());
    arr->SetSize(3);
    U(arr->GetElement(0))->_21_SetSubValPresence(2, TRUE);
    SetInt(U(arr->GetElement(0))->GetChosenVal(), "Kind", 2);
    SetInt(U(arr->GetElement(0))->GetChosenVal(), "Maximum Segment Size", 1460);
    U(arr->GetElement(1))->_21_SetSubValPresence(0, TRUE);
    SetInt(U(arr->GetElement(1))->GetChosenVal(), "Kind", 0);
    U(arr->GetElement(2))->_21_SetSubValPresence(3, TRUE);
    SetInt(U(arr->GetElement(2))->GetChosenVal(), "Kind", 3);
    SetInt(U(arr->GetElement(2))->GetChosenVal(), "Shift Count", 7);
    CZuBitString out;
    out.AppendBits(0, 32, 0); // stands for the 20-octet header
    t.optsTcp.EncodeValSpecific(a.get(), out, 0);
    EXPECT_EQ(ToHex(ToBytes(out)).substr(8), "020405b403030700");
    ASSERT_EQ(arr->GetSize(), 3);
    EXPECT_EQ(AltName(arr->GetElement(2)), "End of Option List");

    auto b = NewDV(t.optsTcp);
    int32_t pos = 0;
    t.optsTcp.DecodeValSpecific(b.get(), ctest::Bits(Hex("020405b40103030700ffff")), pos, 0);
    auto* barr = dynamic_cast<CZuDVArray*>(b.get());
    ASSERT_EQ(barr->GetSize(), 4);
    EXPECT_EQ(AltName(barr->GetElement(3)), "End of Option List");
    EXPECT_EQ(pos, 9 * 8) << "decoding stops after End of Option List";
}

// Every place of a value tree: descriptor, flags, index, position and text.
void DescribeTree(const CZuDV* v, std::ostringstream& out, int depth = 0)
{
    const CZuDV::EncPos ep = v->GetEncPos();
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << v->GetDTD() << " flags=" << std::hex << v->GetFlags()
        << std::dec << " idx=" << v->GetIdxInParent() << " at=" << ep.valuePos.first << ".." << ep.valuePos.last << " '"
        << static_cast<const char*>(v->GetText()) << "'\n";
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (const CZuDV* s = v->GetSubValAt(i)) DescribeTree(s, out, depth + 1);
}

// An option list of the test kinds (End of Option List, No-Operation, Maximum Segment Size, Window
// Scale) and unknown kinds, with lengths right or garbled, cut short or followed by stray octets.
Bytes RandomOptionList(std::mt19937& rng)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Bytes b;
    if (pick(8) == 0) {
        for (int i = pick(12); i > 0; --i)
            b.push_back(static_cast<uint8_t>(pick(256)));
        return b;
    }
    for (int i = pick(9); i > 0; --i) {
        const int kind = pick(10) < 8 ? pick(4) : pick(256);
        b.push_back(static_cast<uint8_t>(kind));
        if (kind == 0 || kind == 1) continue;
        const int right = kind == 2 ? 4 : kind == 3 ? 3 : 2 + pick(4);
        const int length = pick(5) == 0 ? pick(12) : right;
        b.push_back(static_cast<uint8_t>(length));
        for (int k = 2; k < right; ++k)
            b.push_back(static_cast<uint8_t>(pick(256)));
    }
    if (!b.empty() && pick(4) == 0) b.resize(static_cast<size_t>(pick(static_cast<int>(b.size()))));
    for (int i = pick(3) == 0 ? pick(4) : 0; i > 0; --i)
        b.push_back(static_cast<uint8_t>(pick(256)));
    return b;
}

// The option list decoded by its holder's decoding (the list's own decoding runs inside it and
// marks the list once at its end) and decoded on its own below a holder that no decoding
// suspends (every resizing marks the list and tells the holder): the two trees, the positions
// reached, the errors and the encodings of the lists agree.
TEST(TCPOptions, DecodingInsideItsHolderMatchesDecodingOnItsOwn)
{
    CIPv6Types t;
    CZuDTDStruct holder;
    CIPv6Types::Add(holder, "Options", t.optsTcp);
    struct CRun
    {
        std::string tree, error, encoded;
        int32_t pos = 0;
    };
    auto run = [&](const Bytes& input, bool byHolder) {
        CRun r;
        auto h = NewDV(holder);
        CZuDV* arr = Sub(h.get(), "Options");
        const CZuOctetString bits = ctest::Bits(input);
        try {
            ZuDecodeSpecific(byHolder ? h.get() : arr, bits, r.pos, 0);
        } catch (const CExceptionEx& e) {
            r.error = std::to_string(e.GetCode()) + " " + static_cast<const char*>(e.GetPlainMessage());
        }
        std::ostringstream tree;
        DescribeTree(arr, tree);
        r.tree = tree.str();
        try {
            CZuBitString out;
            ZuEncodeSpecific(arr, out, 0);
            r.encoded = ToHex(ToBytes(out));
        } catch (const CExceptionEx& e) {
            r.encoded = "error " + std::to_string(e.GetCode());
        }
        return r;
    };
    std::mt19937 rng(20261228);
    int decoded = 0, failed = 0;
    for (int i = 0; i < 3000; ++i) {
        const Bytes input = RandomOptionList(rng);
        const CRun inside = run(input, true);
        const CRun alone = run(input, false);
        SCOPED_TRACE(ToHex(input));
        ASSERT_EQ(inside.tree, alone.tree);
        ASSERT_EQ(inside.pos, alone.pos);
        ASSERT_EQ(inside.error, alone.error);
        ASSERT_EQ(inside.encoded, alone.encoded);
        (inside.error.empty() ? decoded : failed)++;
    }
    // Both outcomes are well represented.
    EXPECT_GT(decoded, 1000);
    EXPECT_GT(failed, 300);
}

// IPv6 packets with a random chain of the test header kinds (also unknown next headers, cut
// short): the header list decoded by the packet's decoding (the list's own decoding runs inside it)
// and decoded again on its own below the packet, which no decoding suspends then, agree.
TEST(IPv6ExtensionHeaders, DecodingInsideThePacketMatchesDecodingOnItsOwn)
{
    CIPv6Types t;
    const int kinds[] = {0, 43, 60, 51, 50, 44, 59, 6, 17};
    std::mt19937 rng(1228);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto describe = [](CZuDV* packet, const std::string& error) {
        std::ostringstream tree;
        DescribeTree(Arr(packet, "Extension Headers"), tree);
        return tree.str() + error;
    };
    int withHeaders = 0, failed = 0;
    for (int i = 0; i < 2000; ++i) {
        Bytes input(40, 0);
        input[0] = 0x60;
        input[6] = static_cast<uint8_t>(kinds[pick(9)]);
        for (int h = pick(5); h > 0; --h) {
            input.push_back(static_cast<uint8_t>(pick(4) ? kinds[pick(9)] : pick(256)));
            for (int k = 1; k < 8; ++k)
                input.push_back(static_cast<uint8_t>(pick(256)));
        }
        if (input.size() > 40 && pick(4) == 0) input.resize(40 + static_cast<size_t>(pick(int(input.size()) - 40)));
        const CZuOctetString bits = ctest::Bits(input);
        SCOPED_TRACE(ToHex(input));
        auto decode = [&](CZuDV* v, int32_t pos) {
            try {
                ZuDecodeSpecific(v, bits, pos, 0);
            } catch (const CExceptionEx& e) {
                return std::to_string(e.GetCode()) + " " + static_cast<const char*>(e.GetPlainMessage());
            }
            return std::string();
        };
        auto inside = NewDV(t.packet);
        const std::string insideError = decode(inside.get(), 0);
        auto alone = NewDV(t.packet);
        decode(alone.get(), 0);
        const std::string aloneError = decode(Arr(alone.get(), "Extension Headers"), 40 * 8);
        ASSERT_EQ(describe(inside.get(), insideError), describe(alone.get(), aloneError));
        if (Arr(inside.get(), "Extension Headers")->GetSize() > 0) ++withHeaders;
        if (!insideError.empty()) ++failed;
    }
    EXPECT_GT(withHeaders, 700);
    EXPECT_GT(failed, 50);
}

} // namespace
