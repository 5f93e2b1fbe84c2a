// The captured message record: header defaults, the code list, raw bytes, the call index, the
// flat form in its current and an older version, the size limit (snapshots left out whole),
// bounded reading, and the maps' archive forms.
#include "decoding_settings/trace/StockMsg.h"
#include "foundation/errors/ArchiveException.h"
#include "stack/capture/DecodedMessage.h"

#include "TraceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

} // namespace

TEST(StockMsgTest, HeaderDefaults)
{
    stock_msg m;
    EXPECT_EQ(255, m.m_Header[0]);
    EXPECT_EQ(-1, m.GetMessageNumber());
    EXPECT_EQ(0, m.m_Header[6]);
    EXPECT_EQ(0xFF, m.m_Header[29]);
    EXPECT_EQ(23, m.GetVersion());
    EXPECT_EQ(0x7FFFFFFF, m.Get32(42));
    EXPECT_EQ(0xFF, m.m_Header[48]);
    EXPECT_EQ(0xFF, m.m_Header[151]);
    EXPECT_EQ(0, m.m_Header[152]);
    EXPECT_EQ(0xFF, m.m_Header[168]);
    EXPECT_EQ(-1, m.m_Codes[127]);
    EXPECT_EQ(255, m.m_AddrByte2);
    stock_call c;
    EXPECT_EQ(100, c.m_Header[0]);
    EXPECT_EQ(178, c.m_Header[32]);
    EXPECT_EQ(-1, c.GetId());
}

TEST(StockMsgTest, Codes)
{
    stock_msg m;
    EXPECT_FALSE(m.AddCode(-1));
    EXPECT_TRUE(m.AddCode(5));
    EXPECT_FALSE(m.AddCode(5));
    m.ClearCodes();
    const int32_t codes[] = {7, -1, 9};
    EXPECT_TRUE(m.AppendCodes(codes, 3));
    EXPECT_EQ(7, m.m_Codes[0]);
    EXPECT_EQ(-1, m.m_Codes[1]);
    EXPECT_EQ(9, m.m_Codes[2]);
    EXPECT_EQ(1, m.CodeCount());
    EXPECT_FALSE(m.FindCode(9));
    m.ClearCodes();
    for (int32_t i = 0; i < 128; ++i)
        ASSERT_TRUE(m.AddCode(i));
    EXPECT_FALSE(m.AddCode(500));
    const Bytes flat = m.ToFlat();
    EXPECT_EQ(128, flat[stock_msg::kHeaderSize]);
    stock_msg back;
    ASSERT_EQ(static_cast<int64_t>(flat.size()), back.FromFlat(flat.data(), flat.size()));
    EXPECT_EQ(127, back.m_Codes[127]);
}

// Lists of every length around the slots a message holds in itself, and slots written past the
// end of the list: what is read, found, written flat and read back is that of 128 plain slots.
TEST(StockMsgTest, CodeListsOfEveryLength)
{
    for (int n : {0, 1, 7, 8, 9, 16, 127, 128}) {
        SCOPED_TRACE(n);
        stock_msg m;
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(m.AddCode(1000 + i));
        EXPECT_EQ(n, m.CodeCount());
        EXPECT_EQ(n > 0, m.FindCode(1000 + n - 1));
        EXPECT_FALSE(m.FindCode(1000 + n));
        bool found = false;
        EXPECT_EQ(n > 0 ? n - 1 : -1, m.FindCodeInRange(1000 + n - 1, 5000, found));
        EXPECT_EQ(n > 0, found);
        EXPECT_EQ(n > 0 ? 1000 + n - 1 : -1, m.FindAnyCode(1000 + n - 1, 999));
        EXPECT_EQ(n < 128, m.AddCode(5000));
        const Bytes flat = m.ToFlat();
        stock_msg back;
        ASSERT_EQ(static_cast<int64_t>(flat.size()), back.FromFlat(flat.data(), flat.size()));
        EXPECT_EQ(flat, back.ToFlat());
        for (int i = 0; i < stock_msg::kCodeCount; ++i)
            ASSERT_EQ(m.m_Codes[i], back.m_Codes[i]) << i;
        m.ClearCodes();
        EXPECT_EQ(0, m.CodeCount());
        for (int i = 0; i < stock_msg::kCodeCount; ++i)
            ASSERT_EQ(-1, m.m_Codes[i]) << i;
    }
    // A slot written after the end of the list is kept but not listed, until the end is filled.
    for (int slot : {3, 8, 40}) {
        SCOPED_TRACE(slot);
        stock_msg m;
        m.m_Codes.Set(slot, 77);
        EXPECT_EQ(0, m.CodeCount());
        EXPECT_FALSE(m.FindCode(77));
        for (int i = 0; i < slot; ++i)
            ASSERT_TRUE(m.AddCode(i));
        EXPECT_EQ(slot + 1, m.CodeCount());
        EXPECT_TRUE(m.FindCode(77));
    }
}

