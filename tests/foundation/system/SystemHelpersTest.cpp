#include "foundation/errors/ExceptionEx.h"
#include "foundation/system/LibraryLoader.h"
#include "foundation/system/ProgressEstimate.h"
#include "foundation/system/SystemErrors.h"
#include "foundation/system/TickCount.h"
#include "foundation/system/TimeZone.h"
#include "foundation/system/UserName.h"
#include "foundation/system/WinAppEx1.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <netdb.h>
#include <new>
#include <stdexcept>
#include <string>

TEST(SystemErrors, SocketErrorTextNamesKnownCodesOnceFilled)
{
    ZuFillSocketErrorNames();
    ZuFillSocketErrorNames(); // filling again keeps the same texts
    EXPECT_STREQ(ZuGetSocketErrorText(10061), "socket error code 10061, Connection refused");
    EXPECT_STREQ(ZuGetSocketErrorText(10092), "socket error code 10092, WINSOCK.DLL version out of range");
    EXPECT_STREQ(ZuGetSocketErrorText(12345), "socket error code 12345");
    EXPECT_STREQ(ZuGetSocketErrorText(-1), "socket error code -1");
}

TEST(SystemErrors, SystemErrorTexts)
{
    EXPECT_STREQ(ZuGetSystemErrorText(3735928559u), "unknown error (deadbeef)");
    EXPECT_STREQ(ZuGetSystemErrorText(ENOENT), "No such file or directory");
    EXPECT_STREQ(ZuGetSystemErrorText(100000), "unknown error (186a0)");
}

