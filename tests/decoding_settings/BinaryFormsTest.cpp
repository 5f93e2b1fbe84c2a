// The binary forms: the field archive's port maps, items, ranges, set-up record and socket
// addresses, and the settings record in its current and older versions, from byte vectors
// built by hand after the stated layouts.
#include "decoding_settings/binary/FieldArchive.h"
#include "decoding_settings/decoding_settings.h"
#include "foundation/errors/ArchiveException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Bytes written by a routine through a byte stream.
Bytes Write(const std::function<void(CZuByteStream&)>& body)
{
    CMemFile f;
    CZuByteStream s(f, true);
    body(s);
    return f.GetData();
}

void Put32(Bytes& b, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i)));
}

Bytes ItemBytes(BYTE ver, bool enabled, int32_t proto, std::vector<std::pair<int32_t, int32_t>> ranges,
                bool odd = false, bool even = false, int32_t priority = 0)
{
    Bytes b = {ver, static_cast<BYTE>(enabled)};
    Put32(b, proto);
    Put32(b, 16);
    for (int i = 0; i < 16; ++i) {
        const auto r = i < static_cast<int>(ranges.size()) ? ranges[i] : std::make_pair(-1, -1);
        Put32(b, r.first);
        Put32(b, r.second);
    }
    if (ver >= 2) {
        b.push_back(odd);
        b.push_back(even);
        Put32(b, priority);
    }
    return b;
}

template <class F> bool LoadFrom(const Bytes& bytes, F body)
{
    CMemFile f(bytes.data(), bytes.size());
    CZuFieldArchive ar(&f, false);
    return body(ar);
}

std::unique_ptr<CDecodingSettings> NewRecord()
{
    return std::make_unique<CDecodingSettings>();
}

Bytes StoreRecord(CDecodingSettings& r)
{
    CMemFile f;
    EXPECT_TRUE(r.Serialize(f, true));
    return f.GetData();
}

bool LoadRecord(const Bytes& bytes, CDecodingSettings& r)
{
    CMemFile f(bytes.data(), bytes.size());
    return r.Serialize(f, false);
}

} // namespace

TEST(BinaryFormsTest, PortMapSetBytes)
{
    IPPortMapSet set;
    IPPortMapItem ntp;
    ntp.proto = IPP_NTP;
    CString error;
    ASSERT_TRUE(IPPortMapItem::ParsePorts(ntp, "5000-6000 odd", error));
    ntp.m_Priority = 7;
    set[IPT_UDP].SetItem(IPP_NTP, ntp);
    IPPortMapItem dns = ntp;
    dns.proto = IPP_DNS;
    dns.m_Odd = false;
    dns.m_Ports[0] = {53, -1};
    dns.m_Priority = 0;
    set[IPT_UDP].SetItem(IPP_DNS, dns);
    CMemFile f;
    CZuFieldArchive out(&f, true);
    ASSERT_TRUE(ZuSerializePortMaps(out, set));
    Bytes expected = {2};
    Put32(expected, 5);
    expected.push_back(1);
    Put32(expected, 2);
    for (BYTE b : ItemBytes(2, true, IPP_DNS, {{53, -1}}))
        expected.push_back(b);
    for (BYTE b : ItemBytes(2, true, IPP_NTP, {{5000, 6000}}, true, false, 7))
        expected.push_back(b);
    for (int t = 1; t < 5; ++t) {
        expected.push_back(1);
        Put32(expected, 0);
    }
    EXPECT_EQ(expected, f.GetData());
    // Read back: odd, even and priority kept; no "All Packets", so no defaults are merged.
    IPPortMapSet back;
    ASSERT_TRUE(LoadFrom(f.GetData(), [&](CZuFieldArchive& ar) { return ZuSerializePortMaps(ar, back); }));
    EXPECT_TRUE(back.SameItems(set));
    int transport = IPT_UDP;
    EXPECT_EQ(IPP_ALL_PACKETS, ZuFindIPProtocol(back, transport, 5002, 1)) << "odd kept";
}