// A message without snapshots three and four, sub-PDU maps or an extension makes no record of
// them, read or written; a record read over a message that has one takes the flat members away
// and leaves the extension (not part of the flat form).
TEST(StockMsgTest, RareMembersLiveInARecordOfTheirOwn)
{
    stock_msg plain;
    const BYTE raw[] = {1, 2, 3};
    ASSERT_TRUE(plain.SetRaw(raw, 3, false));
    plain.AddCode(35);
    plain.m_Block2 = {9};
    plain.RebuildCallIndex();
    EXPECT_FALSE(plain.HasExtras());
    const Bytes flat = plain.ToFlat();
    stock_msg back;
    ASSERT_EQ(static_cast<int64_t>(flat.size()), back.FromFlat(flat.data(), flat.size()));
    EXPECT_FALSE(back.HasExtras());
    EXPECT_EQ(flat, back.ToFlat());

    auto sample = ZuSampleStockMsg();
    sample->Extras().m_HasExtension = true;
    sample->Extras().m_Extension[0] = 7;
    const Bytes full = sample->ToFlat();
    ASSERT_EQ(static_cast<int64_t>(flat.size()), sample->FromFlat(flat.data(), flat.size()));
    EXPECT_EQ(flat, sample->ToFlat());
    EXPECT_FALSE(sample->GetExtras().m_HasBlock3);
    EXPECT_FALSE(sample->GetExtras().m_HasBlock4);
    EXPECT_EQ(0, sample->GetExtras().m_ApSelectors.GetCount());
    EXPECT_EQ(0, sample->GetExtras().m_CallOfSubPdu.GetCount());
    EXPECT_TRUE(sample->GetExtras().m_HasExtension);
    EXPECT_EQ(7, sample->GetExtras().m_Extension[0]);
    ASSERT_EQ(static_cast<int64_t>(full.size()), back.FromFlat(full.data(), full.size()));
    EXPECT_TRUE(back.HasExtras());
    EXPECT_EQ(full, back.ToFlat());
}

TEST(StockMsgTest, RawBytesAndHeaderPart)
{
    stock_msg m;
    const BYTE first[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(m.SetRaw(first, 5, false));
    EXPECT_EQ(5, m.GetRawLength());
    m.m_HeaderLength = 2;
    const BYTE header[] = {9, 9, 9};
    ASSERT_TRUE(m.SetRaw(header, 3, false));
    EXPECT_EQ((Bytes{9, 9, 9, 3, 4, 5}), m.GetRaw());
    EXPECT_EQ(3, m.m_HeaderLength);
    EXPECT_EQ(6, m.GetRawLength());
    ASSERT_TRUE(m.SetRaw(first, 2, true));
    EXPECT_EQ((Bytes{1, 2}), m.GetRaw());
    EXPECT_EQ(3, m.m_HeaderLength);
    std::vector<BYTE> big(70000, 1);
    EXPECT_FALSE(m.SetRaw(big.data(), 70000, false));
}

TEST(StockMsgTest, CallIndex)
{
    stock_msg m;
    stock_call a, b;
    a.m_Header[48] = 1;
    a.m_Header[49] = a.m_Header[50] = 0;
    a.m_Header[51] = 0x80;
    b.m_Header[48] = 2;
    b.m_Header[49] = b.m_Header[50] = 0;
    b.m_Header[51] = 0x80;
    m.AddCall(&a);
    m.AddCall(&b);
    m.AddCall(&a);
    EXPECT_EQ(2, m.m_Calls.GetSize());
    m.Extras().m_CallOfSubPdu[CZuSubPDUIdx{0, 0}] = 0x80000002u;
    m.Extras().m_CallOfSubPdu[CZuSubPDUIdx{1, 0}] = 0x80000001u;
    m.RebuildCallIndex();
    EXPECT_EQ(0, m.GetExtras().m_CallIndexOfSubPdu.GetCount()) << "only numbered messages";
    m.SetMessageNumber(3);
    m.RebuildCallIndex();
    uint32_t v = 0;
    ASSERT_TRUE(m.GetExtras().m_CallIndexOfSubPdu.Lookup(CZuSubPDUIdx{0, 0}, v));
    EXPECT_EQ(1u, v);
    ASSERT_TRUE(m.GetExtras().m_CallIndexOfSubPdu.Lookup(CZuSubPDUIdx{1, 0}, v));
    EXPECT_EQ(0u, v);
    ASSERT_TRUE(m.GetExtras().m_CallIndexOfSubPdu.Lookup(CZuSubPDUIdx{}, v));
    EXPECT_EQ(1u, v);
}

TEST(StockMsgTest, FlatRoundTripAndLayout)
{
    const auto m = ZuSampleStockMsg();
    const Bytes flat = m->ToFlat();
    // The fuzz seed of the flat form is this record (ZU_FUZZ_SEED_DIR=...).
    if (const char* dir = std::getenv("ZU_FUZZ_SEED_DIR"))
        std::ofstream(std::string(dir) + "/flat-v23", std::ios::binary)
            .write(reinterpret_cast<const char*>(flat.data()), static_cast<std::streamsize>(flat.size()));
    // Header, raw bytes, then the code count and codes, then the snapshots.
    size_t at = stock_msg::kHeaderSize;
    EXPECT_EQ(0x12, flat[at]);
    at += 6;
    EXPECT_EQ(2, flat[at]);
    EXPECT_EQ((Bytes{35, 0, 0, 0, 0xA0, 0x0F, 0, 0, 3, 0, 0, 0, 1, 2, 3}),
              Bytes(flat.begin() + at + 1, flat.begin() + at + 16));
    auto back = std::make_unique<stock_msg>();
    ASSERT_EQ(static_cast<int64_t>(flat.size()), back->FromFlat(flat.data(), flat.size()));
    EXPECT_EQ(flat, back->ToFlat());
    EXPECT_EQ(m->m_Reass, back->m_Reass);
    EXPECT_TRUE(back->GetExtras().m_HasBlock3);
    EXPECT_TRUE(back->GetExtras().m_Block3.empty());
    EXPECT_EQ(m->GetExtras().m_Block4, back->GetExtras().m_Block4);
    EXPECT_EQ(5, back->m_Short1);
    EXPECT_TRUE(back->m_Addr2 == m->m_Addr2);
    ITUAPSelector_Data ap;
    ASSERT_TRUE(back->GetExtras().m_ApSelectors.Lookup(CZuSubPDUIdx{1, 2}, ap));
    EXPECT_EQ(7, ap.m_Selector);
    EXPECT_EQ(9, ap.m_Byte);
    EXPECT_EQ(11, back->m_Pair[0]);

    // Version 21: no shorts, no fourth block.
    auto old = ZuSampleStockMsg();
    old->Extras().m_HasBlock4 = false;
    old->m_Short1 = -1;
    Bytes v21 = old->ToFlat();
    const size_t block4 = stock_msg::kHeaderSize + 6 + 1 + 8 + 4 + 3 + 4 + 1 + 4;
    ASSERT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF}), Bytes(v21.begin() + block4, v21.begin() + block4 + 4));
    v21.erase(v21.begin() + block4, v21.begin() + block4 + 8);
    v21[31] = 21;
    auto r21 = std::make_unique<stock_msg>();
    r21->m_Short2 = 4;
    ASSERT_EQ(static_cast<int64_t>(v21.size()), r21->FromFlat(v21.data(), v21.size()));
    EXPECT_EQ(-1, r21->m_Short1);
    EXPECT_EQ(-1, r21->m_Short2);
    EXPECT_FALSE(r21->GetExtras().m_HasBlock4);
    EXPECT_EQ(23, r21->GetVersion());
}

