#include "foundation/cmdline/CmdLineParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Descr = CCmdLineParser::COptionDescr;
using Bound = CCmdLineParser::CBound2;

// A table like an application's: flags, texts, lists, integers, a positional entry, hidden
// entries, an entry of an unknown type and a switch that may only follow another.
class CmdLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuCmdLineHelpFlag = 0;
        ZuCmdLineVersionFlag = 0;
        m_table = {
            Descr("verbose", 'f', &m_verbose, "more output", "v"),
            Descr("vertical", 'f', &m_vertical, "vertical layout"),
            Descr("name", 's', &m_name, "a name"),
            Descr("files", 'a', &m_files, "input files", "f"),
            Descr("count", 'x', &m_count, "a count"),
            Descr("ports", 'y', &m_ports, "ports"),
            Descr("marks", 'g', &m_marks, "marks"),
            Descr("document", 'd', &m_document, "the document"),
            Descr("secretA", 'f', &m_secretA, "hidden A"),
            Descr("secretB", 'f', &m_secretB, "\nhidden B"),
            Descr("alias", 'a', &m_aliases, "alias of the last file", "", Bound("files")),
            Descr("odd", 'q', &m_odd, "odd type"),
        };
        m_parser.SetOptions(m_table.data(), static_cast<int>(m_table.size()));
    }

    // Parses one argument by the Linux rule; answers the result and keeps the message.
    bool Arg(const char* argument, const char* next = nullptr)
    {
        m_message = "(unchanged)";
        m_nextUsed = 0;
        return m_parser.ParseArgument(argument, next, &m_nextUsed, m_message);
    }

    int32_t m_verbose = -5, m_vertical = -5, m_count = -5, m_secretA = 0, m_secretB = 0, m_odd = 0;
    CString m_name, m_document;
    CArrayEx<CString> m_files, m_aliases;
    CArrayEx<int32_t> m_ports, m_marks;
    std::vector<Descr> m_table;
    CCmdLineParser m_parser;
    CString m_message;
    int m_nextUsed = 0;
};

TEST_F(CmdLineTest, LinuxSwitchRule)
{
    CString word;
    EXPECT_TRUE(CCmdLineParser::SplitSwitch("--name=x", word));
    EXPECT_STREQ("name=x", word);
    EXPECT_TRUE(CCmdLineParser::SplitSwitch("-name", word));
    EXPECT_STREQ("name", word);
    EXPECT_FALSE(CCmdLineParser::SplitSwitch("/tmp/file.qdl", word));
    EXPECT_STREQ("/tmp/file.qdl", word);
    EXPECT_FALSE(CCmdLineParser::SplitSwitch("-", word));
    EXPECT_FALSE(CCmdLineParser::SplitSwitch("--", word));

    // A path is the positional value, never a switch.
    ASSERT_TRUE(Arg("/home/u/flow.qdl"));
    EXPECT_STREQ("/home/u/flow.qdl", m_document);
    ASSERT_TRUE(Arg("-verbose"));
    EXPECT_EQ(1, m_verbose);
    ASSERT_TRUE(Arg("--verbose-"));
    EXPECT_EQ(0, m_verbose);
}

struct MessageCase
{
    const char* argument;
    const char* message;
};

TEST_F(CmdLineTest, ErrorMessages)
{
    const MessageCase cases[] = {
        {"--ver", "Ambiguous switch 'ver',\ndid you mean --verbose, --vertical or --version?"},
        {"--v", "Ambiguous switch 'v',\ndid you mean --verbose, --vertical or --version?"},
        {"--secret", "Unknown switch 'secret'"}, // two hidden candidates, none visible
        {"--Help", "Unknown switch 'Help'"},
        {"--zzz", "Unknown switch 'zzz'"},
        {"--verbose=1", "Excessive characters after --verbose in 'verbose=1'"},
        {"--verbose-=x", "Switch negation implies empty argument in 'verbose-=x'"},
        {"--count=-1", "Not a valid integer in 'count=-1'"},
        {"--count=12abc", "Not a valid integer in 'count=12abc'"},
        {"--count=2147483648", "Not a valid integer in 'count=2147483648'"},
        {"--count=0x", "Not a valid integer in 'count=0x'"},
        {"--count", "No argument after --count"},
        {"--count=", "Empty --count argument"},
        {"--name=", "Empty --name argument"},
        {"--count-", "Switch negation in 'count-' is not supported for --count"},
        {"--name-", "Switch negation in 'name-' is not supported for --name"},
        {"--alias=x", "--alias can only follow -f"},
    };
    for (const MessageCase& c : cases) {
        EXPECT_FALSE(Arg(c.argument)) << c.argument;
        EXPECT_STREQ(c.message, m_message) << c.argument;
    }
}

