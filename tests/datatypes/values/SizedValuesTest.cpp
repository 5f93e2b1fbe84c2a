#include "datatypes/values/SizedValues.h"
#include "datatypes/datatypes.h"
#include "foundation/bits/TextStyle.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

HRESULT DispErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const COleException& e) {
        return e.m_sc;
    }
    return S_OK;
}

CString Bits(const CZuDVBitStr& b)
{
    CString s;
    for (UINT i = 0; i < b.GetLengthInBits(); ++i)
        s += b.GetBits(i, 1, 0) ? "1" : "0";
    return s;
}

std::unique_ptr<CZuDVBitStr> MakeBits(const char* text)
{
    std::unique_ptr<CZuDVBitStr> b = ZuDowncast<CZuDVBitStr>(CZuDTDBitStr::Default()->CreateDV(0, nullptr, -1));
    for (UINT i = 0; text[i]; ++i)
        ZuBitStrSetBitAt(b.get(), static_cast<int32_t>(i), text[i] == '1');
    return b;
}

TEST(SizedValues, InsertingBitsKeepsTheTail)
{
    auto b = MakeBits("101");
    ZuSizedInsertAt(b.get(), 1, 2);
    EXPECT_STREQ("10001", Bits(*b));
    ZuSizedInsertAt(b.get(), 5, 1); // at the end
    EXPECT_STREQ("100010", Bits(*b));
    EXPECT_EQ(DISP_E_BADINDEX, DispErrorOf([&] { ZuSizedInsertAt(b.get(), 7, 1); }));
    EXPECT_EQ(DISP_E_OVERFLOW, DispErrorOf([&] { ZuSizedInsertAt(b.get(), 0, -1); }));
}

TEST(SizedValues, ArrayInsertCreatesElementsAndRenumbers)
{
    CZuDTDArray t(CZuDTDInteger::Default());
    std::unique_ptr<CZuDVArray> a = ZuDowncast<CZuDVArray>(t.CreateDV(0, nullptr, -1));
    a->SetSize(2);
    static_cast<CZuDVInteger*>(a->GetElement(0))->SetVal(10);
    static_cast<CZuDVInteger*>(a->GetElement(1))->SetVal(11);
    ZuSizedInsertAt(a.get(), 1, 2);
    ASSERT_EQ(4, a->GetSize());
    EXPECT_EQ(11, static_cast<CZuDVInteger*>(a->GetElement(3))->GetVal());
    for (int32_t i = 0; i < 4; ++i) {
        int32_t idx = -9;
        EXPECT_EQ(a.get(), a->GetElement(i)->GetParent(&idx));
        EXPECT_EQ(i, idx);
    }
    EXPECT_EQ(DISP_E_BADINDEX, DispErrorOf([&] { ZuSizedInsertAt(a.get(), 5, 1); }));
}