TEST(BinaryFormsTest, OlderItemsAndSets)
{
    // Item version 1: no odd, even or priority.
    Bytes v1 = ItemBytes(1, true, IPP_NTP, {{5000, 6000}});
    IPPortMapItem item;
    item.m_Odd = true;
    item.m_Priority = 5;
    ASSERT_TRUE(LoadFrom(v1, [&](CZuFieldArchive& ar) { return item.SerializeFields(ar); }));
    EXPECT_FALSE(item.m_Odd);
    EXPECT_EQ(0, item.m_Priority);
    EXPECT_EQ(6000, item.m_Ports[0].m_max);
    // Failures: proto 109, a negative proto, more than 16 ranges, a newer version.
    for (const Bytes& bad : {ItemBytes(2, true, 109, {}), ItemBytes(2, true, -1, {}), ItemBytes(3, true, 1, {})})
        EXPECT_FALSE(LoadFrom(bad, [&](CZuFieldArchive& ar) { return item.SerializeFields(ar); }));
    Bytes many = ItemBytes(2, true, 1, {});
    many[6] = 17;
    EXPECT_FALSE(LoadFrom(many, [&](CZuFieldArchive& ar) { return item.SerializeFields(ar); }));

    // A version-1 set of six maps: the first five are taken, proto 32 is skipped.
    Bytes set1 = {1};
    Put32(set1, 6);
    for (int t = 0; t < 6; ++t) {
        set1.push_back(1);
        Put32(set1, t == 0 ? 2 : (t == 5 ? 1 : 0));
        if (t == 0) {
            for (BYTE b : ItemBytes(1, true, IPP_DNS, {{53, -1}}))
                set1.push_back(b);
            for (BYTE b : ItemBytes(1, true, IPP_GRE_OBSOLETE, {{1, -1}}))
                set1.push_back(b);
        }
        if (t == 5)
            for (BYTE b : ItemBytes(1, true, IPP_NTP, {{123, -1}}))
                set1.push_back(b);
    }
    IPPortMapSet set;
    ZuResetPortMaps(set, true);
    ASSERT_TRUE(LoadFrom(set1, [&](CZuFieldArchive& ar) { return ZuSerializePortMaps(ar, set); }));
    EXPECT_EQ(1, set[IPT_UDP].GetCount());
    for (int t = 1; t < 5; ++t)
        EXPECT_EQ(0, set[t].GetCount()) << t;
    // Counts out of range.
    Bytes seven = {1};
    Put32(seven, 7);
    Bytes six = {2};
    Put32(six, 6);
    Bytes negative = {2};
    Put32(negative, -1);
    for (const Bytes& bad : {seven, six, negative})
        EXPECT_FALSE(LoadFrom(bad, [&](CZuFieldArchive& ar) { return ZuSerializePortMaps(ar, set); }));
}

TEST(BinaryFormsTest, NewDefaultsMergedUnderAllPackets)
{
    struct Case
    {
        bool withAll;
        bool allEnabled;
        const char* allPorts;
        const char* dns; // the DNS/UDP item afterwards
    } cases[] = {
        {false, true, "1-65535", "none"},
        {true, true, "1-65535", "on"},
        {true, false, "1-65535", "off"},
        {true, true, "100-200", "off"},
    };
    for (const Case& c : cases) {
        IPPortMapSet saved;
        if (c.withAll) {
            IPPortMapItem all;
            all.proto = IPP_ALL_PACKETS;
            CString error;
            IPPortMapItem::ParsePorts(all, c.allPorts, error);
            all.m_Enabled = c.allEnabled;
            saved[IPT_ANY].SetItem(IPP_ALL_PACKETS, all);
        }
        CMemFile f;
        CZuFieldArchive out(&f, true);
        ASSERT_TRUE(ZuSerializePortMaps(out, saved));
        IPPortMapSet back;
        ASSERT_TRUE(LoadFrom(f.GetData(), [&](CZuFieldArchive& ar) { return ZuSerializePortMaps(ar, back); }));
        IPPortMapItem dns;
        const std::string state =
            !ZuLookupPortItem(back, IPT_UDP, IPP_DNS, dns) ? "none" : (dns.m_Enabled ? "on" : "off");
        EXPECT_EQ(std::string(c.dns), state) << c.allPorts << " " << c.allEnabled;
    }
}