TEST(StockMsgTest, OversizedSnapshotsAreLeftOutWhole)
{
    auto m = ZuSampleStockMsg();
    m->m_Reass.assign(1100000, 0x77);
    const Bytes flat = m->ToFlat();
    EXPECT_LE(flat.size(), stock_msg::kMaxFlatSize);
    auto back = std::make_unique<stock_msg>();
    ASSERT_EQ(static_cast<int64_t>(flat.size()), back->FromFlat(flat.data(), flat.size()));
    EXPECT_EQ(static_cast<uint32_t>(stock_msg::omittedReass), back->GetOmitted());
    EXPECT_TRUE(back->m_Reass.empty());
    // The snapshot left out makes the count all ones: a re-decode takes the reassembly cache.
    EXPECT_TRUE(back->m_bReassUnset);
    EXPECT_FALSE(m->m_bReassUnset);
    EXPECT_EQ(m->m_Block2, back->m_Block2);
}

TEST(StockMsgTest, BoundedReading)
{
    const auto m = ZuSampleStockMsg();
    const Bytes flat = m->ToFlat();
    for (size_t cut = 0; cut < flat.size(); ++cut) {
        auto r = std::make_unique<stock_msg>();
        try {
            EXPECT_EQ(-1, r->FromFlat(flat.data(), cut)) << cut;
        } catch (const CArchiveException&) {
            // A map whose bytes end early.
        }
    }
    Bytes codes = flat;
    codes[stock_msg::kHeaderSize + 6] = 129;
    stock_msg r;
    EXPECT_EQ(-1, r.FromFlat(codes.data(), codes.size()));
    Bytes newer = flat;
    newer[31] = 24;
    EXPECT_EQ(-1, r.FromFlat(newer.data(), newer.size()));
}

