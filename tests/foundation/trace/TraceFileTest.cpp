#include "foundation/trace/TraceFile.h"
#include "foundation/trace/Trace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// The fake clock the tests drive.
hres_time g_fakeNow{1700000000u, 123456700u};
hres_time FakeClock()
{
    return g_fakeNow;
}

class TraceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tracetestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_maker = m_root / "Maker";
        g_fakeNow = hres_time{1700000000u, 123456700u};
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::unique_ptr<CZuTraceFile> NewTrace()
    {
        std::string maker = m_maker.string();
        return std::make_unique<CZuTraceFile>(
            [maker](CZuTraceFile::Location& l) {
                l.makerFolder = maker.c_str();
                l.programName = "prog";
                l.userName = "alice";
                return true;
            },
            &FakeClock);
    }
    fs::path TraceFilePath() const { return m_maker / "prog.alice.dbg"; }
    void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

    fs::path m_root;
    fs::path m_maker;
};

std::string ExpectedStamp(const hres_time& t)
{
    time_t when = t.seconds;
    struct tm local;
    localtime_r(&when, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d.%02d.%02d %02d:%02d:%02d.%06d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(t.nanoseconds / 1000));
    return buf;
}

} // namespace

TEST_F(TraceFileTest, LinesCarryTimeDeltaAndThreadPrefix)
{
    auto trace = NewTrace();
    ASSERT_TRUE(trace->Write("first"));
    hres_time first = g_fakeNow;
    g_fakeNow.nanoseconds += 1500000; // 1.5 ms later
    ASSERT_TRUE(trace->Write("\r\nsecond line\r\n\n"));
    EXPECT_EQ(trace->GetPath(), TraceFilePath().string().c_str());

    auto lines = Lines(ReadAll(TraceFilePath()));
    ASSERT_EQ(lines.size(), 2u);
    char tid[32];
    std::snprintf(tid, sizeof tid, "%016llx", static_cast<unsigned long long>(gettid()));
    EXPECT_EQ(lines[0], ExpectedStamp(first) + " (       0) [thr " + tid + "]: first");
    EXPECT_EQ(lines[1], ExpectedStamp(g_fakeNow) + " (    1500) [thr " + tid + "]: second line");
}

TEST_F(TraceFileTest, LongQuietSpellsKeepTheirDelta)
{
    auto trace = NewTrace();
    ASSERT_TRUE(trace->Write("before"));
    g_fakeNow.seconds += 40 * 60; // 2400000000 us: more than a 32-bit count holds
    ASSERT_TRUE(trace->Write("after"));
    auto lines = Lines(ReadAll(TraceFilePath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find(" (2400000000) [thr "), std::string::npos) << lines[1];
}

TEST_F(TraceFileTest, MessageOfLineEndsOnlyGivesPrefixAlone)
{
    auto trace = NewTrace();
    ASSERT_TRUE(trace->Write("\r\n\r\n"));
    std::string text = ReadAll(TraceFilePath());
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d\.\d{6} \( +0\) \[thr [0-9a-f]{16}\]: \n)")))
        << text;
}

TEST_F(TraceFileTest, LongMessageIsCutToMaximumLine)
{
    auto trace = NewTrace();
    std::string message(70000, 'a');
    ASSERT_TRUE(trace->Write(message.c_str()));
    std::string text = ReadAll(TraceFilePath());
    EXPECT_EQ(text.size(), 65535u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text[text.size() - 2], 'a');
}

TEST_F(TraceFileTest, NoTraceMarkerSuppressesFileAndPreviousCopy)
{
    fs::create_directory(m_maker);
    Touch(m_maker / "alice.nodbg");
    auto trace = NewTrace();
    EXPECT_FALSE(trace->Write("dropped"));
    EXPECT_FALSE(trace->Write("dropped again"));
    EXPECT_FALSE(fs::exists(TraceFilePath()));
    EXPECT_FALSE(fs::exists(m_maker / "Previous"));
}

TEST_F(TraceFileTest, NoTraceMarkerThatIsAFolderDoesNotCount)
{
    fs::create_directories(m_maker / "alice.nodbg");
    auto trace = NewTrace();
    EXPECT_TRUE(trace->Write("kept"));
}