TEST(BinaryFormsTest, SetupRecordAndSocketAddresses)
{
    IPSetup setup;
    setup.Flags = 0x01020304;
    CMemFile f;
    CZuFieldArchive out(&f, true);
    ASSERT_TRUE(setup.SerializeFields(out));
    Bytes expected = {23, 4, 3, 2, 1};
    const std::string text = "Marlowin 1.0.0";
    for (int i = 0; i < 128; ++i)
        expected.push_back(i < static_cast<int>(text.size()) ? static_cast<BYTE>(text[i]) : 0);
    EXPECT_EQ(expected, f.GetData());
    ZuSetSoftwareVersionTextHook([] { return CString('v', 200); });
    CMemFile g;
    CZuFieldArchive out2(&g, true);
    ASSERT_TRUE(setup.SerializeFields(out2));
    ZuSetSoftwareVersionTextHook(nullptr);
    EXPECT_EQ(std::string(124, 'v') + "...", std::string(setup.softwareVersion));
    EXPECT_EQ(133u, g.GetData().size());
    // Version 13: "ver" and "Flags" only, the text all zero.
    IPSetup old;
    std::strcpy(old.softwareVersion, "stale");
    ASSERT_TRUE(LoadFrom({13, 9, 0, 0, 0}, [&](CZuFieldArchive& ar) { return old.SerializeFields(ar); }));
    EXPECT_EQ(9, old.Flags);
    EXPECT_EQ(0, old.softwareVersion[0]);
    EXPECT_FALSE(LoadFrom({24, 9, 0, 0, 0}, [&](CZuFieldArchive& ar) { return old.SerializeFields(ar); }));

    for (const char* text : {"192.0.2.7:5300", "[2001:db8::1]:853", "10.1.2.3"}) {
        CSockAddr a;
        ASSERT_TRUE(a.FromString(text));
        CMemFile m;
        CZuFieldArchive w(&m, true);
        ASSERT_TRUE(ZuSerializeSockAddr(w, a));
        CSockAddr b;
        ASSERT_TRUE(LoadFrom(m.GetData(), [&](CZuFieldArchive& ar) { return ZuSerializeSockAddr(ar, b); }));
        EXPECT_TRUE(a == b) << text;
    }
    CSockAddr empty, back;
    back.FromString("1.2.3.4");
    CMemFile m;
    CZuFieldArchive w(&m, true);
    ASSERT_TRUE(ZuSerializeSockAddr(w, empty));
    EXPECT_EQ((Bytes{2, 2, 0, 0, 0, 1, 0}), m.GetData());
    ASSERT_TRUE(LoadFrom(m.GetData(), [&](CZuFieldArchive& ar) { return ZuSerializeSockAddr(ar, back); }));
    EXPECT_TRUE(back.IsEmpty());
    // Too long, and a form that claims more than its length.
    EXPECT_FALSE(LoadFrom({2, 33, 0, 0, 0}, [&](CZuFieldArchive& ar) { return ZuSerializeSockAddr(ar, back); }));
    EXPECT_FALSE(
        LoadFrom({2, 3, 0, 0, 0, 1, 0xA0, 10}, [&](CZuFieldArchive& ar) { return ZuSerializeSockAddr(ar, back); }));
    // Versions 0 and 1: 16 address bytes, padding, the port low byte first.
    Bytes v0 = {0, 192, 0, 2, 9};
    v0.resize(17, 0);
    v0.push_back(0);
    v0.push_back(0x35);
    v0.push_back(0);
    ASSERT_TRUE(LoadFrom(v0, [&](CZuFieldArchive& ar) { return ZuSerializeSockAddr(ar, back); }));
    EXPECT_EQ(CString("192.0.2.9:53"), back.ToString());
}

