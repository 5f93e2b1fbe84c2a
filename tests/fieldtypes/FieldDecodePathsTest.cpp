// The shortcuts of the field types' decoding against the general paths they stand for, on seeded
// random and garbled inputs: the spread array's elements read from one data source, the length
// wrapper's resolved member places and its going on after fixed leading members, the identifier
// peek of TLV containers, the trailing optional members of new structure values and the sized
// octet strings read directly.
#include "DecodeDump.h"
#include "FieldTestTypes.h"

#include "fieldtypes/addresses/IPAddress.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/tlv/TLVPDU.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "fieldtypes/wrappers/WrappedInLen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using namespace ftest;

namespace {

// An identification that keeps its own copy of a name made at run time.
CZuIdentified Named(const std::string& name)
{
    return CZuIdentified(CString(name.c_str()), CString(), CString(), CZuDocReference());
}

std::vector<int> RandomOctets(std::mt19937& rng, size_t count)
{
    std::vector<int> out(count);
    for (int& o : out)
        o = static_cast<int>(rng() & 0xFF);
    return out;
}

// The dump and the encoding of a decoding into v, to compare two decodings.
std::string DumpAndEncoding(CZuDV* v, const CZuBitString& bits)
{
    std::string out = DecodeDumpInto(v, bits);
    try {
        out += "encoded " + std::to_string(Encode(v).GetLengthInBits()) + ":";
        for (int o : Octets(Encode(v)))
            out += " " + std::to_string(o);
    } catch (const CExceptionEx& e) {
        out += std::string("encoding error ") + static_cast<const char*>(e.GetErrorText());
    }
    return out + "\n";
}

// Length-wrapped structures of a 4-bit lead (so that the array starts off the octet grid) and an
// array of one element kind, built with the array class A.
template <class A> struct CArrayShapes
{
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u12{FALSE, 12, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger s16{FALSE, 16, FALSE, 0};
    CZuDTDInteger u24{FALSE, 24, TRUE, 0};
    CZuDTDInteger lsb16{FALSE, 16, TRUE, 1};
    CZuDTDInteger named16{TRUE, 16, TRUE, 0};
    CAutoCalcInt computed{FALSE, 16, TRUE, 0};
    CZuDTDStruct pair;
    std::vector<std::unique_ptr<A>> arrays;
    std::vector<std::unique_ptr<CWrapInLen<CStructWithTrailingOpts>>> lists;
    CArrayShapes()
    {
        named16.AddNamedVal(0x0304, CZuIdentified("TLS 1.3"));
        named16.AddNamedVal(0x0017, CZuIdentified("secp256r1"));
        pair.AddMbr(CZuIdentified("A"), &u8, FALSE, nullptr);
        pair.AddMbr(CZuIdentified("B"), &u8, FALSE, nullptr);
        for (CZuDTD* e :
             std::initializer_list<CZuDTD*>{&u8, &u12, &u16, &s16, &u24, &lsb16, &named16, &computed, &pair}) {
            arrays.push_back(std::make_unique<A>(e));
            auto list = std::make_unique<CWrapInLen<CStructWithTrailingOpts>>();
            list->AddMbr(CZuIdentified("Lead"), &u4, FALSE, nullptr);
            list->AddLenMember(CZuIdentified("length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
            list->AddMbr(CZuIdentified("Items"), arrays.back().get(), FALSE, nullptr);
            lists.push_back(std::move(list));
        }
    }
};

} // namespace

// Plain integer elements read from one data source decode as elements decoded one by one through
// the decode entry: every element kind, lengths that cut an element or pass the data's end,
// inputs in views at any bit offset, values decoded again from other data (their encodings too).
TEST(FieldDecodePaths, SpreadArrayElementsReadFromOneSourceDecodeAsOneByOne)
{
    const CArrayShapes<CSpreadArray> made;
    const CArrayShapes<COneByOneArray> appended;
    std::mt19937 rng(20261228);
    int compared = 0;
    for (size_t k = 0; k < made.lists.size(); ++k) {
        auto fast = NewDV(*made.lists[k]);
        auto slow = NewDV(*appended.lists[k]);
        for (int round = 0; round < 60; ++round) {
            std::vector<int> in = RandomOctets(rng, 1 + rng() % 20);
            // Mostly a length that fits the data (its low nibble follows the 4-bit lead).
            if (rng() % 4 != 0) {
                const int len = static_cast<int>(rng() % in.size());
                in[0] = (in[0] & 0xF0) | (len >> 4);
                if (in.size() > 1) in[1] = (in[1] & 0x0F) | ((len & 0xF) << 4);
            }
            const CZuBitString whole = FromOctets(in);
            const UINT offset = rng() % 16;
            std::vector<int> padded = RandomOctets(rng, 2);
            padded.insert(padded.end(), in.begin(), in.end());
            CZuBitString outer = FromOctets(padded);
            CZuBitString view(&outer, static_cast<int>(offset));
            view.SetBitLength(static_cast<UINT>(padded.size() * 8) - offset - rng() % 8);
            for (const CZuBitString* bits : {&whole, static_cast<const CZuBitString*>(&view)}) {
                SCOPED_TRACE(testing::Message() << "shape " << k << ", round " << round << ", offset " << offset);
                EXPECT_EQ(DumpAndEncoding(NewDV(*made.lists[k]).get(), *bits),
                          DumpAndEncoding(NewDV(*appended.lists[k]).get(), *bits));
                EXPECT_EQ(DumpAndEncoding(fast.get(), *bits), DumpAndEncoding(slow.get(), *bits));
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

namespace {

// A length-wrapped structure "A" (u8), "B" (u8), "L" (the 8-bit length), "C" (u8), "D" (rest).
struct CLenShape
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CRestOctets rest;
    CWrapInLen<CStructWithTrailingOpts> st;
    CLenShape()
    {
        st.AddMbr(CZuIdentified("A"), &u8, FALSE, nullptr);
        st.AddMbr(CZuIdentified("B"), &u8, TRUE, nullptr);
        st.AddLenMember(CZuIdentified("L"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        st.AddMbr(CZuIdentified("C"), &u8, FALSE, nullptr);
        st.AddMbr(CZuIdentified("D"), &rest, FALSE, nullptr);
    }
};

} // namespace

// The member places that a length wrapper resolved for its decoding follow the length member and
// the covered range when a definition changes them after a decoding (the member count staying
// the same) and when it adds members: the wrapper decodes as one built with the final settings.
TEST(FieldDecodePaths, LengthWrapperPlacesFollowNamesChangedAfterDecoding)
{
    struct CCase
    {
        int lenMbr;        // the length member (-1: none)
        const char* first; // the covered range by names
        const char* last;
    };
    const CCase cases[] = {{2, "", ""}, {2, "A", ""},  {2, "B", "C"}, {2, "C", "C"},
                           {0, "", ""}, {3, "A", "D"}, {-1, "", ""},  {1, "C", ""}};
    std::mt19937 rng(7);
    int compared = 0;
    for (const CCase& c : cases) {
        CLenShape changed;
        CLenShape fresh;
        // The changed one is decoded before each change, so that the places of the settings
        // before it are kept.
        for (CLenShape* s : {&changed, &fresh}) {
            if (s == &changed) Decode(NewDV(s->st).get(), FromOctets({1, 2, 1, 4, 5}));
            s->st.SetLenMember(c.lenMbr, nullptr);
            if (s == &changed) Decode(NewDV(s->st).get(), FromOctets({1, 2, 1, 4, 5}));
            s->st.SetLenRangeByNames(c.first, c.last);
        }
        for (int round = 0; round < 40; ++round) {
            std::vector<int> in = RandomOctets(rng, rng() % 9);
            for (int& o : in)
                if (rng() % 2) o %= 6;
            SCOPED_TRACE(testing::Message() << "length member " << c.lenMbr << " " << c.first << ".." << c.last);
            const CZuBitString bits = FromOctets(in);
            EXPECT_EQ(DumpAndEncoding(NewDV(changed.st).get(), bits), DumpAndEncoding(NewDV(fresh.st).get(), bits));
            ++compared;
        }
    }
    // A member added after a decoding: as a structure built with it from the start.
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CLenShape grown;
    CLenShape built;
    Decode(NewDV(grown.st).get(), FromOctets({1, 2, 1, 4, 5}));
    for (CLenShape* s : {&grown, &built}) {
        s->st.InsertMbr(CZuDTDMembered::CMbr(CZuIdentified("Z"), &u8, ZU_MBR_MANDATORY), 0);
        s->st.SetLenRangeByNames("Z", "C");
    }
    for (int round = 0; round < 40; ++round) {
        std::vector<int> in = RandomOctets(rng, rng() % 9);
        for (int& o : in)
            o %= 7;
        const CZuBitString bits = FromOctets(in);
        EXPECT_EQ(DumpAndEncoding(NewDV(grown.st).get(), bits), DumpAndEncoding(NewDV(built.st).get(), bits));
        ++compared;
    }
    EXPECT_GT(compared, 300);
}

namespace {

// A TLV PDU that lets the test ask whether a member's identifier reads as the IEI map's does.
class CPeekingPDU : public CTLVPDU
{
public:
    explicit CPeekingPDU(DWORD flags) : CTLVPDU(flags) {}
    bool MemberReadsAlike(int32_t idx) const { return ReadsAlike(*GetIEInfo(idx)); }
};

// The IEI of the plain model: the bits read as GetBits reads them, then the sign.
int64_t ModelPeek(const CZuDTDInteger& t, const CZuBitString& in, int64_t pos)
{
    const int32_t w = t.GetBitWidth();
    uint64_t raw = in.GetBits(static_cast<UINT>(pos), static_cast<UINT>(w), t.GetOrderCode() == 1 ? 1 : 0);
    if (!t.IsUnsigned() && w < 64 && ((raw >> (w - 1)) & 1)) raw |= ~uint64_t{0} << w;
    return static_cast<int64_t>(raw);
}

} // namespace

// The identifier peek of TLV containers reads what GetBits reads, at any position of inputs in
// views at any bit offset, for any width, bit order and sign; past the data both fail alike.
// Whether a member's identifier reads as the IEI map's does answers as its width, order and sign
// say.
TEST(FieldDecodePaths, TLVIdentifierPeekReadsAsGetBits)
{
    std::vector<std::unique_ptr<CZuDTDInteger>> types;
    for (int32_t w : {1, 3, 8, 12, 16, 24, 31, 56, 57, 64})
        for (int order : {0, 1})
            for (BOOL isUnsigned : {TRUE, FALSE})
                types.push_back(std::make_unique<CZuDTDInteger>(FALSE, w, isUnsigned, order));
    std::mt19937 rng(99);
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<int> padded = RandomOctets(rng, 3 + rng() % 14);
        CZuBitString outer = FromOctets(padded);
        const UINT offset = rng() % 12;
        CZuBitString view(&outer, static_cast<int>(offset));
        view.SetBitLength(static_cast<UINT>(padded.size() * 8) - offset - rng() % 9);
        CZuBitString nested(&view, static_cast<int>(rng() % 9));
        nested.SetBitLength(view.GetLengthInBits() > 16 ? view.GetLengthInBits() - 16 : 0);
        for (const CZuBitString* in : {&outer, &view, &nested})
            for (const auto& t : types) {
                const int64_t pos = static_cast<int64_t>(rng() % (in->GetLengthInBits() + 8));
                const bool fits = pos + t->GetBitWidth() <= static_cast<int64_t>(in->GetLengthInBits());
                SCOPED_TRACE(testing::Message()
                             << "round " << round << ", width " << t->GetBitWidth() << ", pos " << pos);
                if (fits) {
                    EXPECT_EQ(CTLVIEContainer::PeekInt(t.get(), *in, pos), ModelPeek(*t, *in, pos));
                } else {
                    int32_t model = 0;
                    int32_t peek = 0;
                    try {
                        ModelPeek(*t, *in, pos);
                    } catch (const CExceptionEx& e) {
                        model = e.GetCode();
                    }
                    try {
                        CTLVIEContainer::PeekInt(t.get(), *in, pos);
                    } catch (const CExceptionEx& e) {
                        peek = e.GetCode();
                    }
                    EXPECT_EQ(peek, model);
                }
                ++compared;
            }
        EXPECT_EQ(CTLVIEContainer::PeekInt(types[0].get(), view, -1), -1);
    }
    EXPECT_GT(compared, 10000);

    // Identifiers of every kind behind a first one that fixes the map's reading.
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CPeekingPDU pdu(ZU_TLV_ANY_ORDER | ZU_TLV_IEI_MAP);
    std::vector<std::unique_ptr<CWrapInLenAndId<CStructWithTrailingOpts>>> ies;
    std::vector<std::unique_ptr<CZuDTDInteger>> ieiTypes;
    const int32_t widths[] = {16, 16, 16, 8, 16, 24, 16};
    const int orders[] = {0, 0, 1, 0, 2, 0, 0};
    const BOOL unsignedness[] = {TRUE, FALSE, TRUE, TRUE, TRUE, TRUE, TRUE};
    for (int i = 0; i < 7; ++i) {
        auto ie = std::make_unique<CWrapInLenAndId<CStructWithTrailingOpts>>();
        ieiTypes.push_back(std::make_unique<CZuDTDInteger>(TRUE, widths[i], unsignedness[i], orders[i]));
        CZuDTDInteger* t = ieiTypes.back().get();
        t->AddNamedVal(1 + i, CZuIdentified("t"));
        auto def = t->CreateDV(0, nullptr, -1);
        static_cast<CZuDVInteger*>(def.get())->SetVal(1 + i);
        CZuDV* defVal = ie->Adopt(std::move(def));
        ie->AddMbr(CZuIdentified("Type"), t, FALSE, defVal);
        ie->SetIdMember(0, FALSE);
        ie->AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        ie->AddMbr(CZuIdentified("Data"), &u8, TRUE, nullptr);
        pdu.AddOptionalIE(Named("IE" + std::to_string(i)), ie.get());
        ies.push_back(std::move(ie));
    }
    const CZuDTDInteger* mapType = ieiTypes[0].get();
    for (int i = 0; i < 7; ++i) {
        const CZuDTDInteger* a = ieiTypes[static_cast<size_t>(i)].get();
        const bool model = a == mapType || (a->GetBitWidth() == mapType->GetBitWidth() &&
                                            (a->GetOrderCode() == 1) == (mapType->GetOrderCode() == 1) &&
                                            !a->IsUnsigned() == !mapType->IsUnsigned());
        EXPECT_EQ(pdu.MemberReadsAlike(i), model) << "member " << i;
    }
    EXPECT_TRUE(pdu.MemberReadsAlike(0));
    EXPECT_FALSE(pdu.MemberReadsAlike(1));
    EXPECT_FALSE(pdu.MemberReadsAlike(3));
    EXPECT_TRUE(pdu.MemberReadsAlike(6));
}

// New values of structures with trailing optional members hold the members that the general
// rule leaves: an optional member after an absent optional one is dropped, whatever the number
// of optional members (also when members are added after values were made).
TEST(FieldDecodePaths, TrailingOptionalsOfNewValuesFollowTheGeneralRule)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    std::mt19937 rng(3);
    int compared = 0;
    for (int round = 0; round < 200; ++round) {
        CStructWithTrailingOpts st;
        const int count = static_cast<int>(rng() % 6);
        // Optional members that samples hold, so that new values hold optional members.
        auto add = [&](const std::string& name, bool optional) {
            st.AddMbr(Named(name), &u8, optional ? TRUE : FALSE, nullptr);
            if (optional && rng() % 3 != 0)
                st.GetMbr(st.GetMbrCount() - 1).GetOrMakeAttrs().dwAttrs |= ZU_MBR_SAMPLE_OPTIONAL;
        };
        for (int i = 0; i < count; ++i)
            add("M" + std::to_string(i), rng() % 2 != 0);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) add("Added", true);
            for (DWORD flags : {DWORD{0}, DWORD{ZU_DV_SAMPLE}, DWORD{ZU_DV_SAMPLE | ZU_DV_NOSAMPLE}}) {
                auto plain = st.CZuDTDStruct::CreateDV(flags, nullptr, -1);
                auto v = st.CreateDV(flags, nullptr, -1);
                const auto* ps = static_cast<const CZuDVStructured*>(plain.get());
                const auto* vs = static_cast<const CZuDVStructured*>(v.get());
                bool gap = false;
                for (int32_t i = 0; i < st.GetMbrCount(); ++i) {
                    bool expected = ps->GetSubVal(i) != nullptr;
                    if (st.GetMbr(i).nKind == ZU_MBR_OPTIONAL) {
                        if (!expected)
                            gap = true;
                        else if (gap)
                            expected = false;
                    }
                    EXPECT_EQ(vs->GetSubVal(i) != nullptr, expected) << "round " << round << ", member " << i;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 500);
}

namespace {

// Length-wrapped structures of kind T whose inner decoding always starts again at the beginning
// (the general path of a decoding that goes on after the leading members).
template <class T> class CRestartingLen : public CWrapInLen<T>
{
public:
    bool DecodeInnerMbrsFrom(CZuDV* /*val*/, const CZuBitString& /*in*/, int32_t& /*pos*/, DWORD /*flags*/,
                             int32_t /*from*/, CWrappedInLen::CInnerTag) const override
    {
        return false;
    }
};

// The field types of the random length-wrapped shapes.
struct CShapeFields
{
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u12{FALSE, 12, TRUE, 0};
    CZuDTDInteger s16{FALSE, 16, FALSE, 0};
    CZuDTDInteger lsb16{FALSE, 16, TRUE, 1};
    CRestOctets rest;
    CFixedSizeOctetStr two{2};
    CZuDTDInteger* Lead(uint32_t k)
    {
        CZuDTDInteger* leads[] = {&u4, &u8, &u12, &s16, &lsb16};
        return leads[k % 5];
    }
};

// Builds a random shape into st from the seed: leading integers (some not on the octet grid), the
// length member at any place among them, a covered range that starts before, at or after it,
// then members of other kinds (a fixed octet string, a conditional member governed by the first
// member, an optional member, the rest of the data).
void BuildShape(CWrappedInLen& wrapper, CZuDTDStruct& st, CShapeFields& f, uint32_t seed)
{
    std::mt19937 rng(seed);
    const int leads = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < leads; ++i)
        st.AddMbr(Named("I" + std::to_string(i)), f.Lead(rng() % 5), FALSE, nullptr);
    const int lenAt = static_cast<int>(rng() % static_cast<uint32_t>(leads + 1));
    wrapper.AddLenMember(CZuIdentified("L"), rng() % 3 == 0 ? 16 : 8, lenAt, nullptr, nullptr, -1, nullptr, 0);
    if (rng() % 2) st.AddMbr(CZuIdentified("Two"), &f.two, FALSE, nullptr);
    if (rng() % 2) st.AddCondMbrIfVal(CZuIdentified("Cond"), &f.u8, "I0", static_cast<int64_t>(rng() % 3), nullptr);
    if (rng() % 2) st.AddMbr(CZuIdentified("Opt"), &f.u8, TRUE, nullptr);
    st.AddMbr(CZuIdentified("Tail"), rng() % 2 ? static_cast<CZuDTD*>(&f.rest) : &f.u8, FALSE, nullptr);
    const int count = st.GetMbrCount();
    auto nameAt = [&](uint32_t r) {
        const int i = static_cast<int>(r % static_cast<uint32_t>(count + 1)) - 1;
        return i < 0 ? CString() : st.GetMbr(i).GetId();
    };
    const CString first = nameAt(rng());
    const CString last = rng() % 2 ? nameAt(rng()) : CString();
    wrapper.SetLenRangeByNames(first, last);
}

template <class T> struct CShapePair
{
    CShapeFields f;
    CWrapInLen<T> made;
    CRestartingLen<T> restarting;
    explicit CShapePair(uint32_t seed)
    {
        BuildShape(made, made, f, seed);
        BuildShape(restarting, restarting, f, seed);
    }
};

// Compares both decodings of a shape over garbled inputs: whole, in a view at a bit offset, into
// values decoded before.
template <class T> int CompareShapes(uint32_t seed, std::mt19937& rng)
{
    CShapePair<T> p(seed);
    auto reusedMade = NewDV(p.made);
    auto reusedRestarting = NewDV(p.restarting);
    int compared = 0;
    for (int round = 0; round < 12; ++round) {
        std::vector<int> in = RandomOctets(rng, rng() % 12);
        for (int& o : in)
            if (rng() % 3 == 0) o %= 8; // small lengths and governing values
        const CZuBitString whole = FromOctets(in);
        std::vector<int> padded = RandomOctets(rng, 3);
        padded.insert(padded.end(), in.begin(), in.end());
        CZuBitString outer = FromOctets(padded);
        const UINT offset = rng() % 16;
        CZuBitString view(&outer, static_cast<int>(offset));
        view.SetBitLength(static_cast<UINT>(padded.size() * 8) - offset - rng() % 8);
        for (const CZuBitString* bits : {&whole, static_cast<const CZuBitString*>(&view)}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round
                                            << (bits == &whole ? ", whole" : ", view at ") << offset);
            EXPECT_EQ(DumpAndEncoding(NewDV(p.made).get(), *bits), DumpAndEncoding(NewDV(p.restarting).get(), *bits));
            EXPECT_EQ(DumpAndEncoding(reusedMade.get(), *bits), DumpAndEncoding(reusedRestarting.get(), *bits));
            ++compared;
        }
    }
    return compared;
}

} // namespace

// A length wrapper whose leading members are mandatory integers goes on after them (they lie
// before the covered range or inside it) and decodes as one whose inner decoding starts again at
// the beginning: random shapes of both structure kinds over garbled inputs.
TEST(FieldDecodePaths, LengthWrapperGoingOnAfterLeadingIntegersDecodesAsStartingAgain)
{
    std::mt19937 rng(4242);
    int compared = 0;
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        compared += CompareShapes<CZuDTDStruct>(seed, rng);
        compared += CompareShapes<CStructWithTrailingOpts>(seed, rng);
    }
    EXPECT_GT(compared, 5000);
}

namespace {

// An octet string of two octets where at least three remain, else of one: its extent depends on
// the data after it, so a wrapper starts again after it.
class CPeekingOctets : public CZuDTDOctetStr
{
public:
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        static_cast<CZuDVOctetStr*>(val)->SetSize(fieldtypes::RemainingBits(bits, pos) >= 24 ? 2 : 1);
        CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
    }
};

// Length-wrapped shapes of kind T with leading members of fixed widths (integers, some off the
// octet grid, fixed-size octet strings, IP addresses; now and then one that peeks at the data
// after it) and an 8-bit length among them, a covered
// range that starts among or right after them, then a fixed octet string and the rest of the data.
template <class T> struct CFixedLeadShape
{
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger s16{FALSE, 16, FALSE, 0};
    CFixedSizeOctetStr three{3};
    CIPv4Address v4{FALSE};
    CIPv6Address v6;
    CPeekingOctets peeking;
    CFixedSizeOctetStr two{2};
    CRestOctets rest;
    CWrapInLen<T> made;
    CRestartingLen<T> restarting;
    std::vector<int> widths; // of the members before the covered ones, in bits (the length: -1)
    explicit CFixedLeadShape(uint32_t seed)
    {
        std::mt19937 rng(seed);
        const int leads = 1 + static_cast<int>(rng() % 4);
        const int lenAt = static_cast<int>(rng() % static_cast<uint32_t>(leads + 1));
        std::vector<std::pair<CZuDTD*, int>> kinds;
        for (int i = 0; i < leads; ++i) {
            const std::pair<CZuDTD*, int> choices[] = {{&u4, 4},   {&u8, 8}, {&s16, 16}, {&three, 24}, {&v4, 32},
                                                       {&v6, 128}, {&u8, 8}, {&v4, 32},  {&three, 24}, {&peeking, 16}};
            kinds.push_back(choices[rng() % 10]);
        }
        const int first = lenAt + 1 + static_cast<int>(rng() % static_cast<uint32_t>(leads - lenAt + 1));
        for (CWrapInLen<T>* st : {&made, static_cast<CWrapInLen<T>*>(&restarting)}) {
            for (int i = 0; i < leads; ++i)
                st->AddMbr(Named("I" + std::to_string(i)), kinds[static_cast<size_t>(i)].first, FALSE, nullptr);
            st->AddLenMember(CZuIdentified("L"), 8, lenAt, nullptr, nullptr, -1, nullptr, 0);
            st->AddMbr(CZuIdentified("Two"), &two, FALSE, nullptr);
            st->AddMbr(CZuIdentified("Tail"), &rest, FALSE, nullptr);
            st->SetLenRange(first, -1);
        }
        for (int i = 0; i < first; ++i)
            widths.push_back(i == lenAt ? -1 : kinds[static_cast<size_t>(i < lenAt ? i : i - 1)].second);
    }
    // Random leading members, the length of the covered octets (now and then one off), the
    // covered octets.
    CZuBitString Input(std::mt19937& rng) const
    {
        CZuBitString bits;
        const int covered = static_cast<int>(rng() % 8);
        const int len = rng() % 4 == 0 ? covered + static_cast<int>(rng() % 3) - 1 : covered;
        for (const int w : widths) {
            if (w < 0) {
                bits.AppendBits(static_cast<ULONGLONG>(len & 0xFF), 8, 0);
                continue;
            }
            for (int done = 0; done < w; done += 8)
                bits.AppendBits(rng() & 0xFF, static_cast<UINT>(std::min(8, w - done)), 0);
        }
        for (int k = 0; k < covered + static_cast<int>(rng() % 3); ++k)
            bits.AppendBits(rng() & 0xFF, 8, 0);
        if (rng() % 5 == 0 && bits.GetLengthInBits() > 16) bits.SetBitLength(bits.GetLengthInBits() - 1 - rng() % 16);
        return bits;
    }
};

} // namespace

// Leading fixed-size octet strings and IP addresses among the integers read only their own bits
// too: a wrapper going on after them decodes as one that starts again, over inputs whose lengths
// mostly fit, whole and in views on and off the octet grid, into fresh and reused values.
TEST(FieldDecodePaths, LengthWrapperGoingOnAfterLeadingFixedStringsDecodesAsStartingAgain)
{
    std::mt19937 rng(2812);
    int compared = 0;
    auto compare = [&](auto& shape, uint32_t seed) {
        auto reusedMade = NewDV(shape.made);
        auto reusedRestarting = NewDV(shape.restarting);
        for (int round = 0; round < 10; ++round) {
            const CZuBitString whole = shape.Input(rng);
            CZuBitString outer = FromOctets(RandomOctets(rng, 2));
            const UINT offset = rng() % 2 ? 8 : rng() % 16;
            outer.SetBitLength(offset);
            outer.Append(whole, 0);
            CZuBitString view(&outer, static_cast<int>(offset));
            view.SetBitLength(whole.GetLengthInBits());
            for (const CZuBitString* bits : {&whole, static_cast<const CZuBitString*>(&view)}) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round << ", offset " << offset);
                EXPECT_EQ(DumpAndEncoding(NewDV(shape.made).get(), *bits),
                          DumpAndEncoding(NewDV(shape.restarting).get(), *bits));
                EXPECT_EQ(DumpAndEncoding(reusedMade.get(), *bits), DumpAndEncoding(reusedRestarting.get(), *bits));
                ++compared;
            }
        }
    };
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        CFixedLeadShape<CZuDTDStruct> plain(seed);
        compare(plain, seed);
        CFixedLeadShape<CStructWithTrailingOpts> trailing(seed);
        compare(trailing, seed);
    }
    EXPECT_GT(compared, 5000);
}

