// Lists decode in time linear in their length, whichever way the definition writes them: an
// optional member's trial decode is kept, a truncated item is reported with its path, and the
// nesting of recursive lists is bounded.
#include "EncodingTestUtil.h"
#include "TcpOptionTypes.h"
#include "datatypes/encoding/DecodeDepth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace enctest;

namespace {

tcptypes::CTcpOptionTypes& Types()
{
    static tcptypes::CTcpOptionTypes t;
    return t;
}

CZuBitString Bits(const std::vector<uint8_t>& octets)
{
    return CZuBitString(octets.data(), static_cast<int32_t>(octets.size()));
}

CZuDV* Named(CZuDV* v, const char* name)
{
    return v ? Struct(v)->GetSubValByName(name) : nullptr;
}

// The options of a list-form value in order: kind, and the data when the option has some.
struct COption
{
    int64_t kind = -1;
    std::vector<int> data;
    bool operator==(const COption&) const = default;
};

std::vector<COption> ListOptions(CZuDV* tcp)
{
    std::vector<COption> out;
    for (CZuDV* l = Named(tcp, "options"); l; l = Named(l, "rest")) {
        CZuDV* o = Named(l, "option");
        COption opt;
        opt.kind = Int(Named(o, "kind"))->GetVal();
        if (CZuDV* d = Named(o, "data")) opt.data = Octets(*ZuAsBitsDV(d));
        out.push_back(opt);
    }
    return out;
}

double Seconds(const std::chrono::steady_clock::time_point& t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The bound on one 40-option decode: 50 us in an optimised build, generous where sanitizers or
// missing optimisation slow every step.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr double kFortyOptionsBound = 50e-6;
#else
constexpr double kFortyOptionsBound = 0.05;
#endif

} // namespace

// 40 one-octet options, as a recursive list and as an array: decoded once each, fast (under 50 us
// in an optimised build; generous for sanitizer builds), all values right.
TEST(ListDecoding, FortyOptionsDecodeInLinearTime)
{
    const std::vector<uint8_t> header = tcptypes::TcpHeader(std::vector<uint8_t>(40, 1));
    const CZuBitString bits = Bits(header);
    for (CZuDTDStruct* dtd : {&Types().tcpList, &Types().tcpArray}) {
        // The best of a few decodes into fresh trees, so that a busy machine does not decide.
        double best = 1e9;
        for (int round = 0; round < 20; ++round) {
            auto t = NewDV(*dtd);
            CZuExceptions e;
            int32_t p = 0;
            const auto t0 = std::chrono::steady_clock::now();
            ZuDecodeValue(Ptr(t), bits, p, &e, 0);
            best = std::min(best, Seconds(t0));
        }
        EXPECT_LT(best, kFortyOptionsBound) << (dtd == &Types().tcpList ? "recursive list" : "array");
        auto v = NewDV(*dtd);
        CZuExceptions errors;
        int32_t pos = 0;
        ZuDecodeValue(Ptr(v), bits, pos, &errors, 0);
        EXPECT_EQ(errors.GetSize(), 0);
        EXPECT_EQ(pos, 60 * 8);
        EXPECT_EQ(Int(Named(v.get(), "dataOffset"))->GetVal(), 15);
        if (dtd == &Types().tcpList) {
            const std::vector<COption> opts = ListOptions(v.get());
            ASSERT_EQ(opts.size(), 40u);
            for (const COption& o : opts)
                EXPECT_EQ(o, (COption{1, {}}));
        } else {
            CZuDVArray* arr = ZuAsArrayDV(Named(v.get(), "options"));
            ASSERT_EQ(arr->GetSize(), 40);
            for (int32_t k = 0; k < 40; ++k) {
                EXPECT_EQ(Int(Named(arr->GetElement(k), "kind"))->GetVal(), 1);
                EXPECT_EQ(arr->GetElement(k)->GetEncPos().valuePos.first, (20 + k) * 8);
            }
        }
    }
}

// Options of every length, decoded into a fresh tree and again into the same tree: each item
// keeps what its trial decode read, and the positions are those of the data.
TEST(ListDecoding, MixedOptionsKeepTheirTrialDecode)
{
    const std::vector<uint8_t> options = {2, 4, 0x05, 0xB4, 1, 3, 3, 7, 4, 2, 8, 10, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0};
    const CZuBitString bits = Bits(tcptypes::TcpHeader(options));
    const std::vector<COption> expected = {{2, {0x05, 0xB4}}, {1, {}}, {3, {7}}, {4, {}}, {8, {0, 0, 0, 1, 0, 0, 0, 2}},
                                           {1, {}},           {0, {}}};
    auto v = NewDV(Types().tcpList);
    for (int round = 0; round < 2; ++round) {
        CZuExceptions errors;
        int32_t pos = 0;
        ZuDecodeValue(Ptr(v), bits, pos, &errors, 0);
        EXPECT_EQ(errors.GetSize(), 0);
        EXPECT_EQ(static_cast<UINT>(pos), bits.GetLengthInBits());
        EXPECT_EQ(ListOptions(v.get()), expected);
        // The timestamp option (the fifth item) lies at octets 30 .. 39.
        CZuDV* ts =
            Named(Named(Named(Named(Named(Named(v.get(), "options"), "rest"), "rest"), "rest"), "rest"), "option");
        EXPECT_EQ(ts->GetEncPos().valuePos.first, 30 * 8);
        EXPECT_EQ(ts->GetEncPos().valuePos.last, 40 * 8 - 1);
    }
    // A shorter list decoded into the same tree drops the items it no longer has.
    const CZuBitString shorter = Bits(tcptypes::TcpHeader({1, 1}));
    CZuExceptions errors;
    int32_t pos = 0;
    ZuDecodeValue(Ptr(v), shorter, pos, &errors, 0);
    EXPECT_EQ(errors.GetSize(), 0);
    EXPECT_EQ(ListOptions(v.get()), (std::vector<COption>{{1, {}}, {1, {}}}));
}

// An item cut short by the end of the data is reported with its path, never taken as the end of
// the list; the items before it stay decoded. An item that cannot start (no data left) simply
// ends the list. With no error list the decoding error is raised.
TEST(ListDecoding, TruncatedItemIsReported)
{
    struct CCase
    {
        std::vector<uint8_t> options;
        size_t items;     // items of the list after decoding
        const char* path; // where the error is reported, null for none
        int32_t code;
    };
    const CCase cases[] = {
        {{1, 1, 2, 4, 0x05}, 3, "options.rest.rest.option.length: ", 61265}, // MSS missing an octet
        {{1, 2}, 2, "options.rest.option.length: ", 61265},                  // kind without length
        {{1, 3, 3}, 2, "options.rest.option.length: ", 61265},               // window scale without shift
        {{1, 1}, 2, nullptr, 0},                                             // ends at an item boundary
        {{}, 0, nullptr, 0},                                                 // no options at all
    };
    for (const CCase& c : cases) {
        const CZuBitString bits = Bits(tcptypes::TcpHeader(c.options));
        auto v = NewDV(Types().tcpList);
        CZuExceptions errors;
        int32_t pos = 0;
        ZuDecodeValue(Ptr(v), bits, pos, &errors, 0);
        EXPECT_EQ(ListOptions(v.get()).size(), c.items) << c.options.size();
        if (!c.path) {
            EXPECT_EQ(errors.GetSize(), 0);
            EXPECT_EQ(static_cast<UINT>(pos), bits.GetLengthInBits());
            continue;
        }
        ASSERT_EQ(errors.GetSize(), 1) << c.path;
        EXPECT_EQ(errors[0]->GetCode(), c.code);
        EXPECT_EQ(errors[0]->GetDescription().Find(c.path), 0) << errors[0]->GetDescription().str();
        auto w = NewDV(Types().tcpList);
        pos = 0;
        EXPECT_THROW(ZuDecodeValue(Ptr(w), bits, pos, nullptr, 0), CExceptionEx) << c.path;
    }
}

// A presence condition that fails on the trial decode removes the member and puts the position
// back, also when the member was present from an earlier decode.
TEST(ListDecoding, FailedConditionRemovesTheMemberAndRestoresThePosition)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct s;
    CZuDCSingleVal one;
    auto oneVal = NewDV(u8);
    Int(oneVal.get())->SetVal(1);
    one.AddVal(oneVal.get());
    s.AddMbr(CZuIdentified("first"), &u8, FALSE, nullptr);
    s.AddConstrainedMbr(CZuIdentified("marker"), &u8, &one, TRUE);
    s.AddMbr(CZuIdentified("last"), &u8, FALSE, nullptr);
    auto v = NewDV(s);
    int32_t pos = 0;
    ZuDecodeValue(Ptr(v), FromOctets({7, 1, 9}), pos, nullptr, 0);
    EXPECT_EQ(pos, 24);
    ASSERT_NE(Named(v.get(), "marker"), nullptr);
    EXPECT_EQ(Int(Named(v.get(), "last"))->GetVal(), 9);
    pos = 0;
    ZuDecodeValue(Ptr(v), FromOctets({7, 5, 9}), pos, nullptr, 0);
    EXPECT_EQ(pos, 16);
    EXPECT_EQ(Named(v.get(), "marker"), nullptr);
    EXPECT_EQ(Int(Named(v.get(), "last"))->GetVal(), 5);
}

