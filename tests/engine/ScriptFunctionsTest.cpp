// Function registration, the property tests of the function faces, the script's sleep with its
// events and virtual time, and the TLS functions of the script-API extender outside a run.
#include "engine/core/Engine.h"
#include "engine/extender/ScrAPIExtender.h"
#include "engine/functions/FunRegistry.h"
#include "engine/settings/NativeDTReg.h"
#include "engine/sleep/ScriptSleep.h"
#include "foundation/script/VariantConv.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

void Nothing(CZuFunRegistry*, DISPPARAMS*, VARIANT*, UINT*) {}

class CImplementer : public CZuIDispatchImplWoTI
{
public:
    CImplementer() : CZuIDispatchImplWoTI(flagFaceOutlivesObject) {}
    DISPID GetDispID(const char*) override { return DISPID_UNKNOWN; }
    HRESULT Invoke(DISPID, WORD, DISPPARAMS*, VARIANT*, UINT*) override { return DISP_E_MEMBERNOTFOUND; }
};

TEST(RegisterFunction, ArgumentsEndAtTheFirstEmptySlot)
{
    CZuFunRegistry reg;
    const CZuFunRegistry::CRegFunArg a(CZuIdentified("a"), CZuFunRegistry::typeInteger);
    const CZuFunRegistry::CRegFunArg b(CZuIdentified("b"), CZuFunRegistry::typeString);
    const CZuFunRegistry::CRegFunArg empty;
    const CZuFunRegistry::CRegFunArg c(CZuIdentified("c"), CZuFunRegistry::typeBoolean);
    const CZuFunRegistry::CRegFunArg ret(CZuIdentified(""), CZuFunRegistry::typeInteger);
    const int32_t i = reg.RegisterFunction(CZuIdentified("f"), nullptr, nullptr, 0, ret, {&a, &b, &empty, &c});
    CZuFunRegistry::CRegisteredFun* f = reg.GetFunAt(i);
    ASSERT_EQ(f->GetArgCount(), 2);
    EXPECT_EQ(CString(f->GetArg(0).GetIdText()), CString("a"));
    EXPECT_EQ(CString(f->GetArg(1).GetIdText()), CString("b"));
    EXPECT_EQ(f->FindArg("c"), -1);
}

TEST(RegisterFunction, ImplementersAreListedOnceAndNativesUseTheRegistry)
{
    CZuFunRegistry reg;
    CImplementer object;
    IDispatch* face = object.GetIDispatch(false);
    const CZuFunRegistry::CRegFunArg ret;
    reg.RegisterFunction(CZuIdentified("f"), face, nullptr, 0, ret, {});
    reg.RegisterFunction(CZuIdentified("g"), face, nullptr, 0, ret, {});
    EXPECT_EQ(reg.GetImplementingObjects().size(), 1u);
    const int32_t n = reg.RegisterFunction(CZuIdentified("h"), face, Nothing, 0, ret, {});
    EXPECT_EQ(reg.GetFunAt(n)->GetImpl(), reg.GetIDispatch(false));
    EXPECT_EQ(reg.GetImplementingObjects().size(), 2u);
    // A later registration of a name takes the index entry.
    const int32_t again = reg.RegisterFunction(CZuIdentified("f"), nullptr, Nothing, 0, ret, {});
    EXPECT_EQ(reg.FindIndex("f"), again);
    EXPECT_EQ(reg.GetFunCount(), 4);
}

TEST(RegisterFunction, MembersAndProperties)
{
    CZuFunRegistry reg;
    const CZuFunRegistry::CRegFunArg ret(CZuIdentified("r"), CZuFunRegistry::typeInteger);
    const int32_t i = reg.RegisterFunction(CZuIdentified("f"), nullptr, Nothing, 0, ret, {});
    CZuFunRegistry::CRegisteredFun* f = reg.GetFunAt(i);
    for (DISPID id = -1; id <= 10; ++id)
        EXPECT_EQ(f->IsPropertyDispID(id), id != 5) << id;
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(f->Invoke(f->GetDispID("retval"), DISPATCH_PROPERTYGET, nullptr, &v, nullptr), S_OK);
    EXPECT_EQ(v.vt, VT_NULL);
    EXPECT_NE(f->Invoke(f->GetDispID("formatargs"), DISPATCH_PROPERTYGET, nullptr, &v, nullptr), S_OK);

    CZuEngine::CNativeDTReg natives(nullptr);
    const int32_t count = GetNativeDTRegSample()->GetFunCount();
    EXPECT_TRUE(natives.IsPropertyDispID(0));
    EXPECT_TRUE(natives.IsPropertyDispID(-5));
    EXPECT_FALSE(natives.IsPropertyDispID(1));
    EXPECT_FALSE(natives.IsPropertyDispID(count));
    EXPECT_TRUE(natives.IsPropertyDispID(count + 1));
    CZuEngine::CNativeDTReg::C21 meta(&natives);
    EXPECT_FALSE(meta.IsPropertyDispID(3));
    EXPECT_TRUE(meta.IsPropertyDispID(2));
    EXPECT_EQ(meta.GetDispID("x"), DISPID_UNKNOWN);
}

