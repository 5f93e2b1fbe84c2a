// The IP layer's definitions on hand-made packets: IPv4 options and their ends, the IPv6 chain in
// both namings, AH and ESP splits, the TCP header in both namings, the IP protocol bindings, the
// 'TCP/IP Control' primitives and the defaults of new values.
#include "tests/ip/IPLayerSupport.h"

#include "datatypes/values/Equality.h"
#include "stack/model/EventSets.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace iptest;

namespace {

using Strings = std::vector<std::string>;

const char* const kMacs = "020000000002 020000000001";

Bytes Cat(std::initializer_list<const char*> parts)
{
    Bytes out;
    for (const char* p : parts) {
        const Bytes b = Hex(p);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

std::string Text(const CZuDV* v, const char* path)
{
    CZuValPath steps;
    if (!ZuSplitValPathText(path, steps)) return "?";
    const CZuDV* m = CZuDVRef(v, 1).FindByPathReadOnly(steps);
    if (!m) return "(absent)";
    CString s;
    m->ToStr(s, 0);
    return static_cast<const char*>(s);
}

std::string AltName(const CZuDV* v, const char* path)
{
    CZuValPath steps;
    ZuSplitValPathText(path, steps);
    const auto* u = dynamic_cast<const CZuDVUnion*>(CZuDVRef(v, 1).FindByPathReadOnly(steps));
    if (!u || u->GetChosen() < 0) return "(none)";
    return static_cast<const char*>(
        dynamic_cast<const CZuDTDMembered*>(u->GetDTD())->GetMbr(u->GetChosen()).ident.GetIdText());
}

Strings MemberNames(const CZuDTD* type)
{
    Strings names;
    const CZuDTDMembered* m = const_cast<CZuDTD*>(type)->AsMembered();
    for (int32_t i = 0; m && i < m->GetMbrCount(); ++i)
        names.emplace_back(static_cast<const char*>(m->GetMbr(i).GetId()));
    return names;
}

std::unique_ptr<CZuDV> NewValue(const CZuDTD* type)
{
    return type->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1);
}

// A member of a new value, made with its default.
int64_t Made(CZuDV* val, const char* name)
{
    auto* s = static_cast<CZuDVStructured*>(val);
    const auto* t = dynamic_cast<const CZuDTDMembered*>(val->GetDTD());
    CZuDV* m = s->GetOrCreateSubVal(t->GetMbrIdxByName(name), ZU_DV_MBR_DEFAULTS);
    return m ? CZuDVRef(m, 1).GetVal64() : -1;
}

// The event set of a PCO by its name.
const CZuPCO::CEventSet* EventSet(const CZuPCO* pco, const char* name)
{
    for (const CZuPCO::CEventSet* e : pco->GetEventSets())
        if (std::string(e->GetIdText()) == name) return e;
    return nullptr;
}

} // namespace

TEST(IPLayer, IPv4OptionsEndAndUnknownOptions)
{
    CFamily f;
    // IHL 8: Record Route (7 octets), NOP, End of Option List, then octets up to the header
    // length that no member takes (skipped, no stray data).
    const Bytes packet = Hex("48000028 00010000 4011 0000 0a000001 0a000002"
                             "07070401020304 01 00 ff ff ff 0001000200080000");
    const auto layers = Walk(f.ip.m_pIPv4, packet);
    ASSERT_GE(layers.size(), 1u);
    const CZuDV* ip = layers[0].val.get();
    EXPECT_EQ(Text(ip, "IHL"), "8 (32 octets)");
    EXPECT_EQ(AltName(ip, "Options[0]"), "Record Route");
    EXPECT_EQ(Num(ip, "Options[0].Record Route.pointer"), 4);
    EXPECT_EQ(Octets(ip, "Options[0].Record Route.route data[0]"), Hex("01020304"));
    EXPECT_EQ(AltName(ip, "Options[1]"), "No Operation");
    EXPECT_EQ(AltName(ip, "Options[2]"), "End of Option List");
    EXPECT_FALSE(Has(ip, "Options[3]"));
    EXPECT_TRUE(Stray(ip).empty());
    EXPECT_EQ(Octets(ip, "Data"), Hex("0001000200080000"));
    EXPECT_EQ(Chain(layers), (Strings{"IPv4", "UDP"}));

    // Option 5 is not defined: "Unrecognized option", whose number breaks the bound of 10.
    const auto unknown = Walk(f.ip.m_pIPv4, Hex("46000018 00010000 4001 0000 0a000001 0a000002 85040102"));
    const CZuDV* u = unknown[0].val.get();
    EXPECT_EQ(AltName(u, "Options[0]"), "Unrecognized option");
    EXPECT_EQ(Num(u, "Options[0].Unrecognized option.Number"), 5);
    EXPECT_EQ(Num(u, "Options[0].Unrecognized option.Copied flag"), 1);
    EXPECT_EQ(Octets(u, "Options[0].Unrecognized option.Data"), Hex("0102"));
    EXPECT_THROW(ZuValidate(u, 0), CExceptionEx);

    // Total Length 0 (segmentation offload) keeps its name.
    const auto tso = Walk(f.ip.m_pIPv4, Hex("45000000 00010000 4001 0000 0a000001 0a000002"));
    EXPECT_EQ(Text(tso[0].val.get(), "Total Length"), "0 (Probable result of TCP Segmentation Offload)");
    EXPECT_EQ(Text(tso[0].val.get(), "IHL"), "5 (20 octets)");
}

TEST(IPLayer, NewValuesHaveTheirDefaults)
{
    CFamily f;
    const auto v4 = NewValue(f.ip.m_pIPv4Frame);
    EXPECT_EQ(Made(v4.get(), "Version"), 4);
    EXPECT_EQ(Made(v4.get(), "TTL"), 64);
    EXPECT_EQ(Made(v4.get(), "Protocol"), 1);
    const auto v6 = NewValue(f.ip.m_pIPv6Frame);
    EXPECT_EQ(Made(v6.get(), "Version"), 6);
    EXPECT_EQ(Made(v6.get(), "Next Header"), 1);
    // The Next Header names: the IPv6 headers, the rest from the IP protocol numbers.
    const CZuDTD* nh = f.ip.m_pIPv6Frame->GetSubDTDByPath(CZuValPath("Next Header"), 0);
    ASSERT_NE(nh, nullptr);
    for (auto [n, name] : std::vector<std::pair<int, const char*>>{
             {0, "Hop-By-Hop Options Header"}, {44, "Fragment Header"}, {59, "No Next Header"}, {6, "TCP"}}) {
        CZuDVInteger v(n, const_cast<CZuDTD*>(nh)->AsInteger());
        const CZuDTD::CNamedVal* named = nh->FindNamedVal(&v);
        ASSERT_NE(named, nullptr) << n;
        EXPECT_STREQ(named->ident.GetIdText(), name);
    }
}

TEST(IPLayer, NamingsChooseTheHeaderForms)
{
    CFamily legacy(false);
    EXPECT_EQ(MemberNames(legacy.ip.m_pIPv4Frame)[2], "Type Of Service");
    EXPECT_EQ(MemberNames(legacy.ip.m_pTCPControlBits), (Strings{"URG", "ACK", "PSH", "RST", "SYN", "FIN"}));
    EXPECT_EQ(MemberNames(legacy.ip.m_pTCPFrame)[6], "Control Bits");
    ASSERT_NE(EventSet(legacy.ip.m_pTCP, "TCP Flags"), nullptr);
    EXPECT_EQ(EventSet(legacy.ip.m_pTCP, "TCP Flags")->GetEventCount(), 6);
    // ESP is an extension header of the legacy chain: it takes the rest; no PCO above.
    const Bytes espIn6 = Hex("60000000 000c 3240 20010db8000000000000000000000001 20010db8000000000000000000000002"
                             "00001001 00000001 abcd0102");
    const auto legacyLayers = Walk(legacy.ip.m_pIPv6, espIn6);
    EXPECT_EQ(Chain(legacyLayers), (Strings{"IPv6"}));
    EXPECT_EQ(AltName(legacyLayers[0].val.get(), "Extension Headers[0]"), "Encapsulating Security Payload");
    EXPECT_EQ(Octets(legacyLayers[0].val.get(), "Extension Headers[0].Encapsulating Security Payload.Payload Data"),
              Hex("abcd0102"));
    EXPECT_EQ(Encode(legacyLayers[0].val.get()), espIn6);

    CFamily modern(true);
    EXPECT_EQ(MemberNames(modern.ip.m_pIPv4Frame)[2], "Differentiated Services Field");
    EXPECT_EQ(MemberNames(modern.ip.m_pTCPControlBits),
              (Strings{"NS", "CWR", "ECE", "URG", "ACK", "PSH", "RST", "SYN", "FIN"}));
    const CZuPCO::CEventSet* flags = EventSet(modern.ip.m_pTCP, "TCP Flags");
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->GetEventCount(), 9);
    // The events run from the last flag to the first.
    EXPECT_STREQ(flags->GetEventItem(0)->GetIdText(), "FIN");
    EXPECT_EQ(Chain(Walk(modern.ip.m_pIPv6, espIn6)), (Strings{"IPv6", "ESP"}));
}

