// The trace header: its round trip with the end offset patched, an older version built from the
// current layout, the checks of its counts and UTC offset, and the decoder working copies.
#include "decoding_settings/trace/TraceHeader.h"

#include "TraceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

class TraceHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuSetTraceHeaderHooks({[] { return std::make_unique<ZuFakeCaptureSetup>(); }, [] { return BYTE(3); }});
    }
    void TearDown() override { ZuSetTraceHeaderHooks({}); }

    static Bytes Store(CTraceHeader& h)
    {
        CMemFile f;
        EXPECT_TRUE(h.Serialize(f, true));
        return f.GetData();
    }
    static bool Load(const Bytes& b, CTraceHeader& h)
    {
        CMemFile f(b.data(), b.size());
        return h.Serialize(f, false);
    }
    static std::unique_ptr<CTraceHeader> Sample()
    {
        auto h = std::make_unique<CTraceHeader>();
        h->m_Total = 5000000000ull;
        h->m_First = 10;
        h->m_Last = 4;
        h->m_Time1 = 0x123456789ll;
        std::strcpy(h->m_Texts[2], "lab capture");
        static_cast<ZuFakeCaptureSetup*>(h->m_CaptureSetup.get())->m_Entries[40] = 7;
        h->m_Settings->m_KeyLogFile = "/tmp/keys.log";
        h->m_StringLists[31].Add("last list");
        h->m_StringLists[0].Add("first");
        std::memcpy(h->m_Block96, "B96!", 4);
        h->m_Block96[95] = 9;
        h->m_Note = "note";
        h->m_Note2 = "second note";
        h->m_SetupList.Add(IPSetup());
        h->m_UtcOffset = 60;
        return h;
    }
};

} // namespace

TEST_F(TraceHeaderTest, Defaults)
{
    CTraceHeader h;
    EXPECT_EQ(12, h.m_ProcessFlags) << "four times the process byte";
    EXPECT_EQ(1000, h.m_UtcOffset);
    EXPECT_EQ(CString("N/A"), h.m_Note);
    EXPECT_EQ(500, h.m_Limit);
    EXPECT_EQ(1.0f, h.m_Scale);
    EXPECT_EQ(-1, h.m_Time1);
    h.SetUtcOffset();
    EXPECT_GE(h.m_UtcOffset, -720);
    EXPECT_LE(h.m_UtcOffset, 840);
}

TEST_F(TraceHeaderTest, RoundTripAndEndOffset)
{
    auto h = Sample();
    const Bytes first = Store(*h);
    // The fuzz seeds are this header and a working copy (ZU_FUZZ_SEED_DIR=...).
    if (const char* dir = std::getenv("ZU_FUZZ_SEED_DIR")) {
        std::ofstream seed(std::string(dir) + "/header-v32", std::ios::binary);
        seed.put(0);
        seed.write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
        CZuMessageCopy copy;
        CMemFile f;
        SerializeMessageCopy(copy, f, true);
        std::ofstream copySeed(std::string(dir) + "/copy-v6", std::ios::binary);
        copySeed.put(1);
        copySeed.write(reinterpret_cast<const char*>(f.GetData().data()),
                       static_cast<std::streamsize>(f.GetData().size()));
    }
    EXPECT_EQ(32, first[0]);
    uint32_t end = 0;
    std::memcpy(&end, first.data() + 1, 4);
    EXPECT_EQ(first.size(), end) << "the end offset is patched in";
    auto back = std::make_unique<CTraceHeader>();
    ASSERT_TRUE(Load(first, *back));
    EXPECT_EQ(10u, back->m_Last) << "a last below the first becomes the first";
    EXPECT_EQ(5000000000ull, back->m_Total);
    EXPECT_EQ(0x123456789ll, back->m_Time1);
    EXPECT_STREQ("lab capture", back->m_Texts[2]);
    EXPECT_EQ(7, static_cast<ZuFakeCaptureSetup*>(back->m_CaptureSetup.get())->m_Entries[40]);
    EXPECT_EQ(CString("/tmp/keys.log"), back->m_Settings->m_KeyLogFile);
    ASSERT_EQ(1, back->m_StringLists[31].GetSize());
    EXPECT_EQ(CString("last list"), back->m_StringLists[31][0]);
    EXPECT_EQ(9, back->m_Block96[95]);
    EXPECT_EQ(CString("second note"), back->m_Note2);
    EXPECT_EQ(1, back->m_SetupList.GetSize());
    EXPECT_EQ(60, back->m_UtcOffset);
    const Bytes second = Store(*back);
    auto again = std::make_unique<CTraceHeader>();
    ASSERT_TRUE(Load(second, *again));
    EXPECT_EQ(second, Store(*again));
    for (size_t cut : {size_t(0), size_t(3), size_t(30), second.size() / 2, second.size() - 1}) {
        auto partial = std::make_unique<CTraceHeader>();
        bool ok = true;
        try {
            ok = Load(Bytes(second.begin(), second.begin() + cut), *partial);
        } catch (const CArchiveException&) {
            ok = false;
        }
        EXPECT_FALSE(ok) << cut;
    }
}

