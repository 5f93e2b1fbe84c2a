// The workbench's command line: the option table (names, kinds, help texts), the reading of the
// headless run's command line, the verbosity levels and the include directories.
#include "app/core/CmdLineInfo.h"
#include "app/core/CommandLineRun.h"
#include "app/core/ProductInfo.h"
#include "app/core/RunDriver.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CmdLineInfo, OptionTableInOrderWithItsHelpTexts)
{
    CZuCmdLineInfo info;
    const std::string base = ZuGetProductInfo().programBaseName.GetString();
    const struct
    {
        const char* name;
        char kind;
        std::string help;
    } rows[] = {
        {"incldir", 'a',
         "include search directory; can be repeated in command line; can be relative to " + base + ".exe"},
        {"run", 'f', "execute script immediately"},
        {"delay", 'x', "delay before script execution, seconds"},
        {"outfile", 's', "path to save log automatically"},
        {"verbosity", 's', "output detail level ('disabled', 'minimal', 'brief', 'full' or -1..2)"},
        {"save", 'f', "save script automatically"},
        {"preserveclpbrd", 'f', "preserve clipboard with VNQ data"},
        {"exit", 'f', "exit after script terminated"},
        {"arguments", 'a', "script arguments"},
        {"hwndowner", 'x', ""},
        {"nosplash", 'f', "no splash screen"},
        {"recent", 'f', "load recent script"},
        {"nonstop", 'f',
         "trap any modal dialogs (e.g., messageboxes) and, instead showing them, dump their contents to file '" + base +
             ".flr' (neighbour to '" + base + ".exe')"},
    };
    ASSERT_GE(info.GetOptionCount(), 13);
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(rows[i].name);
        const CCmdLineParser::COptionDescr& o = info.GetOption(i);
        EXPECT_STREQ(o.name, rows[i].name);
        EXPECT_EQ(o.type, rows[i].kind);
        EXPECT_EQ(std::string(o.help), rows[i].help);
        EXPECT_FALSE(o.IsHidden());
    }
}

TEST(CmdLineInfo, TheHeadlessRunCommandLine)
{
    CZuCmdLineInfo info;
    const char* argv[] = {"marlowin",
                          "--run",
                          "--exit",
                          "--outfile=/tmp/run.log",
                          "--verbosity=full",
                          "--arguments=127.0.0.1",
                          "--arguments=11123",
                          "/tmp/x/NTP-Time-Poll.qdl"};
    CString message;
    ASSERT_TRUE(info.ParseCommandLine(8, argv, message)) << message.GetString();
    EXPECT_EQ(info.m_bRun, 1);
    EXPECT_EQ(info.m_bExit, 1);
    EXPECT_STREQ(info.m_strOutFile.GetString(), "/tmp/run.log");
    EXPECT_STREQ(info.m_strVerbosity.GetString(), "full");
    ASSERT_EQ(info.m_arrArguments.GetSize(), 2);
    EXPECT_STREQ(info.m_arrArguments[0].GetString(), "127.0.0.1");
    EXPECT_STREQ(info.m_arrArguments[1].GetString(), "11123");
    EXPECT_STREQ(info.m_strFileName.GetString(), "/tmp/x/NTP-Time-Poll.qdl");

    // Abbreviations, negation and an emptied list; a rejected switch is an error.
    CZuCmdLineInfo other;
    const char* argv2[] = {"marlowin", "--verb=m", "--arguments=a", "--arguments-", "--ru", "--run-"};
    ASSERT_TRUE(other.ParseCommandLine(6, argv2, message)) << message.GetString();
    EXPECT_STREQ(other.m_strVerbosity.GetString(), "m");
    EXPECT_EQ(other.m_arrArguments.GetSize(), 0);
    EXPECT_EQ(other.m_bRun, 0);
    CZuCmdLineInfo bad;
    const char* argv3[] = {"marlowin", "--outfile="};
    EXPECT_FALSE(bad.ParseCommandLine(2, argv3, message));
    EXPECT_FALSE(message.IsEmpty());
}