struct CRecorder
{
    std::vector<CZuEngine::CEvent> events;
    // How many events are recorded, for a thread that waits for the sleep to begin.
    std::atomic<size_t> count{0};
    static void Event(void* data, const CZuEngine::CEvent& ev)
    {
        CRecorder* self = static_cast<CRecorder*>(data);
        self->events.push_back(ev);
        self->count.store(self->events.size());
    }
};

class ScriptSleepTest : public ::testing::Test
{
protected:
    void SetUp() override { m_engine.SetCallbacks(&CRecorder::Event, nullptr, nullptr, &m_rec); }
    CZuEngine m_engine;
    CRecorder m_rec;
};

TEST_F(ScriptSleepTest, ZeroPollsOnceAndWakesOnTheSameLine)
{
    ZuScriptSleep(&m_engine, 0);
    ASSERT_EQ(m_rec.events.size(), 2u);
    EXPECT_EQ(m_rec.events[0].m_nKind, 3u);
    EXPECT_EQ(m_rec.events[0].m_text.GetText(), CString("Sleeping for 0 ms..."));
    EXPECT_EQ(m_rec.events[1].m_nKind, 4u);
    EXPECT_EQ(m_rec.events[1].m_text.GetText(), CString("woke"));
    EXPECT_EQ(m_rec.events[1].m_nValue2, 0);
}

TEST_F(ScriptSleepTest, VirtualTimeAdvancesTheClockAndWaitsAtMostTenMs)
{
    m_engine.SetFlags(CZuEngine::flagVirtualTime);
    const int64_t before = m_engine.GetClock();
    const auto start = std::chrono::steady_clock::now();
    ZuScriptSleep(&m_engine, 60000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(m_engine.GetClock() - before, 60000000);
    ASSERT_EQ(m_rec.events.size(), 2u);
    EXPECT_EQ(m_rec.events[1].m_nValue1, 10);
}

// The other thread logs its line once the sleep has begun; the sleep is long enough for that
// thread to be scheduled on a loaded machine.
TEST_F(ScriptSleepTest, AnEventDuringTheSleepPutsWokeOnALineOfItsOwn)
{
    std::thread other([this] {
        while (m_rec.count.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_engine.LogEventLocked(16, nullptr, CZuFormatted("other"), -1, 0, CString(), CString(), -1, -1, -1, nullptr);
    });
    const auto start = std::chrono::steady_clock::now();
    ZuScriptSleep(&m_engine, 1500);
    other.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1490));
    ASSERT_EQ(m_rec.events.size(), 3u);
    EXPECT_EQ(m_rec.events[1].m_text.GetText(), CString("other"));
    EXPECT_EQ(m_rec.events[2].m_text.GetText(), CString("...Sleeping for 1500 ms...woke"));
    EXPECT_EQ(m_rec.events[2].m_nValue1, 1500);
    EXPECT_EQ(m_rec.events[2].m_nValue2, 1);
}

