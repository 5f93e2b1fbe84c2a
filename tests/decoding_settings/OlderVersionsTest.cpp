// The settings record read in every older version: each vector is put together byte by byte
// after the stored layout of its version (no writer of ours is called to make it), read, and
// checked field by field: the fields the version carries hold the vector's values, the others
// keep the defaults or the conversion the reader makes for them.
#include "decoding_settings/binary/FieldArchive.h"
#include "decoding_settings/decoding_settings.h"
#include "decoding_settings/trace/TraceHeader.h"

#include "TraceTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

void Put8(Bytes& b, int v)
{
    b.push_back(static_cast<BYTE>(v));
}

void Put16(Bytes& b, int v)
{
    for (int i = 0; i < 2; ++i)
        b.push_back(static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i)));
}

void Put32(Bytes& b, int64_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(static_cast<uint64_t>(v) >> (8 * i)));
}

void Put64(Bytes& b, int64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<BYTE>(static_cast<uint64_t>(v) >> (8 * i)));
}

void Fill(Bytes& b, size_t count, BYTE value)
{
    b.insert(b.end(), count, value);
}

void Text(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

void FixedText(Bytes& b, const std::string& text, size_t size)
{
    Bytes field(size, 0);
    std::memcpy(field.data(), text.data(), text.size());
    b.insert(b.end(), field.begin(), field.end());
}

// A socket address in its compact form (version 2): the length, then the packed bytes.
void EmptyAddress(Bytes& b)
{
    Put8(b, 2);
    Put32(b, 2);
    Put8(b, 1);
    Put8(b, 0);
}

void Ipv4Address(Bytes& b, BYTE a, BYTE c, BYTE d, BYTE e, uint16_t port)
{
    Put8(b, 2);
    Put32(b, 8);
    for (BYTE x : {BYTE(1), BYTE(0xA0), a, c, d, e})
        Put8(b, x);
    Put16(b, port);
}

// One link filter, version 25, at its defaults except for the first text.
void LinkFilterV25(Bytes& b, const std::string& text1)
{
    Put8(b, 25);
    Put8(b, 3);
    Fill(b, 3 * 34, 0xFF);
    Put8(b, 0); // circuits: version, polarity, count
    Put32(b, 1);
    Put32(b, 0);
    Put8(b, 255);
    FixedText(b, text1, 40);
    FixedText(b, "@", 40);
    Put16(b, -1);
    Fill(b, 16, 0xFF);
    Put8(b, 0);
    Put32(b, -1);
    Put32(b, -1);
    Fill(b, 4 * 34, 0xFF);
    Put32(b, -1);
    Put32(b, -1);
    Fill(b, 16, 0); // the 16-byte block: version 0, flag, 5 bytes, flag, 8 bytes
    Fill(b, 768 + 3 + 1 + 1, 0);
    Put8(b, 2); // the endpoint block
    EmptyAddress(b);
    Fill(b, 34, 0xFF);
    EmptyAddress(b);
    Fill(b, 34, 0xFF);
    Put8(b, 1);
    Put8(b, 1);
    Put8(b, 1);
    Put8(b, 0);
    Put8(b, 0);
    Put64(b, -1);
    Put64(b, -1);
    Put8(b, 0); // the integer array: version, count
    Put32(b, 0);
}

// The link filters, set version 1: five records (links 0 to 3 and the shared one), then the
// byte after them.
void LinkFilters(Bytes& b)
{
    Put8(b, 1);
    for (int i = 0; i < 5; ++i)
        LinkFilterV25(b, "T" + std::to_string(i));
    Put8(b, 0);
}

// The filter sets, version 6, no set selected.
void FilterSets(Bytes& b)
{
    Put8(b, 6);
    Put8(b, 9);
    for (int i = 0; i < 10; ++i)
        Put32(b, 0x1000000);
    Fill(b, 400, 0x11);
    Put8(b, 3);
    Put32(b, 120);
    Put32(b, 2);
    Put32(b, 5);
    Put32(b, 7);
}

// One subsystem-map unit: the 20-byte record of versions below 40, else unit version 2.
void SsnUnit(Bytes& b, int v)
{
    if (v < 40) {
        Bytes legacy(20, 0);
        legacy[0] = 146;
        legacy[1] = 1;
        legacy[4] = 9;
        legacy[8] = 1;
        legacy[12] = 44; // not present: -1
        legacy[17] = 2;
        legacy[18] = 8;
        b.insert(b.end(), legacy.begin(), legacy.end());
        return;
    }
    Put8(b, 2);
    Text(b, "146");
    Text(b, "");
    Put32(b, 9);
    Put32(b, -1);
    Put8(b, 2);
    Put8(b, 0);
    Put8(b, 8);
    Put8(b, 1);
}

// The port-map set with DNS on UDP port 5353 only.
void PortMaps(Bytes& b)
{
    Put8(b, 2);
    Put32(b, 5);
    Put8(b, 1);
    Put32(b, 1);
    Put8(b, 2);
    Put8(b, 1);
    Put32(b, IPP_DNS);
    Put32(b, 16);
    for (int i = 0; i < 16; ++i) {
        Put32(b, i == 0 ? 5353 : -1);
        Put32(b, -1);
    }
    Put8(b, 0);
    Put8(b, 0);
    Put32(b, 0);
    for (int t = 1; t < 5; ++t) {
        Put8(b, 1);
        Put32(b, 0);
    }
}

// The param block's own version alternates so that both of its forms are read.
int ParamVersion(int v)
{
    return v % 2 == 0 ? 2 : 1;
}

constexpr uint32_t kStoredFlags = 0x40000001; // bits 0x2, 0x8 and 0x10 clear

// pairCount is the stored address-pair count and pairEntries the entries that follow it (two
// set ones, then empty ones).
Bytes RecordBytes(int v, int pairCount = 2, int pairEntries = 2)
{
    Bytes b;
    Put8(b, v);
    if (v >= 29) {
        Put8(b, 3);
        for (int k = 0; k < 32; ++k)
            Put8(b, k == 0 ? 17 : (k == 1 ? 254 : 4));
    }
    Put32(b, kStoredFlags);
    if (v >= 10) {
        LinkFilters(b);
        Put8(b, 2);
    }
    if (v != 0 && v != 34) FilterSets(b);
    if (v < 41) {
        if (v >= 26) Fill(b, 33, 0x77);
        if (v >= 10) {
            Put8(b, 1);
            Fill(b, 17, 3);
        }
        if (v >= 16) Fill(b, 33, 0x66);
    }
    if (v >= 29) {
        Put32(b, 11);
        Put32(b, 12);
    }
    if (v >= 32) Put32(b, 13);
    if (v >= 5) {
        Put8(b, 2);
        for (int i = 0; i < 1040; ++i)
            Put8(b, i % 251);
    }
    if (v >= 6 && v <= 28) Put8(b, 1);
    if (v >= 7 && v <= 18) Put8(b, 108);
    if (v >= 8) {
        Put32(b, 2);
        for (int e = 1; e >= 0; --e) { // the last entry first
            Put8(b, 10 + e);
            Put32(b, 100 + e);
            Fill(b, 34, static_cast<BYTE>(0x20 + e));
            Put32(b, 200 + e);
            Fill(b, 34, static_cast<BYTE>(0x30 + e));
            Put32(b, 300 + e);
        }
    }
    if (v >= 9 && v <= 18) {
        FixedText(b, "DNS", 256);
    } else if (v >= 19 && v <= 36) {
        Text(b, "DNS");
    } else if (v >= 37) {
        if (v >= 43) Put8(b, 1);
        Put32(b, 2);
        Text(b, "[SIP]");
        Text(b, "TCP");
    }
    if (v >= 30 && v <= 37) Put8(b, 1);
    if (v == 31 || v == 32) Fill(b, 4, 1);
    if (v >= 12) Put32(b, 77);
    if (v >= 14) {
        // One unit in map 0 and in map 32; maps 1 to 32 are stored from version 27.
        for (int i = 0; i < (v >= 27 ? 33 : 1); ++i) {
            const int n = (i == 0 || i == 32) ? 1 : 0;
            Put32(b, n);
            for (int u = 0; u < n; ++u)
                SsnUnit(b, v);
        }
    }
    if (v >= 18 && v <= 25) Put8(b, 1);
    if (v >= 26)
        for (int i = 0; i < 33; ++i)
            Put8(b, i % 2);
    if (v >= 22) {
        Put8(b, 1);
        Text(b, "/k.log");
    }
    if (v >= 24) {
        Put8(b, pairCount);
        for (int e = 0; e < pairEntries; ++e) {
            if (e == 0) {
                Ipv4Address(b, 192, 0, 2, 1, 5060);
                EmptyAddress(b);
                Put8(b, 1);
            } else if (e == 1) {
                EmptyAddress(b);
                Ipv4Address(b, 198, 51, 100, 7, 53);
                Put8(b, 0);
            } else {
                EmptyAddress(b);
                EmptyAddress(b);
                Put8(b, 1);
            }
        }
    }
    if (v >= 25) {
        const int p = ParamVersion(v);
        Put8(b, p);
        Put8(b, 5);
        if (p == 1) Fill(b, 3, 0xEE);
        Fill(b, 240, 0x42);
        if (p >= 2) Put8(b, 9);
    }
    if (v >= 28) PortMaps(b);
    if (v >= 39) {
        Put8(b, 1);
        Put8(b, 0);
        Put8(b, 1);
    }
    if (v >= 44) {
        const int n = v >= 46 ? 10 : (v == 45 ? 9 : 8);
        for (int i = 0; i < n; ++i)
            Put32(b, 1000 + i);
    } else if (v >= 42) {
        Put32(b, 1200);
    }
    return b;
}

void CheckRecord(int v, const CDecodingSettings& r)
{
    const CDecodingSettings& t = CDecodingSettings::GetTemplate();
    for (int k = 0; k < kZuLinkCount; ++k) {
        const int32_t code = v < 29 ? 254 : (k == 0 ? 17 : (k == 1 ? 254 : 4));
        EXPECT_EQ(code, r.m_LinkCodes[k]) << k;
        EXPECT_EQ(code == 254 ? 0 : 3, r.m_LinkFilters.m_Filters[k].m_Enable) << k;
    }
    EXPECT_EQ(v < 33 ? (kStoredFlags | (t.m_Flags & 0x1Au)) : kStoredFlags, r.m_Flags);

    // Link filters: links 0 to 3 and the shared one stored from version 10.
    const auto& filters = r.m_LinkFilters.m_Filters;
    EXPECT_EQ(CString(v >= 10 ? "T2" : "@"), filters[2].GetText(0));
    EXPECT_EQ(CString(v >= 10 ? "T4" : "@"), filters[kZuSharedLink].GetText(0));
    EXPECT_EQ(CString("@"), filters[4].GetText(0));
    EXPECT_EQ(v >= 10 ? 0 : 1, r.m_LinkFilters.m_After);
    EXPECT_EQ(v >= 10 ? 2 : 0, r.m_FilterMode);

    const bool sets = v != 0 && v != 34;
    EXPECT_EQ(sets ? 9 : 7, r.m_FilterSets.m_Kind);
    EXPECT_EQ(sets ? 0x11 : 0, r.m_FilterSets.m_Block400[399]);
    EXPECT_EQ(sets ? 3 : 0, r.m_FilterSets.m_After);
    EXPECT_EQ(sets ? 120 : 60, r.m_FilterSets.m_Period);
    if (sets) {
        ASSERT_EQ(2, r.m_FilterSets.m_Intervals.GetSize());
        EXPECT_EQ(5u, r.m_FilterSets.m_Intervals[0]);
        EXPECT_EQ(7u, r.m_FilterSets.m_Intervals[1]);
    } else {
        EXPECT_TRUE(r.m_FilterSets.m_Intervals == t.m_FilterSets.m_Intervals);
    }

    EXPECT_EQ(v >= 29 ? 11 : 0, r.m_Values[0]);
    EXPECT_EQ(v >= 29 ? 12 : 0, r.m_Values[1]);
    EXPECT_EQ(v >= 32 ? 13 : 0, r.m_Values[2]);
    for (int i : {0, 250, 251, 1039})
        EXPECT_EQ(v >= 5 ? i % 251 : 0, r.m_Table1040[i]) << i;

    EXPECT_EQ(v >= 8 ? 2 : 0, r.m_PairTable.m_Count);
    for (int e = 0; e < 2; ++e) {
        const CZuPairEntry& p = r.m_PairTable.m_Entries[e];
        if (v >= 8) {
            EXPECT_EQ(10 + e, p.m_Kind) << e;
            EXPECT_EQ(100 + e, p.m_Value1) << e;
            EXPECT_EQ(0x20 + e, p.m_Bytes1.m_Bytes[33]) << e;
            EXPECT_EQ(200 + e, p.m_Value2) << e;
            EXPECT_EQ(0x30 + e, p.m_Bytes2.m_Bytes[0]) << e;
            EXPECT_EQ(300 + e, p.m_Value3) << e;
        } else {
            EXPECT_TRUE(p == CZuPairEntry()) << e;
        }
    }

    // The layer choice.
    std::vector<std::string> names;
    std::vector<int> marks;
    for (int64_t i = 0; i < r.m_LayerProtocols.GetSize(); ++i)
        names.emplace_back(r.m_LayerProtocols[i].GetString());
    for (int64_t i = 0; i < r.m_LayerProtocolMarks.GetSize(); ++i)
        marks.push_back(r.m_LayerProtocolMarks[i]);
    if (v < 9) {
        EXPECT_EQ(0, r.m_LayerMode);
        EXPECT_TRUE(names.empty());
    } else if (v <= 36) {
        EXPECT_EQ(2, r.m_LayerMode);
        const std::vector<std::string> expected = {"HTTP",   "HTTP/2", "HTTP/3 Content", "SIP", "ICMPv4",
                                                   "ICMPv6", "DNS"};
        EXPECT_EQ(expected, names);
        EXPECT_EQ(std::vector<int>(7, v >= 30 ? 1 : 0), marks);
    } else {
        EXPECT_EQ(v >= 43 ? 1 : 2, r.m_LayerMode);
        EXPECT_EQ((std::vector<std::string>{"SIP", "TCP"}), names);
        EXPECT_EQ((std::vector<int>{1, v == 37 ? 1 : 0}), marks);
    }
    EXPECT_EQ(v >= 12 ? 77 : -1, r.m_SignedValue);

    // Subsystem maps from version 14 on: one unit in maps 0 and 32, all others empty; before
    // version 27 maps 1 to 32 are copies of map 0.
    for (int i = 0; i < kZuLinkTableSize; ++i) {
        const int64_t n = v >= 14 && (v < 27 || i == 0 || i == 32) ? 1 : 0;
        ASSERT_EQ(n, r.m_SsnMaps[i].GetSize()) << i;
        if (n == 0) continue;
        const ssn_map_unit& u = r.m_SsnMaps[i][0];
        EXPECT_EQ(CString("146"), ZuFormatSsnList(u.m_SsnList1)) << i;
        EXPECT_EQ(0, u.m_SsnList2.GetSize()) << i;
        EXPECT_EQ(9, u.m_Value1) << i;
        EXPECT_EQ(-1, u.m_Value2) << i;
        EXPECT_EQ(2, u.m_UserKind) << i;
        EXPECT_EQ(8, u.m_AppKind) << i;
        EXPECT_EQ(0, u.m_AppKindFlag) << i;
        EXPECT_EQ(1, u.m_Active) << i;
    }

    for (int i = 0; i < kZuLinkTableSize; ++i)
        EXPECT_EQ(v < 18 ? 0 : (v <= 25 ? 1 : i % 2), r.m_LinkFlags[i]) << i;
    EXPECT_EQ(CString(v >= 22 ? "/k.log" : ""), r.m_KeyLogFile);

    if (v >= 24) {
        EXPECT_EQ(2, r.m_AddressPairs.m_Count);
        const auto& p = r.m_AddressPairs.m_Entries;
        EXPECT_EQ(CString("192.0.2.1:5060"), p[0].m_Address1.ToString());
        EXPECT_TRUE(p[0].m_Address2.IsEmpty());
        EXPECT_EQ(1, p[0].m_Flag);
        EXPECT_TRUE(p[1].m_Address1.IsEmpty());
        EXPECT_EQ(CString("198.51.100.7:53"), p[1].m_Address2.ToString());
        EXPECT_EQ(0, p[1].m_Flag);
    } else {
        EXPECT_TRUE(r.m_AddressPairs == t.m_AddressPairs);
    }
    if (v >= 25) {
        EXPECT_EQ(5, r.m_ParamBlock.m_First);
        EXPECT_EQ(0x42, r.m_ParamBlock.m_Data[0]);
        EXPECT_EQ(0x42, r.m_ParamBlock.m_Data[239]);
        EXPECT_EQ(ParamVersion(v) >= 2 ? 9 : 0, r.m_ParamBlock.m_Last);
    } else {
        EXPECT_TRUE(r.m_ParamBlock == t.m_ParamBlock);
    }

    if (v >= 28) {
        int transport = IPT_UDP;
        EXPECT_EQ(IPP_DNS, ZuFindIPProtocol(r.m_IPPortMaps, transport, 5353, 1));
        int tcp = IPT_TCP;
        EXPECT_EQ(IPP_ALL_PACKETS, ZuFindIPProtocol(r.m_IPPortMaps, tcp, 80, 40000)) << "no other item";
    } else {
        EXPECT_TRUE(r.m_IPPortMaps.SameItems(ZuGetDefaultPortMaps()));
    }
    EXPECT_EQ(v >= 39 ? 1021u : 1023u, r.m_LimitMask);
    for (int i = 0; i < 10; ++i) {
        int32_t limit = 0;
        if (v >= 44)
            limit = i < (v >= 46 ? 10 : (v == 45 ? 9 : 8)) ? 1000 + i : t.m_Limits[i];
        else if (v >= 42)
            limit = i < 3 ? 1200 : t.m_Limits[i];
        EXPECT_EQ(limit, r.m_Limits[i]) << i;
    }
    // Fields no version stores keep the template's values.
    EXPECT_EQ(t.m_OtherFlags, r.m_OtherFlags);
    EXPECT_EQ(t.m_Value31, r.m_Value31);
    EXPECT_EQ(t.m_LastValue, r.m_LastValue);
}

} // namespace