TEST(BinaryFormsTest, RecordRoundTripIsByteExact)
{
    auto r = NewRecord();
    ZuResetPortMaps(r->m_IPPortMaps, true);
    r->m_SsnMaps[kZuSharedLink].SetDefaults(true);
    r->m_LinkCodes[3] = 17;
    r->m_KeyLogFile = "/home/me/keys.log";
    r->m_LayerProtocolMarks[3] = 1;
    r->m_PairTable.m_Count = 3;
    for (int i = 0; i < 3; ++i)
        r->m_PairTable.m_Entries[i].m_Value1 = 10 + i;
    r->m_AddressPairs.m_Count = 2;
    r->m_AddressPairs.m_Entries[1].m_Address1.FromString("192.0.2.1:5060");
    r->m_LinkFilters.m_Filters[3].SetText(0, "INVITE");
    r->m_LinkFilters.m_Filters[3].m_Cics.Set(40, false);
    r->m_LinkFilters.m_Filters[3].m_IntArray.Add(9);
    r->m_FilterSets.m_Selectors[2] = 5;
    r->m_Table1040[1039] = 0x5A;
    r->m_Limits[9] = 1200;
    const Bytes first = StoreRecord(*r);
    // The fuzz seeds of the settings record are these bytes (scripts: ZU_FUZZ_SEED_DIR=...).
    if (const char* dir = std::getenv("ZU_FUZZ_SEED_DIR")) {
        std::ofstream seed(std::string(dir) + "/record-v46", std::ios::binary);
        seed.put(0);
        seed.write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
    }
    EXPECT_EQ(46, first[0]);
    EXPECT_EQ(3, first[1]);
    EXPECT_EQ(17, first[2 + 3]);
    // The enable bytes of links with code 254 are cleared by every pass.
    EXPECT_EQ(0, r->m_LinkFilters.m_Filters[0].m_Enable);
    EXPECT_EQ(3, r->m_LinkFilters.m_Filters[3].m_Enable);
    auto back = NewRecord();
    ASSERT_TRUE(LoadRecord(first, *back));
    const Bytes second = StoreRecord(*back);
    auto again = NewRecord();
    ASSERT_TRUE(LoadRecord(second, *again));
    EXPECT_EQ(second, StoreRecord(*again));
    EXPECT_TRUE(again->SameAs(*back));
    EXPECT_EQ(CString("/home/me/keys.log"), back->m_KeyLogFile);
    EXPECT_EQ(1, back->m_LayerProtocolMarks[3]);
    EXPECT_EQ(12, back->m_PairTable.m_Entries[2].m_Value1);
    EXPECT_EQ(CString("192.0.2.1:5060"), back->m_AddressPairs.m_Entries[1].m_Address1.ToString());
    EXPECT_FALSE(back->m_LinkFilters.m_Filters[3].m_Cics.Contains(40));
    EXPECT_EQ(1200, back->m_Limits[9]);
    EXPECT_EQ(18, back->m_SsnMaps[kZuSharedLink].GetSize());
    EXPECT_TRUE(back->m_IPPortMaps.SameItems(r->m_IPPortMaps));
    // The marked name goes out in brackets.
    const std::string text(second.begin(), second.end());
    EXPECT_NE(std::string::npos, text.find(std::string("[SIP]\0", 6)));
    // Every cut of the stream fails cleanly.
    for (size_t cut : {size_t(0), size_t(1), size_t(40), second.size() / 2, second.size() - 1}) {
        auto partial = NewRecord();
        EXPECT_FALSE(LoadRecord(Bytes(second.begin(), second.begin() + cut), *partial)) << cut;
    }
}

TEST(BinaryFormsTest, RecordCountsAndVersionsRefused)
{
    auto r = NewRecord();
    Bytes newer = StoreRecord(*r);
    newer[0] = 47;
    auto x = NewRecord();
    EXPECT_FALSE(LoadRecord(newer, *x));
    // The pair-table count lies after a known prefix: find it by storing a record with a
    // marked count and patching it.
    r->m_PairTable.m_Count = 1;
    r->m_PairTable.m_Entries[0].m_Kind = 0xEE;
    r->m_PairTable.m_Entries[0].m_Value1 = 0x11223344;
    const Bytes base = StoreRecord(*r);
    const Bytes marker = {0xEE, 0x44, 0x33, 0x22, 0x11};
    const auto at = std::search(base.begin(), base.end(), marker.begin(), marker.end());
    ASSERT_NE(base.end(), at);
    const size_t countAt = static_cast<size_t>(at - base.begin()) - 4;
    for (int32_t count : {101, -1, 1000000}) {
        Bytes bad = base;
        for (int i = 0; i < 4; ++i)
            bad[countAt + i] = static_cast<BYTE>(static_cast<uint32_t>(count) >> (8 * i));
        EXPECT_FALSE(LoadRecord(bad, *x)) << count;
    }
}

