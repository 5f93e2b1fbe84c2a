// The written bytes of the settings record, the flat message record and the trace header
// compared with files committed beside the tests: what this run writes for the same content is
// the same as what an earlier run wrote, and reading a committed file and writing it again gives
// it back byte for byte. ZU_WRITE_GOLDEN=1 rewrites the files (after a deliberate layout change).
#include "decoding_settings/binary/FieldArchive.h"
#include "decoding_settings/decoding_settings.h"
#include "decoding_settings/trace/StockMsg.h"
#include "decoding_settings/trace/TraceHeader.h"
#include "stack/capture/DecodedMessage.h"

#include "TraceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

std::string GoldenPath(const char* name)
{
    const char* dir = std::getenv("MARLOWIN_TEST_DATA");
    return std::string(dir ? dir : ".") + "/" + name;
}

// The committed bytes; with ZU_WRITE_GOLDEN set, the given bytes are written first.
Bytes Golden(const char* name, const Bytes& written)
{
    const std::string path = GoldenPath(name);
    if (std::getenv("ZU_WRITE_GOLDEN"))
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CString FixedSoftwareVersion()
{
    return "Marlowin 1.0.0";
}

void SampleSettings(CDecodingSettings& r)
{
    ZuResetPortMaps(r.m_IPPortMaps, true);
    r.m_SsnMaps[kZuSharedLink].SetDefaults(true);
    r.m_SsnMaps[4].SetDefaults(true);
    r.m_LinkCodes[3] = 17;
    r.m_KeyLogFile = "/home/me/keys.log";
    r.m_LayerProtocolMarks[3] = 1;
    r.m_PairTable.m_Count = 3;
    for (int i = 0; i < 3; ++i)
        r.m_PairTable.m_Entries[i].m_Value1 = 10 + i;
    r.m_AddressPairs.m_Count = 2;
    r.m_AddressPairs.m_Entries[1].m_Address1.FromString("192.0.2.1:5060");
    r.m_AddressPairs.m_Entries[1].m_Address2.FromString("[2001:db8::5]:5061");
    r.m_LinkFilters.m_Filters[3].SetText(0, "INVITE");
    r.m_LinkFilters.m_Filters[3].m_Cics.Set(40, false);
    r.m_LinkFilters.m_Filters[3].m_Cics.Set(70, false);
    r.m_LinkFilters.m_Filters[3].m_IntArray.Add(9);
    r.m_LinkFilters.m_Filters[3].m_Endpoints.m_Address1.FromString("198.51.100.1:2905");
    r.m_FilterSets.m_Selectors[2] = 5;
    r.m_FilterSets.m_Sets[2].m_Filters[0].SetText(1, "BYE");
    r.m_Table1040[1039] = 0x5A;
    r.m_Limits[9] = 1200;
    r.m_LimitMask = 0x3FA;
    // Every pass clears the enable byte of a link whose code is 254 after the filters went out:
    // the sample is the record as any pass leaves it, so that writing it is a fixed point.
    for (int k = 0; k < kZuLinkCount; ++k)
        if (r.m_LinkCodes[k] == 254) r.m_LinkFilters.m_Filters[k].m_Enable = 0;
}

// The shared sample with a second application selector and a second call of a sub-PDU.
std::unique_ptr<stock_msg> SampleMessage()
{
    auto m = ZuSampleStockMsg();
    m->Extras().m_ApSelectors[CZuSubPDUIdx{0, 5}] = ITUAPSelector_Data{3, 1};
    m->Extras().m_CallOfSubPdu[CZuSubPDUIdx{2, 1}] = 6u;
    return m;
}

class GoldenBytesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuSetSoftwareVersionTextHook(&FixedSoftwareVersion);
        ZuSetTraceHeaderHooks({[] { return std::make_unique<ZuFakeCaptureSetup>(); }, [] { return BYTE(3); }});
    }
    void TearDown() override
    {
        ZuSetTraceHeaderHooks({});
        ZuSetSoftwareVersionTextHook(nullptr);
    }
};

} // namespace

TEST_F(GoldenBytesTest, SettingsRecord)
{
    auto r = std::make_unique<CDecodingSettings>();
    SampleSettings(*r);
    CMemFile out;
    ASSERT_TRUE(r->Serialize(out, true));
    const Bytes golden = Golden("settings-record-v46.bin", out.GetData());
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(46, golden[0]);
    EXPECT_TRUE(golden == out.GetData()) << "this run writes the committed bytes";
    auto back = std::make_unique<CDecodingSettings>();
    CMemFile in(golden.data(), golden.size());
    ASSERT_TRUE(back->Serialize(in, false));
    EXPECT_EQ(golden.size(), in.GetPosition());
    EXPECT_TRUE(back->SameAs(*r));
    CMemFile again;
    ASSERT_TRUE(back->Serialize(again, true));
    EXPECT_TRUE(golden == again.GetData()) << "read and written again: the same bytes";
}

TEST_F(GoldenBytesTest, FlatMessageRecord)
{
    const auto m = SampleMessage();
    const Bytes flat = m->ToFlat();
    const Bytes golden = Golden("stock-msg-flat-v23.bin", flat);
    ASSERT_FALSE(golden.empty());
    EXPECT_TRUE(golden == flat) << "this run writes the committed bytes";
    auto back = std::make_unique<stock_msg>();
    ASSERT_EQ(static_cast<int64_t>(golden.size()), back->FromFlat(golden.data(), golden.size()));
    EXPECT_TRUE(golden == back->ToFlat()) << "read and written again: the same bytes";
}

TEST_F(GoldenBytesTest, TraceHeader)
{
    auto h = std::make_unique<CTraceHeader>();
    h->m_Total = 5000000000ull;
    h->m_First = 10;
    h->m_Last = 12;
    h->TakeTimes(0x123456789ll, 0x23456789All);
    std::strcpy(h->m_Texts[2], "lab capture");
    static_cast<ZuFakeCaptureSetup*>(h->m_CaptureSetup.get())->m_Entries[40] = 7;
    SampleSettings(*h->m_Settings);
    h->m_StringLists[31].Add("last list");
    h->m_StringLists[0].Add("first");
    std::memcpy(h->m_Block96, "B96!", 4);
    h->m_Note = "note";
    h->m_Note2 = "second note";
    h->m_SetupList.Add(IPSetup());
    h->m_UtcOffset = 60;
    CMemFile out;
    ASSERT_TRUE(h->Serialize(out, true));
    const Bytes golden = Golden("trace-header-v32.bin", out.GetData());
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(32, golden[0]);
    EXPECT_TRUE(golden == out.GetData()) << "this run writes the committed bytes";
    auto back = std::make_unique<CTraceHeader>();
    CMemFile in(golden.data(), golden.size());
    ASSERT_TRUE(back->Serialize(in, false));
    EXPECT_TRUE(back->m_Settings->SameAs(*h->m_Settings));
    CMemFile again;
    ASSERT_TRUE(back->Serialize(again, true));
    EXPECT_TRUE(golden == again.GetData()) << "read and written again: the same bytes";
}