// Records of the versions before 12, each built after its own layout: the fields a version has
// are read, the ones it lacks keep their defaults; a record before snapshots (version 5) and one
// stored with the length -1 keep no reassembly snapshot (its count is all ones); an old-layout
// reassembly blob (before version 10) is converted, or dropped when it does not convert.
TEST(StockMsgTest, OlderVersionsAreReadByTheirLayout)
{
    const auto le32 = [](Bytes& b, int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    CSockAddr source, destination;
    source.FromString("192.0.2.7:53");
    destination.FromString("192.0.2.8:5000");
    BYTE a1[32] = {}, a2[32] = {};
    const int n1 = source.ToBytes(a1), n2 = destination.ToBytes(a2);
    // The legacy blob of an empty result (no entries), and one whose entry names no known PCO.
    const Bytes emptyLegacy = {0, 0};
    const Bytes badLegacy = {1, 0, 1, 'X', 0, 0};
    struct
    {
        BYTE version;
        int32_t reassLength; // -2: the version has no reassembly field
        Bytes reass;
        bool unset, codes, addresses, block2;
    } const rows[] = {
        {3, -2, {}, true, false, false, false},      {5, -2, {}, true, true, false, false},
        {6, -1, {}, true, true, false, false},       {8, 2, emptyLegacy, false, true, false, false},
        {8, 6, badLegacy, true, true, false, false}, {9, 0, {}, false, true, true, false},
        {11, 3, {7, 7, 7}, false, true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.version));
        stock_msg model;
        model.m_Header[0] = 56;
        model.SetMessageNumber(4);
        Bytes rec(model.m_Header, model.m_Header + stock_msg::kHeaderSize);
        rec[31] = row.version;
        rec[32] = 3;
        rec[33] = 0;
        rec.insert(rec.end(), {0xAA, 0xBB, 0xCC});
        if (row.version >= 4) {
            rec.push_back(2);
            le32(rec, 272);
            le32(rec, 273);
        }
        if (row.reassLength != -2) {
            le32(rec, row.reassLength);
            rec.insert(rec.end(), row.reass.begin(), row.reass.end());
        }
        if (row.version >= 11) {
            le32(rec, 1);
            rec.push_back(0x42);
        }
        if (row.version >= 9) {
            rec.push_back(2); // read as 1
            rec.push_back(9);
            rec.insert(rec.end(), a1, a1 + n1);
            rec.insert(rec.end(), a2, a2 + n2);
        }
        stock_msg r;
        ASSERT_EQ(static_cast<int64_t>(rec.size()), r.FromFlat(rec.data(), rec.size()));
        EXPECT_EQ(56, r.GetKind());
        EXPECT_EQ(4, r.GetMessageNumber());
        EXPECT_EQ(23, r.GetVersion());
        EXPECT_EQ((Bytes{0xAA, 0xBB, 0xCC}), r.GetRaw());
        EXPECT_EQ(row.codes ? 2 : 0, r.CodeCount());
        EXPECT_EQ(row.unset, r.m_bReassUnset);
        EXPECT_EQ(row.version == 11 ? Bytes({7, 7, 7}) : Bytes(), r.m_Reass);
        EXPECT_EQ(row.block2 ? Bytes({0x42}) : Bytes(), r.m_Block2);
        EXPECT_EQ(row.addresses, r.m_Addr1 == source);
        EXPECT_EQ(row.addresses, r.m_Addr2 == destination);
        EXPECT_EQ(row.addresses ? 1 : 0, r.m_AddrByte1);
        EXPECT_EQ(row.addresses ? 9 : 255, r.m_AddrByte2);
        EXPECT_EQ(-1, r.m_HeaderLength);
        EXPECT_FALSE(r.GetExtras().m_HasBlock3);
        // Written again, a record without its snapshot keeps the count of all ones.
        const Bytes again = r.ToFlat();
        stock_msg back;
        ASSERT_EQ(static_cast<int64_t>(again.size()), back.FromFlat(again.data(), again.size()));
        EXPECT_EQ(row.unset, back.m_bReassUnset);
    }
}

