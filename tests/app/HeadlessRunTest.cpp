// The headless run: the one-time protocol set-up, the install and Examples folders, and the exit
// codes and log lines of runs that cannot start (no file, no log file, a flowchart that does not
// compile).
#include "app/core/HeadlessRun.h"
#include "tests/support/TempFolder.h"

#include "protocols/ip/IPFamily.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

} // namespace