TEST_F(ScriptSleepTest, NegativeTimeIsATypeMismatch)
{
    try {
        ZuScriptSleep(&m_engine, -1);
        FAIL() << "no error";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
    EXPECT_TRUE(m_rec.events.empty());
}

TEST(ScrAPIExtender, TLSFunctionsOutsideARun)
{
    static CZuDataTypeRegistry registry;
    static CScrAPIExtender extender;
    extender.Attach(&registry);
    EXPECT_EQ(CScrAPIExtender::Find(&registry), &extender);
    ASSERT_EQ(extender.GetFunCount(), 3);
    EXPECT_EQ(extender.FindIndex("TLS_AddTrustFile"), 0);
    EXPECT_EQ(extender.FindIndex("TLS_SetupCredentials"), 1);
    EXPECT_EQ(extender.FindIndex("TLS_SetKeyLogFile"), 2);
    EXPECT_EQ(extender.GetFunAt(1)->GetArgCount(), 2);
    EXPECT_EQ(extender.GetFunAt(1)->GetFunFlags(), 6u);

    std::vector<VARIANT> args(3);
    for (VARIANT& v : args)
        ZuSetVariantStr("/nonexistent", v);
    DISPPARAMS params{};
    params.rgvarg = args.data();
    params.cArgs = 3;
    VARIANT result;
    VariantInit(&result);
    UINT argErr = 0;
    try {
        extender.Invoke(extender.GetDispID("TLS_SetupCredentials"), DISPATCH_METHOD, &params, &result, &argErr);
        FAIL() << "no error";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_BADPARAMCOUNT);
        EXPECT_EQ(argErr, 3u);
    }
    // Without a run that has 'TCP/IP Control' switched on, each answers False.
    CZuEngine engine;
    CZuEngine::CCurrentScope scope(&engine);
    for (const char* name : {"TLS_AddTrustFile", "TLS_SetKeyLogFile"}) {
        params.cArgs = 1;
        ZuSetVariantBool(true, result);
        EXPECT_EQ(extender.Invoke(extender.GetDispID(name), DISPATCH_METHOD, &params, &result, &argErr), S_OK);
        EXPECT_EQ(result.vt, VT_BOOL);
        EXPECT_EQ(result.boolVal, VARIANT_FALSE) << name;
    }
    for (VARIANT& v : args)
        VariantClear(&v);
}

} // namespace

// The TLS functions in a run whose transceivers are switched on, over certificates made with
// certtool: the trust file and the credentials are taken, the key-log file is made 0600 and a
// symbolic link is refused.
#include "../support/TempFolder.h"
#include "EngineTestStack.h"

#include <sys/stat.h>

namespace {

class TLSFunctionsTest : public TempFolderTest
{
protected:
    static inline std::string s_dir;
    static inline std::vector<bool> s_results;
    static void Routine(CZuEngine*)
    {
        s_results = {ZuTLSAddTrustFile((s_dir + "/cert.pem").c_str()),
                     ZuTLSSetupCredentials((s_dir + "/cert.pem").c_str(), (s_dir + "/key.pem").c_str()),
                     ZuTLSSetKeyLogFile((s_dir + "/keys.log").c_str()),
                     ZuTLSSetKeyLogFile((s_dir + "/link.log").c_str()),
                     ZuTLSAddTrustFile((s_dir + "/missing.pem").c_str())};
    }
};

TEST_F(TLSFunctionsTest, SetUpInARunWithTheTransceiverOn)
{
    if (std::system("command -v certtool >/dev/null 2>&1") != 0) GTEST_SKIP() << "certtool is not installed";
    s_dir = P("");
    s_dir.pop_back();
    Write("t.tmpl", "cn = localhost\nca\ncert_signing_key\nexpiration_days = 2\n");
    const std::string make = "cd '" + s_dir +
                             "' && timeout 30 certtool --generate-privkey --outfile key.pem >/dev/null 2>&1 && "
                             "timeout 30 certtool --generate-self-signed --load-privkey key.pem --template t.tmpl "
                             "--outfile cert.pem >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Write("target.log", "");
    ASSERT_EQ(symlink(P("target.log").c_str(), P("link.log").c_str()), 0);

    CZuEngine engine;
    engine.SetProvider(enginetest::Stack().provider);
    CZuEngine::CExecuteArgs args;
    args.native = Routine;
    s_results.clear();
    engine.Execute(args);
    EXPECT_EQ(s_results, (std::vector<bool>{true, true, true, false, false}));
    struct stat st
    {
    };
    ASSERT_EQ(lstat(P("keys.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Without the transceivers switched on, each answers False.
    CZuEngine off;
    off.SetProvider(enginetest::Stack().provider);
    off.SetFlags(CZuEngine::flagNoTrafficFilters);
    s_results.clear();
    off.Execute(args);
    EXPECT_EQ(s_results, (std::vector<bool>{false, false, false, false, false}));
}

} // namespace
