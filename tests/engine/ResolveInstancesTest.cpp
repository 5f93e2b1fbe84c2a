// Identifiers resolved per instance: per-instance variables have a value in each instance, a
// global variable one value for the run; trailing indexes after vectors; the handle cache.
#include "EngineVarsFixture.h"

#include "engine/automation/UDVarVals.h"
#include "engine/resolve/Resolve.h"

#include <gtest/gtest.h>

#include <map>

using namespace enginetest;

namespace {

std::map<const CZuEngine::CSDLProcessState*, std::unique_ptr<CZuEngine::CUDVarVals>> g_values;
const CZuSDLCompiledDefs* g_defs = nullptr;

CZuEngine::CUDVarVals* ValuesOf(CZuEngine*, CZuEngine::CSDLProcessState* instance)
{
    if (!instance) return nullptr;
    auto& slot = g_values[instance];
    if (!slot) slot = std::make_unique<CZuEngine::CUDVarVals>(g_defs);
    return slot.get();
}

class ResolveInstancesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFakeFormula::Install();
        m_defs.vars.Add(MakeVar("p", CZuDTDInteger::Default(), IntVal(1)));
        m_defs.vars.Add(MakeVar("g", CZuDTDInteger::Default(), IntVal(2), CZuEngine::CUDVar::flagGlobal));
        m_defs.vars.Add(MakeVar("o", CZuDTDOctetStr::Default(), OctetsVal("abcd")));
        m_engine.GetGlobalVars().Add(m_defs.vars.GetAt(1));
        g_defs = &m_defs;
        CZuEngine::SetInstanceValuesHook(ValuesOf);
    }
    void TearDown() override
    {
        CZuEngine::SetInstanceValuesHook(nullptr);
        g_values.clear();
    }
    CZuDV* Resolve(CZuEngine::CSDLProcessState* instance, const char* name, int32_t* handle = nullptr)
    {
        return m_engine.ResolveIdentifier(&m_defs, ZuGetInstanceValues(&m_engine, instance), name, handle, nullptr,
                                          nullptr);
    }

    CZuSDLCompiledDefs m_defs;
    CZuEngine m_engine;
    CZuEngine::CSDLProcessState m_a, m_b;
};

TEST_F(ResolveInstancesTest, PerInstanceAndGlobalValues)
{
    CZuDV* pa = Resolve(&m_a, "p");
    CZuDV* pb = Resolve(&m_b, "P");
    ASSERT_TRUE(pa && pb);
    EXPECT_NE(pa, pb);
    ZuAsIntegerDV(pa)->SetVal(10);
    EXPECT_EQ(ZuAsIntegerDV(pb)->GetVal(), 1);

    int32_t handle = -1;
    CZuDV* ga = Resolve(&m_a, "g", &handle);
    EXPECT_GE(handle, 1000000000);
    CZuDV* gb = Resolve(&m_b, "g", &handle); // the cached handle serves every instance
    EXPECT_EQ(ga, gb);
    ZuAsIntegerDV(ga)->SetVal(20);
    EXPECT_EQ(ZuAsIntegerDV(gb)->GetVal(), 20);

    handle = -1;
    EXPECT_EQ(Resolve(&m_a, "nosuch", &handle), nullptr);
    EXPECT_EQ(handle, -1);
    CString error;
    EXPECT_EQ(m_engine.ResolveIdentifier(&m_defs, nullptr, "nosuch", nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, CString("unknown variable 'nosuch'"));
    handle = -1;
    EXPECT_NE(Resolve(&m_a, "GeTtImE", &handle), nullptr);
    EXPECT_EQ(handle, -4);
}

TEST_F(ResolveInstancesTest, TrailingIndexAfterAVector)
{
    CZuDV* o = Resolve(&m_a, "o");
    CArrayEx<CString> path;
    path.Add("3");
    int32_t index = -1;
    EXPECT_EQ(CZuEngine::ResolveValueFieldPath(o, path, &index, false), o);
    EXPECT_EQ(index, 3);
    index = 5; // an index already given is not replaced
    EXPECT_EQ(CZuEngine::ResolveValueFieldPath(o, path, &index, false), nullptr);
    EXPECT_EQ(CZuEngine::ResolveValueFieldPath(o, path, nullptr, false), nullptr);

    CZuValPath typePath("3");
    int32_t typeIndex = -1;
    CString error;
    EXPECT_EQ(CZuEngine::ResolveTypeFieldPath(CZuDTDOctetStr::Default(), typePath, &typeIndex, "o", &error),
              CZuDTDOctetStr::Default());
    EXPECT_EQ(typeIndex, 3);
    EXPECT_EQ(typePath.GetSize(), 0);
    CZuValPath intPath("3");
    EXPECT_EQ(CZuEngine::ResolveTypeFieldPath(CZuDTDInteger::Default(), intPath, &typeIndex, "p", &error), nullptr);
    EXPECT_EQ(error, CString("Identifier 'p' does not have fields or can not be used with field path"));
}

TEST_F(ResolveInstancesTest, InstanceVariableOfAMissingInstance)
{
    EXPECT_EQ(m_engine.GetInstanceVariable(&m_defs, 7, "p"), nullptr);
}

} // namespace
