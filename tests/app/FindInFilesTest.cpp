// Find in Files without windows: the listing of text files line by line, whole words, case,
// expressions (a broken one is reported), the result lines, Esc, subfolders, unreadable files,
// flowcharts searched as flowcharts, and a generated tree against grep (with a folder link loop).
#include "app/core/FindInFiles.h"
#include "app/core/ProtocolSetUp.h"
#include "protocols/ip/IPFamily.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

class Recorder : public IZuFindOutput
{
public:
    void StartSession(const CString&) override { ++sessions; }
    void AddLine(const CZuFindLine& line) override { lines.push_back(line); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& l : lines)
            t.push_back(l.text.GetString());
        return t;
    }
    std::string Last() const { return lines.empty() ? "" : lines.back().text.GetString(); }
    std::vector<CZuFindLine> lines;
    int sessions = 0;
};

class FindInFiles : public TempFolderTest
{
protected:
    CZuFindInFilesState Values(const char* text, const char* mask = "*.txt")
    {
        CZuFindInFilesState v;
        v.findText = text;
        v.fileMask = mask;
        v.lastFolder = (m_dir + "/").c_str();
        v.subfolders = true;
        return v;
    }
    CZuFindInFilesResult Run(const CZuFindInFilesState& v, std::function<int32_t(int32_t)> poll = nullptr)
    {
        CZuFindInFilesContext c;
        c.documentPath = (m_dir + "/doc.qdl").c_str();
        c.poll = std::move(poll);
        c.output = &out;
        return ZuRunFindInFiles(v, c);
    }
    Recorder out;
};

TEST_F(FindInFiles, HitLinesAndTheResultOfTheStatedExample)
{
    Write("a.txt", "one\ntwo\nab and ab\nfour\nfive\nsix\nlast ab\n");
    const auto r = Run(Values("ab"));
    const auto t = out.Texts();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0], "Searching for text 'ab'. Press 'Esc' to interrupt...");
    EXPECT_EQ(out.lines[0].type, 2);
    EXPECT_EQ(t[1], "Line 3: ab and ab");
    EXPECT_EQ(t[2], "Line 7: last ab");
    EXPECT_EQ(t[3], "--------------------");
    EXPECT_EQ(t[4], "2 occurrence(s) in 1 files have been found");
    EXPECT_EQ(r.hits, 2);
    // The file relative to the document's folder, line index 0-based, numbers and columns.
    EXPECT_EQ(out.lines[1].file, "a.txt");
    EXPECT_EQ(out.lines[1].line, 2);
    EXPECT_EQ(out.lines[1].number, 1);
    EXPECT_EQ(out.lines[2].number, 2);
    EXPECT_EQ(out.lines[2].firstColumn, 5);
    EXPECT_EQ(out.lines[2].lastColumn, 7);
}

TEST_F(FindInFiles, LineCases)
{
    struct Case
    {
        const char* content;
        const char* text;
        bool matchCase, wholeWord, regex;
        std::vector<std::string> hits;
    };
    const std::vector<Case> cases = {
        {"ab_c ab\n", "ab", true, true, false, {"Line 1: ab_c ab"}},
        {"ab_c xab\n", "ab", true, true, false, {}},
        {"x\r\nfoo bar\r\n", "bar", true, false, false, {"Line 2: foo bar"}},
        {"a\nno end foo", "foo", true, false, false, {"Line 2: no end foo"}},
        {"a\r\r\nFOO\n", "foo", false, false, false, {"Line 2: FOO"}},
        {"FOO\n", "foo", true, false, false, {}},
        {"x\rfoo\n", "foo", true, false, false, {"Line 2: foo"}},
        {"bar foo\r\nfoo bar\r\n", "foo$", true, false, true, {"Line 1: bar foo"}},
        {"a{2}\naa\n", "a{2}", true, false, true, {"Line 1: a{2}"}},
        {"x1y\nxzy\n", "x[0-9]y|^q", true, false, true, {"Line 1: x1y"}},
        {"Ab\n", "^ab", false, false, true, {"Line 1: Ab"}},
    };
    for (const Case& c : cases) {
        Write("c.txt", c.content);
        out.lines.clear();
        auto v = Values(c.text);
        v.matchCase = c.matchCase;
        v.wholeWord = c.wholeWord;
        v.regularExpression = c.regex;
        const auto r = Run(v);
        std::vector<std::string> hits;
        for (const auto& l : out.lines)
            if (l.number > 0) hits.push_back(l.text.GetString());
        EXPECT_EQ(hits, c.hits) << c.content << " / " << c.text;
        EXPECT_EQ(r.hits, int32_t(c.hits.size()));
        if (c.hits.empty()) {
            EXPECT_EQ(out.Last(), std::string("Cannot find text '") + c.text + "'");
        }
    }
}