TEST(OlderVersionsTest, EveryRecordVersionFromItsLayout)
{
    // Every version from 0 to 46: each step where the layout changes and the runs between.
    for (int v = 0; v <= 46; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        const Bytes bytes = RecordBytes(v);
        auto r = std::make_unique<CDecodingSettings>();
        CMemFile f(bytes.data(), bytes.size());
        ASSERT_TRUE(r->Serialize(f, false));
        EXPECT_EQ(bytes.size(), f.GetPosition()) << "every byte of the version taken";
        CheckRecord(v, *r);
        // One byte short fails the load.
        CMemFile cut(bytes.data(), bytes.size() - 1);
        auto partial = std::make_unique<CDecodingSettings>();
        EXPECT_FALSE(partial->Serialize(cut, false));
    }
}

TEST(OlderVersionsTest, AddressPairCountBound)
{
    // Ten entries exist: a count above ten fails the load whatever follows it, never writing
    // past the table; a count whose entries are missing fails at the short read.
    struct Case
    {
        int count, entries;
        bool ok;
    } cases[] = {{0, 0, true}, {2, 2, true}, {10, 10, true}, {11, 11, false}, {255, 255, false}, {10, 9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", entries " + std::to_string(c.entries));
        for (int v : {24, 46}) {
            const Bytes bytes = RecordBytes(v, c.count, c.entries);
            auto r = std::make_unique<CDecodingSettings>();
            CMemFile f(bytes.data(), bytes.size());
            EXPECT_EQ(c.ok, r->Serialize(f, false)) << v;
            if (!c.ok) continue;
            EXPECT_EQ(c.count, r->m_AddressPairs.m_Count);
            if (c.count == 10) {
                EXPECT_TRUE(r->m_AddressPairs.m_Entries[9].m_Address1.IsEmpty());
                EXPECT_EQ(1, r->m_AddressPairs.m_Entries[9].m_Flag);
            }
        }
    }
}

