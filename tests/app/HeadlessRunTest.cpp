// The headless run: the one-time protocol set-up, the install and Examples folders, and the exit
// codes and log lines of runs that cannot start (no file, no log file, a flowchart that does not
// compile).
#include "app/core/CommandLineRun.h"
#include "app/core/NTPPollExample.h"
#include "app/core/ProtocolSetUp.h"
#include "tests/support/TempFolder.h"

#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "foundation/errors/ExceptionEx.h"
#include "protocols/ip/IPFamily.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class HeadlessRun : public TempFolderTest
{
};

TEST_F(HeadlessRun, SetUpBuildsTheProviderOnceWithNTPVisible)
{
    CPr_NWK& provider = ZuProtocolSetUp();
    EXPECT_EQ(&provider, &ZuProtocolSetUp());
    EXPECT_TRUE(provider.IsConstructed());
    EXPECT_TRUE(provider.GetRegistry().IsFinished());
    const CZuDataTypeRegistry& reg = provider.GetRegistry();
    std::vector<std::string> visible;
    for (int32_t i = 0; i < reg.GetPCOCount(); ++i)
        if (!reg.GetPCO(i)->IsHidden()) visible.push_back(reg.GetPCO(i)->GetIdText());
    EXPECT_EQ(visible, (std::vector<std::string>{"TCP/IP Control", "DNS Service", "NTP"}));
    // The DNS definitions are built, hidden by the NTP-only narrowing but there for decoding.
    for (const char* id : {"DNS", "mDNS", "StatefulDNS", "LLMNR"})
        EXPECT_NE(reg.FindPCO(id), nullptr) << id;
    EXPECT_EQ(reg.FindPCO("DNS")->GetRegisteredTypeCount(), 4);
    // The HTTP family is built last and stays for decoding, hidden.
    for (const char* id :
         {"HTTP", "SSDP", "HTTP/2", "HTTP/3 Stream", "HTTP/3", "HTTP/3 Content", "X-WWW-FORM-URLENCODED"}) {
        const CZuPCO* p = reg.FindPCO(id);
        ASSERT_NE(p, nullptr) << id;
        EXPECT_TRUE(p->IsHidden()) << id;
    }
    EXPECT_EQ(reg.GetPCO(reg.GetPCOCount() - 1)->GetIdText(), std::string("X-WWW-FORM-URLENCODED"));
}

TEST_F(HeadlessRun, InstallAndExamplesFolders)
{
    // No registry value: the share folder beside the program's folder when it exists.
    setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    const std::string bin = P("prefix/bin");
    std::filesystem::create_directories(bin);
    EXPECT_EQ(std::string(ZuGetInstallFolder(bin.c_str()).GetString()), bin);
    std::filesystem::create_directories(P("prefix/share/marlowin"));
    EXPECT_EQ(std::string(ZuGetInstallFolder(bin.c_str()).GetString()), P("prefix/share/marlowin"));
    EXPECT_EQ(std::string(ZuGetDefaultExample(bin.c_str()).GetString()),
              P("prefix/share/marlowin") + "/Examples/NTP-Time-Poll.qdl");
    // The registry's General/Path wins.
    Write("config/Tessvar/Marlowin/registry.ini", "[Software/Tessvar/Marlowin/General]\nPath=REG_SZ:/opt/mw\n");
    EXPECT_STREQ(ZuGetExamplesFolder(bin.c_str()).GetString(), "/opt/mw/Examples");
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(HeadlessRun, RunsThatCannotStartFailWithTheirReason)
{
    struct CCase
    {
        const char* what;
        std::string flowchart;
        std::string outFile;
        int exitCode;
        const char* logged; // a line of the log file that says why (null: no log file)
    };
    Write("not-a-flowchart.qdl", "this is no flowchart");
    const CCase cases[] = {
        {"missing flowchart", P("none.qdl"), P("run.log"), 1, "cannot open the flowchart"},
        {"not a flowchart", P("not-a-flowchart.qdl"), P("run2.log"), 1, "cannot open the flowchart"},
        {"log file not writable", P("none.qdl"), P("no/such/dir/run.log"), 2, nullptr},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZuHeadlessRun run;
        run.flowchart = c.flowchart.c_str();
        run.outFile = c.outFile.c_str();
        run.echo = nullptr;
        CString failure;
        EXPECT_EQ(ZuRunHeadless(run, failure), c.exitCode);
        EXPECT_FALSE(failure.IsEmpty());
        if (!c.logged) continue;
        const std::string log = ReadAll(c.outFile);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.back(), '\n');
    }
}

