// Arc names are looked up in the arc-name tree ignoring letter case.
#include "datatypes/datatypes.h"
#include "datatypes/encoding/OIDArcTree.h"
#include "datatypes/text/ObjIdText.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjIdNameCase, TreeLookupIgnoresCaseOfIdsAndAliases)
{
    const CZuOIDArcTree* root = CZuOIDArcTree::Get();
    const struct
    {
        const char* name;
        int64_t arc; // -1: not found
    } cases[] = {
        {"itu-t", 0},           {"ITU-T", 0},           {"CCITT", 0}, {"Iso", 1},
        {"JOINT-ISO-CCITT", 2}, {"joint-iso-itu-t", 2}, {"isox", -1}, {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CZuOIDArcTree* n = root->FindChildByName(c.name);
        if (c.arc < 0) {
            EXPECT_EQ(n, nullptr);
        } else {
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->Node().nArc, static_cast<uint64_t>(c.arc));
        }
    }
    EXPECT_EQ(root->FindChildByName(nullptr), nullptr);
    EXPECT_EQ(root->FindChild(1)->FindChildByName("Member-Body")->Node().nArc, 2u);
}

TEST(ObjIdNameCase, ComponentByNameResolvesAnyCase)
{
    std::unique_ptr<CZuDVObjId> oid = ZuDowncast<CZuDVObjId>(CZuDTDObjId::Default()->CreateDV(0, nullptr, -1));
    CZuDVObjId::CComponent iso;
    iso.nArc = 1;
    oid->Components().push_back(iso);
    CZuDVObjId::CComponent named;
    named.nArc = ZU_OBJID_NO_NUMBER;
    named.ident = CZuIdentified("IDENTIFIED-Organization");
    ZuObjIdAddComponent(oid.get(), named);
    ASSERT_EQ(oid->Components().size(), 2u);
    EXPECT_EQ(oid->Components()[1].nArc, 3u);
    named.ident = CZuIdentified("no-such-arc");
    EXPECT_THROW(ZuObjIdAddComponent(oid.get(), named), CZuExceptionDV);
}

} // namespace