namespace {

// A link filter of version w (0 to 25) with a value in every field the version carries; its
// CIC set holds circuit 8 and, with polarity set in a bitmap, what lies beyond the bitmap.
Bytes LinkFilterBytes(int w, bool polarity = false)
{
    Bytes b;
    Put8(b, w);
    Put8(b, 2);
    Bytes value1(34, 0x01);
    value1[32] = value1[33] = 0xFF;
    b.insert(b.end(), value1.begin(), value1.end());
    if (w >= 13) Fill(b, 34, 0x02);
    Fill(b, 34, 0x03);
    if (w <= 18) {
        Bytes bitmap(w <= 6 ? 256 : w <= 16 ? 1024 : 2048, 0);
        bitmap[1] = 0x01;                    // circuit 8
        bitmap[32] = polarity ? 0x20 : 0x00; // the polarity (bit 5 of octet 32: circuit 261 too)
        b.insert(b.end(), bitmap.begin(), bitmap.end());
    } else {
        Put8(b, 0);
        Put32(b, 0);
        Put32(b, 2);
        Put32(b, 8);
        Put32(b, 9);
    }
    if (w <= 22) Put8(b, w < 12 ? 2 : 1); // before version 12 a 2 reads as 1
    Put8(b, 0xF5);
    FixedText(b, "IAM", 40);
    FixedText(b, "ACM", 40);
    if (w >= 1) {
        Put16(b, 0x1234);
        Fill(b, 16, 0x16);
    }
    if (w >= 2) Put8(b, 12);
    if (w >= 3) {
        Put32(b, 101);
        if (w < 10) Fill(b, 64, 0xD1);
        Put32(b, 102);
        if (w < 10) Fill(b, 64, 0xD2);
        Fill(b, 34, 0x9A);
        Fill(b, 34, 0x9B);
    }
    if (w >= 23) {
        Fill(b, 34, 0xA0);
        Fill(b, 34, 0xA1);
    }
    if (w == 4) Fill(b, 512, 0xD4);
    if (w == 17 || w == 18) Fill(b, 2048, 0xCC);
    if (w >= 14 && w <= 16) Fill(b, 1024, 0xCD);
    if (w >= 5 && w <= 13) Fill(b, 64, 0xCE);
    if (w >= 6) {
        Put32(b, 103);
        Put32(b, 104);
    }
    if (w >= 8)
        for (BYTE x : {0, 1, 5, 5, 5, 5, 5, 1, 8, 8, 8, 8, 8, 8, 8, 8})
            Put8(b, x);
    if (w >= 9 && w <= 22) {
        Put8(b, 0);
        Fill(b, 68, 0xDD);
    }
    if (w >= 10) {
        Fill(b, 768, 0x68);
        Fill(b, 3, 0x33);
        Put8(b, 1);
    }
    if (w >= 20) Put8(b, 1);
    if (w >= 11 && w <= 22) Put8(b, 1);
    if (w >= 15 && w <= 22) Put8(b, 0x15);
    if (w >= 16 && w <= 22) Put8(b, 0x16);
    if (w >= 16) {
        const int e = w % 2 == 0 ? 2 : 1; // both forms of the endpoint block
        Put8(b, e);
        if (e >= 2) Ipv4Address(b, 203, 0, 113, 1, 2905);
        Fill(b, 34, 0xE1);
        if (e >= 2) Ipv4Address(b, 203, 0, 113, 2, 2906);
        Fill(b, 34, 0xE2);
        Put8(b, 0);
        Put8(b, 0);
    }
    if (w >= 18) Put8(b, 3);
    if (w >= 21) Put8(b, 1);
    if (w >= 22) Put8(b, 1);
    if (w >= 24) {
        Put64(b, 0x100000001ll);
        Put64(b, -7);
    }
    if (w == 24) {
        Put32(b, 0x24);
        Put32(b, 0x24);
    }
    if (w >= 25) {
        Put8(b, 0);
        Put32(b, 3);
        for (int v : {4, 5, 6})
            Put32(b, v);
    }
    return b;
}

} // namespace