namespace {

// The innermost of a chain of one to three views at random bit offsets over a root, and one view
// straight into the root at the summed offsets, of the same length: the same bits in either
// bit order.
struct CViewChain
{
    CZuBitString root;
    std::vector<std::unique_ptr<CZuBitString>> views;
    CZuBitString flat;
    CViewChain(const std::vector<int>& octets, std::mt19937& rng) : root(FromOctets(octets))
    {
        CZuBitString* parent = &root;
        UINT start = 0;
        const int depth = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < depth; ++k) {
            const UINT held = parent->GetLengthInBits();
            const UINT offset = held != 0 ? static_cast<UINT>(rng() % std::min<UINT>(held, 12)) : 0;
            views.push_back(std::make_unique<CZuBitString>(parent, static_cast<int>(offset)));
            views.back()->SetBitLength(held - offset -
                                       (held - offset != 0 ? rng() % std::min<UINT>(held - offset, 4) : 0));
            parent = views.back().get();
            start += offset;
        }
        flat.SetView(&root, static_cast<int>(start));
        flat.SetBitLength(parent->GetLengthInBits());
    }
    const CZuBitString& Innermost() const { return *views.back(); }
};

} // namespace

// Inputs in chains of views at any bit offsets (views of views that start inside an octet, as
// the length wrappers make for their bounded inputs) decode as the same bits in one view of the
// root: length-wrapped shapes of both structure kinds, spread arrays, the rest of the data.
TEST(FieldDecodePaths, InputsInViewChainsDecodeAsOneViewOfTheirRoot)
{
    std::mt19937 rng(20261228);
    int compared = 0;
    int unaligned = 0;
    const auto compare = [&](const CZuDTD& dtd, const std::vector<int>& in) {
        std::vector<int> padded = RandomOctets(rng, 2);
        padded.insert(padded.end(), in.begin(), in.end());
        const CViewChain chain(padded, rng);
        bool inside = false;
        UINT start = 0;
        for (size_t k = 0; k + 1 < chain.views.size(); ++k)
            inside = inside || (start += chain.views[k]->GetBitOffset()) % 8 != 0;
        unaligned += inside ? 1 : 0;
        EXPECT_EQ(DumpAndEncoding(NewDV(dtd).get(), chain.Innermost()), DumpAndEncoding(NewDV(dtd).get(), chain.flat));
        ++compared;
    };
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        CShapePair<CZuDTDStruct> plain(seed);
        CShapePair<CStructWithTrailingOpts> trailing(seed);
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
            std::vector<int> in = RandomOctets(rng, rng() % 12);
            for (int& o : in)
                if (rng() % 3 == 0) o %= 8;
            compare(plain.made, in);
            compare(trailing.made, in);
        }
    }
    const CArrayShapes<CSpreadArray> arrays;
    for (size_t k = 0; k < arrays.lists.size(); ++k)
        for (int round = 0; round < 30; ++round) {
            SCOPED_TRACE(testing::Message() << "array shape " << k << ", round " << round);
            std::vector<int> in = RandomOctets(rng, 1 + rng() % 20);
            const int len = static_cast<int>(rng() % in.size());
            in[0] = (in[0] & 0xF0) | (len >> 4);
            if (in.size() > 1) in[1] = (in[1] & 0x0F) | ((len & 0xF) << 4);
            compare(*arrays.lists[k], in);
        }
    const CLenShape rest;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "rest shape, round " << round);
        std::vector<int> in = RandomOctets(rng, rng() % 10);
        if (in.size() > 2) in[2] %= 8;
        compare(rest.st, in);
    }
    EXPECT_GT(compared, 900);
    EXPECT_GT(unaligned, 300);
}