TEST(IPLayer, AHCarriesByItsNextHeader)
{
    CFamily f;
    // AH with "Length" 4: three words of "Auth Data".
    const char* ipHeader = "45000050 00010000 4033 0000 0a000001 0a000002";
    const char* ah = "04 0000 00002002 00000001 111111112222222233333333";
    const char* esp = "00001001 00000001 0457 08ae 000c 0000 61626364 010202 11 aaaaaaaaaaaaaaaaaaaaaaaa";
    auto viaESP = Walk(f.ip.m_pIPv4, Cat({ipHeader, "32", ah, esp}));
    EXPECT_EQ(Chain(viaESP), (Strings{"IPv4", "AH", "ESP", "UDP"}));
    const CZuDV* a = viaESP[1].val.get();
    EXPECT_EQ(Num(a, "Length"), 4);
    EXPECT_EQ(Num(a, "Auth Data[2]"), 0x33333333);
    EXPECT_FALSE(Has(a, "Auth Data[3]"));
    const CZuDV* e = viaESP[2].val.get();
    EXPECT_EQ(Num(e, "Trailer.Pad Length"), 2);
    EXPECT_EQ(Octets(e, "Trailer.Padding"), Hex("0102"));
    EXPECT_EQ(Num(e, "Trailer.Next Header"), 17);
    EXPECT_EQ(Octets(e, "Payload").size(), 12u);
    // TCP, UDP and tunnelled IPv4 behind AH are carried by AH's "Next Header"; an unknown one
    // stays AH data.
    const char* tcpHeader = "9c40 0050 000003e8 00000000 5 0 10 ffff 0000 0000";
    auto tcp = Walk(f.ip.m_pIPv4, Cat({ipHeader, "06", ah, tcpHeader}));
    // (the walk climbs on through the bindings of the TCP ports)
    const Strings tcpChain = Chain(tcp);
    ASSERT_GE(tcpChain.size(), 3u);
    EXPECT_EQ(Strings(tcpChain.begin(), tcpChain.begin() + 3), (Strings{"IPv4", "AH", "TCP"}));
    auto udp = Walk(f.ip.m_pIPv4, Cat({ipHeader, "11", ah, "0457 08ae 000c 0000 61626364"}));
    EXPECT_EQ(Chain(udp), (Strings{"IPv4", "AH", "UDP"}));
    auto tunnel =
        Walk(f.ip.m_pIPv4,
             Cat({ipHeader, "04", ah, "4500001c 00010000 4011 66ce 0a000001 0a000002", "1234 5678 0008 0000"}));
    EXPECT_EQ(Chain(tunnel), (Strings{"IPv4", "AH", "IPv4", "UDP"}));
    auto other = Walk(f.ip.m_pIPv4, Cat({ipHeader, "63", ah, "00010002"}));
    EXPECT_EQ(Chain(other), (Strings{"IPv4", "AH"}));
    EXPECT_EQ(Octets(other[1].val.get(), "Data"), Hex("00010002"));
}