TEST(OlderVersionsTest, EveryLinkFilterVersionFromItsLayout)
{
    for (int w = 0; w <= 25; ++w) {
        SCOPED_TRACE("link filter version " + std::to_string(w));
        const Bytes bytes = LinkFilterBytes(w);
        LinkFilter f;
        f.m_IntArray.Add(99); // older versions empty it
        f.m_Byte19 = 0;
        f.m_Flag21 = f.m_Flag22 = 1;
        f.m_Number64a = 5;
        CMemFile m(bytes.data(), bytes.size());
        CZuByteStream s(m, false);
        ASSERT_TRUE(f.Serialize(s));
        EXPECT_EQ(bytes.size(), m.GetPosition()) << "every byte of the version taken";
        const LinkFilter d;
        EXPECT_EQ(2, f.m_Enable);
        EXPECT_EQ(0x01, f.m_Value1.m_Bytes[0]);
        EXPECT_EQ(w >= 13 ? 0x02 : 0xFF, f.m_Value2.m_Bytes[33]);
        EXPECT_EQ(0x03, f.m_Value3.m_Bytes[0]);
        // Circuit 8 alone, whichever form carried it.
        EXPECT_EQ(0, f.m_Cics.m_Polarity);
        for (int32_t n : {0, 7, 8, 9, 2047, 2048, 8191, 8192, 16383, 20000})
            EXPECT_EQ(n == 8, f.m_Cics.Contains(n)) << n;
        EXPECT_EQ(0xF5, f.m_Category);
        EXPECT_EQ(CString("IAM"), f.GetText(0));
        EXPECT_EQ(CString("ACM"), f.GetText(1));
        EXPECT_EQ(w >= 1 ? 0x1234 : d.m_Value16, f.m_Value16);
        EXPECT_EQ(w >= 1 ? 0x16 : d.m_Bytes16[15], f.m_Bytes16[15]);
        EXPECT_EQ(w >= 2 ? 12 : d.m_Byte8, f.m_Byte8);
        EXPECT_EQ(w >= 3 ? 101 : d.m_Number1, f.m_Number1);
        EXPECT_EQ(w >= 3 ? 102 : d.m_Number2, f.m_Number2);
        EXPECT_EQ(w >= 3 ? 0x9A : 0xFF, f.m_Value9a.m_Bytes[0]);
        EXPECT_EQ(w >= 3 ? 0x9B : 0xFF, f.m_Value9b.m_Bytes[33]);
        EXPECT_EQ(w >= 23 ? 0xA0 : 0xFF, f.m_Value10a.m_Bytes[0]);
        EXPECT_EQ(w >= 23 ? 0xA1 : 0xFF, f.m_Value10b.m_Bytes[33]);
        EXPECT_EQ(w >= 6 ? 103 : d.m_Number3, f.m_Number3);
        EXPECT_EQ(w >= 6 ? 104 : d.m_Number4, f.m_Number4);
        EXPECT_EQ(w >= 8 ? 1 : 0, f.m_Block16.m_Flag1);
        EXPECT_EQ(w >= 8 ? 5 : 0, f.m_Block16.m_Bytes5[4]);
        EXPECT_EQ(w >= 8 ? 1 : 0, f.m_Block16.m_Flag2);
        EXPECT_EQ(w >= 8 ? 8 : 0, f.m_Block16.m_Bytes8[7]);
        EXPECT_EQ(w >= 10 ? 0x68 : 0, f.m_Block768[767]);
        EXPECT_EQ(w >= 10 ? 0x33 : 0, f.m_Bytes3[2]);
        EXPECT_EQ(w >= 10 ? 1 : 0, f.m_RegExpTexts);
        EXPECT_EQ(w >= 20 ? 1 : 0, f.m_Flag20);
        if (w < 16) {
            EXPECT_TRUE(f.m_Endpoints == d.m_Endpoints);
        } else if (w % 2 == 0) {
            EXPECT_EQ(CString("203.0.113.1:2905"), f.m_Endpoints.m_Address1.ToString());
            EXPECT_EQ(CString("203.0.113.2:2906"), f.m_Endpoints.m_Address2.ToString());
        } else {
            EXPECT_TRUE(f.m_Endpoints.m_Address1.IsEmpty());
            EXPECT_TRUE(f.m_Endpoints.m_Address2.IsEmpty());
        }
        if (w >= 16) {
            EXPECT_EQ(0xE1, f.m_Endpoints.m_Value1.m_Bytes[0]);
            EXPECT_EQ(0xE2, f.m_Endpoints.m_Value2.m_Bytes[33]);
            EXPECT_EQ(0, f.m_Endpoints.m_Flag);
            EXPECT_EQ(0, f.m_Endpoints.m_Byte);
        }
        EXPECT_EQ(w >= 18 ? 3 : d.m_Byte19, f.m_Byte19);
        EXPECT_EQ(w >= 21 ? 1 : d.m_Flag21, f.m_Flag21);
        EXPECT_EQ(w >= 22 ? 1 : d.m_Flag22, f.m_Flag22);
        EXPECT_EQ(w >= 24 ? 0x100000001ll : d.m_Number64a, f.m_Number64a);
        EXPECT_EQ(w >= 24 ? -7 : d.m_Number64b, f.m_Number64b);
        ASSERT_EQ(w >= 25 ? 3 : 0, f.m_IntArray.GetSize());
        if (w >= 25) {
            EXPECT_EQ(6, f.m_IntArray[2]);
        }
        // With the polarity set in a bitmap, the circuits past an older bitmap are members, as
        // is every circuit past the 16384 the layout covers; the bitmap's own bits stay as they are.
        if (w <= 18) {
            const Bytes withPolarity = LinkFilterBytes(w, true);
            LinkFilter p;
            CMemFile pm(withPolarity.data(), withPolarity.size());
            CZuByteStream ps(pm, false);
            ASSERT_TRUE(p.Serialize(ps));
            const int32_t covered = w <= 6 ? 2048 : w <= 16 ? 8192 : 16384;
            EXPECT_EQ(1, p.m_Cics.m_Polarity);
            for (int32_t n : {0, 7, 8, 261, covered - 1, covered, 16383, 16384, 20000})
                EXPECT_EQ(n == 8 || n == 261 || n >= covered, p.m_Cics.Contains(n)) << n;
        }
        // One byte short fails.
        LinkFilter cut;
        CMemFile shortFile(bytes.data(), bytes.size() - 1);
        CZuByteStream shortStream(shortFile, false);
        EXPECT_FALSE(cut.Serialize(shortStream));
    }
}