TEST_F(TraceHeaderTest, UtcOffsetRangeAndCounts)
{
    auto h = Sample();
    const Bytes bytes = Store(*h);
    struct Case
    {
        int32_t offset;
        bool ok;
    } cases[] = {{1000, true}, {-720, true}, {840, true}, {841, false}, {-721, false}};
    for (const Case& c : cases) {
        Bytes b = bytes;
        std::memcpy(b.data() + b.size() - 4, &c.offset, 4);
        auto r = std::make_unique<CTraceHeader>();
        EXPECT_EQ(c.ok, Load(b, *r)) << c.offset;
    }
    Bytes newer = bytes;
    newer[0] = 33;
    auto r = std::make_unique<CTraceHeader>();
    EXPECT_FALSE(Load(newer, *r));
    // A first message number above the total.
    Bytes firstAbove = bytes;
    const uint64_t total = 3;
    std::memcpy(firstAbove.data() + 5, &total, 8);
    EXPECT_FALSE(Load(firstAbove, *r));
    // Without the capture import's set-up record nothing is stored or read.
    ZuSetTraceHeaderHooks({});
    CTraceHeader bare;
    CMemFile f;
    EXPECT_FALSE(bare.Serialize(f, true));
}

TEST_F(TraceHeaderTest, Version26FromTheCurrentLayout)
{
    auto h = Sample();
    h->m_Total = 100;
    h->m_Last = 50;
    h->m_Time2 = 77;
    const Bytes v32 = Store(*h);
    // 32 -> 26: the total, first and times in 4 bytes, no last, and 32 bytes of the 96-byte block.
    Bytes v26 = {26};
    v26.insert(v26.end(), v32.begin() + 1, v32.begin() + 5);   // end offset
    v26.insert(v26.end(), v32.begin() + 5, v32.begin() + 9);   // total, low half
    v26.insert(v26.end(), v32.begin() + 13, v32.begin() + 17); // first
    v26.insert(v26.end(), v32.begin() + 21, v32.begin() + 25); // time 1, low half
    v26.insert(v26.end(), v32.begin() + 29, v32.begin() + 33); // time 2, low half
    const Bytes marker = {'B', '9', '6', '!'};
    const auto block = std::search(v32.begin(), v32.end(), marker.begin(), marker.end());
    ASSERT_NE(v32.end(), block);
    v26.insert(v26.end(), v32.begin() + 37, block + 32);
    v26.insert(v26.end(), block + 96, v32.end());
    auto r = std::make_unique<CTraceHeader>();
    ASSERT_TRUE(Load(v26, *r));
    EXPECT_EQ(100u, r->m_Total);
    EXPECT_EQ(10u, r->m_First);
    EXPECT_EQ(10u, r->m_Last) << "no last below version 30";
    EXPECT_EQ(0x23456789ll, r->m_Time1) << "4 bytes widened without sign";
    EXPECT_EQ(77, r->m_Time2);
    EXPECT_EQ(0, r->m_Block96[95]);
    EXPECT_EQ('B', r->m_Block96[0]);
    EXPECT_EQ(CString("second note"), r->m_Note2);
}

TEST_F(TraceHeaderTest, MessageCopies)
{
    CZuMessageCopy c;
    c.m_Values.Add(4);
    c.m_Value64 = 99;
    std::strcpy(reinterpret_cast<char*>(c.m_Summary + 49), "INVITE");
    CMemFile f;
    ASSERT_TRUE(SerializeMessageCopy(c, f, true));
    const Bytes bytes = f.GetData();
    // Version, header, 9 bytes, "@" as -1, the second text with its length.
    EXPECT_EQ(6, bytes[0]);
    const size_t text1 = 4 + 169 + 9;
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF, 6, 0, 0, 0, 'I'}),
              Bytes(bytes.begin() + text1, bytes.begin() + text1 + 9));
    CZuMessageCopy back;
    CMemFile in(bytes.data(), bytes.size());
    ASSERT_TRUE(SerializeMessageCopy(back, in, false));
    EXPECT_EQ(0, std::memcmp(back.m_Summary, c.m_Summary, sizeof c.m_Summary));
    EXPECT_EQ(99, back.m_Value64);
    ASSERT_EQ(1, back.m_Values.GetSize());
    // Version 3 with an old header (byte 31 at most 11): the header keeps its defaults and no
    // 8-byte value follows.
    Bytes v3 = {3, 0, 0, 0};
    Bytes header(32, 0x11);
    header[31] = 11;
    v3.insert(v3.end(), header.begin(), header.end());
    v3.insert(v3.end(), bytes.begin() + 4 + 169, bytes.end() - 8);
    CZuMessageCopy old;
    old.m_Value64 = 5;
    CMemFile oldIn(v3.data(), v3.size());
    ASSERT_TRUE(SerializeMessageCopy(old, oldIn, false));
    EXPECT_EQ(100, old.m_Header[0]);
    EXPECT_EQ(5, old.m_Value64);
    EXPECT_EQ(CString("INVITE"), CString(reinterpret_cast<char*>(old.m_Summary + 49)));
    // A newer version and an over-long text fail.
    Bytes newer = bytes;
    newer[0] = 7;
    CMemFile newerIn(newer.data(), newer.size());
    EXPECT_FALSE(SerializeMessageCopy(back, newerIn, false));
    Bytes longText = bytes;
    longText[text1 + 4] = 40;
    CMemFile longIn(longText.data(), longText.size());
    EXPECT_FALSE(SerializeMessageCopy(back, longIn, false));
}