TEST(BinaryFormsTest, Version13Record)
{
    auto tmpl = NewRecord();
    const Bytes bytes = Write([&](CZuByteStream& s) {
        BYTE v = 13;
        s.Int(v);
        uint32_t flags = 1;
        s.Int(flags);
        CZuLinkFilterSet filters = tmpl->m_LinkFilters;
        filters.Serialize(s, tmpl->m_LinkFilters);
        BYTE mode = 1;
        s.Int(mode);
        CZuFilterSets sets = tmpl->m_FilterSets;
        sets.Serialize(s, tmpl->m_FilterSets);
        for (BYTE b : {0, 1, 2, 3, 4, 5}) // legacy link values: version 0 and five values
            s.Int(b);
        BYTE tv = 2;
        s.Int(tv);
        BYTE table[1040];
        std::memset(table, 0xAB, sizeof table);
        s.Bytes(table, sizeof table);
        for (BYTE b : {1, 108})
            s.Int(b);
        int32_t pairs = 0;
        s.Int(pairs);
        char layer[256] = "DNS";
        s.Bytes(layer, sizeof layer);
        int32_t signedValue = 77;
        s.Int(signedValue);
    });
    auto r = NewRecord();
    ASSERT_TRUE(LoadRecord(bytes, *r));
    for (int k = 0; k < kZuLinkCount; ++k)
        EXPECT_EQ(0, r->m_LinkFilters.m_Filters[k].m_Enable) << k;
    EXPECT_EQ(3, r->m_LinkFilters.m_Filters[kZuSharedLink].m_Enable);
    EXPECT_EQ(0x13u, r->m_Flags);
    EXPECT_EQ(1, r->m_FilterMode);
    EXPECT_EQ(0xAB, r->m_Table1040[500]);
    EXPECT_EQ(77, r->m_SignedValue);
    ASSERT_EQ(7, r->m_LayerProtocols.GetSize());
    EXPECT_EQ(CString("DNS"), r->m_LayerProtocols[6]);
    for (const t_ssn_map& m : r->m_SsnMaps)
        EXPECT_EQ(0, m.GetSize());
    EXPECT_TRUE(r->m_IPPortMaps.SameItems(ZuGetDefaultPortMaps()));
    EXPECT_EQ(0, r->m_Limits[0]);
    EXPECT_EQ(1023u, r->m_LimitMask);
}

TEST(BinaryFormsTest, Versions41And42FromTheCurrentLayout)
{
    auto r = NewRecord();
    r->m_LayerProtocols.RemoveAll();
    r->m_LayerProtocolMarks.RemoveAll();
    for (const char* name : {"[]", "[SIP]"}) {
        r->m_LayerProtocols.Add(name);
        r->m_LayerProtocolMarks.Add(0);
    }
    r->m_LayerMode = 1;
    for (int i = 0; i < 10; ++i)
        r->m_Limits[i] = 1200;
    std::memcpy(r->m_Table1040 + 1036, "0END", 4);
    const Bytes current = StoreRecord(*r);
    const Bytes marker = {'0', 'E', 'N', 'D'};
    const auto end = std::search(current.begin(), current.end(), marker.begin(), marker.end());
    ASSERT_NE(current.end(), end);
    const size_t modeAt = static_cast<size_t>(end - current.begin()) + 4 + 4; // after the pair count
    ASSERT_EQ(1, current[modeAt]);

    // Version 46 itself: "[]" stays unmarked with its brackets, "[SIP]" comes back marked.
    auto back = NewRecord();
    ASSERT_TRUE(LoadRecord(current, *back));
    ASSERT_EQ(2, back->m_LayerProtocols.GetSize());
    EXPECT_EQ(CString("[]"), back->m_LayerProtocols[0]);
    EXPECT_EQ(0, back->m_LayerProtocolMarks[0]);
    EXPECT_EQ(CString("SIP"), back->m_LayerProtocols[1]);
    EXPECT_EQ(1, back->m_LayerProtocolMarks[1]);
    EXPECT_EQ(1, back->m_LayerMode);

    // Version 42: no layer mode byte (derived: 2 for names), one limit for limits 0 to 2.
    Bytes v42(current.begin(), current.end() - 40);
    v42.erase(v42.begin() + static_cast<std::ptrdiff_t>(modeAt));
    v42[0] = 42;
    Put32(v42, 1200);
    auto r42 = NewRecord();
    ASSERT_TRUE(LoadRecord(v42, *r42));
    EXPECT_EQ(2, r42->m_LayerMode);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i < 3 ? 1200 : 3600, r42->m_Limits[i]) << i;
    // Version 41: no limits stored at all: ten zeros.
    Bytes v41(v42.begin(), v42.end() - 4);
    v41[0] = 41;
    auto r41 = NewRecord();
    ASSERT_TRUE(LoadRecord(v41, *r41));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(0, r41->m_Limits[i]) << i;
}