namespace {

// A text in the framework archive's short string form: a length byte and the characters.
void ArchiveText(Bytes& b, const std::string& text)
{
    Put8(b, static_cast<int>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
}

void SetupRecord(Bytes& b, int32_t flags)
{
    Put8(b, 23);
    Put32(b, flags);
    FixedText(b, "Recorder 2.1", 128);
}

int StringLists(int h)
{
    return h <= 12 ? 2 : (h <= 14 ? 4 : (h <= 18 ? 16 : 32));
}

Bytes TraceHeaderBytes(int h)
{
    Bytes b;
    Put8(b, h);
    if (h >= 7) Put32(b, 0x0BADF00D); // the end offset, not used when reading
    if (h < 27) {
        Put32(b, 100);
    } else {
        Put64(b, 5000000000ll);
    }
    Put32(b, 10);
    if (h >= 30) Put32(b, 50);
    if (h < 32) {
        Put32(b, 0x89ABCDEF);
        Put32(b, 7);
    } else {
        Put64(b, 0x123456789ll);
        Put64(b, -2);
    }
    Bytes setup(32 * 40, 0);
    setup[40] = 7;
    b.insert(b.end(), setup.begin(), setup.end());
    Put8(b, 5);
    for (int i = 0; i < (h >= 8 ? 4 : 2); ++i) {
        Put8(b, 0);
        FixedText(b, "text " + std::to_string(i), 48);
    }
    const Bytes settings = RecordBytes(46);
    b.insert(b.end(), settings.begin(), settings.end());
    if (h <= 19) {
        // The second copy is read into the same record: its content is what stays.
        const Bytes second = RecordBytes(13);
        b.insert(b.end(), second.begin(), second.end());
    }
    Put8(b, 0);
    const float scale = 2.5f;
    BYTE raw[4];
    std::memcpy(raw, &scale, 4);
    b.insert(b.end(), raw, raw + 4);
    Put32(b, 700);
    for (int i = 0; i < (h >= 8 ? 4 : 2); ++i) {
        Put8(b, 0);
        Fill(b, 8, static_cast<BYTE>(0x40 + i));
    }
    if (h >= 1) {
        for (int i = 0; i < (h <= 8 ? 1 : StringLists(h)); ++i) {
            Put32(b, 1);
            ArchiveText(b, "L" + std::to_string(i));
        }
    }
    if (h >= 2) Put8(b, 1);
    if (h >= 3) SetupRecord(b, 0x33);
    if (h >= 22) {
        Put32(b, 1);
        SetupRecord(b, 0x22);
    }
    if (h >= 6) {
        Fill(b, h < 29 ? 32 : 96, 0x96);
        ArchiveText(b, "note " + std::to_string(h));
    }
    if (h >= 10) {
        Put32(b, 33);
        Put8(b, 9);
    }
    if (h >= 17) Put32(b, 3);
    if (h >= 18) {
        Put8(b, 0);
        Put8(b, 0);
    }
    if (h >= 21) ArchiveText(b, "second note");
    if (h >= 23) Put8(b, 0x21);
    if (h >= 25) Put32(b, -300);
    return b;
}

class OlderTraceHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuSetTraceHeaderHooks({[] { return std::make_unique<ZuFakeCaptureSetup>(); }, [] { return BYTE(3); }});
    }
    void TearDown() override { ZuSetTraceHeaderHooks({}); }
};

} // namespace

