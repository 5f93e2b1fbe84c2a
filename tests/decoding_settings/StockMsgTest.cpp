// The captured message record: header defaults, the code list, raw bytes, the call index, the
// flat form in its current and an older version, the size limit (snapshots left out whole),
// bounded reading, and the maps' archive forms.
#include "decoding_settings/trace/StockMsg.h"
#include "foundation/errors/ArchiveException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

std::unique_ptr<stock_msg> Sample()
{
    auto m = std::make_unique<stock_msg>();
    m->SetMessageNumber(7);
    const BYTE raw[] = {0x12, 0x34, 0x81, 0x80, 0, 1};
    m->SetRaw(raw, sizeof raw, false);
    m->AddCode(35);
    m->AddCode(4000);
    m->m_Reass = {1, 2, 3};
    m->m_Block2 = {9};
    m->m_HasBlock3 = true;
    m->m_Block3 = {};
    m->m_HasBlock4 = true;
    m->m_Block4 = {4, 4};
    m->m_Short1 = 5;
    m->m_Addr1.FromString("192.0.2.1:53");
    m->m_Addr2.FromString("[2001:db8::2]:40000");
    m->m_ExtraFlag = 1;
    m->m_HeaderLength = 2;
    m->m_MsgValue2 = 3;
    m->m_ApSelectors[CZuSubPDUIdx{1, 2}] = ITUAPSelector_Data{7, 9};
    m->m_CallOfSubPdu[CZuSubPDUIdx{0, -1}] = 0x80000001u;
    m->m_Pair[0] = 11;
    return m;
}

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
    m.m_CallOfSubPdu[CZuSubPDUIdx{0, 0}] = 0x80000002u;
    m.m_CallOfSubPdu[CZuSubPDUIdx{1, 0}] = 0x80000001u;
    m.RebuildCallIndex();
    EXPECT_EQ(0, m.m_CallIndexOfSubPdu.GetCount()) << "only numbered messages";
    m.SetMessageNumber(3);
    m.RebuildCallIndex();
    uint32_t v = 0;
    ASSERT_TRUE(m.m_CallIndexOfSubPdu.Lookup(CZuSubPDUIdx{0, 0}, v));
    EXPECT_EQ(1u, v);
    ASSERT_TRUE(m.m_CallIndexOfSubPdu.Lookup(CZuSubPDUIdx{1, 0}, v));
    EXPECT_EQ(0u, v);
    ASSERT_TRUE(m.m_CallIndexOfSubPdu.Lookup(CZuSubPDUIdx{}, v));
    EXPECT_EQ(1u, v);
}

TEST(StockMsgTest, FlatRoundTripAndLayout)
{
    const auto m = Sample();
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
    EXPECT_TRUE(back->m_HasBlock3);
    EXPECT_TRUE(back->m_Block3.empty());
    EXPECT_EQ(m->m_Block4, back->m_Block4);
    EXPECT_EQ(5, back->m_Short1);
    EXPECT_TRUE(back->m_Addr2 == m->m_Addr2);
    ITUAPSelector_Data ap;
    ASSERT_TRUE(back->m_ApSelectors.Lookup(CZuSubPDUIdx{1, 2}, ap));
    EXPECT_EQ(7, ap.m_Selector);
    EXPECT_EQ(9, ap.m_Byte);
    EXPECT_EQ(11, back->m_Pair[0]);

    // Version 21: no shorts, no fourth block.
    auto old = Sample();
    old->m_HasBlock4 = false;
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
    EXPECT_FALSE(r21->m_HasBlock4);
    EXPECT_EQ(23, r21->GetVersion());
}

TEST(StockMsgTest, OversizedSnapshotsAreLeftOutWhole)
{
    auto m = Sample();
    m->m_Reass.assign(1100000, 0x77);
    const Bytes flat = m->ToFlat();
    EXPECT_LE(flat.size(), stock_msg::kMaxFlatSize);
    auto back = std::make_unique<stock_msg>();
    ASSERT_EQ(static_cast<int64_t>(flat.size()), back->FromFlat(flat.data(), flat.size()));
    EXPECT_EQ(static_cast<uint32_t>(stock_msg::omittedReass), back->GetOmitted());
    EXPECT_TRUE(back->m_Reass.empty());
    EXPECT_EQ(m->m_Block2, back->m_Block2);
}

TEST(StockMsgTest, BoundedReading)
{
    const auto m = Sample();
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
    Bytes obsolete = flat;
    obsolete[31] = 11;
    EXPECT_THROW(r.FromFlat(obsolete.data(), obsolete.size()), CZuArchiveException);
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