// A recursive list deeper than the nesting bound is a kept decoding error, not a stack overflow;
// one just within the bound decodes. Either takes time linear in its length.
TEST(ListDecoding, RecursionDepthIsBounded)
{
    // Each item nests one level deeper; the trial of a rest after the last item reaches three
    // levels below it (the rest, its option and the option's kind).
    struct CCase
    {
        int32_t items;
        int32_t errors;
    };
    for (const CCase c : {CCase{kZuMaxDecodeDepth - 3, 0}, CCase{kZuMaxDecodeDepth, 1}}) {
        const std::vector<uint8_t> octets(static_cast<size_t>(c.items), 1);
        const CZuBitString bits = Bits(octets);
        auto v = NewDV(Types().list);
        CZuExceptions errors;
        int32_t pos = 0;
        const auto t0 = std::chrono::steady_clock::now();
        ZuDecodeValue(Ptr(v), bits, pos, &errors, 0);
        EXPECT_LT(Seconds(t0), 2.0) << c.items;
        ASSERT_EQ(errors.GetSize(), c.errors) << c.items;
        if (c.errors) {
            EXPECT_EQ(errors[0]->GetCode(), ZuErr::text);
            EXPECT_NE(errors[0]->GetDescription().Find("values nested deeper than"), -1);
        } else {
            EXPECT_EQ(pos, c.items * 8);
        }
    }
}

