// The port set-up writer: sizes, stops at failed checks, the changes it makes to the record, the
// version line, and its bytes against an independent python3 struct writer of the same layout.
#include "app/core/PortSetup.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Written
{
    bool ok = false;
    std::vector<BYTE> bytes;
};

const CString kLine = "Marlowin 1.00.1";

Written WriteRecord(port_setup& r, const CString& line = kLine)
{
    CMemFile f;
    Written w;
    w.ok = ZuWritePortSetup(r, f, line);
    w.bytes = f.GetData();
    return w;
}

std::string Name(const BYTE* field)
{
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), 8));
}

TEST(PortSetup, TheInitialRecordPassesAndWritesTheFullStream)
{
    auto r = std::make_unique<port_setup>();
    for (int n = 0; n < 32; ++n) {
        EXPECT_EQ(Name(r->PortName(n, false)), "Rx" + std::to_string(n + 1));
        EXPECT_EQ(Name(r->PortName(n, true)), "Tx" + std::to_string(n + 1));
    }
    const Written w = WriteRecord(*r);
    EXPECT_TRUE(w.ok);
    ASSERT_EQ(w.bytes.size(), 52348u);
    EXPECT_EQ(w.bytes[0], 54);
    EXPECT_EQ(w.bytes[1], 0x80);
    // The use flags of ports 0 to 3, then the 32-bit value 1.
    EXPECT_EQ(std::vector<BYTE>(w.bytes.begin() + 2, w.bytes.begin() + 8), (std::vector<BYTE>{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(std::vector<BYTE>(w.bytes.begin() + 34, w.bytes.begin() + 38), (std::vector<BYTE>{1, 0, 0, 0}));
    // The first port entry: version 3, then +0..+8.
    EXPECT_EQ(std::vector<BYTE>(w.bytes.begin() + 38, w.bytes.begin() + 48),
              (std::vector<BYTE>{3, 0, 3, 1, 0, 0, 0, 0, 0, 80}));
    // The version text ends the stream, padded with zeros.
    const std::string tail(w.bytes.end() - 128, w.bytes.end());
    EXPECT_EQ(tail.substr(0, kLine.GetLength()), kLine.GetString());
    EXPECT_EQ(tail.find_first_not_of('\0', size_t(kLine.GetLength())), std::string::npos);
}

TEST(PortSetup, Type255AtPortZeroSwapsTheNamesForTheTwoTables)
{
    auto r = std::make_unique<port_setup>();
    r->PortType(0) = 255;
    std::memset(&r->image[port_setup::kType255Table], 0xA1, 31);
    std::memset(&r->image[port_setup::kType255Block], 0xB2, 258);
    const Written w = WriteRecord(*r);
    EXPECT_TRUE(w.ok);
    ASSERT_EQ(w.bytes.size(), 52125u);
    // Right after the 32 port entries (2 + 32 + 4 + 32 * 41 = 1350).
    EXPECT_EQ(w.bytes[1350], 0xA1);
    EXPECT_EQ(w.bytes[1380], 0xA1);
    EXPECT_NE(w.bytes[1381], 0xA1);
    // Right after byte D: 1381 + 256 * 13 + 8 + 1036 + 4.
    const size_t block = 1381 + 256 * 13 + 8 + 1036 + 4;
    EXPECT_EQ(w.bytes[block - 1], 0);
    EXPECT_EQ(w.bytes[block], 0xB2);
    EXPECT_EQ(w.bytes[block + 257], 0xB2);
}

TEST(PortSetup, FailedChecksStopRightAfterTheTestedValue)
{
    struct Case
    {
        const char* what;
        std::function<void(port_setup&)> damage;
        size_t written;
    };
    const size_t afterPorts = 2 + 32 + 4 + 32 * 41;
    const std::vector<Case> cases = {
        {"mode 6", [](port_setup& r) { r.image[0] = 6; }, 2},
        {"use flag 2 at port 5", [](port_setup& r) { r.image[port_setup::kPortUseFlags + 5] = 2; }, 8},
        {"value 0", [](port_setup& r) { r.image[port_setup::kValue1to8] = 0; }, 38},
        {"value 9", [](port_setup& r) { r.image[port_setup::kValue1to8] = 9; }, 38},
        {"C entry 3 +0 = 2", [](port_setup& r) { r.image[port_setup::kEntriesC + 36] = 2; }, afterPorts + 3 * 13 + 2},
        {"K +2 = 3", [](port_setup& r) { r.image[port_setup::kEntryK + 2] = 3; }, afterPorts + 256 * 13 + 4},
        {"timeslot 0 +1 = 32", [](port_setup& r) { r.image[port_setup::kTimeslots + 1] = 32; }, 0},
        {"switch 2 = 2", [](port_setup& r) { r.image[port_setup::kSwitch2] = 2; }, 0},
        {"text block without zero", [](port_setup& r) { std::memset(&r.image[port_setup::kTextBlock], 'x', 8192); }, 0},
    };
    for (const Case& c : cases) {
        auto r = std::make_unique<port_setup>();
        c.damage(*r);
        const Written w = WriteRecord(*r);
        EXPECT_FALSE(w.ok) << c.what;
        if (c.written != 0) {
            EXPECT_EQ(w.bytes.size(), c.written) << c.what;
        }
        EXPECT_LT(w.bytes.size(), 52348u) << c.what;
    }
    // The K value 255 is allowed.
    auto r = std::make_unique<port_setup>();
    r->image[port_setup::kEntryK + 2] = 255;
    EXPECT_TRUE(WriteRecord(*r).ok);
}

TEST(PortSetup, TheWriterUpdatesTheRecordSoASecondWriteDiffers)
{
    auto r = std::make_unique<port_setup>();
    r->image[0] = 0x40; // selector binary 01
    r->image[port_setup::kPortUseFlags + 2] = 1;
    r->image[port_setup::kPortEntries + 40 * 7 + 3] = 12;
    r->PortName(4, true)[0] = 0;
    r->image[port_setup::kClearedAfterSwitches] = 5;
    const Written first = WriteRecord(*r);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.bytes[2 + 2], 1);
    // The stream holds the value from before the cap.
    EXPECT_EQ(first.bytes[38 + 41 * 7 + 4], 12);
    EXPECT_EQ(r->image[port_setup::kPortEntries + 40 * 7 + 3], 9);
    EXPECT_EQ(Name(r->PortName(4, true)), "Tx5");
    EXPECT_EQ(r->image[port_setup::kClearedAfterSwitches], 0);
    EXPECT_EQ(r->image[port_setup::kPortUseFlags + 1], 1);
    EXPECT_EQ(r->image[port_setup::kPortUseFlags + 2], 0);
    const Written second = WriteRecord(*r);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.bytes[2 + 2], 0);
    EXPECT_EQ(second.bytes[38 + 41 * 7 + 4], 9);
}

TEST(PortSetup, LongVersionLinesEndInDots)
{
    const CString line127(std::string(127, 'v').c_str());
    const CString line128(std::string(128, 'w').c_str());
    auto r = std::make_unique<port_setup>();
    const Written a = WriteRecord(*r, line127);
    EXPECT_EQ(std::string(a.bytes.end() - 128, a.bytes.end()), std::string(127, 'v') + '\0');
    const Written b = WriteRecord(*r, line128);
    EXPECT_EQ(std::string(b.bytes.end() - 128, b.bytes.end()), std::string(124, 'w') + "..." + '\0');
    EXPECT_EQ(ZuGetPortSetupVersionLine(), "Marlowin 1.00.1");
}

// The same cases through the python3 struct writer: equal bytes, equal answers, equal record after.
class PortSetupOracle : public TempFolderTest
{
};

TEST_F(PortSetupOracle, BytesEqualAnIndependentStructWriter)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    struct Case
    {
        const char* what;
        std::function<void(port_setup&)> change;
        CString line;
    };
    const std::vector<Case> cases = {
        {"initial", [](port_setup&) {}, kLine},
        {"type 255", [](port_setup& r) { r.PortType(0) = 255; }, kLine},
        {"mode 6", [](port_setup& r) { r.image[0] = 6; }, kLine},
        {"use flag 2 at port 5", [](port_setup& r) { r.image[port_setup::kPortUseFlags + 5] = 2; }, kLine},
        {"127 characters", [](port_setup&) {}, CString(std::string(127, 'a').c_str())},
        {"128 characters", [](port_setup&) {}, CString(std::string(128, 'b').c_str())},
        {"selector 01, caps, empty names, noise",
         [](port_setup& r) {
             for (size_t i = 0; i < port_setup::kSize; ++i)
                 r.image[i] = BYTE((i * 7 + 3) % 2);
             r.image[0] = 0x43;
             r.image[port_setup::kValue1to8] = 4;
             for (int n = 0; n < 32; ++n)
                 r.image[port_setup::kPortEntries + 40 * size_t(n) + 3] = BYTE(n);
             r.PortName(3, false)[0] = 0;
             r.image[port_setup::kEntryK + 2] = 255;
             r.image[port_setup::kTextBlock + 8191] = 0;
         },
         kLine},
    };
    for (const Case& c : cases) {
        for (int pass = 0; pass < 2; ++pass) {
            auto r = std::make_unique<port_setup>();
            c.change(*r);
            if (pass == 1) WriteRecord(*r, c.line); // the second write of an updated record
            std::ofstream(P("record"), std::ios::binary)
                .write(reinterpret_cast<const char*>(r->image.data()), port_setup::kSize);
            std::ofstream(P("line"), std::ios::binary) << c.line.GetString();
            std::string theirs;
            const int status = ZuTestRunTool("/usr/bin/python3",
                                             {std::string(std::getenv("MARLOWIN_TEST_DATA")) + "/port_setup_writer.py",
                                              P("record"), P("line"), P("after")},
                                             "", theirs);
            const Written ours = WriteRecord(*r, c.line);
            ASSERT_TRUE(status == 0 || status == 1) << c.what;
            EXPECT_EQ(status == 0, ours.ok) << c.what;
            EXPECT_EQ(theirs, std::string(ours.bytes.begin(), ours.bytes.end())) << c.what << " pass " << pass;
            if (ours.ok) {
                EXPECT_EQ(Read("after"), std::string(r->image.begin(), r->image.end())) << c.what << " pass " << pass;
            }
        }
    }
}

} // namespace