TEST_F(OlderTraceHeaderTest, EveryVersionFromItsLayout)
{
    for (int h = 0; h <= 32; ++h) {
        SCOPED_TRACE("trace header version " + std::to_string(h));
        const Bytes bytes = TraceHeaderBytes(h);
        auto r = std::make_unique<CTraceHeader>();
        CMemFile f(bytes.data(), bytes.size());
        ASSERT_TRUE(r->Serialize(f, false));
        EXPECT_EQ(bytes.size(), f.GetPosition()) << "every byte of the version taken";
        const CTraceHeader& t = CTraceHeader::GetTemplate();
        EXPECT_EQ(h < 27 ? 100u : 5000000000ull, r->m_Total);
        EXPECT_EQ(10u, r->m_First);
        EXPECT_EQ(h >= 30 ? 50u : 10u, r->m_Last);
        EXPECT_EQ(h < 32 ? 0x89ABCDEFll : 0x123456789ll, r->m_Time1) << "4 bytes widened without sign";
        EXPECT_EQ(h < 32 ? 7 : -2, r->m_Time2);
        EXPECT_EQ(h < 11 ? 0 : t.m_CompatFlag, r->m_CompatFlag);
        EXPECT_EQ(7, static_cast<const ZuFakeCaptureSetup*>(r->m_CaptureSetup.get())->m_Entries[40]);
        EXPECT_EQ(5, r->m_HeaderFlag);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::string(i < 2 || h >= 8 ? "text " + std::to_string(i) : ""), r->m_Texts[i]) << i;
        // Up to version 19 the second copy of the settings is the one kept.
        EXPECT_EQ(CString(h <= 19 ? "" : "/k.log"), r->m_Settings->m_KeyLogFile);
        EXPECT_EQ(h <= 19 ? 1023u : 1021u, r->m_Settings->m_LimitMask);
        EXPECT_EQ(h <= 19 ? 0 : 1000, r->m_Settings->m_Limits[0]);
        EXPECT_EQ(2.5f, r->m_Scale);
        EXPECT_EQ(700, r->m_Limit);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(i < 2 || h >= 8 ? 0x40 + i : 0, r->m_ValueBlock[8 * i + 7]) << i;
        // The string lists: none before version 1; up to version 8 one on the stream, copied
        // into the other handled one.
        for (int i = 0; i < CTraceHeader::kStringLists; ++i) {
            const bool handled = h >= 1 && i < StringLists(h);
            ASSERT_EQ(handled ? 1 : 0, r->m_StringLists[i].GetSize()) << i;
            if (handled) {
                EXPECT_EQ(CString(("L" + std::to_string(h <= 8 ? 0 : i)).c_str()), r->m_StringLists[i][0]) << i;
            }
        }
        EXPECT_EQ(h >= 3 ? 0x33 : t.m_Setup.Flags, r->m_Setup.Flags);
        ASSERT_EQ(h >= 22 ? 1 : 0, r->m_SetupList.GetSize());
        if (h >= 22) {
            EXPECT_EQ(0x22, r->m_SetupList[0].Flags);
            EXPECT_STREQ("Recorder 2.1", r->m_SetupList[0].softwareVersion);
        }
        EXPECT_EQ(h >= 6 ? 0x96 : 0, r->m_Block96[31]);
        EXPECT_EQ(h >= 29 ? 0x96 : 0, r->m_Block96[32]);
        EXPECT_EQ(h >= 6 ? CString(("note " + std::to_string(h)).c_str()) : CString("N/A"), r->m_Note);
        EXPECT_EQ(h >= 10 ? 33u : t.m_Number, r->m_Number);
        EXPECT_EQ(h >= 10 ? 9 : t.m_Mark, r->m_Mark);
        EXPECT_EQ(h >= 17 ? 3u : 0u, r->m_Base);
        EXPECT_EQ(h >= 18 ? 0 : 1, r->m_Flag1);
        EXPECT_EQ(h >= 18 ? 0 : 1, r->m_Flag2);
        EXPECT_EQ(CString(h >= 21 ? "second note" : ""), r->m_Note2);
        EXPECT_EQ(h >= 23 ? 0x21 : t.m_ProcessFlags, r->m_ProcessFlags);
        EXPECT_EQ(h >= 25 ? -300 : 1000, r->m_UtcOffset);
    }
}