TEST_F(FindInFiles, ABrokenExpressionIsReportedWithTheMatchersReason)
{
    Write("a.txt", "(x\n");
    auto v = Values("(x");
    v.regularExpression = true;
    const auto r = Run(v);
    EXPECT_TRUE(r.badExpression);
    const auto t = out.Texts();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[1].rfind("Error: invalid regular expression '(x': ", 0), 0u) << t[1];
    EXPECT_GT(t[1].size(), std::string("Error: invalid regular expression '(x': ").size());
    for (const auto& line : t)
        EXPECT_EQ(line.find("Cannot find"), std::string::npos);
    // Back-references and over-long expressions are refused.
    CString error;
    EXPECT_EQ(CZuClassicRegex::Compile("(a)\\1", true, error), nullptr);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(CZuClassicRegex::Compile(CString(std::string(2000, 'a').c_str()), true, error), nullptr);
}

// Expressions that stack quantifiers ("x+++", which the compiler unrolls into a program of
// gigabytes) are refused with their reason before they reach the compiler; ordinary repetition
// stays, and braces are the characters themselves.
TEST_F(FindInFiles, ExpressionsThatRepeatTooMuchAreRefused)
{
    const struct
    {
        std::string pattern;
        bool refused;
    } cases[] = {
        {"nd (x)\n_Send\n" + std::string(230, '+') + "*+_Sendd", true},
        {"a**", true},
        {"(ab)+?", true},
        {"Se(nd|ep)+x", false},
        {"a{1,100}b*", false},
        {"[a-z]+_[0-9]?", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        CString error;
        const auto start = std::chrono::steady_clock::now();
        const bool refused = CZuClassicRegex::Compile(CString(c.pattern.c_str()), true, error) == nullptr;
        EXPECT_EQ(refused, c.refused) << error.GetString();
        EXPECT_EQ(error.IsEmpty(), !c.refused);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    Write("a.txt", "xx\n");
    auto v = Values("a**");
    v.regularExpression = true;
    const auto r = Run(v);
    EXPECT_TRUE(r.badExpression);
    const auto t = out.Texts();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[1], "Error: invalid regular expression 'a**': the expression repeats too much (a quantifier on "
                    "another, or repetitions too large to search for)");
}

TEST_F(FindInFiles, NoMatchingFilesAndSubfoldersOff)
{
    Write("sub/b.txt", "needle\n");
    Write("c.log", "needle\n");
    auto v = Values("needle");
    v.subfolders = false;
    Run(v);
    EXPECT_EQ(out.Texts(), (std::vector<std::string>{"Searching for text 'needle'. Press 'Esc' to interrupt...",
                                                     "--------------------", "Cannot find text 'needle'"}));
    out.lines.clear();
    v.subfolders = true;
    Run(v);
    EXPECT_EQ(out.Last(), "1 occurrence(s) in 1 files have been found");
    EXPECT_EQ(out.lines[1].file, "sub/b.txt");
    out.lines.clear();
    v.fileMask = "*.log; *.txt";
    Run(v);
    EXPECT_EQ(out.Last(), "2 occurrence(s) in 2 files have been found");
}

TEST_F(FindInFiles, EscInterruptsKeepingTheHitsSoFar)
{
    std::string big;
    for (int i = 0; i < 1000; ++i)
        big += "needle " + std::to_string(i) + "\n";
    Write("a.txt", big);
    int polls = 0;
    const auto r = Run(Values("needle"), [&](int32_t kind) {
        EXPECT_EQ(kind, 5);
        return ++polls > 10 ? 2 : 0;
    });
    EXPECT_TRUE(r.interrupted);
    EXPECT_EQ(out.Last(), "Search interrupted");
    EXPECT_EQ(std::count_if(out.lines.begin(), out.lines.end(), [](const CZuFindLine& l) { return l.number > 0; }), 10);
}

TEST_F(FindInFiles, AnUnreadableFileGivesOneErrorLineAndTheSearchGoesOn)
{
    // A link to a file that is not there (unreadable for root too).
    std::filesystem::create_symlink(P("gone"), P("a.txt"));
    Write("b.txt", "needle\n");
    Run(Values("needle"));
    int errors = 0;
    for (const auto& l : out.lines)
        if (l.text.Find("cannot read file") >= 0) {
            ++errors;
            EXPECT_EQ(std::string(l.text.GetString()), "Error (in file \"" + P("a.txt") + "\"): cannot read file \"" +
                                                           P("a.txt") + "\", No such file or directory");
        }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(out.Last(), "1 occurrence(s) in 1 files have been found");
}

TEST_F(FindInFiles, FlowchartsAreSearchedAsFlowcharts)
{
    const std::string example = std::string(std::getenv("MARLOWIN_TEST_DATA")) + "/../../../Examples/NTP-Time-Poll.qdl";
    ASSERT_TRUE(std::filesystem::exists(example));
    std::filesystem::copy_file(example, P("poll.qdl"));
    Write("broken.qdl", "not a flowchart");
    auto v = Values("Idle", "*.qdl");
    CZuFindInFilesContext c;
    c.documentPath = (m_dir + "/doc.qdl").c_str();
    c.registry = &ZuProtocolSetUp().GetRegistry();
    c.output = &out;
    const auto r = ZuRunFindInFiles(v, c);
    EXPECT_GE(r.hits, 1);
    bool block = false;
    for (const auto& l : out.lines) {
        if (l.number > 0) {
            EXPECT_EQ(l.file, "poll.qdl");
            EXPECT_FALSE(l.pos.coords.IsNull());
            EXPECT_NE(l.text.Find("Idle"), -1);
            block = true;
        }
    }
    EXPECT_TRUE(block);
    const auto t = out.Texts();
    EXPECT_EQ(std::count_if(t.begin(), t.end(),
                            [&](const std::string& s) {
                                return s.rfind("Error (in file \"" + P("broken.qdl") + "\"): cannot read file", 0) == 0;
                            }),
              1);
    EXPECT_EQ(out.Last(), std::to_string(r.hits) + " occurrence(s) in 1 files have been found");
    // A regular expression reaches the blocks too.
    out.lines.clear();
    v.findText = "Id[l]e";
    v.regularExpression = true;
    EXPECT_EQ(ZuRunFindInFiles(v, c).hits, r.hits);
}

// ---- Against grep ----

class FindInFilesVsGrep : public FindInFiles
{
protected:
    void MakeTree()
    {
        std::mt19937 rng(7);
        const std::vector<std::string> words = {"alpha", "Alpha", "ALPHA", "beta",     "alphabet",  "_alpha", "alpha_",
                                                "gamma", "x1",    "a.b",   "foo(bar)", "tab\there", "delta9", "end"};
        const std::vector<std::string> files = {"a.txt",       "b.txt",    "d1/c.txt", "d1/d2/e.txt",
                                                "d1/d2/f.log", "d3/g.txt", "h.TXT"};
        for (const std::string& f : files) {
            std::string content;
            const int lines = 50 + int(rng() % 200);
            for (int i = 0; i < lines; ++i) {
                const int n = int(rng() % 8);
                for (int k = 0; k < n; ++k)
                    content += (k ? " " : "") + words[rng() % words.size()];
                content += (rng() % 5 == 0) ? "\r\n" : "\n";
            }
            if (rng() % 2) content += "alpha at the end without a line end";
            Write(f, content);
        }
        // A folder link back up the tree: never followed, by us or by grep -r.
        std::filesystem::create_directory_symlink("..", P("d1/loop"));
        std::filesystem::create_directory_symlink(m_dir, P("d3/root"));
    }
    using Hit = std::tuple<std::string, int, std::string>;
    std::set<Hit> Ours(const CZuFindInFilesState& v, int32_t& hits, int32_t& files)
    {
        out.lines.clear();
        CZuFindInFilesContext c;
        c.output = &out;
        const auto r = ZuRunFindInFiles(v, c);
        hits = r.hits;
        files = r.filesWithHits;
        std::set<Hit> s;
        for (const auto& l : out.lines)
            if (l.number > 0) {
                const std::string text = l.text.GetString();
                s.insert({l.file.GetString(), l.line + 1, text.substr(text.find(": ") + 2)});
            }
        return s;
    }
    std::set<Hit> Grep(const std::vector<std::string>& flags, const std::string& pattern, int32_t& hits, int32_t& files)
    {
        std::vector<std::string> args = {"LC_ALL=C", "grep", "-r", "-n", "--include=*.txt", "--include=*.TXT"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.insert(args.end(), {"-e", pattern, m_dir});
        std::string output;
        ZuTestRunTool("/usr/bin/env", args, "", output);
        std::set<Hit> s;
        std::istringstream in(output);
        std::string line;
        while (std::getline(in, line)) {
            const size_t a = line.find(':');
            const size_t b = line.find(':', a + 1);
            std::string text = line.substr(b + 1);
            while (!text.empty() && text.back() == '\r')
                text.pop_back();
            s.insert({line.substr(0, a), std::stoi(line.substr(a + 1, b - a - 1)), text});
        }
        // The counts per file.
        args = {"LC_ALL=C", "grep", "-r", "-c", "--include=*.txt", "--include=*.TXT"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.insert(args.end(), {"-e", pattern, m_dir});
        ZuTestRunTool("/usr/bin/env", args, "", output);
        std::istringstream counts(output);
        hits = files = 0;
        while (std::getline(counts, line)) {
            const int n = std::stoi(line.substr(line.rfind(':') + 1));
            hits += n;
            files += n > 0 ? 1 : 0;
        }
        return s;
    }
};

TEST_F(FindInFilesVsGrep, HitsAndCountsEqualGrepsOverATreeWithALinkLoop)
{
    ZU_REQUIRE_TOOL("grep");
    MakeTree();
    struct Case
    {
        std::vector<std::string> flags;
        const char* pattern;
        bool matchCase, wholeWord, regex;
    };
    const std::vector<Case> cases = {
        {{"-F"}, "alpha", true, false, false},        {{"-F", "-w"}, "alpha", true, true, false},
        {{"-F", "-i"}, "alpha", false, false, false}, {{"-F", "-i", "-w"}, "alpha", false, true, false},
        {{"-F"}, "a.b", true, false, false},          {{"-F"}, "foo(bar)", true, false, false},
        {{"-F"}, "tab\there", true, false, false},    {{"-E"}, "al(pha|phabet)", true, false, true},
        {{"-E"}, "^alpha", true, false, true},        {{"-E", "-i"}, "b[e]ta|x[0-9]", false, false, true},
        {{"-E"}, "delta[0-9]+ ?", true, false, true}, {{"-E"}, "a\\.b", true, false, true},
    };
    for (const Case& c : cases) {
        auto v = Values(c.pattern);
        v.fileMask = "*.txt";
        v.matchCase = c.matchCase;
        v.wholeWord = c.wholeWord;
        v.regularExpression = c.regex;
        int32_t ourHits = 0, ourFiles = 0, grepHits = 0, grepFiles = 0;
        const auto ours = Ours(v, ourHits, ourFiles);
        const auto theirs = Grep(c.flags, c.pattern, grepHits, grepFiles);
        EXPECT_FALSE(theirs.empty()) << c.pattern;
        EXPECT_EQ(ours, theirs) << c.pattern;
        EXPECT_EQ(ourHits, grepHits) << c.pattern;
        EXPECT_EQ(ourFiles, grepFiles) << c.pattern;
    }
}

} // namespace