TEST(StockMsgTest, MapForms)
{
    CZuApSelectors empty;
    EXPECT_TRUE(ApSelectorsToBytes(empty).empty());
    CZuSubPduValues values;
    values[CZuSubPDUIdx{3, 4}] = 5;
    const Bytes bytes = SubPduValuesToBytes(values);
    // The version, the framework's count form (16 bits here), the key's two values, the value.
    EXPECT_EQ((Bytes{1, 1, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}), bytes);
    CZuSubPduValues back;
    SubPduValuesFromBytes(back, bytes.data(), bytes.size());
    uint32_t v = 0;
    ASSERT_TRUE(back.Lookup(CZuSubPDUIdx{3, 4}, v));
    EXPECT_EQ(5u, v);
    Bytes newer = bytes;
    newer[0] = 2;
    try {
        SubPduValuesFromBytes(back, newer.data(), newer.size());
        FAIL() << "no exception";
    } catch (const CZuArchiveException& e) {
        EXPECT_EQ(CZuArchiveException::newerVersion, e.m_cause);
    }
    // A count that the bytes cannot hold.
    Bytes huge = {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_THROW(SubPduValuesFromBytes(back, huge.data(), huge.size()), CArchiveException);
    // A 64-bit count whose product with the 9 octets an entry takes at least wraps to 2: it is
    // refused before any entry is read, though an entry follows.
    Bytes wrapping = {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x72, 0x1C, 0xC7, 0x71, 0x1C, 0xC7, 0x71, 0x1C};
    wrapping.insert(wrapping.end(), bytes.begin() + 3, bytes.end());
    EXPECT_THROW(SubPduValuesFromBytes(back, wrapping.data(), wrapping.size()), CArchiveException);
    EXPECT_EQ(back.GetCount(), 0);
    CZuApSelectors selectors;
    EXPECT_THROW(ApSelectorsFromBytes(selectors, wrapping.data(), wrapping.size()), CArchiveException);
    EXPECT_EQ(selectors.GetCount(), 0);
}

// The maps' own transfer (not the record's forms): the count, then each key's 8 bytes and each
// value's 4 bytes, or 5 for a selector, as they lie in memory; padding is never written.
TEST(StockMsgTest, MapsOwnTransfer)
{
    CZuSubPduValues values;
    values[CZuSubPDUIdx{3, 4}] = 5;
    CZuApSelectors selectors;
    selectors[CZuSubPDUIdx{-1, -1}] = ITUAPSelector_Data{7, 9};
    const auto store = [](auto& map) {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        map.Serialize(ar);
        ar.Close();
        return file.GetData();
    };
    EXPECT_EQ((Bytes{1, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}), store(values));
    const Bytes bytes = store(selectors);
    EXPECT_EQ((Bytes{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 9}), bytes);
    CZuApSelectors back;
    CMemFile in(bytes.data(), bytes.size());
    CArchive ar(&in, CArchive::load);
    back.Serialize(ar);
    ITUAPSelector_Data v;
    ASSERT_TRUE(back.Lookup(CZuSubPDUIdx{-1, -1}, v));
    EXPECT_EQ((ITUAPSelector_Data{7, 9}), v);
    // A value that is not stored is the default.
    EXPECT_EQ((ITUAPSelector_Data{5, 255}), (back[CZuSubPDUIdx{1, 2}]));
}

TEST(StockMsgTest, CallInfo)
{
    stock_call c;
    c.m_Info[0].m_Byte = 1;
    c.m_Info[0].m_Value = 2;
    c.m_Info[0].m_Text = "alice";
    c.m_Info[1].m_Text = "bob";
    c.m_InfoValues[1] = -5;
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ASSERT_TRUE(c.SerializeInfo(ar));
        ar.Close();
    }
    const Bytes bytes = f.GetData();
    EXPECT_EQ(1 + 4 + 6 + 1 + 4 + 4 + 16u, bytes.size());
    stock_call d;
    CMemFile in(bytes.data(), bytes.size());
    CArchive ar(&in, CArchive::load);
    ASSERT_TRUE(d.SerializeInfo(ar));
    EXPECT_EQ(CString("alice"), d.m_Info[0].m_Text);
    EXPECT_EQ(CString("bob"), d.m_Info[1].m_Text);
    EXPECT_EQ(-5, d.m_InfoValues[1]);
    CMemFile cut(bytes.data(), 8);
    CArchive ar2(&cut, CArchive::load);
    EXPECT_FALSE(d.SerializeInfo(ar2));
}

TEST(StockMsgTest, CodeQueries)
{
    stock_msg m;
    const int32_t codes[] = {35, 4000, static_cast<int32_t>(0x80000005u), 12};
    ASSERT_TRUE(m.AppendCodes(codes, 4));

    struct Range
    {
        uint32_t low, high;
        int index;
    };
    // Unsigned comparison: a code with bit 31 set lies above every positive code.
    const Range ranges[] = {
        {0, 10, -1}, {30, 40, 0}, {100, 5000, 1}, {0x80000000u, 0xFFFFFFFEu, 2}, {0, 0xFFFFFFFFu, 0}, {13, 34, -1},
    };
    for (const Range& r : ranges) {
        bool found = !(r.index >= 0);
        EXPECT_EQ(r.index, m.FindCodeInRange(r.low, r.high, found)) << r.low << ".." << r.high;
        EXPECT_EQ(r.index >= 0, found) << r.low << ".." << r.high;
    }

    struct Mask
    {
        std::vector<int32_t> values; // ended by -1
        int32_t mask;
        int32_t code;
    };
    const Mask masks[] = {
        {{0x20, -1}, 0xF0, 35},
        {{0x77, 0xF00, -1}, 0xF00, 4000},
        {{static_cast<int32_t>(0x80000000u), -1}, static_cast<int32_t>(0x80000000u), static_cast<int32_t>(0x80000005u)},
        {{0x99, -1}, 0xFF, -1},
        {{-1, 0x20}, 0xF0, -1}, // the values end at the first -1
    };
    for (const Mask& k : masks)
        EXPECT_EQ(k.code, m.FindCodeByMask(k.values.data(), k.mask)) << k.mask;

    // The first code of the list that matches, whatever the order of the values.
    EXPECT_EQ(4000, m.FindAnyCode(12, 4000));
    EXPECT_EQ(12, m.FindAnyCode(1, 2, 3, 4, 12));
    EXPECT_EQ(-1, m.FindAnyCode(99, -1, 35));
    EXPECT_EQ(-1, m.FindAnyCode(-1));

    // An empty list, and codes behind a -1 that ends the list.
    stock_msg empty;
    bool found = true;
    EXPECT_EQ(-1, empty.FindCodeInRange(0, 0xFFFFFFFFu, found));
    EXPECT_FALSE(found);
    const int32_t any[] = {0, -1};
    EXPECT_EQ(-1, empty.FindCodeByMask(any, 0));
    const int32_t holed[] = {7, -1, 9};
    empty.AppendCodes(holed, 3);
    EXPECT_EQ(-1, empty.FindCodeInRange(9, 9, found));
    EXPECT_EQ(-1, empty.FindAnyCode(9));
    EXPECT_EQ(7, empty.FindAnyCode(9, 7));
}