TEST_F(TraceHeaderTest, TakeTimes)
{
    struct Case
    {
        int64_t time1, time2;
    } cases[] = {{0, 0}, {-1, -1}, {0x123456789ll, 0x7FFFFFFFFFFFFFFFll}, {1700000000000ll, -5}};
    for (const Case& c : cases) {
        auto h = Sample();
        h->TakeTimes(c.time1, c.time2);
        EXPECT_EQ(c.time1, h->m_Time1);
        EXPECT_EQ(c.time2, h->m_Time2);
        // Both times travel with the header.
        auto back = std::make_unique<CTraceHeader>();
        ASSERT_TRUE(Load(Store(*h), *back));
        EXPECT_EQ(c.time1, back->m_Time1) << c.time1;
        EXPECT_EQ(c.time2, back->m_Time2) << c.time2;
    }
}

TEST_F(TraceHeaderTest, FillFromImport)
{
    ZuFakeCaptureSetup setup;
    setup.m_Entries[0] = 0x5A;
    setup.m_Entries[32 * 40 - 1] = 0xA5;
    CDecodingSettings settings;
    settings.m_KeyLogFile = "/srv/keys.log";
    settings.m_LinkCodes[2] = 9;
    settings.m_LinkFilters.m_Filters[2].SetText(0, "IAM");
    settings.m_SsnMaps[kZuSharedLink].SetDefaults(true);
    BYTE block[CTraceHeader::kImportBlockSize];
    for (int i = 0; i < CTraceHeader::kImportBlockSize; ++i)
        block[i] = static_cast<BYTE>(i * 7);
    struct Case
    {
        bool first, second;
        const ZuFakeCaptureSetup* setup;
        const BYTE* block;
    } cases[] = {{true, false, &setup, block},
                 {false, true, &setup, block},
                 {true, true, nullptr, nullptr},
                 {false, false, &setup, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + std::to_string(c.second));
        auto h = Sample(); // fields that the template does not have are overwritten
        h->m_UtcOffset = 120;
        h->m_ImportBlock[5] = 1;
        h->FillFromImport(c.setup, settings, c.block, c.first, c.second);
        const CTraceHeader& t = CTraceHeader::GetTemplate();
        EXPECT_EQ(t.m_Total, h->m_Total);
        EXPECT_EQ(t.m_Time1, h->m_Time1);
        EXPECT_EQ(t.m_UtcOffset, h->m_UtcOffset);
        EXPECT_EQ(0, h->m_Texts[2][0]);
        EXPECT_EQ(0, h->m_StringLists[31].GetSize());
        EXPECT_EQ(CString("N/A"), h->m_Note);
        // The first flag goes to the second flag byte and the second to the first.
        EXPECT_EQ(c.first ? 1 : 0, h->m_Flag2);
        EXPECT_EQ(c.second ? 1 : 0, h->m_Flag1);
        // The settings are a deep copy: changing the source later leaves the header alone.
        ASSERT_TRUE(h->m_Settings);
        EXPECT_TRUE(h->m_Settings->SameAs(settings));
        EXPECT_NE(&settings, h->m_Settings.get());
        // Without a set-up record of the import the template's (new, all zero) stays.
        ASSERT_TRUE(h->m_CaptureSetup);
        const auto* own = static_cast<const ZuFakeCaptureSetup*>(h->m_CaptureSetup.get());
        EXPECT_NE(c.setup, own) << "a copy of the import's record, not the record itself";
        EXPECT_NE(t.m_CaptureSetup.get(), own);
        EXPECT_EQ(c.setup ? 0x5A : 0, own->m_Entries[0]);
        EXPECT_EQ(c.setup ? 0xA5 : 0, own->m_Entries[32 * 40 - 1]);
        for (int i : {0, 5, 8, CTraceHeader::kImportBlockSize - 1})
            EXPECT_EQ(c.block ? block[i] : 0, h->m_ImportBlock[i]) << i;
    }
    auto h = std::make_unique<CTraceHeader>();
    h->FillFromImport(&setup, settings, block, true, false);
    settings.m_KeyLogFile = "/changed";
    settings.m_LinkFilters.m_Filters[2].SetText(0, "REL");
    setup.m_Entries[0] = 0;
    EXPECT_EQ(CString("/srv/keys.log"), h->m_Settings->m_KeyLogFile);
    EXPECT_EQ(CString("IAM"), h->m_Settings->m_LinkFilters.m_Filters[2].GetText(0));
    EXPECT_EQ(0x5A, static_cast<const ZuFakeCaptureSetup*>(h->m_CaptureSetup.get())->m_Entries[0]);
    // What it took is stored and read back.
    auto back = std::make_unique<CTraceHeader>();
    ASSERT_TRUE(Load(Store(*h), *back));
    EXPECT_EQ(CString("/srv/keys.log"), back->m_Settings->m_KeyLogFile);
    EXPECT_EQ(0xA5, static_cast<const ZuFakeCaptureSetup*>(back->m_CaptureSetup.get())->m_Entries[32 * 40 - 1]);
    EXPECT_EQ(1, back->m_Flag2);
    EXPECT_EQ(0, back->m_Flag1);
}

