#include "engine/words/ClassifyIdentifier.h"

#include "EngineTestStack.h"
#include "engine/functions/FunRegistry.h"

#include <gtest/gtest.h>

namespace {

struct CCase
{
    const char* name;
    int32_t lang;
    DWORD options;
    int32_t expected;
};

TEST(ClassifyIdentifier, WithoutProvider)
{
    const CCase cases[] = {
        // Reserved words: kind 1 compares without case, kind 2 exactly, kind 7 is the union.
        {"Dim", 1, 7, 1},
        {"dIM", 1, 7, 1},
        {"DIM", 1, 1, 1},
        {"Dim", 2, 7, 0},
        {"function", 2, 7, 1},
        {"Function", 2, 7, 1},
        {"FUNCTION", 2, 7, 0},
        {"print", 3, 7, 1},
        {"sleep", 3, 7, 1},
        {"sleep", 5, 7, 0},
        {"len", 5, 7, 1},
        {"Len", 1, 7, 1},
        {"Dim", 0, 7, 0},
        {"Dim", 6, 7, 0},
        {"DIM", 7, 1, 1},
        {"null", 7, 1, 1},
        // Kind 7: only 0x01 asks for the words, only 0x02 for the registries.
        {"Dim", 7, 2, 0},
        {"Settings", 7, 1, 0},
        {"Settings", 7, 2, 7},
        // Array member names and "success" with option 0x04 only.
        {"getsize", 0, 3, 0},
        {"getsize", 0, 7, 5},
        {"SetSize", 0, 4, 5},
        {"SUCCESS", 2, 4, 5},
        {"insert", 1, 7, 5},
        // Named items and natives of the built-in registry.
        {"Settings", 0, 7, 7},
        {"settings", 0, 7, 7},
        {"Settings", 0, 4, 0},
        {"sPrint", 0, 7, 4},
        {"get_absolute_time", 0, 7, 4},
        {"present", 0, 4, 0},
        {"present", 0, 7, 4},
        {"PRESENT", 3, 2, 4},
        // Names that the language owns.
        {"stop", 1, 7, 0},
        {"stop_", 1, 7, 0},
        // "print" is a reserved word of kind 5 before it is a name the language owns.
        {"print", 5, 7, 1},
        {"print_", 5, 7, 0},
        // Without a provider PCO names are free.
        {"TCP/IP Control", 0, 7, 0},
        {"Demo", 0, 7, 0},
        {"nothingAtAll", 0, 7, 0},
        {"", 0, 7, 0},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(ZuClassifyIdentifier(nullptr, c.name, c.lang, c.options), c.expected)
            << c.name << " kind " << c.lang << " options " << c.options;
}

TEST(ClassifyIdentifier, OwnedNameWithUnderscoreTakesTheNamesClassification)
{
    // "stop_" in kind 1 is looked up as "stop": a registered "stop" function answers for it,
    // while "stop" itself stays free.
    CZuFunRegistry extender;
    const CZuFunRegistry::CRegFunArg none(CZuIdentified(""), CZuFunRegistry::typeNone);
    extender.RegisterFunction(CZuIdentified("stop"), nullptr, nullptr, CZuFunRegistry::funPrimary, none, {});
    extender.RegisterFunction(CZuIdentified("print"), nullptr, nullptr, 0, none, {});
    extender.RegisterFunction(CZuIdentified("secret"), nullptr, nullptr, CZuFunRegistry::funHidden, none, {});
    static const CZuFunRegistry* s_ext = nullptr;
    s_ext = &extender;
    ZuSetScriptAPIExtenderHook([](const CZuProvider*) { return s_ext; });
    CZuProvider* provider = enginetest::Stack().provider;
    EXPECT_EQ(ZuClassifyIdentifier(provider, "stop", 1, 7), 0);
    EXPECT_EQ(ZuClassifyIdentifier(provider, "stop_", 1, 7), 3);
    EXPECT_EQ(ZuClassifyIdentifier(provider, "stop", 0, 7), 3);
    EXPECT_EQ(ZuClassifyIdentifier(provider, "print_", 5, 7), 4);
    EXPECT_EQ(ZuClassifyIdentifier(provider, "print", 5, 7), 1);
    EXPECT_EQ(ZuClassifyIdentifier(provider, "print", 3, 7), 1);
    // A hidden function does not count.
    EXPECT_EQ(ZuClassifyIdentifier(provider, "secret", 0, 7), 0);
    // Without a provider the extender is not asked.
    EXPECT_EQ(ZuClassifyIdentifier(nullptr, "stop_", 1, 7), 0);
    ZuSetScriptAPIExtenderHook(nullptr);
    EXPECT_EQ(ZuClassifyIdentifier(provider, "stop_", 1, 7), 0);
}

TEST(ClassifyIdentifier, ProviderPCOs)
{
    CZuProvider* provider = enginetest::Stack().provider;
    EXPECT_EQ(ZuClassifyIdentifier(provider, "TCP/IP Control", 0, 7), 6);
    EXPECT_EQ(ZuClassifyIdentifier(provider, "Demo", 0, 2), 6);
    EXPECT_EQ(ZuClassifyIdentifier(provider, "Demo", 0, 4), 0);
    // The built-in registry's named item comes first.
    EXPECT_EQ(ZuClassifyIdentifier(provider, "Settings", 0, 7), 7);
}

} // namespace
