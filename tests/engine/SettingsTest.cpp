// The Settings tree, the natives and the registered-function faces, called the way scripts call
// them.
#include "engine/engine.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "platform/Rand.h"
#include "stack/provider/Provider.h"

#include "../support/ScriptHost.h"
#include "EngineTestStack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

CZuProvider* TheProvider()
{
    return enginetest::Stack().provider;
}

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine.SetProvider(TheProvider());
        ASSERT_NE(m_engine.GetNativeDTReg(), nullptr);
        m_host = std::make_unique<ScriptHost>(m_engine.GetNativeDTReg()->GetIDispatch(false));
    }
    CZuDV* Settings() { return m_engine.GetNativeDTReg()->GetSettings(); }
    CZuDV* Node(std::initializer_list<const char*> path)
    {
        CZuDV* v = Settings();
        for (const char* p : path)
            v = ZuSettingsMember(v, p);
        return v;
    }

    CZuEngine m_engine;
    std::unique_ptr<ScriptHost> m_host;
};

int64_t IntOf(const CZuDV* v)
{
    return dynamic_cast<const CZuDVInteger*>(v)->GetVal();
}
BOOL BoolOf(const CZuDV* v)
{
    return dynamic_cast<const CZuDVBoolean*>(v)->GetVal();
}

} // namespace

TEST_F(SettingsTest, IdentifiersOfNativesItemAndPseudoMembers)
{
    const char* natives[] = {"get_absolute_time", "randomFill", "seedRandom", "sPrint", "getDir", "getExamplesDir"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m_host->Id(natives[i]), i + 1) << natives[i];
    EXPECT_EQ(m_host->Id("RANDOMFILL"), 2);
    for (const char* s : {"Settings", "settings", "SETTINGS"})
        EXPECT_EQ(m_host->Id(s), 7);
    for (const char* s : {"present", "Present"})
        EXPECT_EQ(m_host->Id(s), 8);
    for (const char* s : {"zu_", "ZU_"})
        EXPECT_EQ(m_host->Id(s), 9);
    EXPECT_EQ(m_host->Id("nothing_here"), DISPID_UNKNOWN);
    EXPECT_EQ(m_host->Id("stop_"), DISPID_UNKNOWN);
    CZuEngine::CNativeDTReg* reg = m_engine.GetNativeDTReg();
    EXPECT_FALSE(reg->IsPropertyDispID(1));
    EXPECT_FALSE(reg->IsPropertyDispID(6));
    EXPECT_TRUE(reg->IsPropertyDispID(7));
    EXPECT_TRUE(reg->IsPropertyDispID(0));
}

TEST_F(SettingsTest, DefaultsOfAFreshEngine)
{
    EXPECT_EQ(IntOf(Node({"Logging", "Verbosity"})), 2);
    EXPECT_EQ(m_engine.GetVerbosity(), 2);
    EXPECT_TRUE(BoolOf(Node({"SendSide", "Check constraints"})));
    EXPECT_TRUE(BoolOf(Node({"ReceiveSide", "Reject packets with errors"})));
    EXPECT_TRUE(BoolOf(Node({"reception", "Check constraints"})));
    EXPECT_TRUE(BoolOf(Node({"Logging", "Wrap lines"})));
    EXPECT_FALSE(BoolOf(Node({"Logging", "Timestamps"})));
    EXPECT_FALSE(BoolOf(Node({"Allow huge size data"})));
    ASSERT_NE(Node({"Arguments"}), nullptr);
    EXPECT_EQ(ZuAsSizedDV(Node({"Arguments"}))->GetSize(), 0);
    EXPECT_EQ(m_engine.GetSenderOptionFlags(), 0u);
}

