#include "datatypes/text/ObjIdText.h"
#include "datatypes/datatypes.h"
#include "datatypes/text/ValueText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Arc
{
    uint64_t n;
    const char* name;
};

TEST(ObjIdText, Parses)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::vector<Arc> arcs;
    };
    const Case cases[] = {
        {"{iso(1) member-body(2) 840}", true, {{1, "iso"}, {2, "member-body"}, {840, ""}}},
        {"1 2 840", true, {{1, ""}, {2, ""}, {840, ""}}},
        {"iso member-body(2) 840", true, {{1, "iso"}, {2, "member-body"}, {840, ""}}},
        {"itu-t recommendation q", true, {{0, "itu-t"}, {0, "recommendation"}, {17, "q"}}},
        {"ITU-T Recommendation q", true, {{0, "ITU-T"}, {0, "Recommendation"}, {17, "q"}}},
        {"itu-t recommendation Q", false, {}},
        {"iso(1)xyz 3", true, {{1, "iso"}, {3, ""}}},
        {"iso (1) 3", true, {{1, "iso"}, {3, ""}}},
        {"12a", false, {}},
        {"foo 1", false, {}},
        {"iso(1", false, {}},
        {"", true, {}},
        {"{}", true, {}},
        {"  { 2 5 }  ", true, {{2, ""}, {5, ""}}},
        {"ccitt question 7", true, {{0, "ccitt"}, {1, "question"}, {7, ""}}},
        {"joint-iso-ccitt 27", true, {{2, "joint-iso-ccitt"}, {27, ""}}},
        {"1 -3", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<CZuDVObjId::CComponent> out;
        EXPECT_EQ(ZuParseObjIdText(c.text, out) == 1, c.ok) << c.text;
        if (!c.ok) {
            EXPECT_TRUE(out.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(out.size(), c.arcs.size()) << c.text;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].nArc, c.arcs[i].n) << c.text;
            EXPECT_STREQ(out[i].ident.GetId(), c.arcs[i].name) << c.text;
        }
    }
}

std::unique_ptr<CZuDVObjId> NewOid()
{
    return ZuDowncast<CZuDVObjId>(CZuDTDObjId::Default()->CreateDV(0, nullptr, -1));
}

TEST(ObjIdText, DisplayWithTreeNames)
{
    auto v = NewOid();
    ASSERT_TRUE(ZuObjIdFromStr(v.get(), "1 2 840"));
    EXPECT_STREQ(ZuValToStr(v.get(), 0), "{iso(1) member-body(2) 840}");
    EXPECT_STREQ(ZuValToStr(v.get(), 0x40000), "{1 2 840}");
    EXPECT_STREQ(ZuValToStr(v.get(), 0x40010), "\"1 2 840\"");
    ASSERT_TRUE(ZuObjIdFromStr(v.get(), "0 0 1 27"));
    EXPECT_STREQ(ZuValToStr(v.get(), 0), "{itu-t(0) recommendation(0) a(1) 27}");
    ASSERT_TRUE(ZuObjIdFromStr(v.get(), "2 myarc(7)"));
    EXPECT_STREQ(ZuValToStr(v.get(), 0), "{joint-iso-itu-t(2) myarc(7)}");
    EXPECT_FALSE(ZuObjIdFromStr(v.get(), "2 x"));
    EXPECT_EQ(v->Components().size(), 2u); // unchanged
}

TEST(ObjIdText, ComponentsByName)
{
    auto v = NewOid();
    CZuDVObjId::CComponent c;
    c.nArc = ZU_OBJID_NO_NUMBER;
    try {
        ZuObjIdAddComponent(v.get(), c);
        FAIL();
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 61254);
    }
    c.ident = CZuIdentified("ISO");
    ZuObjIdAddComponent(v.get(), c);
    c.ident = CZuIdentified("standard");
    ZuObjIdAddComponent(v.get(), c);
    ASSERT_EQ(v->Components().size(), 2u);
    EXPECT_EQ(v->Components()[1].nArc, 0u);
    c.ident = CZuIdentified("nowhere");
    try {
        ZuObjIdAddComponent(v.get(), c);
        FAIL();
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 61253);
        EXPECT_STREQ(e.GetPlainMessage(), "component specified by name form \"nowhere\" doesn't exist from the root "
                                          "node {ISO(1) standard(0)}; set of arcs from here is restricted to "
                                          "predefined registered values only");
    }
    EXPECT_EQ(v->Components().size(), 2u);
}

TEST(ObjIdText, LeadingArcNames)
{
    std::vector<CZuDVObjId::CComponent> arcs(3);
    arcs[0].nArc = 1;
    arcs[1].nArc = 2;
    arcs[2].nArc = 840;
    std::vector<CString> names;
    ZuObjIdArcNames(CZuOIDArcTree::Get(), arcs, 0, 3, names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0], "iso");
    EXPECT_STREQ(names[1], "member-body");
}

} // namespace
