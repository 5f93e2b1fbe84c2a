#include "foundation/system/StartupExit.h"
#include "foundation/sync/AutoDelete.h"
#include "foundation/trace/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

TEST(Atomic, AddAndIncrement)
{
    int64_t counter = 5;
    EXPECT_EQ(ZuAtomicAdd(counter, 3), 5);
    EXPECT_EQ(counter, 8);
    EXPECT_EQ(ZuAtomicIncrement(&counter), 9);
    EXPECT_EQ(ZuAtomicAdd(&counter, -10), 9);
    EXPECT_EQ(counter, -1);
}

struct Traced : CAutoDeletable
{
    explicit Traced(const char* name) : m_name(name) {}
    ~Traced() override { ZuTrace("final report %s", m_name); }
    const char* m_name;
};

void StopSynchronizerFake()
{
    ZuTraceWrite("synchronizer stopped");
}

// In a child process: objects A, B, C on the list, then the clock's step; the process ends.
[[noreturn]] void RunChild(const std::string& stateHome)
{
    setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    ZuAutoDelete(new Traced("A"));
    ZuAutoDelete(new Traced("B"));
    ZuRegisterExitStep(StopSynchronizerFake);
    ZuAutoDelete(new Traced("C"));
    std::exit(0);
}

TEST(ExitSteps, RunNewestFirstAndTimerResolutionLast)
{
    // The child process runs this test again from the start: it finds the folder in the
    // environment that the parent set.
    if (!std::getenv("ZU_EXIT_TEST_DIR")) {
        const auto dir = std::filesystem::temp_directory_path() / ("zu-exit-" + std::to_string(::getpid()));
        setenv("ZU_EXIT_TEST_DIR", dir.c_str(), 1);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    const std::filesystem::path dir = std::getenv("ZU_EXIT_TEST_DIR");
    // A fresh process: no clock or trace state inherited from other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunChild(dir.string()), testing::ExitedWithCode(0), "");

    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().extension() != ".dbg") continue;
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        text += s.str();
    }
    std::filesystem::remove_all(dir);
    unsetenv("ZU_EXIT_TEST_DIR");
    ASSERT_FALSE(text.empty()) << "no trace file written";
    const char* order[] = {"synchronizer stopped", "final report C", "final report B", "final report A",
                           "timeEndPeriod(1)"};
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found;
    }
}

} // namespace