TEST(StockMsgTest, MessageSideFieldsLeaveTheStoredFormAlone)
{
    stock_msg fresh;
    EXPECT_EQ(~0ULL, fresh.m_AnchorKey);
    EXPECT_EQ(nullptr, fresh.GetRows());
    EXPECT_EQ(nullptr, fresh.m_NextInQueue);
    EXPECT_EQ(0, fresh.GetRefCount());
    EXPECT_EQ(0, fresh.m_ErrorCount);
    EXPECT_EQ(-1, fresh.m_DecoderCode);

    const Bytes plain = ZuSampleStockMsg()->ToFlat();
    auto m = ZuSampleStockMsg();
    m->SetSummary("Standard query 0x1234 A example.org");
    m->m_SummaryFlag = 1;
    m->m_LinkType = 1;
    m->m_DecoderCode = 35;
    m->m_AnchorKey = 0x0102030405060708ULL;
    m->m_Direction = 1;
    m->m_WireLength = 1514;
    m->m_ErrorCount = 2;
    m->m_WarningCount = 3;
    m->m_NextInQueue = &fresh;
    view_data& row = m->Rows().AddEmptyRow();
    row.MakeFrameHeader(1, 2, 3);
    row.Columns().texts[CViewDataTexts::colSummary] = m->m_Summary;
    EXPECT_EQ(35, m->m_SummaryLength);
    EXPECT_EQ(1u, m->GetRows()->CountRows(false));
    EXPECT_EQ(plain, m->ToFlat());
}

TEST(StockMsgTest, TheLastHolderDeletes)
{
    // Under the leak checker: a count that does not reach 0 keeps the record, the holder that
    // takes it to 0 deletes it with its rows and column texts.
    auto* m = new stock_msg;
    m->Rows().AddEmptyRow().Columns().texts[0] = "owned by the message";
    m->AddRef(); // the block being built
    m->AddRef(); // a call's pending queue
    EXPECT_EQ(1, stock_msg::Release(m));
    EXPECT_EQ(1, m->GetRefCount());
    EXPECT_EQ(1u, m->GetRows()->size());
    EXPECT_EQ(0, stock_msg::Release(m));
    EXPECT_EQ(0, stock_msg::Release(nullptr));

    auto* c = new stock_call;
    c->AddRef();
    c->AddRef();
    c->AddRef();
    EXPECT_EQ(2, stock_call::Release(c));
    EXPECT_EQ(1, stock_call::Release(c));
    EXPECT_EQ(0, stock_call::Release(c));
}

namespace {

std::unique_ptr<stock_call> SampleCall()
{
    auto c = std::make_unique<stock_call>();
    c->m_Header[1] = 3;
    const BYTE id[] = {7, 0, 0, 0x80}; // call 7 (bit 31 set), little-endian
    std::memcpy(c->m_Header + 48, id, 4);
    for (int i = 0; i < stock_call::kCallDataSize; ++i)
        c->m_CallData[i] = static_cast<BYTE>(i);
    c->m_Info[0] = {1, 2, "sip:alice@example.org"};
    c->m_Info[1] = {3, -4, "sip:bob@example.org"};
    c->m_InfoValues[0] = 0x1122334455667788LL;
    c->m_InfoValues[1] = -1;
    return c;
}

Bytes ArchiveInfo(stock_call& c)
{
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    EXPECT_TRUE(c.SerializeInfo(ar));
    ar.Close();
    return f.GetData();
}

} // namespace