TEST(SystemErrors, ErrnoMapsToWinsockNumbers)
{
    struct
    {
        int err;
        int32_t wsa;
    } cases[] = {{EWOULDBLOCK, 10035}, {EINPROGRESS, 10036}, {ECONNRESET, 10054},   {ECONNREFUSED, 10061},
                 {ETIMEDOUT, 10060},   {EADDRINUSE, 10048},  {EHOSTUNREACH, 10065}, {EMSGSIZE, 10040},
                 {EPIPE, 10058},       {ENOTCONN, 10057},    {EXDEV, 10107},        {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ZuSocketErrorFromErrno(c.err), c.wsa) << c.err;
    EXPECT_EQ(ZuSocketErrorFromResolver(EAI_NONAME, 0), 11001);
    EXPECT_EQ(ZuSocketErrorFromResolver(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(ZuSocketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(SystemInfo, UserNameIsTheAccountName)
{
    CString name = ZuGetUserName();
    EXPECT_FALSE(name.IsEmpty());
    EXPECT_LT(name.Find('/'), 0);
}

TEST(SystemInfo, TimeZoneBiasIsTheOffsetOfTheInstant)
{
    const char* old = std::getenv("TZ");
    std::string saved = old != nullptr ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    EXPECT_EQ(ZuGetTimeZoneBias(1705320000), 60);  // 2024-01-15: winter time
    EXPECT_EQ(ZuGetTimeZoneBias(1721044800), 120); // 2024-07-15: summer time
    setenv("TZ", "America/New_York", 1);
    EXPECT_EQ(ZuGetTimeZoneBias(1705320000), -300);
    setenv("TZ", "UTC", 1);
    EXPECT_EQ(ZuGetTimeZoneBias(), 0);
    if (old != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

namespace {
class FixedElapsed : public CZuInterrupter
{
public:
    BOOL CheckInterrupt() override { return FALSE; }
    DWORD GetElapsed() override { return 4321; }
};
} // namespace

TEST(SystemInfo, TickCountFollowsTheRunWhenThereIsOne)
{
    FixedElapsed run;
    EXPECT_EQ(ZuGetTickCountOf(&run), 4321u);
    DWORD a = ZuGetTickCountOf(nullptr);
    DWORD b = ZuGetTickCount();
    EXPECT_LE(b - a, 1000u);
}

namespace {
int g_opens = 0;
void* FailingOpen(const char*)
{
    ++g_opens;
    return nullptr;
}
void* NoSymbol(void*, const char*)
{
    return nullptr;
}
void NoClose(void*) {}
const char* FailingError()
{
    return "simulated failure";
}
const ZuLibraryLoader kFailingLoader = {&FailingOpen, &NoSymbol, &NoClose, &FailingError};
} // namespace

TEST(LibraryLoader, LoadsBySonameThroughTheSystemLoader)
{
    void* libc = ZuLoadLibraryNextToExe("libc.so.6");
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(ZuGetLibraryProc(libc, "strlen"), nullptr);
    EXPECT_EQ(ZuGetLibraryProc(libc, "no_such_entry_point_here"), nullptr);
    ZuFreeLibrary(libc);
    EXPECT_EQ(ZuLoadLibraryNextToExe("libdoes-not-exist.so.9"), nullptr);
}

TEST(LibraryLoader, RefusesPaths)
{
    EXPECT_EQ(ZuLoadLibraryNextToExe("/lib/x86_64-linux-gnu/libc.so.6"), nullptr);
    EXPECT_EQ(ZuLoadLibraryNextToExe("gnutls\\libgnutls-28.dll"), nullptr);
    EXPECT_EQ(ZuLoadLibraryNextToExe("./libc.so.6"), nullptr);
    EXPECT_EQ(ZuLoadLibraryNextToExe(""), nullptr);
}

TEST(LibraryLoader, TestsCanMakeLoadingFail)
{
    ZuSetLibraryLoader(&kFailingLoader);
    g_opens = 0;
    EXPECT_EQ(ZuLoadLibraryNextToExe("libc.so.6"), nullptr);
    EXPECT_EQ(g_opens, 1);
    ZuSetLibraryLoader(nullptr);
    void* libc = ZuLoadLibraryNextToExe("libc.so.6");
    EXPECT_NE(libc, nullptr);
    ZuFreeLibrary(libc);
}

namespace {
hres_time At(double seconds)
{
    return hres_time{1700000000u + static_cast<uint32_t>(seconds),
                     static_cast<uint32_t>((seconds - static_cast<uint32_t>(seconds)) * 1e9)};
}
} // namespace

TEST(ProgressEstimate, AnswersOncePerSecondAndEstimatesRemainingTime)
{
    ZuProgressEstimate e;
    int64_t elapsed = -5, remaining = -5;
    double rate = 0;
    EXPECT_FALSE(ZuEstimateProgressAt(e, 0, 1000, 5000, At(0), elapsed, remaining, &rate)); // starts
    EXPECT_FALSE(ZuEstimateProgressAt(e, 0, 1000, 5400, At(0.4), elapsed, remaining, &rate));
    EXPECT_TRUE(ZuEstimateProgressAt(e, 0, 1000, 6100, At(1.1), elapsed, remaining, &rate));
    EXPECT_EQ(elapsed, 1);
    EXPECT_EQ(remaining, -1); // nothing done yet: unknown
    EXPECT_FALSE(ZuEstimateProgressAt(e, 100, 1000, 6900, At(1.9), elapsed, remaining, &rate)); // same second
    EXPECT_TRUE(ZuEstimateProgressAt(e, 100, 1000, 7000, At(2.0), elapsed, remaining, &rate));
    EXPECT_EQ(elapsed, 2);
    EXPECT_DOUBLE_EQ(rate, 50.0); // 100 in 2 s
    EXPECT_EQ(remaining, 18);     // 900 left at 50 per second
    EXPECT_TRUE(ZuEstimateProgressAt(e, 300, 1000, 8000, At(3.0), elapsed, remaining, &rate));
    EXPECT_DOUBLE_EQ(rate, 125.0); // mean of 50 and 200
    EXPECT_EQ(remaining, 5);       // 700 / 125 = 5.6
}

TEST(ProgressEstimate, MoreDoneThanTotalLeavesNothingRemaining)
{
    ZuProgressEstimate e;
    int64_t elapsed = 0, remaining = 0;
    ZuEstimateProgressAt(e, 0, 100, 1000, At(0), elapsed, remaining);
    EXPECT_TRUE(ZuEstimateProgressAt(e, 150, 100, 2000, At(1), elapsed, remaining));
    EXPECT_EQ(remaining, 0);
}

TEST(ProgressEstimate, AverageBecomesExponentialAfterFifteenSamples)
{
    ZuProgressEstimate e;
    int64_t elapsed = 0, remaining = 0;
    double rate = 0;
    ZuEstimateProgressAt(e, 0, 1000000, 1000, At(0), elapsed, remaining, &rate);
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(ZuEstimateProgressAt(e, 10u * i, 1000000, 1000 + 1000u * i, At(i), elapsed, remaining, &rate));
    EXPECT_EQ(e.samples, 15);
    EXPECT_NEAR(rate, 10.0, 1e-9);
    e.Reset();
    EXPECT_EQ(e.startTick, 0u);
    EXPECT_TRUE(e.startTime.is_invalid());
}

namespace {
CString g_boxText;
int RecordBox(const char* text, UINT, int defaultAnswer)
{
    g_boxText = text;
    return defaultAnswer;
}
} // namespace

TEST(WinAppEx1, KeepsKeyAndProfileAndReportsEscapedErrors)
{
    CWinAppEx1 app;
    app.SetRegistryKeyAndProfile("Tessvar", "Marlowin");
    EXPECT_STREQ(app.GetRegistryKey(), "Tessvar");
    EXPECT_STREQ(app.GetProfileName(), "Marlowin");
    ZuSetMessageBoxHook(&RecordBox);
    CInvalidArgException error;
    app.ProcessWndProcException(error, "click");
    ZuSetMessageBoxHook(nullptr);
    EXPECT_FALSE(g_boxText.IsEmpty());
}

// An error of any kind that escaped an event handler ends in one box of its text, and the caller
// goes on; a second error met while that box shows (a paint under it fails again) shows none.
namespace {
std::vector<std::pair<std::string, UINT>> g_boxes;
std::function<void()> g_underBox;
int RecordEveryBox(const char* text, UINT type, int defaultAnswer)
{
    g_boxes.emplace_back(text, type);
    if (g_underBox) g_underBox();
    return defaultAnswer;
}

void Raise(int kind)
{
    switch (kind) {
    case 0: {
        CExceptionEx e;
        e.SetMessageText("using undefined value.");
        throw e;
    }
    case 1: throw CFileException(CFileException::fileNotFound, -1, "/tmp/none.qdl");
    case 2: throw std::runtime_error("a standard error.\n");
    case 3: throw std::bad_alloc();
    case 4: throw CExceptionEx();
    default: throw 42;
    }
}
} // namespace

TEST(WinAppEx1, AnErrorOfAnyKindEndsInOneBoxOfItsText)
{
    struct Case
    {
        int kind;
        const char* text;
    };
    const Case cases[] = {
        {0, "using undefined value"}, {1, "/tmp/none.qdl was not found"},   {2, "a standard error"},
        {3, "Out of memory"},         {4, "An unknown error has occurred"}, {5, "An unknown error has occurred"}};
    ZuSetMessageBoxHook(&RecordEveryBox);
    for (const Case& c : cases) {
        g_boxes.clear();
        try {
            Raise(c.kind);
        } catch (...) {
            ZuReportCurrentException();
        }
        ASSERT_EQ(g_boxes.size(), 1u) << c.kind;
        EXPECT_EQ(g_boxes[0].first, c.text) << c.kind;
        EXPECT_EQ(g_boxes[0].second, 0x30u) << c.kind;
    }
    g_boxes.clear();
    g_underBox = [] {
        g_underBox = nullptr;
        try {
            Raise(2);
        } catch (...) {
            ZuReportCurrentException();
        }
    };
    try {
        Raise(5);
    } catch (...) {
        ZuReportCurrentException();
    }
    ZuSetMessageBoxHook(nullptr);
    EXPECT_EQ(g_boxes.size(), 1u);
    // The next error after the box closed shows its own again.
    ZuSetMessageBoxHook(&RecordEveryBox);
    try {
        Raise(2);
    } catch (...) {
        ZuReportCurrentException();
    }
    ZuSetMessageBoxHook(nullptr);
    EXPECT_EQ(g_boxes.size(), 2u);
}
