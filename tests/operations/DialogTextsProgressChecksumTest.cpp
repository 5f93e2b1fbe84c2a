// File-dialog filter texts, the HTTP receive progress over the run's reassembly buffers, and
// the element checksums of the text report.
#include "engine/core/Engine.h"
#include "operations/checksums/ElementChecksum.h"
#include "operations/names/ScriptPaths.h"
#include "operations/progress/HttpProgress.h"
#include "platform/Archive.h"
#include "platform/Object.h"
#include "stack/transceivers/TransceiverRun.h"
#include "transport/checksums/Crc.h"

#include "tests/stack/support/PcoBuilder.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

namespace {

TEST(DialogTexts, FilterTextsOfTheSelections)
{
    struct CCase
    {
        BOOL flowcharts, second, third;
        const char* list;      // with star and space
        const char* plainList; // neither
        const char* name;      // plural
        const char* singular;
        const char* title;
        const char* filter;
    };
    const CCase cases[] = {
        {TRUE, FALSE, FALSE, "*.qdl", ".qdl", "QDL Flowcharts", "QDL Flowchart", "QDL Flowcharts (*.qdl)",
         "QDL Flowcharts (*.qdl)|*.qdl|"},
        {TRUE, TRUE, FALSE, "*.qdl", ".qdl", "QDL Flowcharts and Scripts", "QDL Flowcharts and Scripts",
         "QDL Flowcharts and Scripts (*.qdl)", "QDL Flowcharts and Scripts (*.qdl)|*.qdl|"},
        {FALSE, TRUE, FALSE, "", "", "Scripts", "Scripts", "Scripts ()", "Scripts ()||"},
        {FALSE, FALSE, TRUE, "", "", "", "", " ()", " ()||"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(ZuBuildExtensionList(c.flowcharts, c.second, c.third, TRUE, TRUE), c.list);
        EXPECT_EQ(ZuBuildExtensionList(c.flowcharts, c.second, c.third, FALSE, FALSE), c.plainList);
        EXPECT_EQ(ZuBuildScriptKindName(c.flowcharts, c.second, TRUE), c.name);
        EXPECT_EQ(ZuBuildScriptKindName(c.flowcharts, c.second, FALSE), c.singular);
        EXPECT_EQ(ZuBuildScriptKindTitle(c.flowcharts, c.second, c.third), c.title);
        EXPECT_EQ(BuildFileFilter(c.flowcharts, c.second, c.third), c.filter);
    }
}

// A registry with 'TCP/IP Control' and "HTTP" above it, and a run whose reassembly buffer for
// that transformer holds what a test puts into it.
class HttpProgress : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_control = stacktest::AddTestPCO(m_reg, "TCP/IP Control");
        m_http = stacktest::AddTestPCO(m_reg, "HTTP");
        m_transformer = stacktest::NewTestTransformer(m_control, CZuValPath());
        m_reg.AttachTransformer(m_http, m_transformer.get());
    }
    // Replaces the buffered bytes of the one message in progress.
    void Buffer(const std::string& bytes)
    {
        CZuSegStream stream;
        stream.Reset(1);
        CZuReassCache::CSDUCache* state = m_run.reassCache.FindOrAdd(m_transformer->GetSDUCacheKey(), stream);
        state->pending = CZuBitString(bytes.data(), static_cast<int>(bytes.size()));
    }
    int32_t Ask()
    {
        return ZuGetHttpReceiveProgressIn(m_reg, m_run, m_received, m_expected, m_headerOffset, m_contentLength);
    }

    CZuDataTypeRegistry m_reg;
    CZuPCO* m_control = nullptr;
    CZuPCO* m_http = nullptr;
    std::unique_ptr<CZuPCO::CTransformer> m_transformer;
    CZuRunTransceivers m_run;
    int64_t m_received = -7, m_expected = -7, m_contentLength = -1;
    int32_t m_headerOffset = 0;
};

std::string HeadAt(size_t offset, const std::string& line, size_t total)
{
    std::string s(offset, 'x');
    s += line;
    s.resize(total, 'y');
    return s;
}

TEST_F(HttpProgress, NothingBufferedOrNoRunningScript)
{
    EXPECT_EQ(Ask(), 0);
    int64_t r = 0, e = 0, l = -1;
    int32_t h = 0;
    ASSERT_EQ(CZuEngine::GetCurrent(), nullptr);
    EXPECT_EQ(ZuGetHttpReceiveProgress(r, e, h, l), 0);
}

TEST_F(HttpProgress, LengthSearchedOnlyPastAThousandBytes)
{
    Buffer(HeadAt(100, "Content-Length: 5000\r\n", 1000));
    EXPECT_EQ(Ask(), 0);
    EXPECT_EQ(m_contentLength, -1);
    Buffer(HeadAt(100, "Content-Length: 5000\r\n", 1001));
    ASSERT_EQ(Ask(), 1);
    EXPECT_EQ(m_contentLength, 5000);
    EXPECT_EQ(m_headerOffset, 120);
    EXPECT_EQ(m_expected, 5120);
    EXPECT_EQ(m_received, 1001);
    // Later calls keep the state and follow the buffer.
    Buffer(HeadAt(100, "Content-Length: 5000\r\n", 3000));
    ASSERT_EQ(Ask(), 1);
    EXPECT_EQ(m_received, 3000);
    EXPECT_EQ(m_expected, 5120);
}