// Damaged flowchart files fail to load with a text that says what failed and names the file, and
// the run ends with exit code 1: truncations, a protocol (PCO) or data type the product lacks, a
// folder, an unreadable or missing file. Never a crash.
TEST_F(HeadlessRun, DamagedFlowchartsSayWhatFailed)
{
    CString failure;
    const std::string good = P("good.qdl");
    ASSERT_EQ(ZuWriteNTPPollExample(good.c_str(), failure), 1) << failure.GetString();
    const std::string whole = ReadAll(good);
    ASSERT_GT(whole.size(), 200u);
    auto damaged = [&](const std::string& name, std::string bytes) {
        std::ofstream(P(name), std::ios::binary) << bytes;
        return P(name);
    };
    // A one-letter change of a stored identifier: the PCO "NTP" and its type "NTP Regular Message".
    const size_t pco = whole.find(std::string("\x03NTP\x13", 5));
    const size_t type = whole.find("NTP Regular Message");
    ASSERT_NE(pco, std::string::npos);
    ASSERT_NE(type, std::string::npos);
    std::string otherPCO = whole;
    otherPCO[pco + 3] = 'Q';
    std::string otherType = whole;
    otherType[type + 18] = 'f';
    mkdir(P("folder.qdl").c_str(), 0755);
    const std::string unreadable = damaged("unreadable.qdl", whole);
    chmod(unreadable.c_str(), 0);
    struct CCase
    {
        std::string path;
        std::string text; // what the line after "cannot open the flowchart \"<path>\": " says
    };
    std::vector<CCase> cases = {
        {damaged("empty.qdl", ""), "Reached end of file while reading an object"},
        {damaged("cut10.qdl", whole.substr(0, 10)), "Reached end of file while reading an object"},
        {damaged("cut-half.qdl", whole.substr(0, whole.size() / 2)), "Reached end of file while reading an object"},
        {damaged("cut-last.qdl", whole.substr(0, whole.size() - 1)), "Reached end of file while reading an object"},
        {damaged("other-pco.qdl", otherPCO), "file can't be opened due to lack of support for 'NTQ' protocol (PCO) "
                                             "in this product"},
        {damaged("other-type.qdl", otherType), "file has an obsolete format and couldn't be converted to the current "
                                               "one.\nPossibly 'NTP Regular Messagf' data type at 'NTP' PCO"},
        {P("folder.qdl"), "Access to " + P("folder.qdl") + " was denied"},
        {P("none.qdl"), P("none.qdl") + " was not found"},
        // A capture is no flowchart: its import in the window makes one.
        {damaged("dns.pcap", std::string("\xD4\xC3\xB2\xA1\x02\0\x04\0", 8) + std::string(16, '\0')),
         "the file is a packet capture; File > Import Capture... in the window makes a flowchart of it"},
    };
    // Tests may run as root, who reads the file whatever its mode: then that case says nothing.
    if (access(unreadable.c_str(), R_OK) != 0) cases.push_back({unreadable, "Access to " + unreadable + " was denied"});
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.path);
        ZuHeadlessRun run;
        run.flowchart = c.path.c_str();
        run.outFile = P("damaged.log").c_str();
        run.echo = nullptr;
        run.limitSeconds = 10;
        EXPECT_EQ(ZuRunHeadless(run, failure), 1);
        const std::string line = "cannot open the flowchart \"" + c.path + "\": ";
        const std::string log = ReadAll(P("damaged.log"));
        ASSERT_EQ(log.find(line), 0u) << log;
        EXPECT_NE(log.find(c.text, line.size()), std::string::npos) << log;
        // The archive texts name the file as well.
        if (c.text.find("file ") == 0 || c.text.find("Reached") == 0) {
            EXPECT_NE(log.find(c.path, line.size()), std::string::npos) << log;
        }
    }
    chmod(unreadable.c_str(), 0600);
}