TEST_F(CmdLineTest, UnhandledWordsLeaveTheMessage)
{
    EXPECT_FALSE(Arg("--odd"));
    EXPECT_STREQ("(unchanged)", m_message);
    // The positional entry as a long switch takes only "=value".
    EXPECT_FALSE(Arg("--document"));
    EXPECT_STREQ("(unchanged)", m_message);
    ASSERT_TRUE(Arg("--document=a.qdl"));
    EXPECT_STREQ("a.qdl", m_document);
}

TEST_F(CmdLineTest, AbbreviationAndGenericFlags)
{
    ASSERT_TRUE(Arg("--verb"));
    EXPECT_EQ(1, m_verbose);
    ASSERT_TRUE(Arg("--vers"));
    EXPECT_EQ(1, ZuCmdLineVersionFlag);
    ASSERT_TRUE(Arg("--help"));
    EXPECT_EQ(1, ZuCmdLineHelpFlag);
    ASSERT_TRUE(Arg("--?-"));
    EXPECT_EQ(0, ZuCmdLineHelpFlag);
    // One hidden candidate and no visible one resolves to it; an exact hidden name too.
    ASSERT_TRUE(Arg("--secretA"));
    EXPECT_EQ(1, m_secretA);
    ASSERT_TRUE(Arg("--showh"));
    EXPECT_EQ(1, ZuCmdLineShowHiddenFlag);
    ZuCmdLineShowHiddenFlag = 0;
}

TEST(CmdLineGeneric, VersionReachedByAbbreviation)
{
    int32_t flag = 0;
    const Descr table[] = {Descr("verbose", 'f', &flag, "more"), Descr("quiet", 'f', &flag, "less")};
    CCmdLineParser parser(table, 2);
    EXPECT_EQ(6, parser.GetOptionCount());
    CString message;
    ZuCmdLineVersionFlag = 0;
    ASSERT_TRUE(parser.ParseArgument("--vers", nullptr, nullptr, message));
    EXPECT_EQ(1, ZuCmdLineVersionFlag);
    EXPECT_FALSE(parser.ParseArgument("--ver", nullptr, nullptr, message));
    EXPECT_STREQ("Ambiguous switch 'ver',\ndid you mean --verbose or --version?", message);
    ZuCmdLineVersionFlag = 0;

    const Descr* generic = CCmdLineParser::GetGenericOptions();
    EXPECT_STREQ("help", generic[0].name);
    EXPECT_FALSE(generic[0].IsHidden());
    EXPECT_STREQ("?", generic[1].name);
    EXPECT_TRUE(generic[2].IsHidden());
    EXPECT_STREQ("version", generic[3].name);
    EXPECT_EQ(3, parser.FindOption("?"));
    EXPECT_EQ(-1, parser.FindOption("Help"));
}

TEST_F(CmdLineTest, IntegersAndNextWord)
{
    const struct
    {
        const char* argument;
        int32_t value;
    } cases[] = {{"--count=0x10", 16}, {"--count=010", 8}, {"--count=2147483647", 2147483647},
                 {"--count= 5", 5},    {"--count=+7", 7},  {"--count=0", 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Arg(c.argument)) << c.argument << " " << m_message.GetString();
        EXPECT_EQ(c.value, m_count) << c.argument;
    }
    ASSERT_TRUE(Arg("--count", "42"));
    EXPECT_EQ(42, m_count);
    EXPECT_EQ(1, m_nextUsed);
    ASSERT_TRUE(Arg("--ports=5"));
    ASSERT_TRUE(Arg("--ports=0x6"));
    ASSERT_EQ(2, m_ports.GetSize());
    EXPECT_EQ(6, m_ports[1]);
    ASSERT_TRUE(Arg("--ports-"));
    EXPECT_EQ(0, m_ports.GetSize());
}

TEST_F(CmdLineTest, TextValuesAndQuotes)
{
    const struct
    {
        const char* argument;
        const char* value;
    } cases[] = {
        {"--name=\"abc\"", "abc"}, {"--name='a b'", "a b"}, {"--name=\"abc'", "\"abc'"}, {"--name=\"", "\""},
        {"--name=''", ""},         {"--name=x=y", "x=y"},   {"--name=a:b", "a:b"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Arg(c.argument)) << c.argument;
        EXPECT_STREQ(c.value, m_name) << c.argument;
    }
    // Lists take empty values and are emptied by negation.
    ASSERT_TRUE(Arg("--files="));
    ASSERT_TRUE(Arg("--files='x.txt'"));
    ASSERT_EQ(2, m_files.GetSize());
    EXPECT_STREQ("", m_files[0]);
    EXPECT_STREQ("x.txt", m_files[1]);
    ASSERT_TRUE(Arg("--files-"));
    EXPECT_EQ(0, m_files.GetSize());
    ASSERT_TRUE(Arg("--marks"));
    ASSERT_TRUE(Arg("--marks-"));
    ASSERT_EQ(2, m_marks.GetSize());
    EXPECT_EQ(1, m_marks[0]);
    EXPECT_EQ(0, m_marks[1]);
    // A colon belongs to the name.
    EXPECT_FALSE(Arg("--name:x"));
    EXPECT_STREQ("Unknown switch 'name:x'", m_message);
}

