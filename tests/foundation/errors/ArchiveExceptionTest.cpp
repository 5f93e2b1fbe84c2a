#include "foundation/errors/ArchiveException.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ZuArchiveException, MessagesOfBothCauses)
{
    const CZuArchiveException plain(256, "a.qdl", "", "");
    EXPECT_STREQ("\"a.qdl\" file has an obsolete format and couldn't be converted to the current one.",
                 plain.GetErrorMessage());
    const CZuArchiveException renamed(256, "a.qdl", "P", "T");
    EXPECT_STREQ("\"a.qdl\" file has an obsolete format and couldn't be converted to the current one.\n"
                 "Possibly 'T' data type at 'P' PCO was renamed in this version.",
                 renamed.GetErrorMessage());
    const CZuArchiveException onlyPco(256, "a.qdl", "P", "");
    EXPECT_NE(-1, onlyPco.GetErrorMessage().Find("Possibly '' data type at 'P' PCO"));
    const CZuArchiveException newer(257, "b.qdl");
    EXPECT_STREQ("\"b.qdl\" file is possibly created with a more recent version of the software.\n"
                 "Please contact manufacturer to receive the upgrade.",
                 newer.GetErrorMessage());
}

// The protocol the product lacks and the non-empty array have their texts in both forms, so that
// a load that fails for them says why.
TEST(ZuArchiveException, MessagesOfTheStackCauses)
{
    const CZuArchiveException lacking(258, "c.qdl", "SMB1", "");
    const char* text =
        "\"c.qdl\" file can't be opened due to lack of support for 'SMB1' protocol (PCO) in this product.";
    EXPECT_STREQ(text, lacking.GetErrorMessage());
    char buffer[256];
    ASSERT_TRUE(lacking.GetErrorMessage(buffer, sizeof buffer, nullptr));
    EXPECT_STREQ(text, buffer);
    const CZuArchiveException notEmpty(259, "c.qdl");
    EXPECT_STREQ("empty array expected.", notEmpty.GetErrorMessage());
    ASSERT_TRUE(notEmpty.GetErrorMessage(buffer, sizeof buffer, nullptr));
    EXPECT_STREQ("empty array expected.", buffer);
}

TEST(ZuArchiveException, BufferFormCutsAndKeepsOtherCausesUntouched)
{
    const CZuArchiveException e(256, "a.qdl");
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    UINT help = 77;
    ASSERT_TRUE(e.GetErrorMessage(buffer, 10, &help));
    EXPECT_EQ(0u, help);
    EXPECT_STREQ("\"a.qdl\" f", buffer);
    EXPECT_EQ('#', buffer[10]);

    const CZuArchiveException base(CArchiveException::endOfFile, "c.qdl");
    std::memset(buffer, '#', sizeof buffer);
    help = 77;
    EXPECT_FALSE(base.GetErrorMessage(buffer, sizeof buffer, &help));
    EXPECT_EQ(0u, help);
    EXPECT_EQ('#', buffer[0]);
    EXPECT_FALSE(e.GetErrorMessage(nullptr, 10, nullptr));
}

TEST(ZuArchiveException, ThrownByValueKeepsItsType)
{
    try {
        throw CZuArchiveException(257, "x.qdl");
    } catch (const CArchiveException& e) {
        ASSERT_TRUE(e.IsKindOf(RUNTIME_CLASS(CZuArchiveException)));
        EXPECT_EQ(257, e.m_cause);
        std::unique_ptr<CException> copy(e.Clone());
        EXPECT_NE(-1, copy->GetErrorMessage().Find("x.qdl"));
    }
}

// An error that counts its destructions.
class CountedError : public CExceptionEx
{
public:
    ZU_DECLARE_EXCEPTION(CountedError)
    CountedError() = default;
    CountedError(const CountedError& other) : CExceptionEx(other) {}
    ~CountedError() override { ++s_destroyed; }
    static int s_destroyed;
};
int CountedError::s_destroyed = 0;
IMPLEMENT_DYNAMIC(CountedError, CExceptionEx)

TEST(ZuExceptions, ListOwnsAndDeletesItsErrors)
{
    CountedError::s_destroyed = 0;
    {
        CZuExceptions list;
        list.Add(new CountedError);
        list.Add(new CountedError);
        CountedError local;
        local.SetMessageText("third");
        list.AddCopy(local);
        ASSERT_EQ(3, list.GetSize());
        EXPECT_TRUE(list[2]->IsKindOf(RUNTIME_CLASS(CountedError)));
        EXPECT_STREQ("third", list[2]->GetPlainMessage());
        EXPECT_EQ(0, CountedError::s_destroyed);
    } // the list and the local error go
    EXPECT_EQ(4, CountedError::s_destroyed);
}

} // namespace