// The recursive list as the field of the option octets that the data offset sizes: the payload
// after the header is not read as options, and the list's type (which contains itself) answers
// its size range without waiting on itself.
TEST(ListDecoding, RecursiveListAsFieldOfTheOptionOctets)
{
    std::vector<uint8_t> packet = tcptypes::TcpHeader({2, 4, 0x05, 0xB4, 1, 1, 1, 0});
    for (uint8_t c : {'a', 'b', 'c'})
        packet.push_back(c);
    const CZuBitString bits = Bits(packet);
    uint32_t lo = 0;
    uint32_t hi = 0;
    EXPECT_FALSE(Types().list.GetEncSizeRange(lo, hi));
    // Fields are decoded when present: the list field is made with the tree.
    auto v = NewDV(Types().tcp);
    Mbr(Mbr(v.get(), Types().tcp.GetMbrIdxByName("options")), 0);
    CZuExceptions errors;
    int32_t pos = 0;
    ZuDecodeValue(Ptr(v), bits, pos, &errors, 0);
    EXPECT_EQ(errors.GetSize(), 0);
    EXPECT_EQ(pos, 28 * 8);
    CZuDV* options = Named(v.get(), "options");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Octets(*ZuAsBitsDV(options)), (std::vector<int>{2, 4, 5, 0xB4, 1, 1, 1, 0}));
    ASSERT_NE(Named(options, "list"), nullptr);
    std::vector<int64_t> kinds;
    for (CZuDV* l = Named(options, "list"); l; l = Named(l, "rest"))
        kinds.push_back(Int(Named(Named(l, "option"), "kind"))->GetVal());
    EXPECT_EQ(kinds, (std::vector<int64_t>{2, 1, 1, 1, 0}));
}

// The decoder's presence decision for a conditional member agrees with the condition's own check
// for every common form of condition and controlling value.
TEST(ListDecoding, PresenceDecisionsAgreeWithTheConditionChecks)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    auto one = NewDV(u8);
    auto two = NewDV(u8);
    Int(one.get())->SetVal(1);
    Int(two.get())->SetVal(2);
    CZuDCSingleVal oneOrTwo;
    oneOrTwo.AddVal(one.get());
    oneOrTwo.AddVal(two.get());
    CZuDCNot notOneOrTwo(&oneOrTwo);
    CZuDCNot notNot(&notOneOrTwo);
    for (CZuDC* cond : std::initializer_list<CZuDC*>{&oneOrTwo, &notOneOrTwo, &notNot, CZuDCTrue::Default()}) {
        CZuDTDStruct s;
        s.AddMbr(CZuIdentified("ctrl"), &u8, FALSE, nullptr);
        s.AddCondMbr(CZuIdentified("cond"), &u8, "ctrl", cond, nullptr);
        for (int ctrl : {0, 1, 2, 3}) {
            auto v = NewDV(s);
            int32_t pos = 0;
            ZuDecodeValue(Ptr(v), FromOctets({ctrl, 7}), pos, nullptr, 0);
            const bool expected = cond->Check(Named(v.get(), "ctrl"), 0) != 0;
            EXPECT_EQ(Named(v.get(), "cond") != nullptr, expected) << ctrl;
            EXPECT_EQ(pos, expected ? 16 : 8) << ctrl;
        }
    }
}

// A header length below the fixed part sizes nothing: a decoding error that the entry keeps
// (raised as a decoding error without a list), never an invalid-argument error of the program.
TEST(ListDecoding, HeaderLengthBelowTheFixedPartIsADecodingError)
{
    std::vector<uint8_t> header = tcptypes::TcpHeader({});
    header[12] = 0x30; // data offset 3 words: 12 octets, less than the 20 of the fixed part
    const CZuBitString bits = Bits(header);
    auto v = NewDV(Types().tcpArray);
    CZuExceptions errors;
    int32_t pos = 0;
    ZuDecodeValue(Ptr(v), bits, pos, &errors, 0);
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(errors[0]->GetCode(), ZuErr::text);
    EXPECT_EQ(errors[0]->GetDescription().Find("dataOffset: 3 gives no valid size (-8) to member \"options\""), 0)
        << errors[0]->GetDescription().str();
    auto w = NewDV(Types().tcpArray);
    pos = 0;
    EXPECT_THROW(ZuDecodeValue(Ptr(w), bits, pos, nullptr, 0), CExceptionEx);
}