TEST_F(SettingsTest, ScriptReadsAndWritesSettingsThroughTheFace)
{
    ScriptCall s = m_host->Get("Settings");
    ASSERT_TRUE(s.Ok());
    ASSERT_EQ(s.result.Type(), VT_DISPATCH);
    ScriptHost settings(s.result.Dispatch());
    ScriptHost logging(settings.Get("Logging").result.Dispatch());
    EXPECT_EQ(logging.Get("Verbosity").result.Int(), 2);
    ASSERT_TRUE(logging.Put("Verbosity", ScriptVariant(5)).Ok());
    EXPECT_EQ(m_engine.GetVerbosity(), 5);

    ScriptHost send(settings.Get("sending").result.Dispatch());
    ScriptHost opts(send.Get("Sender options").result.Dispatch());
    ScriptHost text(opts.Get("Text-based").result.Dispatch());
    ASSERT_TRUE(text.Put("Compact form", ScriptVariant(true)).Ok());
    ASSERT_TRUE(text.Put("Hex case", ScriptVariant(1)).Ok());
    ASSERT_TRUE(opts.Put("Preserve", ScriptVariant(true)).Ok());
    EXPECT_EQ(m_engine.GetSenderOptionFlags(), 0x2680u);
    ASSERT_TRUE(text.Put("Hex case", ScriptVariant(2)).Ok());
    ASSERT_TRUE(text.Put("Single-line headers", ScriptVariant(true)).Ok());
    EXPECT_EQ(m_engine.GetSenderOptionFlags(), 0x2380u);

    EXPECT_FALSE(m_host->Get("Settings", {1}).Ok());
    EXPECT_EQ(m_host->Call("Settings").hr, DISP_E_MEMBERNOTFOUND);
    ScriptCall present = m_host->Get("present");
    ASSERT_TRUE(present.Ok());
    EXPECT_EQ(present.result.Type(), VT_DISPATCH);
    ScriptCall zu = m_host->Get("zu_");
    ASSERT_TRUE(zu.Ok());
    ScriptHost c21(zu.result.Dispatch());
    EXPECT_EQ(c21.Id("anything"), DISPID_UNKNOWN);
    EXPECT_EQ(m_host->Put("zu_", ScriptVariant(1)).hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(SettingsTest, NativesWithoutSideEffectNeedAResultSlot)
{
    for (const char* name : {"get_absolute_time", "sPrint", "getDir"}) {
        ScriptCall r = name == std::string("sPrint") ? m_host->CallVoid(name, {1}) : m_host->CallVoid(name);
        EXPECT_EQ(r.hr, DISP_E_EXCEPTION) << name;
        EXPECT_STREQ(r.description.GetString(),
                     (std::string("'") + name +
                      "' API return value is not stored, and this API has no side effect, so the call is useless")
                         .c_str());
    }
    EXPECT_TRUE(m_host->CallVoid("getExamplesDir").Ok());
    EXPECT_TRUE(m_host->CallVoid("seedRandom", {1}).Ok());
    EXPECT_EQ(m_host->Get("getDir").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(m_host->Call("getDir", {1}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(m_host->Call("sPrint").hr, DISP_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(m_host->CallVoid("seedRandom", {ScriptVariant("12x")}).hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(m_host->CallVoid("randomFill", {ScriptVariant(5)}).hr, DISP_E_TYPEMISMATCH);
}

TEST_F(SettingsTest, AbsoluteTimeMatchesTheSystemClock)
{
    FILE* p = popen("date +%s%3N", "r");
    ASSERT_NE(p, nullptr);
    long long shell = 0;
    ASSERT_EQ(fscanf(p, "%lld", &shell), 1);
    pclose(p);
    ScriptCall r = m_host->Call("get_absolute_time");
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.result.Type(), VT_I8);
    EXPECT_NEAR(static_cast<double>(r.result.Int()), static_cast<double>(shell), 50.0);
}

TEST_F(SettingsTest, SeedRandomOneRepeatsTheStartSequence)
{
    // A fresh process's sequence, computed as the generator defines it from seed 1.
    ZuSRand(1);
    std::vector<int> fresh;
    for (int i = 0; i < 8; ++i)
        fresh.push_back(ZuRand());
    (void)ZuRand();
    ASSERT_TRUE(m_host->CallVoid("seedRandom", {1}).Ok());
    std::vector<int> again;
    for (int i = 0; i < 8; ++i)
        again.push_back(ZuRand());
    EXPECT_EQ(fresh, again);
    EXPECT_EQ(fresh[0], 41);

    // randomFill after seedRandom(1) gives equal values for equal fresh values.
    CZuDTDInteger u32(FALSE, 32, TRUE, 0);
    CZuDTDOctetStr octets;
    CZuDTDStruct type;
    type.AddMbr(CZuIdentified("a"), &u32, FALSE, nullptr);
    type.AddMbr(CZuIdentified("b"), &octets, FALSE, nullptr);
    ZuFinishDTDTree(&type);
    std::unique_ptr<CZuDV> v1(type.CreateDV(0, nullptr, -1)), v2(type.CreateDV(0, nullptr, -1));
    ASSERT_TRUE(m_host->CallVoid("seedRandom", {1}).Ok());
    ASSERT_TRUE(m_host->CallVoid("randomFill", {ScriptVariant(v1->GetIDispatch(false))}).Ok());
    ASSERT_TRUE(m_host->CallVoid("seedRandom", {1}).Ok());
    ASSERT_TRUE(m_host->CallVoid("randomFill", {ScriptVariant(v2->GetIDispatch(false))}).Ok());
    auto shown = [](const CZuDV* v) {
        CString t;
        v->ToStr(t, 0);
        return std::string(t.GetString());
    };
    ASSERT_NE(ZuSettingsMember(v1.get(), "a"), nullptr);
    EXPECT_EQ(IntOf(ZuSettingsMember(v1.get(), "a")), IntOf(ZuSettingsMember(v2.get(), "a")));
    EXPECT_EQ(shown(ZuSettingsMember(v1.get(), "b")), shown(ZuSettingsMember(v2.get(), "b")));
    ASSERT_TRUE(m_host->CallVoid("seedRandom", {2}).Ok());
    ASSERT_TRUE(m_host->CallVoid("randomFill", {ScriptVariant(v2->GetIDispatch(false))}).Ok());
    EXPECT_NE(IntOf(ZuSettingsMember(v1.get(), "a")), IntOf(ZuSettingsMember(v2.get(), "a")));

    // A read-only value refuses and stays as it is.
    const CString before = v1->GetDisplayText(TRUE);
    v1->AddFlags(ZU_DV_READONLY);
    ScriptCall r = m_host->CallVoid("randomFill", {ScriptVariant(v1->GetIDispatch(false))});
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.code, 61230);
    EXPECT_STREQ(v1->GetDisplayText(TRUE).GetString(), before.GetString());
}

TEST_F(SettingsTest, SPrintJoinsDisplayTexts)
{
    ScriptCall r = m_host->Call("sPrint", {ScriptVariant("a"), ScriptVariant(1), ScriptVariant(true)});
    ASSERT_TRUE(r.Ok());
    EXPECT_STREQ(r.result.Text().GetString(), "a1True");
    CZuDTDStruct unregistered;
    r = m_host->Call("sPrint", {ScriptVariant("x"), ScriptVariant(unregistered.GetIDispatch(false))});
    EXPECT_EQ(r.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(r.argErr, 0u); // the last script argument is the first of the late-binding array
    m_engine.SetDocumentPath("/tmp/scripts/demo.qdl");
    EXPECT_STREQ(m_host->Call("getDir").result.Text().GetString(), "/tmp/scripts");
    ZuGetExamplesDirRef() = "/opt/marlowin/Examples";
    EXPECT_STREQ(m_host->Call("getExamplesDir").result.Text().GetString(), "/opt/marlowin/Examples");
}

TEST_F(SettingsTest, NamespaceAnswersForTheNativesFirst)
{
    m_engine.FillNamespace({});
    ScriptHost ns(&m_engine.GetNamespace());
    EXPECT_EQ(ns.Id("Settings"), 7);
    EXPECT_EQ(ns.Id("no_such_name"), DISPID_UNKNOWN);
    EXPECT_EQ(ns.Get("Settings").result.Type(), VT_DISPATCH);
}

TEST_F(SettingsTest, EventsTakeTimestampsAndLoggingFlagsFromTheSettings)
{
    static std::vector<CZuEngine::CEvent> seen;
    seen.clear();
    m_engine.SetCallbacks([](void*, const CZuEngine::CEvent& ev) { seen.push_back(ev); }, nullptr, nullptr, nullptr);
    const uint32_t first =
        m_engine.LogEvent(16, nullptr, CZuFormatted("a"), -1, -1, CString(), CString(), -1, -1, -1, nullptr);
    EXPECT_GT(first, 0u);
    enginetest::SetSetting(m_engine, {"Logging", "Timestamps"}, 1);
    enginetest::SetSetting(m_engine, {"Logging", "Trim long lines"}, 1);
    m_engine.SetScriptName("demo");
    m_engine.SetInstanceBase(2000000);
    const CZuScriptPos pos(CZuSDLCellCoords(0, 1, 2), 0);
    EXPECT_EQ(m_engine.LogEvent(16, &pos, CZuFormatted("b"), -1, -1, CString(), CString(), -1, -1, -1, nullptr),
              first + 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].m_nTimeSec, 0xFFFFFFFFu);
    EXPECT_EQ(seen[0].m_nTimeNsec, 0xFFFFFFFFu);
    EXPECT_TRUE(seen[0].m_pos.IsNull());
    EXPECT_EQ(seen[0].m_bHasPos, 0);
    EXPECT_EQ(seen[0].m_bWrapLines, 1);
    EXPECT_NE(seen[1].m_nTimeSec, 0xFFFFFFFFu);
    EXPECT_EQ(seen[1].m_bHasPos, 1);
    EXPECT_EQ(seen[1].m_bTrimLongLines, 1);
    EXPECT_STREQ(seen[1].m_strScript.GetString(), "demo(3)");
    EXPECT_EQ(seen[1].m_nSeqNo, seen[0].m_nSeqNo + 1);
    enginetest::SetSetting(m_engine, {"Logging", "Timestamps"}, 0);
    enginetest::SetSetting(m_engine, {"Logging", "Trim long lines"}, 0);
}

TEST(VerbosityNames, ParseAndName)
{
    struct Case
    {
        const char* text;
        int32_t level;
    } cases[] = {{"full", 2}, {"packets", 3}, {"min", 0},   {"", -1},          {"packets-", 8}, {"packets+", 6},
                 {"PACK", 3}, {"x", 9},       {"Full+", 5}, {"successful", 4}, {"minimal+", 7}};
    for (const Case& c : cases)
        EXPECT_EQ(ZuParseVerbosityName(c.text), c.level) << c.text;
    CString d;
    EXPECT_STREQ(ZuGetVerbosityName(1, FALSE, &d).GetString(), "brief");
    EXPECT_STREQ(d.GetString(), "All output, but packets contents in Sends/Receives");
    EXPECT_STREQ(ZuGetVerbosityName(7, TRUE, &d).GetString(), "minimal+");
    EXPECT_STREQ(d.GetString(), "Prints + 'Unexpected...' with debug data");
    EXPECT_TRUE(ZuGetVerbosityName(9, FALSE, nullptr).IsEmpty());
}

// The verbosity names are made at run time; the named values keep their own copies, so that
// every name reads as the level's name for as long as the tree lives (under ASan a dangling
// name fails here).
TEST(SettingsTree, VerbosityValueNamesStayReadable)
{
    CZuEngine::CNativeDTRegSample* sample = GetNativeDTRegSample();
    const CZuDTDInteger* verbosity = sample->GetVerbosityDTD();
    ASSERT_NE(verbosity, nullptr);
    ASSERT_EQ(verbosity->GetNamedValCount(), 10);
    const char* const expected[] = {"disabled",           "minimal", "brief",    "full",     "packets",
                                    "successful packets", "full+",   "packets+", "minimal+", "packets-"};
    for (int32_t i = 0; i < verbosity->GetNamedValCount(); ++i) {
        const CZuDTD::CNamedVal& nv = verbosity->GetNamedVal(i);
        EXPECT_STREQ(nv.ident.GetIdText(), expected[i]) << i;
        EXPECT_FALSE(nv.ident.GetDescription().IsEmpty()) << i;
    }
}

TEST(SettingsTree, HelpTextsOfTheTree)
{
    CZuEngine::CNativeDTRegSample* sample = GetNativeDTRegSample();
    CZuDTDStruct* s = sample->GetSettingsDTD();
    const CZuDTDMembered::CMbr& huge = s->GetMbrByName("Allow huge size data");
    const std::string help = huge.ident.GetDescription().GetString();
    EXPECT_NE(help.find("setting this member to True is dangerous, since it disables these checks."),
              std::string::npos);
    EXPECT_NE(help.find("resourcers or very long delays spent in Marlowin APIs."), std::string::npos);
    EXPECT_NE(huge.GetAttrs().dwAttrs & ZU_MBR_ATTR8, 0u);
    EXPECT_NE(s->GetMbrByName("Arguments").GetAttrs().dwAttrs & ZU_MBR_ATTR8, 0u);
    EXPECT_EQ(s->GetMbrByName("Logging").GetAttrs().dwAttrs & ZU_MBR_ATTR8, 0u);
    EXPECT_STREQ(s->GetMbrByName("Arguments").ident.GetDescription().GetString(),
                 "Contains arguments passed to the script by the parent QDL flowchart.");
    const CZuDataTypeRegistry::CNamedValue* item = sample->FindNamedValue("Settings");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->ident.GetDescription().GetString(),
                 "This environment variable stores settings of script behaviour.");
    EXPECT_EQ(item->dwFlags, 1u);
    CString path;
    sample->GetValuePath(4).ToStr(path);
    EXPECT_STREQ(path.GetString(), "Settings.SendSide.Sender_options.Text_based.Compact_form");
    EXPECT_TRUE(sample->GetValuePath(5).GetSize() == 0);
    EXPECT_EQ(sample->GetReceiveOutcomeDTD()->GetNamedValCount(), 6);
}

TEST(FunctionRecords, MembersOfRecordsAndArguments)
{
    CZuEngine::CNativeDTRegSample* sample = GetNativeDTRegSample();
    EXPECT_EQ(sample->FindIndex("sPrint"), 3);
    ScriptHost reg(static_cast<CZuFunRegistry*>(sample)->GetIDispatch(false));
    EXPECT_EQ(reg.Id("sPrint"), 4);
    EXPECT_EQ(reg.Call("sPrint", {1}).hr, DISP_E_MEMBERNOTFOUND); // natives have no callback here
    CZuFunRegistry::CRegisteredFun* sprint = sample->FindFun("SPRINT");
    ASSERT_NE(sprint, nullptr);
    ScriptHost fun(sprint->GetIDispatch(false));
    EXPECT_EQ(fun.Id("callable_from_qvl"), 6);
    EXPECT_EQ(fun.Id("hidden"), 8);
    EXPECT_EQ(fun.Id("NoSideEffect"), 9);
    EXPECT_EQ(fun.Invoke(7, DISPATCH_PROPERTYGET, {}, true).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(fun.Get("nosideeffect").result.Int(), -1);
    EXPECT_EQ(fun.Get("callable_from_qvl").result.Int(), -1);
    EXPECT_EQ(fun.Get("primary").result.Int(), 0);
    EXPECT_EQ(fun.Get("id", {1}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_STREQ(ScriptHost(fun.Get("id").result.Dispatch()).Get("id").result.Text().GetString(), "sPrint");
    ScriptHost ret(fun.Get("retval").result.Dispatch());
    EXPECT_STREQ(ret.Get("type").result.Text().GetString(), "string");
    ScriptHost args(fun.Get("args").result.Dispatch());
    EXPECT_EQ(args.Call("getsize").result.Int(), 1);
    ScriptHost value(args.Get("", {0}).result.Dispatch());
    EXPECT_STREQ(value.Get("type").result.Text().GetString(), "any");
    EXPECT_EQ(value.Get("repeatable").result.Int(), -1);
    EXPECT_EQ(value.Get("optional").result.Int(), 0);
    EXPECT_EQ(value.Get("specvalues").result.Type(), VT_NULL);
    ScriptHost byName(args.Get("value").result.Dispatch());
    EXPECT_STREQ(byName.Get("fulldescription").result.Text().GetString(),
                 "Value to format. Can be anything at all, not necessarily protocol data.");
    EXPECT_STREQ(fun.Call("formatargs").result.Text().GetString(), "value1 [, value2 [, ...]]");
    EXPECT_EQ(fun.Get("formatargs").hr, DISP_E_MEMBERNOTFOUND);

    ScriptHost fill(sample->FindFun("randomFill")->GetIDispatch(false));
    EXPECT_EQ(fill.Get("retval").result.Type(), VT_NULL);
    ScriptHost seedArg(
        ScriptHost(ScriptHost(sample->FindFun("seedRandom")->GetIDispatch(false)).Get("args").result.Dispatch())
            .Get("seed")
            .result.Dispatch());
    EXPECT_STREQ(seedArg.Get("type").result.Text().GetString(), "integer");
    EXPECT_EQ(seedArg.Get("optional").result.Int(), -1);
    for (const char* n : {"ID", "Id", "id"})
        EXPECT_EQ(seedArg.Id(n), 1);
    EXPECT_EQ(seedArg.Id("bitmask"), 7);
    EXPECT_EQ(seedArg.Id("default"), DISPID_UNKNOWN);
    EXPECT_NE(
        std::string(ScriptHost(sample->FindFun("seedRandom")->GetIDispatch(false)).Get("id").result.Text().GetString())
            .size(),
        0u);
}

TEST(FunctionRecords, HelpTextOfEnumeratedArguments)
{
    CZuDTDInteger plain;
    plain.AddNamedValStr(0, "off");
    plain.AddNamedValStr(1, "on");
    ZuFinishDTDTree(&plain);
    EXPECT_STREQ(CZuFunRegistry::CRegFunArg(CZuIdentified("x"), 0x10, &plain).GetFullDescription().GetString(),
                 "\r\n0 - off;\r\n1 - on;");

    CZuDTDInteger flags;
    flags.AddNamedVal(1, CZuIdentified("A", nullptr, "first"));
    flags.AddNamedVal(2, CZuIdentified("B"));
    ZuFinishDTDTree(&flags);
    EXPECT_STREQ(
        CZuFunRegistry::CRegFunArg(CZuIdentified("x", nullptr, "Flags"), 0x14, &flags).GetFullDescription().GetString(),
        "Flags.\r\nValue is a bit combination (OR) of the following flags:\r\n\r\n1 - A (first);\r\n2 - B;");
    EXPECT_STREQ(CZuFunRegistry::CRegFunArg(CZuIdentified("x", nullptr, "Levels"), 0x10, &plain)
                     .GetFullDescription()
                     .GetString(),
                 "Levels.\r\nValues:\r\n\r\n0 - off;\r\n1 - on;");
    EXPECT_STREQ(CZuFunRegistry::CRegFunArg(CZuIdentified("x", nullptr, "A flag"), 0x30, nullptr)
                     .GetFullDescription()
                     .GetString(),
                 "A flag.");
}

TEST(FunctionRecords, CallbacksRegistrationAndLimits)
{
    CZuFunRegistry reg;
    static int calls = 0;
    auto cb = [](CZuFunRegistry*, DISPPARAMS*, VARIANT* result, UINT*) {
        ++calls;
        if (result) ZuSetVariantBool(result, true);
    };
    std::vector<CZuFunRegistry::CRegFunArg> args;
    for (int i = 0; i < 12; ++i)
        args.emplace_back(CZuIdentified(CString().IsEmpty() ? "a" : ""), 0x10);
    std::vector<const CZuFunRegistry::CRegFunArg*> ptrs;
    for (auto& a : args)
        ptrs.push_back(&a);
    const CZuFunRegistry::CRegFunArg none(CZuIdentified(), 0x80);
    reg.RegisterFunction(CZuIdentified("TLS_Thing"), nullptr, cb, 6, none, ptrs);
    reg.RegisterFunction(CZuIdentified("NoCallback"), nullptr, nullptr, 6, none, {});
    EXPECT_EQ(reg.GetFunAt(0)->GetArgCount(), 10);
    EXPECT_EQ(reg.GetImplementingObjects().size(), 1u);
    ScriptHost host(reg.GetIDispatch(false));
    EXPECT_EQ(host.Id("tls_thing"), 1);
    EXPECT_TRUE(host.Call("TLS_Thing").Ok());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host.Get("TLS_Thing").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Call("NoCallback").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_FALSE(reg.IsPropertyDispID(1));
}
