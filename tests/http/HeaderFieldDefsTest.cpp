// The builder's list of shared header-field definitions: insertion order, exact look-up by id
// through the index or by a scan, copies of identifications, the descriptors only referred to.
#include "protocols/http/HeaderFieldDefs.h"

#include <gtest/gtest.h>

namespace {

TEST(HeaderFieldDefs, AddAppendFindAndOrder)
{
    CZuDTDInteger a, b, c;
    CHeaderFieldDefs defs;
    EXPECT_EQ(defs.GetCount(), 0);
    EXPECT_EQ(defs.Find(":method"), nullptr);
    defs.m_docRef = CZuDocReference("RFC 7540 - Hypertext Transfer Protocol Version 2 (HTTP/2)", nullptr);
    {
        CString id(":method");
        defs.Add(CZuIdentified(id, CString(), CString(), defs.m_docRef), {&a, 0});
    } // the definition keeps its own copy of the text
    defs.Add(CZuIdentified("set-cookie"), {&b, 1});
    const int32_t at = defs.Append(CHeaderFieldDef(CZuIdentified("other"), {&c, 1}));
    EXPECT_EQ(at, 2);
    EXPECT_EQ(defs.GetCount(), 3);
    EXPECT_STREQ(defs.GetAt(0).GetIdText(), ":method");
    EXPECT_STREQ(defs.GetAt(0).GetIdent().GetDocNameText(),
                 "RFC 7540 - Hypertext Transfer Protocol Version 2 (HTTP/2)");
    EXPECT_EQ(defs.Find(":method")->GetType(), &a);
    EXPECT_EQ(defs.Find("set-cookie")->GetTypeRef().nRepeated, 1);
    // Appended without the index: still found, by a scan.
    EXPECT_EQ(defs.Find("other")->GetType(), &c);
    // Ids compare exactly.
    EXPECT_EQ(defs.Find(":Method"), nullptr);
    EXPECT_EQ(defs.Find("Set-Cookie"), nullptr);
    EXPECT_EQ(defs.Find(nullptr), nullptr);
    const int32_t indexed = defs.AppendIndexed(defs.GetAt(1));
    EXPECT_EQ(indexed, 3);
    EXPECT_EQ(defs.Find("set-cookie"), &defs.GetAt(3)); // the index names the newer position
}

} // namespace