namespace {

void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

} // namespace

TEST_F(TraceHeaderTest, EveryMessageCopyVersionFromItsLayout)
{
    // Odd versions carry an old 32-byte header (byte 31 at most 11), even ones the full one.
    for (int32_t version = 0; version <= 6; ++version) {
        SCOPED_TRACE("copy version " + std::to_string(version));
        const bool oldHeader = version % 2 == 1;
        Bytes b;
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<BYTE>(version >> (8 * i)));
        Bytes header(oldHeader ? 32 : stock_msg::kHeaderSize, 0x11);
        header[31] = oldHeader ? 11 : 12;
        b.insert(b.end(), header.begin(), header.end());
        b.insert(b.end(), 9, 0x09);
        Append(b, Bytes{0xFF, 0xFF, 0xFF, 0xFF}); // "@"
        Append(b, Bytes{6, 0, 0, 0, 'I', 'N', 'V', 'I', 'T', 'E'});
        b.insert(b.end(), 89, 0x89);
        Append(b, Bytes{7, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0});
        if (version >= 4) Append(b, Bytes{0x99, 0, 0, 0, 0, 0, 0, 0});
        if (version == 1) b.insert(b.end(), 57, 0x57);
        if (version >= 5) Append(b, Bytes{'D', 'E', 'T'});
        CZuMessageCopy c;
        c.m_Header[0] = 0xEE; // left by an earlier load
        c.m_Value64 = 5;
        std::string detail;
        c.m_SerializeDetail = [&detail](CFile& file, bool) {
            char d[3];
            if (file.Read(d, 3) != 3) return false;
            detail.assign(d, 3);
            return true;
        };
        CMemFile in(b.data(), b.size());
        ASSERT_TRUE(SerializeMessageCopy(c, in, false));
        EXPECT_EQ(b.size(), in.GetPosition()) << "every byte of the version taken";
        EXPECT_EQ(oldHeader ? 100 : 0x11, c.m_Header[0]);
        EXPECT_EQ(oldHeader ? CZuMessageCopy().m_Header[31] : 12, c.m_Header[31]);
        EXPECT_EQ(oldHeader ? CZuMessageCopy().m_Header[168] : 0x11, c.m_Header[168]);
        EXPECT_EQ(0x09, c.m_Summary[8]);
        EXPECT_EQ(CString("@"), CString(reinterpret_cast<char*>(c.m_Summary + 9)));
        EXPECT_EQ(CString("INVITE"), CString(reinterpret_cast<char*>(c.m_Summary + 49)));
        EXPECT_EQ(version == 1 ? 0x57 : 0x89, c.m_Summary[177]);
        EXPECT_EQ(0x89, c.m_Summary[89 + 89 - 58]);
        EXPECT_EQ(7, c.m_Value);
        ASSERT_EQ(2, c.m_Values.GetSize());
        EXPECT_EQ(5, c.m_Values[1]);
        EXPECT_EQ(version >= 4 ? 0x99 : 5, c.m_Value64);
        EXPECT_EQ(version >= 5 ? "DET" : "", detail);
    }
    // A negative or newer version fails.
    for (int32_t version : {-1, 7}) {
        Bytes b(4 + 200, 0);
        std::memcpy(b.data(), &version, 4);
        CZuMessageCopy c;
        CMemFile in(b.data(), b.size());
        EXPECT_FALSE(SerializeMessageCopy(c, in, false)) << version;
    }
}