TEST(StockMsgTest, CallMarkers)
{
    auto call = SampleCall();
    const Bytes info = ArchiveInfo(*call);
    for (const bool end : {false, true}) {
        std::unique_ptr<stock_msg> marker(stock_msg::MakeCallMarker(*call, end));
        EXPECT_EQ(100, marker->GetKind());
        EXPECT_EQ(255, marker->m_Header[1]);
        EXPECT_EQ(call->GetId(), marker->GetCallId());
        EXPECT_EQ(end ? 1 : 0, marker->m_Codes[0]);
        EXPECT_EQ(1, marker->CodeCount());
        // The data: the call data, then the call info as its own stream writes it.
        Bytes data(call->m_CallData, call->m_CallData + stock_call::kCallDataSize);
        data.insert(data.end(), info.begin(), info.end());
        EXPECT_EQ(data, marker->GetRaw());
        EXPECT_EQ(data.size(), marker->GetRawLength());

        // Through the stored form and back into a call. The fuzz seed of a stored marker is the
        // end marker (ZU_FUZZ_SEED_DIR=...).
        const Bytes flat = marker->ToFlat();
        if (const char* dir = std::getenv("ZU_FUZZ_SEED_DIR"); dir && end)
            std::ofstream(std::string(dir) + "/marker-v23", std::ios::binary)
                .write(reinterpret_cast<const char*>(flat.data()), static_cast<std::streamsize>(flat.size()));
        stock_msg stored;
        ASSERT_EQ(static_cast<int64_t>(flat.size()), stored.FromFlat(flat.data(), flat.size()));
        stock_call back;
        ASSERT_TRUE(back.LoadFromMarker(stored));
        EXPECT_EQ(call->GetId(), back.GetId());
        EXPECT_EQ(178, back.m_Header[32]);
        EXPECT_EQ(0, std::memcmp(call->m_CallData, back.m_CallData, stock_call::kCallDataSize));
        EXPECT_EQ(call->m_Info[0].m_Text, back.m_Info[0].m_Text);
        EXPECT_EQ(-4, back.m_Info[1].m_Value);
        EXPECT_EQ(call->m_InfoValues[0], back.m_InfoValues[0]);
    }

    // A marker built into a message that already has codes keeps them.
    stock_msg target;
    target.AddCode(35);
    BuildSummaryMessage(target, *call, 1);
    EXPECT_EQ(35, target.m_Codes[0]);
    EXPECT_EQ(1, target.m_Codes[1]);
    EXPECT_EQ(100, target.GetKind());
    EXPECT_EQ(255, target.m_Header[1]);

    // Data too short for the call data, or info cut: refused, the call left as it was.
    stock_call other;
    other.m_Info[0].m_Text = "kept";
    stock_msg shortData;
    const BYTE few[10] = {};
    shortData.SetRaw(few, 10, true);
    EXPECT_FALSE(other.LoadFromMarker(shortData));
    std::unique_ptr<stock_msg> cut(stock_msg::MakeCallMarker(*call, false));
    Bytes raw = cut->GetRaw();
    raw.resize(raw.size() - 3);
    cut->SetRaw(raw.data(), static_cast<int>(raw.size()), true);
    EXPECT_FALSE(other.LoadFromMarker(*cut));
    EXPECT_EQ(CString("kept"), other.m_Info[0].m_Text);
    EXPECT_EQ(-1, other.GetId());
}

TEST(StockMsgTest, CallInfoOfAMarkerFitsIn256Bytes)
{
    struct Case
    {
        int len0, len1;   // text lengths given
        int keep0, keep1; // text lengths in the marker
    };
    // 28 bytes are fixed, 228 remain for the two texts.
    const Case cases[] = {
        {0, 0, 0, 0},       {100, 128, 100, 128}, {300, 0, 228, 0},
        {10, 300, 10, 218}, {300, 20, 208, 20},   {200, 200, 114, 114},
    };
    for (const Case& c : cases) {
        auto call = SampleCall();
        call->m_Info[0].m_Text = CString(std::string(static_cast<size_t>(c.len0), 'a').c_str());
        call->m_Info[1].m_Text = CString(std::string(static_cast<size_t>(c.len1), 'b').c_str());
        std::unique_ptr<stock_msg> marker(stock_msg::MakeCallMarker(*call, false));
        EXPECT_EQ(static_cast<size_t>(178 + 28 + c.keep0 + c.keep1), marker->GetRaw().size())
            << c.len0 << "/" << c.len1;
        stock_call back;
        ASSERT_TRUE(back.LoadFromMarker(*marker));
        EXPECT_EQ(c.keep0, back.m_Info[0].m_Text.GetLength());
        EXPECT_EQ(c.keep1, back.m_Info[1].m_Text.GetLength());
        EXPECT_EQ(call->m_InfoValues[0], back.m_InfoValues[0]);
    }
}