TEST(OlderVersionsTest, EveryLinkFilterSetVersion)
{
    // Set version x stores 5 (0 and 1), 17 (2) or 33 (3) records: links 0, 1, ... and the
    // shared one last; the byte after them from version 1.
    const CZuLinkFilterSet defaults;
    for (int x = 0; x <= 3; ++x) {
        SCOPED_TRACE("set version " + std::to_string(x));
        const int stored = x <= 1 ? 5 : (x == 2 ? 17 : 33);
        Bytes b;
        Put8(b, x);
        for (int i = 0; i < stored; ++i)
            LinkFilterV25(b, "T" + std::to_string(i));
        if (x > 0) Put8(b, 0);
        CZuLinkFilterSet set;
        set.m_Filters[20].SetText(0, "stale");
        set.m_After = 1;
        CMemFile f(b.data(), b.size());
        CZuByteStream s(f, false);
        ASSERT_TRUE(set.Serialize(s, defaults));
        EXPECT_EQ(b.size(), f.GetPosition());
        for (int i = 0; i < kZuLinkTableSize; ++i) {
            const std::string expected = i == kZuSharedLink ? "T" + std::to_string(stored - 1)
                                                            : (i < stored - 1 ? "T" + std::to_string(i) : "@");
            EXPECT_EQ(CString(expected.c_str()), set.m_Filters[i].GetText(0)) << i;
        }
        EXPECT_EQ(x > 0 ? 0 : 1, set.m_After);
    }
    Bytes newer = {4};
    CZuLinkFilterSet set;
    CMemFile f(newer.data(), newer.size());
    CZuByteStream s(f, false);
    EXPECT_FALSE(set.Serialize(s, defaults));
}