TEST_F(CmdLineTest, PositionalSecondTime)
{
    ASSERT_TRUE(Arg("\"a b.qdl\""));
    EXPECT_STREQ("a b.qdl", m_document);
    EXPECT_FALSE(Arg("b.qdl"));
    EXPECT_STREQ("document is specified second time in 'b.qdl', was already specified as 'a b.qdl'", m_message);
}

TEST_F(CmdLineTest, BoundSwitchAlignsWithItsLeader)
{
    ASSERT_TRUE(Arg("--files=a"));
    ASSERT_TRUE(Arg("--files=b"));
    ASSERT_TRUE(Arg("--alias=B"));
    ASSERT_EQ(2, m_aliases.GetSize());
    EXPECT_STREQ("\x01", m_aliases[0]); // filler for the first file
    EXPECT_STREQ("B", m_aliases[1]);
    EXPECT_FALSE(Arg("--alias=C"));
    EXPECT_STREQ("Only one --alias can follow -f", m_message);
}

TEST(CmdLineOrderLog, FollowCheckReadsTheLeadersLog)
{
    CArrayEx<CString> log;
    CArrayEx<CString> src, extra;
    int32_t other = 0;
    const Descr table[] = {
        Descr("other", 'f', &other, "", "", Bound(), "", &log),
        Descr("src", 'a', &src, "", "s", Bound(), "", &log),
        Descr("extra", 'a', &extra, "", "", Bound("src")),
    };
    CCmdLineParser parser(table, 3);
    CString message;
    ASSERT_TRUE(parser.ParseArgument("--src=1", nullptr, nullptr, message));
    ASSERT_TRUE(parser.ParseArgument("--extra=x", nullptr, nullptr, message)) << message.GetString();
    ASSERT_EQ(1, log.GetSize());
    EXPECT_STREQ("s", log[0]); // the short name is logged
    // Entry number pos of the log must name a bound entry.
    log.RemoveAll();
    src.RemoveAll();
    extra.RemoveAll();
    ASSERT_TRUE(parser.ParseArgument("--other", nullptr, nullptr, message));
    ASSERT_TRUE(parser.ParseArgument("--src=1", nullptr, nullptr, message));
    EXPECT_FALSE(parser.ParseArgument("--extra=x", nullptr, nullptr, message));
    EXPECT_STREQ("--extra can only follow -s", message);
}

TEST_F(CmdLineTest, ClassicStyleAndShortForm)
{
    CString rest = "v";
    ASSERT_TRUE(m_parser.Parse("v", rest, true, true, nullptr, nullptr, false, m_message));
    EXPECT_EQ(1, m_verbose);
    rest = "f";
    EXPECT_FALSE(m_parser.Parse("f", rest, true, true, nullptr, nullptr, false, m_message));
    EXPECT_STREQ("No argument after /f", m_message);
    rest = "fin.txt";
    EXPECT_FALSE(m_parser.Parse("fin.txt", rest, true, true, nullptr, nullptr, true, m_message));
    EXPECT_STREQ("Unknown switch 'fin.txt'", m_message);
    rest = "count=z";
    EXPECT_FALSE(m_parser.Parse("count=z", rest, true, false, nullptr, nullptr, false, m_message));
    EXPECT_STREQ("Not a valid integer in 'count=z'", m_message);
    rest = "alias=1";
    EXPECT_FALSE(m_parser.Parse("alias=1", rest, true, false, nullptr, nullptr, false, m_message));
    EXPECT_STREQ("/alias can only follow /f", m_message);

    const Descr d("long", 'f', nullptr, "", "l");
    EXPECT_STREQ("--long", d.GetSwitchText(true, false));
    EXPECT_STREQ("-l", d.GetSwitchText(true, true));
    EXPECT_STREQ("/long", d.GetSwitchText(false, false));
    EXPECT_STREQ("/l", d.GetSwitchText(false, true));
    EXPECT_EQ(0, Bound("", "").GetSize());
    EXPECT_EQ(1, Bound("", "b").GetSize());
}

} // namespace