TEST(BinaryFormsTest, LinkFilterVersion17WithItsCircuitBitmap)
{
    // Version 17: a 2048-byte bitmap (bit n of byte n / 8 for circuit n; bit 5 of byte 32 the
    // polarity), no second value set before version 13 only, the dropped bytes of 17 and 18.
    const Bytes bytes = Write([](CZuByteStream& s) {
        BYTE w = 17, enable = 1;
        s.Int(w);
        s.Int(enable);
        CZuValue34 v;
        for (int i = 0; i < 3; ++i)
            s.Bytes(v.m_Bytes, 34);
        BYTE bitmap[2048] = {};
        bitmap[0] = 0x06;         // circuits 1 and 2
        bitmap[32] = 0x20 | 0x01; // polarity 1; circuit 256
        bitmap[2047] = 0x80;      // circuit 16383
        s.Bytes(bitmap, sizeof bitmap);
        BYTE dropped = 1, category = 0xF3;
        s.Int(dropped);
        s.Int(category);
        char text[40] = "@";
        s.Bytes(text, 40);
        std::strcpy(text, "INVITE");
        s.Bytes(text, 40);
        int16_t v16 = 4;
        s.Int(v16);
        BYTE ones[16];
        std::memset(ones, 0xFF, 16);
        s.Bytes(ones, 16);
        BYTE b8 = 255;
        s.Int(b8);
        int32_t n1 = 7, n2 = -1;
        s.Int(n1);
        s.Int(n2);
        s.Bytes(v.m_Bytes, 34);
        s.Bytes(v.m_Bytes, 34);
        BYTE big[2048] = {};
        s.Bytes(big, sizeof big); // dropped (17 and 18)
        int32_t n3 = 3, n4 = 4;
        s.Int(n3);
        s.Int(n4);
        BYTE block16[16] = {0, 1, 0, 0, 0, 0, 0, 0};
        s.Bytes(block16, 16);
        BYTE zero = 0;
        s.Int(zero);
        s.Bytes(v.m_Bytes, 34);
        s.Bytes(v.m_Bytes, 34);
        BYTE block768[768] = {};
        s.Bytes(block768, 768);
        BYTE three[3] = {};
        s.Bytes(three, 3);
        BYTE regexp = 1, d1 = 0, d2 = 0, d3 = 0;
        s.Int(regexp);
        s.Int(d1);
        s.Int(d2);
        s.Int(d3);
        BYTE e = 1;
        s.Int(e);
        s.Bytes(v.m_Bytes, 34);
        s.Bytes(v.m_Bytes, 34);
        BYTE flag = 1, byte = 0;
        s.Int(flag);
        s.Int(byte);
    });
    LinkFilter f;
    f.m_IntArray.Add(5);
    CMemFile m(bytes.data(), bytes.size());
    CZuByteStream s(m, false);
    ASSERT_TRUE(f.Serialize(s));
    EXPECT_EQ(bytes.size(), m.GetPosition()) << "every byte of the version taken";
    EXPECT_EQ(1, f.m_Cics.m_Polarity);
    for (int32_t n : {1, 2, 256, 16383})
        EXPECT_TRUE(f.m_Cics.Contains(n)) << n;
    for (int32_t n : {0, 3, 255, 257, 16382})
        EXPECT_FALSE(f.m_Cics.Contains(n)) << n;
    EXPECT_TRUE(f.m_Cics.Contains(20000)) << "circuits beyond the bitmap follow the polarity";
    EXPECT_EQ(CString("INVITE"), f.GetText(1));
    EXPECT_EQ(7, f.m_Number1);
    EXPECT_EQ(4, f.m_Number4);
    EXPECT_EQ(1, f.m_RegExpTexts);
    EXPECT_TRUE(f.m_Endpoints.m_Address1.IsEmpty());
    EXPECT_EQ(1, f.m_Byte19) << "older versions: 1";
    EXPECT_EQ(-1, f.m_Number64a);
    EXPECT_EQ(0, f.m_IntArray.GetSize()) << "older versions: emptied";
}