TEST(IPLayer, ESPTrailerInFrontOfTCPUDPAndTunnels)
{
    CFamily f;
    struct CCase
    {
        const char* body;
        bool trailer;
        size_t payload;
    };
    const CCase cases[] = {
        // Fewer than 15 octets after the sequence number: one opaque payload.
        {"0102030405060708090a0b0c0d0e", false, 14},
        // Next header 4 or 41 (tunnel mode), or 6: a trailer as for UDP.
        {"0102030400 00 04 aaaaaaaaaaaaaaaaaaaaaaaa", true, 5},
        {"0102030400 00 29 aaaaaaaaaaaaaaaaaaaaaaaa", true, 5},
        {"0102030400 00 06 aaaaaaaaaaaaaaaaaaaaaaaa", true, 5},
        // Another next header: no trailer.
        {"0102030400 00 2f aaaaaaaaaaaaaaaaaaaaaaaa", false, 19},
        // Next header 17, no padding.
        {"0102030405 00 11 aaaaaaaaaaaaaaaaaaaaaaaa", true, 5},
        // A pad length beyond the payload: no trailer.
        {"0102 09 11 aaaaaaaaaaaaaaaaaaaaaaaa", false, 16},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.body);
        const auto layers = Walk(f.ip.m_pESP, Cat({"00001001 00000001", c.body}));
        const CZuDV* e = layers[0].val.get();
        EXPECT_EQ(Has(e, "Trailer"), c.trailer);
        EXPECT_EQ(Octets(e, "Payload").size(), c.payload);
        EXPECT_EQ(Encode(e), Cat({"00001001 00000001", c.body}));
    }
}

