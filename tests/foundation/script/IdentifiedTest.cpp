// Identification records (literal and owned texts) and their script accessors.
#include "foundation/script/IdentifiedAccessor.h"
#include "tests/support/ScriptHost.h"

#include <gtest/gtest.h>

namespace {
const char kId[] = "srcPort";
const char kAlias[] = "Source Port";
const char kDescription[] = "The port of the sender";
const char kDoc[] = "RFC 793";
const char kChapter[] = "3.1";

TEST(Identified, LiteralCopiesShareTexts)
{
    CZuIdentified record(kId, kAlias, kDescription, CZuDocReference(kDoc, kChapter));
    EXPECT_EQ(record.GetOwnership(), 0u);
    CZuIdentified copy(record);
    EXPECT_EQ(copy.GetOwnership(), 0u);
    EXPECT_EQ(copy.GetIdText(), kId); // the same literal, not a copy
    EXPECT_EQ(copy.GetDocNameText(), kDoc);
    EXPECT_TRUE(copy.IsEqual(record));
}

TEST(Identified, OwnedFieldsAreCopied)
{
    CZuIdentified owned(CString("id"), CString("alias"), CString(""), CZuDocReference(kDoc, nullptr));
    EXPECT_EQ(owned.GetOwnership(), CZuIdentified::ownsId | CZuIdentified::ownsAlias);
    EXPECT_EQ(owned.GetDescription(), "");
    EXPECT_EQ(owned.GetDocNameText(), kDoc);

    CZuIdentified mixed(kId, nullptr, kDescription);
    mixed = owned;
    EXPECT_EQ(mixed.GetOwnership(), CZuIdentified::ownsId | CZuIdentified::ownsAlias);
    EXPECT_NE(mixed.GetAliasText(), owned.GetAliasText()); // an own copy
    EXPECT_EQ(mixed.GetAlias(), "alias");
    EXPECT_EQ(mixed.GetDocNameText(), kDoc); // literals stay shared

    // A target that owns a field keeps owning it when a literal is assigned.
    CZuIdentified literal(kId, kAlias, kDescription);
    mixed = literal;
    EXPECT_EQ(mixed.GetOwnership(), CZuIdentified::ownsId | CZuIdentified::ownsAlias);
    EXPECT_EQ(mixed.GetId(), kId);
    EXPECT_NE(mixed.GetIdText(), kId);
    EXPECT_EQ(mixed.GetDescriptionRaw(), kDescription);
    EXPECT_TRUE(mixed.IsEqual(literal));

    CZuIdentified fromOwned(owned);
    EXPECT_EQ(fromOwned.GetOwnership(), CZuIdentified::ownsId | CZuIdentified::ownsAlias);
    EXPECT_TRUE(fromOwned.IsEqual(owned));
}

TEST(Identified, DocReferenceCopies)
{
    CZuIdentified owned(CString("x"), CString(), CString(), CZuDocReference(kDoc, kChapter));
    CZuDocReference ref = owned.GetDocRef();
    EXPECT_EQ(ref.GetOwnership(), 0u);
    EXPECT_EQ(ref.GetDocNameText(), kDoc);
    CZuDocReference empty("", nullptr);
    EXPECT_EQ(empty.GetDocName(), "");
    EXPECT_TRUE(empty.IsEqual(CZuDocReference()));
    EXPECT_FALSE(ref.IsEqual(empty));
    CZuIdentified target;
    target.AssignDocRef(ref);
    EXPECT_EQ(target.GetChapter(), kChapter);
}

TEST(Identified, Equality)
{
    CZuIdentified a("id", nullptr, nullptr), b("id", nullptr, "");
    EXPECT_TRUE(a.IsEqual(b)); // none equals empty
    CZuIdentified c("id", nullptr, "Abc"), d("id", nullptr, "abc");
    EXPECT_FALSE(c.IsEqual(d));
    CZuIdentified e("id", CZuDocReference("doc", "1")), f("id", CZuDocReference("doc", "2"));
    EXPECT_FALSE(e.IsEqual(f));
}

TEST(Identified, DescriptionText)
{
    const char* const cases[][2] = {
        {"  first line\nsecond \t line ", "  first line\r\n  second line"},
        {"one \t\t line", "one line"},
        {"a\r\nb", "  a\r\n  b"},
        {"a\n\nb", "  a\r\n  \r\n  b"},
        {"\nx", "x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        CZuIdentified record("id", nullptr, c[0]);
        EXPECT_EQ(record.GetDescriptionText(), c[1]) << c[0];
    }
}

TEST(IdentifiedAccessor, ReadsFieldsThroughTheHost)
{
    CZuIdentified record(kId, nullptr, kDescription, CZuDocReference(kDoc, kChapter));
    auto* accessor = new CZuIdentifiedAccessor(&record);
    ScriptVariant held;
    accessor->ToVariant(held, true);
    ScriptHost host(held.Dispatch());

    EXPECT_EQ(host.Id("ID"), 1);
    EXPECT_EQ(host.Id("Id"), 1);
    EXPECT_EQ(host.Id("id"), 1);
    EXPECT_EQ(host.Id("nothing"), DISPID_UNKNOWN);
    EXPECT_EQ(host.Get("id").result.Text(), kId);
    EXPECT_EQ(host.Get("").result.Text(), kId); // default member
    ScriptCall alias = host.Get("alias");
    ASSERT_TRUE(alias.Ok());
    EXPECT_EQ(alias.result.vt, VT_BSTR);
    EXPECT_EQ(alias.result.bstrVal, nullptr); // none is a null string
    EXPECT_EQ(host.Get("description").result.Text(), kDescription);
    EXPECT_EQ(host.Call("id").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Invoke(1, DISPATCH_PROPERTYGET, {}, false).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Invoke(9, DISPATCH_PROPERTYGET, {}, true).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Invoke(-4, DISPATCH_PROPERTYGET, {}, true).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Put("id", ScriptVariant("x")).hr, DISP_E_BADPARAMCOUNT);

    ScriptCall docref = host.Get("docref");
    ASSERT_EQ(docref.result.vt, VT_DISPATCH);
    EXPECT_EQ(host.Get("docref", {int32_t(1)}).hr, DISP_E_BADPARAMCOUNT);
    ScriptHost doc(docref.result.Dispatch());
    EXPECT_EQ(doc.Get("DocName").result.Text(), kDoc);
    EXPECT_EQ(doc.Get("chapter").result.Text(), kChapter);
    EXPECT_EQ(doc.Call("chapter").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(doc.Get("").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(doc.Get("id").hr, DISP_E_UNKNOWNNAME);
}

TEST(IdentifiedAccessor, CopiesOutliveTheirRecord)
{
    ScriptVariant held;
    ScriptVariant docHeld;
    {
        CZuIdentified record(CString("temporary"), CString(), CString(), CZuDocReference(kDoc, nullptr));
        auto* accessor = new CZuIdentifiedAccessor(record);
        accessor->ToVariant(held, true);
        ScriptHost host(held.Dispatch());
        docHeld = host.Get("docref").result;
    }
    ScriptHost host(held.Dispatch());
    EXPECT_EQ(host.Get("id").result.Text(), "temporary");
    held = ScriptVariant(); // the accessor goes; the document accessor has its own copy
    ScriptHost doc(docHeld.Dispatch());
    EXPECT_EQ(doc.Get("docname").result.Text(), kDoc);
}
} // namespace