TEST(SizedValues, OctetsInsertAndRemove)
{
    std::unique_ptr<CZuDVOctetStr> o = ZuDowncast<CZuDVOctetStr>(CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
    ZuOctetStrSetOctetAt(o.get(), 2, 0xCC); // grows to 3 octets
    ZuOctetStrSetOctetAt(o.get(), 0, 0xAA);
    ZuSizedInsertAt(o.get(), 1, 1);
    ASSERT_EQ(4, o->GetSize());
    EXPECT_EQ(0xAA, ZuOctetStrGetOctetAt(o.get(), 0));
    EXPECT_EQ(0x00, ZuOctetStrGetOctetAt(o.get(), 1));
    EXPECT_EQ(0xCC, ZuOctetStrGetOctetAt(o.get(), 3));
    ZuSizedRemoveItems(o.get(), 0, 2);
    ASSERT_EQ(2, o->GetSize());
    EXPECT_EQ(0xCC, ZuOctetStrGetOctetAt(o.get(), 1));
    EXPECT_EQ(DISP_E_BADINDEX, DispErrorOf([&] { ZuSizedRemoveItems(o.get(), 1, 2); }));
    EXPECT_EQ(DISP_E_BADINDEX, DispErrorOf([&] { ZuOctetStrGetOctetAt(o.get(), 2); }));
}

TEST(SizedValues, CharactersGrowWithZeroCodes)
{
    CZuDVCharStr s("", CZuDTDCharStr::Default());
    ZuCharStrSetCharAt(&s, 10, 'x');
    ASSERT_EQ(11, s.GetSize());
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(0, s.GetChars().GetAt(i));
    EXPECT_EQ('x', s.GetChars().GetAt(10));
    ZuCharStrSetCharAt(&s, 0, 0x1F600); // a wide character
    EXPECT_EQ(0x1F600, s.GetChars().GetAt(0));
    ZuSizedRemoveItems(&s, 1, 9);
    EXPECT_EQ(2, s.GetSize());
    ZuSizedInsertAt(&s, 2, 3);
    EXPECT_EQ(5, s.GetSize());
    EXPECT_EQ(DISP_E_BADINDEX, DispErrorOf([&] { ZuCharStrSetCharAt(&s, -1, 'a'); }));
}

TEST(SizedValues, ObjIdArcsInsertedWithoutNumber)
{
    std::unique_ptr<CZuDVObjId> v = ZuDowncast<CZuDVObjId>(CZuDTDObjId::Default()->CreateDV(0, nullptr, -1));
    CZuDVObjId::CComponent arc;
    arc.nArc = 2;
    ZuObjIdSetArcAt(v.get(), 1, arc);
    ASSERT_EQ(2, v->GetSize());
    ZuSizedInsertAt(v.get(), 0, 1);
    EXPECT_EQ(3, v->GetSize());
    EXPECT_EQ(2u, v->Components()[2].nArc);
    CZuDVObjId::CComponent unnamed;
    unnamed.nArc = static_cast<uint64_t>(-1);
    try {
        ZuObjIdSetArcAt(v.get(), 0, unnamed);
        FAIL();
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(61254, e.GetCode());
    }
}

struct MirrorCase
{
    int32_t first;
    int32_t last;
    int32_t wantFirst;
    int32_t wantLast;
};

TEST(SizedValues, MirrorBitOrder)
{
    const MirrorCase cases[] = {{0, 7, 0, 7}, {3, 5, 2, 4}, {8, 23, 8, 23}, {0, 2, 5, 7}, {9, 9, 14, 14}};
    for (const MirrorCase& c : cases) {
        CZuDV::EncPos p(c.first, c.last);
        ZuMirrorBitOrder(p);
        EXPECT_EQ(c.wantFirst, p.valuePos.first) << c.first << ".." << c.last;
        EXPECT_EQ(c.wantLast, p.valuePos.last) << c.first << ".." << c.last;
    }
    EXPECT_TRUE(ZuIsEncPosEmpty(CZuDV::EncPos()));
    EXPECT_FALSE(ZuIsEncPosEmpty(CZuDV::EncPos(0, -1)));
}

TEST(SizedValues, ShiftAndClearSubValuePositions)
{
    CZuDTDArray t(CZuDTDInteger::Default());
    std::unique_ptr<CZuDVArray> a = ZuDowncast<CZuDVArray>(t.CreateDV(0, nullptr, -1));
    a->SetSize(2);
    a->GetElement(0)->SetEncPos(CZuDV::EncPos(8, 15));
    ZuShiftSubValEncPos(a.get(), 70000);
    EXPECT_EQ(70008, a->GetElement(0)->GetEncPos().valuePos.first);
    EXPECT_EQ(70015, a->GetElement(0)->GetEncPos().valuePos.last);
    EXPECT_FALSE(a->GetElement(1)->HasEncPos());
    ZuClearSubValEncPos(a.get());
    EXPECT_TRUE(ZuIsEncPosEmpty(a->GetElement(0)->GetEncPos()));
}

TEST(SizedValues, OctetPositionPrefixOfValueErrors)
{
    CZuExceptionDV e(nullptr, ZuErr::undefinedValue);
    const CString plain = e.GetPlainMessage();
    ZuSetOctetPos(e, 12);
    EXPECT_STREQ("octet 12: " + plain, e.GetPlainMessage());
    ZuSetOctetPos(e, 14); // the prefix is written once
    EXPECT_EQ(14, e.GetOctetPos());
    EXPECT_STREQ("octet 12: " + plain, e.GetPlainMessage());
    EXPECT_TRUE(ZuClearOctetPos(e));
    EXPECT_STREQ(plain, e.GetPlainMessage());
    EXPECT_EQ(-1, e.GetOctetPos());
    EXPECT_FALSE(ZuClearOctetPos(e));
}

TEST(SizedValues, AnyAlternativeByKindName)
{
    const CZuDTDAny* any = CZuDTDAny::Default();
    EXPECT_EQ(0, ZuGetAnyAltIdxByName(any, "INTEGER"));
    EXPECT_EQ(4, ZuGetAnyAltIdxByName(any, "octetstr"));
    EXPECT_EQ(-1, ZuGetAnyAltIdxByName(any, "nosuch"));
}

TEST(SizedValues, LinearSizeDependencyRefusesZeroFactors)
{
    using Dep = CZuDTDMembered::CSizeDepLinear;
    EXPECT_THROW(Dep(0, 1, 0), CInvalidArgException);
    EXPECT_THROW(Dep(4, 0, 0), CInvalidArgException);
    const Dep words(4, 1, -20); // a header length in 32-bit words, 20 octets of fixed part
    EXPECT_EQ(20, words.ValToSize(10));
    EXPECT_EQ(10, words.SizeToVal(20));
    EXPECT_EQ(11, words.SizeToVal(21)); // rounded up
}

TEST(SizedValues, InsertThroughTheCollectionInterface)
{
    CZuDVCharStr s("ac", CZuDTDCharStr::Default());
    CZuSized& sized = s;
    sized.InsertAt(1, 1);
    ASSERT_EQ(3, s.GetSize());
    EXPECT_EQ(0, s.GetChars().GetAt(1));
    EXPECT_EQ('c', s.GetChars().GetAt(2));
}

} // namespace