TEST(IPLayer, TCPHeaderAndOptions)
{
    CFamily f;
    // Data Offset 9: MSS, SACK-Permitted, Timestamps, kind 30 (extension), End of Option List.
    const Bytes seg = Hex("9c40 0050 000003e8 00000000 a 0 02 ffff 0000 0000"
                          "020405b4 0402 080a0000000100000000 1e03ff 00");
    const auto layers = Walk(f.ip.m_pTCP, seg);
    const CZuDV* t = layers[0].val.get();
    EXPECT_EQ(Num(t, "Flags.SYN"), 1);
    EXPECT_EQ(Num(t, "Flags.ACK"), 0);
    EXPECT_EQ(AltName(t, "Options[0]"), "Maximum Segment Size");
    EXPECT_EQ(Num(t, "Options[0].Maximum Segment Size.MSS value"), 1460);
    EXPECT_EQ(AltName(t, "Options[1]"), "SACK-Permitted");
    EXPECT_EQ(AltName(t, "Options[2]"), "Timestamps");
    EXPECT_EQ(Num(t, "Options[2].Timestamps.Length"), 10);
    EXPECT_EQ(Num(t, "Options[2].Timestamps.Timestamp value"), 1);
    EXPECT_EQ(AltName(t, "Options[3]"), "extension");
    EXPECT_EQ(Octets(t, "Options[3].extension.Data"), Hex("ff"));
    EXPECT_EQ(AltName(t, "Options[4]"), "End of Option List");
    EXPECT_FALSE(Has(t, "Options[5]"));
    EXPECT_EQ(Encode(t), seg);
}