namespace {

// The sized octet strings as they decoded by setting the size and then taking the octet string
// decoding: the models the direct reading is checked against.
class CSizeThenReadSpread : public CSpreadOctetStr
{
public:
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        static_cast<CZuDVOctetStr*>(val)->SetSize(static_cast<int32_t>(fieldtypes::RemainingBits(bits, pos) / 8));
        if (fieldtypes::RemainingBits(bits, pos) == 0) return;
        CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
    }
};

class CSizeThenReadFixed : public CFixedSizeOctetStr
{
public:
    using CFixedSizeOctetStr::CFixedSizeOctetStr;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        static_cast<CZuDVOctetStr*>(val)->SetSize(GetFixedSize());
        CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
    }
};

class CSizeThenReadIPv4 : public CIPv4Address
{
public:
    CSizeThenReadIPv4() : CIPv4Address(FALSE) {}
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        static_cast<CZuDVOctetStr*>(val)->SetSize(GetSmallestSize());
        CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
    }
};

// Shapes of sized octet strings with the types S (spread), F (fixed size) and A (IPv4 address):
// in a plain structure, in a length-wrapped structure (the spread string bounded by the length),
// as the elements of a spread array, and alone.
template <class S, class F, class A> struct CSizedShapes
{
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    S spread;
    F fixed3{3};
    F fixed0{0};
    A address;
    CSpreadArray addresses{&address};
    CZuDTDStruct plain;
    CWrapInLen<CStructWithTrailingOpts> wrapped;
    CZuDTDStruct offGrid;
    std::vector<const CZuDTD*> all;
    CSizedShapes()
    {
        plain.AddMbr(CZuIdentified("A"), &u8, FALSE, nullptr);
        plain.AddMbr(CZuIdentified("F"), &fixed3, FALSE, nullptr);
        plain.AddMbr(CZuIdentified("E"), &fixed0, FALSE, nullptr);
        plain.AddMbr(CZuIdentified("I"), &address, FALSE, nullptr);
        plain.AddMbr(CZuIdentified("R"), &spread, FALSE, nullptr);
        wrapped.AddMbr(CZuIdentified("A"), &u8, FALSE, nullptr);
        wrapped.AddLenMember(CZuIdentified("L"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        wrapped.AddMbr(CZuIdentified("I"), &address, FALSE, nullptr);
        wrapped.AddMbr(CZuIdentified("R"), &spread, FALSE, nullptr);
        // A lead of 4 bits puts the strings off the octet grid.
        offGrid.AddMbr(CZuIdentified("N"), &u4, FALSE, nullptr);
        offGrid.AddMbr(CZuIdentified("F"), &fixed3, FALSE, nullptr);
        offGrid.AddMbr(CZuIdentified("R"), &spread, FALSE, nullptr);
        all = {&plain, &wrapped, &offGrid, &addresses, &spread, &fixed3, &address};
    }
};

// The dump and encoding of a decoding, with the change flag of every value in the tree.
std::string DumpEncodingAndMarks(CZuDV* v, const CZuBitString& bits)
{
    std::string out = DumpAndEncoding(v, bits);
    std::vector<const CZuDV*> todo{v};
    while (!todo.empty()) {
        const CZuDV* d = todo.back();
        todo.pop_back();
        out += (d->GetFlags() & ZU_DV_CHANGED) ? "c" : "-";
        if (!d->GetDTD()->AsMembered() && !d->GetDTD()->AsArray()) continue;
        for (int32_t i = 0; i < d->GetSubValCount(); ++i)
            if (const CZuDV* s = d->GetSubValAt(i)) todo.push_back(s);
    }
    return out + "\n";
}

} // namespace

// Spread, fixed-size and address octet strings read directly decode as setting their size and
// then taking the octet string decoding: values, errors, positions, encodings and change marks,
// on random and cut inputs, in views on and off the octet grid, into fresh values and into values
// decoded and encoded before (their cached encodings must go).
TEST(FieldDecodePaths, SizedOctetStringsDecodeAsSizeThenOctetDecoding)
{
    const CSizedShapes<CSpreadOctetStr, CFixedSizeOctetStr, CIPv4Address> direct;
    const CSizedShapes<CSizeThenReadSpread, CSizeThenReadFixed, CSizeThenReadIPv4> model;
    std::mt19937 rng(1228);
    int compared = 0;
    for (size_t k = 0; k < direct.all.size(); ++k) {
        auto reused = NewDV(*direct.all[k]);
        auto reusedModel = NewDV(*model.all[k]);
        for (int round = 0; round < 80; ++round) {
            std::vector<int> in = RandomOctets(rng, rng() % 16);
            // Mostly a length (second octet of the wrapped shape) that fits the data.
            if (in.size() > 1 && rng() % 4 != 0) in[1] = static_cast<int>(rng() % in.size());
            const CZuBitString whole = FromOctets(in);
            const UINT offset = rng() % 3 == 0 ? rng() % 16 : 8 * (rng() % 2);
            std::vector<int> padded = RandomOctets(rng, 2);
            padded.insert(padded.end(), in.begin(), in.end());
            CZuBitString outer = FromOctets(padded);
            CZuBitString view(&outer, static_cast<int>(offset));
            view.SetBitLength(static_cast<UINT>(padded.size() * 8) - offset - (rng() % 3 == 0 ? rng() % 8 : 0));
            for (const CZuBitString* bits : {&whole, static_cast<const CZuBitString*>(&view)}) {
                SCOPED_TRACE(testing::Message() << "shape " << k << ", round " << round << ", offset " << offset);
                EXPECT_EQ(DumpEncodingAndMarks(NewDV(*direct.all[k]).get(), *bits),
                          DumpEncodingAndMarks(NewDV(*model.all[k]).get(), *bits));
                EXPECT_EQ(DumpEncodingAndMarks(reused.get(), *bits), DumpEncodingAndMarks(reusedModel.get(), *bits));
                compared += 2;
            }
        }
    }
    EXPECT_GT(compared, 2000);
}
