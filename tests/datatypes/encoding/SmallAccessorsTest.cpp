// Index accessors refuse indexes outside their collections; named bits and type keys.
#include "datatypes/encoding/SmallAccessors.h"

#include <gtest/gtest.h>

#include <memory>

TEST(SmallAccessors, IndexesOutsideTheCollectionAreRefused)
{
    std::unique_ptr<CZuDV> bits(CZuDTDBitStr::Default()->CreateDV(0, nullptr, -1));
    auto* b = static_cast<CZuDVBitStr*>(bits.get());
    b->FromBinaryText("01");
    EXPECT_EQ(ZuGetBitAt(b, 1), 1);
    EXPECT_THROW(ZuGetBitAt(b, 2), COleException);
    EXPECT_THROW(ZuGetBitAt(b, -1), COleException);

    std::unique_ptr<CZuDV> text(CZuDTDCharStr::Default()->CreateDV(0, nullptr, -1));
    auto* t = static_cast<CZuDVCharStr*>(text.get());
    t->SetChars(CZuCharString("ab"));
    EXPECT_EQ(ZuGetCharAt(t, 1), 'b');
    EXPECT_THROW(ZuGetCharAt(t, 2), COleException);

    CZuDTDArray arrDtd(CZuDTDInteger::Default());
    std::unique_ptr<CZuDV> arr(arrDtd.CreateDV(0, nullptr, -1));
    static_cast<CZuDVArray*>(arr.get())->SetSize(1);
    EXPECT_NE(ZuGetElem(static_cast<CZuDVArray*>(arr.get()), 0), nullptr);
    EXPECT_THROW(ZuGetElem(static_cast<CZuDVArray*>(arr.get()), 1), COleException);

    std::unique_ptr<CZuDV> oid(CZuDTDObjId::Default()->CreateDV(0, nullptr, -1));
    EXPECT_THROW(ZuGetArc(static_cast<CZuDVObjId*>(oid.get()), 0), COleException);
}

TEST(SmallAccessors, NamedBitsAndTypeKeys)
{
    CZuDTDBitStr dtd;
    dtd.m_namedBits.push_back({CZuIdentified("Urgent"), 3});
    dtd.m_namedBits.push_back({CZuIdentified(), 4});
    EXPECT_EQ(ZuFindNamedBit(&dtd, "urgent"), 0);
    EXPECT_EQ(ZuFindNamedBit(&dtd, ""), 1);
    EXPECT_EQ(ZuFindNamedBit(&dtd, "none"), -1);
    EXPECT_EQ(ZuFindRegisteredDTD(0xC0DE), nullptr);
    ZuRegisterDTDKey(0xC0DE, &dtd);
    EXPECT_EQ(ZuFindRegisteredDTD(0xC0DE), &dtd);
}