TEST(IPLayer, ProtocolBindingsInTheirOrder)
{
    CFamily f;
    CArrayEx<CZuPCO::CTransformer*> all;
    f.ip.MakeIPProtocolTransformers(all, 99, 32, true, true, true, true);
    Strings owners;
    for (CZuPCO::CTransformer* t : all) {
        owners.emplace_back(t->GetOwner()->GetIdText());
        EXPECT_EQ(t->GetFlags(), 32u);
    }
    EXPECT_EQ(owners, (Strings{"TCP/IP Control", "IPv4", "IPv6", "ESP", "AH"}));
    // The raw-socket binding needs "Data"; the protocol selects.
    const CZuDTD* request = f.ip.m_pDataRequest;
    auto withData = NewValue(request);
    auto* st = static_cast<CZuDVStructured*>(withData.get());
    const auto* rt = dynamic_cast<const CZuDTDMembered*>(request);
    static_cast<CZuDVInteger*>(st->GetOrCreateSubVal(rt->GetMbrIdxByName("Protocol"), ZU_DV_MBR_DEFAULTS))->SetVal(99);
    st->GetOrCreateSubVal(rt->GetMbrIdxByName("Data"), ZU_DV_MBR_DEFAULTS);
    EXPECT_TRUE(all[0]->AppliesTo(withData.get(), nullptr));
    // A primitive without "Data" (an "Open Request" of that protocol) carries nothing.
    const CZuDTD* openType = f.ip.m_pTCPIPControl->FindRegisteredType("Open Request")->GetType();
    auto open = NewValue(openType);
    static_cast<CZuDVInteger*>(
        static_cast<CZuDVStructured*>(open.get())
            ->GetOrCreateSubVal(dynamic_cast<const CZuDTDMembered*>(openType)->GetMbrIdxByName("Protocol"),
                                ZU_DV_MBR_DEFAULTS))
        ->SetVal(99);
    EXPECT_FALSE(all[0]->AppliesTo(open.get(), nullptr));
    static_cast<CZuDVInteger*>(st->GetOrCreateSubVal(rt->GetMbrIdxByName("Protocol"), 0))->SetVal(98);
    EXPECT_FALSE(all[0]->AppliesTo(withData.get(), nullptr));
    // Upper PCOs of each network layer.
    auto uppers = [](const CZuPCO* p) {
        Strings ids;
        for (const CZuPCO::CTransformer* t : p->GetTransformersUp())
            ids.emplace_back(t->GetUpper()->GetIdText());
        return ids;
    };
    EXPECT_EQ(uppers(f.ip.m_pESP), (Strings{"UDP", "TCP", "IPv4", "IPv6"}));
    EXPECT_EQ(uppers(f.ip.m_pAH), (Strings{"ESP", "UDP", "TCP", "IPv4", "IPv6"}));
}

TEST(IPLayer, ControlPrimitivesInTheirOrder)
{
    for (bool newNaming : {true, false}) {
        CFamily f(newNaming);
        const CZuPCO* pco = f.ip.m_pTCPIPControl;
        ASSERT_EQ(pco->GetRegisteredTypeCount(), 16);
        Strings names;
        std::vector<DWORD> flags;
        for (int32_t i = 0; i < 16; ++i) {
            names.emplace_back(pco->GetRegisteredType(i)->GetIdText());
            flags.push_back(pco->GetRegisteredType(i)->GetRegFlags());
        }
        const char* hs = newNaming ? "TLS Handshake Confirm" : "TLS Handshake Indication";
        const char* cv = newNaming ? "TLS Certificate Verify Confirm" : "TLS Certificate Verify Indication";
        EXPECT_EQ(names, (Strings{"Open Request", "Open Confirm", "Close Request", "Close Indication",
                                  "Connect Request", "Connect Confirm", "Connect Reject", "Listen Request",
                                  "Accept Indication", "TLS Handshake Request", hs, "TLS Certificate Verify Request",
                                  cv, "Data Request", "Data Indication", "DSCP Setup Request"}));
        EXPECT_EQ(flags, (std::vector<DWORD>{16, 32, 16, 32, 16, 32, 32, 16, 32, 16, 32, 16, 32, 16, 32, 16}));
        // The numbers, as the first 32 bits of each primitive's encoding.
        std::vector<int64_t> numbers;
        const bool marker = newNaming;
        for (int32_t i = 0; i < 16; ++i) {
            auto v = NewValue(pco->GetRegisteredType(i)->GetType());
            const Bytes b = Encode(v.get());
            const size_t at = marker ? 1 : 0;
            ASSERT_GE(b.size(), at + 4);
            numbers.push_back(int64_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
        }
        EXPECT_EQ(numbers, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 15, 6, 7, 9, 10, 11, 12, 13, 14, 16}));
        const CZuDTD* indication = pco->FindRegisteredType("Data Indication")->GetType();
        const Strings members = MemberNames(indication);
        EXPECT_EQ(std::find(members.begin(), members.end(), "Sequence number") != members.end(), !newNaming);
        auto open = NewValue(pco->FindRegisteredType("Open Request")->GetType());
        EXPECT_EQ(Made(open.get(), "Protocol"), 17);
        EXPECT_EQ(f.ip.m_pDataRequest, pco->FindRegisteredType("Data Request")->GetType());
        EXPECT_EQ(ZuGetIPChecksumTypes().pDataIndication, indication);
    }
}