TEST(CmdLineInfo, ServerSwitchesAreRefusedAndTheOwnerWindowIsReadButNotUsed)
{
    const struct
    {
        const char* word;
        bool accepted;
    } cases[] = {{"-Embedding", false},   {"--automation", false},      {"-AUTOMATION", false},
                 {"--embeddingx", false}, {"--hwndowner=0x1234", true}, {"--hwndowner=-1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        CZuCmdLineInfo info;
        const char* argv[] = {"marlowin", c.word};
        CString message;
        EXPECT_EQ(info.ParseCommandLine(2, argv, message), c.accepted) << message.GetString();
        const std::string lower = std::string(c.word).substr(std::string(c.word).find_first_not_of('-'));
        if (lower == "Embedding" || lower == "automation" || lower == "AUTOMATION") {
            EXPECT_STREQ(message, "We're not an OLE server!!!");
        }
        if (c.accepted) {
            EXPECT_EQ(info.m_nOwnerWindow, 0x1234);
        }
    }
}

TEST(CmdLineInfo, VerbosityLevels)
{
    const struct
    {
        const char* text;
        int32_t stored;
        int32_t level;
        bool message;
    } cases[] = {
        {"m", 2, 0, false},         {"MIN", 2, 0, false},      {"full", 2, 2, false}, {"brief", 2, 1, false},
        {"disabled", 2, -1, false}, {"-1", 2, -1, false},      {" 1 ", 2, 1, false},  {"4", 2, 2, true},
        {"9", 2, 2, true},          {"nothing", 2, 2, true},   {"-2", 2, 2, true},    {"", 4, 2, false},
        {"", 3, 3, false},          {"packets+", 2, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CString message;
        EXPECT_EQ(ZuParseVerbosity(c.text, c.stored, message), c.level);
        EXPECT_EQ(!message.IsEmpty(), c.message);
        if (c.message) {
            EXPECT_EQ(std::string(message.GetString()), std::string("invalid verbosity \"") + c.text + "\"");
        }
    }
}

TEST(CmdLineInfo, IncludeDirectories)
{
    CArrayEx<CString> given;
    for (const char* d : {"/abs/dir//", "rel\\sub\\", "\\\\", "plain"})
        given.Add(d);
    CArrayEx<CString> messages;
    const CArrayEx<CString> dirs = ZuCheckIncludeDirs(given, "/opt/marlowin/bin", messages);
    ASSERT_EQ(dirs.GetSize(), 4);
    EXPECT_STREQ(dirs[0].GetString(), "/abs/dir");
    EXPECT_STREQ(dirs[1].GetString(), "/opt/marlowin/bin/rel\\sub");
    EXPECT_STREQ(dirs[2].GetString(), "");
    EXPECT_STREQ(dirs[3].GetString(), "/opt/marlowin/bin/plain");
    ASSERT_EQ(messages.GetSize(), 1);
    EXPECT_STREQ(messages[0].GetString(), "invalid include directory \"\\\\\"");
}

std::vector<std::string> g_messages;
int Record(const char* text, UINT, int answer)
{
    g_messages.push_back(text);
    return answer;
}

TEST(CmdLineInfo, SessionValuesKeepTheIncludeDirectoriesBeforeTheExamples)
{
    CZuCmdLineInfo info;
    const char* argv[] = {"marlowin",      "--incldir=/inc/one/",  "--incldir=rel", "--incldir=\\\\",
                          "--verbosity=4", "--outfile=/tmp/o.log", "--arguments=x", "--exit",
                          "--save",        "--preserveclpbrd"};
    CString message;
    ASSERT_TRUE(info.ParseCommandLine(10, argv, message)) << message.GetString();
    g_messages.clear();
    ZuSetMessageBoxHook(&Record);
    const CZuSessionValues v = CZuSessionValues::FromCommandLine(info, "/opt/mw/bin", 5);
    ZuSetMessageBoxHook(nullptr);
    ASSERT_EQ(v.includeDirs.GetSize(), 4);
    EXPECT_STREQ(v.includeDirs[0], "/inc/one");
    EXPECT_STREQ(v.includeDirs[1], "/opt/mw/bin/rel");
    EXPECT_STREQ(v.includeDirs[2], "");
    EXPECT_EQ(std::string(v.includeDirs[3].GetString()).substr(std::string(v.includeDirs[3].GetString()).size() - 9),
              "/Examples");
    EXPECT_EQ(g_messages, (std::vector<std::string>{"invalid verbosity \"4\"", "invalid include directory \"\\\\\""}));
    EXPECT_EQ(v.verbosity, 2);
    EXPECT_TRUE(v.exitAfterRun && v.saveAfterLoad && v.preserveClipboard);
    EXPECT_FALSE(v.nonStop);
    // No verbosity on the command line: the stored level.
    CZuCmdLineInfo plain;
    const char* none[] = {"marlowin"};
    ASSERT_TRUE(plain.ParseCommandLine(1, none, message));
    EXPECT_EQ(CZuSessionValues::FromCommandLine(plain, "/opt/mw/bin", 5).verbosity, 5);
}

} // namespace