// Every single-bit change of a flowchart file loads or fails with a text, never a crash; one
// bit in every 7 octets, each of the 8 bits in turn.
TEST_F(HeadlessRun, BitFlippedFlowchartsLoadOrSayWhy)
{
    ZuProtocolSetUp();
    CString failure;
    ASSERT_EQ(ZuWriteNTPPollExample(P("good.qdl").c_str(), failure), 1) << failure.GetString();
    const std::string whole = ReadAll(P("good.qdl"));
    int failed = 0;
    for (size_t at = 0; at < whole.size(); at += 7) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
        const std::string path = P("flipped.qdl");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        CZuSDL model;
        try {
            ZuLoadSDLFile(path.c_str(), model);
        } catch (const CException& e) {
            ++failed;
            EXPECT_FALSE(ZuGetExceptionText(e).IsEmpty()) << "octet " << at;
        }
    }
    EXPECT_GT(failed, 0);
}

// The example with one bit flipped in the identifier of a placement (the sheet places a block
// the file does not hold: the Operations block before the Send, the Start Timer after it, the
// Nextstate after that) ran up to the gap and ended with exit code 0. The compile names the place
// and the identifier, and the run ends with exit code 1 before anything is sent.
TEST_F(HeadlessRun, AFlowchartThatPlacesAMissingBlockFailsToCompileThere)
{
    const std::string data = std::string(std::getenv("MARLOWIN_TEST_DATA")) + "/damaged-flowcharts/";
    struct CCase
    {
        const char* file;
        const char* place;
        const char* block;
    };
    const CCase cases[] = {
        {"bit-0x1490-operations-placement.qdl", "S1:A-09", "64f7e6991d074451c58bfea8a67e0f2a"},
        {"bit-0x14c1-start-timer-placement.qdl", "S1:A-13", "cab35f78aec04e805604daa37458c44f"},
        {"bit-0x14d9-nextstate-placement.qdl", "S1:A-15", "d577a5b81aa9463a6c6c0d8c87f995fd"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = data + c.file;
        ZuHeadlessRun run;
        run.flowchart = path.c_str();
        run.outFile = P("damaged.log").c_str();
        run.echo = nullptr;
        run.limitSeconds = 20;
        run.arguments.Add("127.0.0.1");
        run.arguments.Add("9");
        CString failure;
        EXPECT_EQ(ZuRunHeadless(run, failure), 1);
        const std::string log = ReadAll(P("damaged.log"));
        EXPECT_NE(log.find(std::string(c.place) + ": Error (in file \"" + path + "\"): Block " + c.block +
                           " placed here is missing from the flowchart"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Compilation failed"), std::string::npos) << log;
        EXPECT_EQ(log.find("Sent "), std::string::npos) << log;
    }
}

// A host name given to a Send's address assignment that does not resolve says so, with the
// resolver's reason (.invalid never resolves).
TEST_F(HeadlessRun, AHostNameThatDoesNotResolveSaysSo)
{
    CString failure;
    ASSERT_EQ(ZuWriteNTPPollExample(P("poll.qdl").c_str(), failure), 1) << failure.GetString();
    ZuHeadlessRun run;
    run.flowchart = P("poll.qdl").c_str();
    run.outFile = P("poll.log").c_str();
    run.echo = nullptr;
    run.limitSeconds = 60;
    run.arguments.Add("no-such-host.invalid");
    run.arguments.Add("123");
    EXPECT_EQ(ZuRunHeadless(run, failure), 1);
    const std::string log = ReadAll(P("poll.log"));
    EXPECT_NE(log.find("the host name \"no-such-host.invalid\" did not resolve: "), std::string::npos) << log;
    EXPECT_EQ(log.find("80020005"), std::string::npos) << log;
}

} // namespace