TEST_F(TraceFileTest, RestartCopiesOldTraceToPreviousAndStartsEmpty)
{
    NewTrace()->Write("run one");
    NewTrace()->Write("run two");
    auto current = Lines(ReadAll(TraceFilePath()));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_NE(current[0].find("run two"), std::string::npos);
    auto previous = Lines(ReadAll(m_maker / "Previous" / "prog.alice.dbg"));
    ASSERT_EQ(previous.size(), 1u);
    EXPECT_NE(previous[0].find("run one"), std::string::npos);
    // The maker's folders are private to the user.
    EXPECT_EQ(fs::status(m_maker).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(m_maker / "Previous").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(TraceFilePath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(TraceFileTest, RestartMarkerMakesTraceGrowAcrossRuns)
{
    fs::create_directory(m_maker);
    Touch(m_maker / "alice.nodbgrestart");
    NewTrace()->Write("run one");
    NewTrace()->Write("run two");
    auto lines = Lines(ReadAll(TraceFilePath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("run one"), std::string::npos);
    EXPECT_NE(lines[1].find("run two"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_maker / "Previous"));
}

TEST_F(TraceFileTest, NeverWritesThroughALinkedTraceFile)
{
    fs::create_directory(m_maker);
    fs::path victim = m_root / "victim.txt";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, TraceFilePath());
    auto trace = NewTrace();
    EXPECT_FALSE(trace->Write("attack"));
    EXPECT_EQ(ReadAll(victim), "precious");
    EXPECT_FALSE(fs::exists(m_maker / "Previous" / "prog.alice.dbg"));
}

TEST_F(TraceFileTest, NeverUsesALinkedMakerFolder)
{
    fs::path elsewhere = m_root / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, m_maker);
    auto trace = NewTrace();
    EXPECT_FALSE(trace->Write("attack"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(TraceFileTest, ThreadsNeverMixInsideALine)
{
    auto trace = NewTrace();
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&trace, t] {
            std::string body(200 + t, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i)
                trace->Write(body.c_str());
        });
    for (auto& th : threads)
        th.join();
    auto lines = Lines(ReadAll(TraceFilePath()));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    std::regex pattern(R"(.*\[thr [0-9a-f]{16}\]: ([a-h])\1*)");
    for (const auto& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
        size_t t = static_cast<size_t>(m[1].str()[0] - 'a');
        EXPECT_EQ(line.size() - line.find("]: ") - 3, 200 + t);
    }
}

TEST_F(TraceFileTest, ProcessTraceLivesInTheStateFolder)
{
    // A fresh process decides its trace location from the environment at its first line.
    // The child re-runs this body in a new process: it takes the parent's folder from the
    // environment.
    const char* preset = std::getenv("TRACE_TEST_STATE_HOME");
    std::string state = preset != nullptr ? preset : (m_root / "state").string();
    setenv("TRACE_TEST_STATE_HOME", state.c_str(), 1);
    // The child runs as a new process (re-executed), so no line was written in it before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("XDG_STATE_HOME", state.c_str(), 1);
            bool ok = ZuTrace("value %d%%", 42);
            ok = ZuTrace("plain words") && ok;
            ok = ZuTraceWrite("written as is %d") && ok;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    fs::path maker = fs::path(state) / "Tessvar";
    ASSERT_TRUE(fs::is_directory(maker));
    EXPECT_EQ(fs::status(maker).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::path file;
    for (const auto& entry : fs::directory_iterator(maker))
        if (entry.path().extension() == ".dbg") file = entry.path();
    ASSERT_FALSE(file.empty());
    std::string program = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_EQ(file.filename().string().rfind(program + ".", 0), 0u) << file;
    // Other lines (the clock's, the exit steps') may come between; ours keep their order.
    std::string text = ReadAll(file);
    size_t a = text.find("]: value 42%\n");
    size_t b = text.find("]: plain words\n");
    size_t c = text.find("]: written as is %d\n");
    ASSERT_NE(a, std::string::npos) << text;
    ASSERT_NE(b, std::string::npos) << text;
    ASSERT_NE(c, std::string::npos) << text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    unsetenv("TRACE_TEST_STATE_HOME");
}