TEST_F(HttpProgress, HeaderBeyondTheFirstThousandBytesOrUnreadableIsNeverFound)
{
    const char* const lines[] = {"Content-Length: 5000\r\n", "Content-Length: abc\r\n", "Content-Length: \r\n",
                                 "Content-Length: 99999999999999999999\r\n"};
    const size_t offsets[] = {990, 100, 100, 100};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i]);
        m_contentLength = -1;
        Buffer(HeadAt(offsets[i], lines[i], 4000));
        EXPECT_EQ(Ask(), 0);
        EXPECT_EQ(m_contentLength, -1);
    }
    // A value running to the end of the first 1000 bytes without a line end.
    m_contentLength = -1;
    Buffer(HeadAt(983, "Content-Length: 7", 1001));
    ASSERT_EQ(Ask(), 1);
    EXPECT_EQ(m_contentLength, 7);
    EXPECT_EQ(m_headerOffset, 1000);
}

// "Content-Length" is a 64-bit number, as the MIME rule reads it: the progress of a response
// above 4 GiB is known.
TEST_F(HttpProgress, ContentLengthAbove4GiBIsRead)
{
    Buffer(HeadAt(100, "Content-Length: 5368709120\r\n", 2000));
    ASSERT_EQ(Ask(), 1);
    EXPECT_EQ(m_contentLength, 5368709120LL);
    EXPECT_EQ(m_headerOffset, 126);
    EXPECT_EQ(m_expected, 5368709120LL + 126);
    EXPECT_EQ(m_received, 2000);
}

TEST_F(HttpProgress, ALargeResponseOfPythonsHttpServerFedInChunks)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::mt19937 rng(5);
    std::string body(5 * 1024 * 1024, '\0');
    for (char& ch : body)
        ch = static_cast<char>(rng());
    Write("www/big.bin", body);
    const char* data = std::getenv("MARLOWIN_TEST_DATA");
    const std::string script = std::string(data ? data : "data") + "/http_raw_response.py";
    std::string out;
    ASSERT_EQ(ZuTestRunTool("timeout", {"60", "/usr/bin/python3", script, P("www"), "big.bin", P("raw.bin")}, "", out),
              0);
    const int32_t pythonExpected = std::stoi(out);
    const std::string raw = Read("raw.bin");
    ASSERT_GT(raw.size(), body.size());
    std::string fed;
    for (size_t at = 0; at < raw.size(); at += 65536) {
        fed += raw.substr(at, 65536);
        Buffer(fed);
        ASSERT_EQ(Ask(), 1) << at;
        EXPECT_EQ(m_received, static_cast<int32_t>(fed.size()));
        EXPECT_EQ(m_expected, pythonExpected);
    }
    EXPECT_EQ(m_contentLength, static_cast<int32_t>(body.size()));
}

// An element whose record is a few archive fields.
class CRecordElement : public CObject
{
public:
    void Serialize(CArchive& ar) override { ar << version << name << value; }
    BYTE version = 3;
    CString name = "State 1";
    int32_t value = 7;
};

TEST(ElementChecksum, XmodemOfTheRecordImage)
{
    EXPECT_EQ(ZuCrc16Xmodem(reinterpret_cast<const BYTE*>("123456789"), 9), 0x31C3);
    EXPECT_EQ(ZuCrc16Xmodem(nullptr, 0), 0);
    // The table form equals the register fed bit by bit with the octets and two zero octets.
    std::mt19937 rng(3);
    for (int n = 0; n < 300; n += 7) {
        std::vector<BYTE> bytes(static_cast<size_t>(n));
        WORD reg = 0;
        for (BYTE& b : bytes) {
            b = static_cast<BYTE>(rng());
            ZuCrc16Byte(nullptr, b, reg);
        }
        ZuCrc16Byte(nullptr, 0, reg);
        ZuCrc16Byte(nullptr, 0, reg);
        EXPECT_EQ(ZuCrc16Xmodem(bytes.data(), bytes.size()), reg) << n;
    }

    BOOL computed = TRUE;
    EXPECT_EQ(ZuElementChecksum(static_cast<CObject*>(nullptr), computed), 0);
    EXPECT_FALSE(computed);

    CRecordElement a, b;
    const WORD ca = ZuElementChecksum(&a, computed);
    EXPECT_TRUE(computed);
    EXPECT_EQ(ZuElementChecksum(&b, computed), ca);
    b.value = 8;
    EXPECT_NE(ZuElementChecksum(&b, computed), ca);
    // The checksum is that of the bytes the record writes.
    const BYTE image[] = {3, 7, 'S', 't', 'a', 't', 'e', ' ', '1', 7, 0, 0, 0};
    EXPECT_EQ(ca, ZuCrc16Xmodem(image, sizeof image));
}

TEST(ElementChecksum, AgreesWithPythonCrcHqx)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::mt19937 rng(11);
    std::string script = "import binascii,sys\nfor line in sys.stdin:\n"
                         "    print(binascii.crc_hqx(bytes.fromhex(line.strip()), 0))\n";
    std::string input;
    std::vector<WORD> ours;
    for (int n : {0, 1, 2, 3, 17, 255, 1024, 4096, 5000}) {
        std::string hex;
        std::vector<BYTE> bytes(static_cast<size_t>(n));
        for (BYTE& b : bytes) {
            b = static_cast<BYTE>(rng());
            char h[3];
            snprintf(h, sizeof h, "%02x", b);
            hex += h;
        }
        input += hex + "\n";
        BOOL computed = FALSE;
        ours.push_back(
            ZuElementChecksum([&](CArchive& ar) { ar.Write(bytes.data(), static_cast<UINT>(n)); }, computed));
        EXPECT_TRUE(computed);
    }
    std::string out;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", script}, input, out), 0);
    std::istringstream lines(out);
    for (WORD crc : ours) {
        int expected = -1;
        lines >> expected;
        EXPECT_EQ(crc, expected);
    }
}

} // namespace