namespace {

void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// A flat record of version v (12 to 23) put together after its layout.
Bytes FlatBytes(int v)
{
    Bytes header(stock_msg::kHeaderSize, 0);
    header[2] = 7; // message number
    header[31] = static_cast<BYTE>(v);
    header[32] = 4; // raw length
    Bytes b = header;
    Append(b, {0xA1, 0xA2, 0xA3, 0xA4});
    Append(b, {2, 35, 0, 0, 0, 0xA0, 0x0F, 0, 0});
    Append(b, {3, 0, 0, 0, 1, 2, 3}); // reassembly result
    if (v >= 11) Append(b, {1, 0, 0, 0, 9});
    if (v >= 16) Append(b, {0, 0, 0, 0}); // present and empty
    if (v >= 22) Append(b, {2, 0, 0, 0, 4, 4});
    if (v >= 23) Append(b, {5, 0, 6, 0});
    Append(b, {2, 7});                               // a stored 2 reads as 1
    Append(b, {1, 0xA0, 192, 0, 2, 1, 53, 0, 1, 0}); // 192.0.2.1:53 and an empty address
    if (v >= 13) Append(b, {1});
    if (v >= 14) Append(b, {2, 0, 0, 0});
    if (v >= 17) Append(b, {8, 0, 0, 0});
    if (v >= 15) Append(b, {3, 0, 0, 0, 4, 0, 0, 0});
    if (v >= 18) // one selector: version, count, key (1, 2), value version, selector, byte
        Append(b, {14, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 7, 9});
    if (v >= 19) // one call: key (0, -1), 0x80000001
        Append(b, {15, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0x80});
    if (v >= 20) Append(b, {11, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    if (v >= 21) Append(b, {0, 0, 0, 0});
    return b;
}

} // namespace

TEST(StockMsgTest, EveryFlatVersionFromItsLayout)
{
    for (int v = 12; v <= 23; ++v) {
        SCOPED_TRACE("flat version " + std::to_string(v));
        const Bytes flat = FlatBytes(v);
        auto m = std::make_unique<stock_msg>();
        m->m_Short1 = m->m_Short2 = 3; // older versions reset what the record held
        m->m_HeaderLength = m->m_MsgValue1 = 3;
        m->m_MsgValue2 = m->m_Count = 3;
        ASSERT_EQ(static_cast<int64_t>(flat.size()), m->FromFlat(flat.data(), flat.size()));
        EXPECT_EQ(23, m->GetVersion());
        EXPECT_EQ(7, m->GetMessageNumber());
        EXPECT_EQ((Bytes{0xA1, 0xA2, 0xA3, 0xA4}), m->m_Raw);
        EXPECT_EQ(35, m->m_Codes[0]);
        EXPECT_EQ(4000, m->m_Codes[1]);
        EXPECT_EQ((Bytes{1, 2, 3}), m->m_Reass);
        EXPECT_EQ((v >= 11 ? Bytes{9} : Bytes{}), m->m_Block2);
        EXPECT_EQ(v >= 16, m->GetExtras().m_HasBlock3);
        EXPECT_TRUE(m->GetExtras().m_Block3.empty());
        EXPECT_EQ(v >= 22, m->GetExtras().m_HasBlock4);
        EXPECT_EQ((v >= 22 ? Bytes{4, 4} : Bytes{}), m->GetExtras().m_Block4);
        EXPECT_EQ(v >= 23 ? 5 : -1, m->m_Short1);
        EXPECT_EQ(v >= 23 ? 6 : -1, m->m_Short2);
        EXPECT_EQ(1, m->m_AddrByte1);
        EXPECT_EQ(7, m->m_AddrByte2);
        EXPECT_EQ(CString("192.0.2.1:53"), m->m_Addr1.ToString());
        EXPECT_TRUE(m->m_Addr2.IsEmpty());
        EXPECT_EQ(v >= 13 ? 1 : 0, m->m_ExtraFlag);
        EXPECT_EQ(v >= 14 ? 2 : -1, m->m_HeaderLength);
        EXPECT_EQ(v >= 17 ? 8 : -1, m->m_MsgValue1);
        EXPECT_EQ(v >= 15 ? 3u : 0u, m->m_MsgValue2);
        EXPECT_EQ(v >= 15 ? 4u : 0u, m->m_Count);
        ITUAPSelector_Data ap;
        EXPECT_EQ(v >= 18, m->GetExtras().m_ApSelectors.Lookup(CZuSubPDUIdx{1, 2}, ap));
        if (v >= 18) {
            EXPECT_EQ(7, ap.m_Selector);
            EXPECT_EQ(9, ap.m_Byte);
        }
        EXPECT_EQ(v >= 19 ? 1 : 0, m->GetExtras().m_CallOfSubPdu.GetCount());
        if (v >= 20) {
            EXPECT_EQ(11, m->m_Pair[0]);
            EXPECT_EQ(-1, m->m_Pair[1]);
        }
        EXPECT_EQ(0, m->GetExtras().m_CallIndexOfSubPdu.GetCount());
        // One byte short fails.
        auto cut = std::make_unique<stock_msg>();
        EXPECT_EQ(-1, cut->FromFlat(flat.data(), flat.size() - 1));
    }
}