TEST(OlderVersionsTest, EveryFilterSetsVersion)
{
    const CZuFilterSets defaults;
    for (int y = 0; y <= 6; ++y) {
        SCOPED_TRACE("filter sets version " + std::to_string(y));
        Bytes b;
        Put8(b, y);
        Put8(b, 0x8C); // low seven bits 12
        for (int i = 0; i < 10; ++i)
            Put32(b, i == 1 ? 5 : 0x1000000);
        Fill(b, 400, 0x40);
        if (y >= 5) { // the selected set: link filter set version 0, five records
            Put8(b, 0);
            for (int i = 0; i < 5; ++i)
                LinkFilterV25(b, "S" + std::to_string(i));
        }
        if (y >= 1) Put8(b, 2);
        if (y >= 3 && y <= 5) {
            Put32(b, 0x11111111);
            Put32(b, 0x22222222);
        }
        if (y >= 4) {
            Put32(b, 180);
            Put32(b, 3);
            for (int v : {1, 2, -1})
                Put32(b, v);
        }
        CZuFilterSets sets;
        CMemFile f(b.data(), b.size());
        CZuByteStream s(f, false);
        ASSERT_TRUE(sets.Serialize(s, defaults));
        EXPECT_EQ(b.size(), f.GetPosition());
        EXPECT_EQ(0x8C, sets.m_Kind);
        EXPECT_EQ(5, sets.m_Selectors[1]);
        EXPECT_EQ(0x1000000, sets.m_Selectors[9]);
        EXPECT_EQ(0x40, sets.m_Block400[399]);
        EXPECT_EQ(CString(y >= 5 ? "S1" : "@"), sets.m_Sets[1].m_Filters[1].GetText(0));
        EXPECT_EQ(CString(y >= 5 ? "S4" : "@"), sets.m_Sets[1].m_Filters[kZuSharedLink].GetText(0));
        EXPECT_EQ(y >= 1 ? 2 : 0, sets.m_After);
        EXPECT_EQ(y >= 4 ? 180 : 60, sets.m_Period);
        ASSERT_EQ(y >= 4 ? 3 : 0, sets.m_Intervals.GetSize());
        if (y >= 4) {
            EXPECT_EQ(0xFFFFFFFFu, sets.m_Intervals[2]);
        }
    }
}
