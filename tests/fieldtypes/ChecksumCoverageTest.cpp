// What the checksum wrapper hands its checksum function when decoding (the covered octets with
// the placeholder over the checksum member, wherever the member lies), the numbers of its
// mismatch text, and the pseudo-header sums of segment types used in turn over IPv4 and IPv6.
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <typeinfo>

using namespace ftest;

namespace {

// The octets the checksum function saw last.
std::vector<BYTE>& Seen()
{
    static std::vector<BYTE> seen;
    return seen;
}

uint64_t RecordingChecksum(const BYTE* octets, int32_t count, const CZuDV* /*val*/)
{
    Seen().assign(octets, octets + count);
    return 0;
}

// The covered octets [first, last) of the data with the placeholder's low bits written bit by
// bit over the checksum member's bits [csFirst, csLast] where they fall inside.
std::vector<BYTE> Expected(const std::vector<int>& data, int64_t first, int64_t last, int64_t csFirst, int64_t csLast,
                           uint64_t placeholder)
{
    std::vector<BYTE> out(data.begin() + first / 8, data.begin() + last / 8);
    const int64_t width = csLast - csFirst + 1;
    for (int64_t bit = std::max(csFirst, first); bit <= std::min(csLast, last - 1); ++bit) {
        const int64_t shift = width - 1 - (bit - csFirst);
        const bool set = shift < 64 && ((placeholder >> shift) & 1);
        BYTE& o = out[static_cast<size_t>((bit - first) / 8)];
        const BYTE mask = static_cast<BYTE>(0x80 >> ((bit - first) % 8));
        o = set ? static_cast<BYTE>(o | mask) : static_cast<BYTE>(o & ~mask);
    }
    return out;
}

using CheckedType = CWrapInChecksum<CZuDTDStruct>;

} // namespace

TEST(ChecksumWrapper, MismatchNumbersReadAsTheirPrintfForm)
{
    const uint64_t numbers[] = {0,
                                1,
                                9,
                                10,
                                0xFFFF,
                                0x1234,
                                0xDEADBEEF,
                                0x7FFFFFFFFFFFFFFFull,
                                0x8000000000000000ull,
                                0xFFFFFFFFFFFFFFFFull,
                                0x0123456789ABCDEFull};
    for (const uint64_t n : numbers) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%lld (0x%llx)", static_cast<long long>(n),
                      static_cast<unsigned long long>(n));
        EXPECT_EQ(fieldtypes::ChecksumNumberText(n), expected) << n;
    }
}

// The mismatch error made in one buffer equals the one the code's format makes from both number
// texts: code, message, description, value and member path, over edge and random numbers, for a
// value nested in a structure and for a value without a parent.
TEST(ChecksumWrapper, MismatchErrorEqualsTheFormattedOne)
{
    CZuDTDInteger u16(FALSE, 16, TRUE, 0);
    CZuDTDStruct inner;
    CIPFamilyTypes::Add(inner, "Checksum", u16);
    CZuDTDStruct outer;
    CIPFamilyTypes::Add(outer, "Header", inner);
    auto root = NewDV(outer);
    auto* header = static_cast<CZuDVStructured*>(root.get())->GetOrCreateSubVal(0, 0);
    CZuDV* checksum = static_cast<CZuDVStructured*>(header)->GetOrCreateSubVal(0, 0);
    std::vector<uint64_t> numbers = {0,
                                     1,
                                     9,
                                     10,
                                     99,
                                     0xFFFF,
                                     0x10000,
                                     0xFFFFFFFF,
                                     0x7FFFFFFFFFFFFFFFull,
                                     0x8000000000000000ull,
                                     0xFFFFFFFFFFFFFFFFull};
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 400; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Numbers of every width, 16-bit checksums most often.
        numbers.push_back(i % 4 == 0 ? x : i % 4 == 1 ? (x & 0xFFFFFFFF) : (x & 0xFFFF));
    }
    const CZuDV* values[] = {checksum, header, root.get()};
    for (const CZuDV* val : values) {
        for (size_t k = 0; k + 1 < numbers.size(); ++k) {
            const uint64_t received = numbers[k];
            const uint64_t computed = numbers[numbers.size() - 1 - k];
            const CZuExceptionDV general(val, ZuErr::badChecksum, fieldtypes::ChecksumNumberText(received).c_str(),
                                         fieldtypes::ChecksumNumberText(computed).c_str());
            CZuExceptionDV made;
            fieldtypes::SetChecksumMismatch(made, val, received, computed);
            SCOPED_TRACE(testing::Message() << received << " " << computed);
            EXPECT_EQ(made.GetCode(), general.GetCode());
            EXPECT_EQ(made.GetPlainMessage(), general.GetPlainMessage());
            EXPECT_EQ(made.GetDescription(), general.GetDescription());
            EXPECT_EQ(made.GetErrorText(), general.GetErrorText());
            EXPECT_EQ(made.GetVal(), general.GetVal());
            ASSERT_EQ(made.GetPath().GetSize(), general.GetPath().GetSize());
            for (int32_t j = 0; j < general.GetPath().GetSize(); ++j)
                EXPECT_EQ(made.GetPath()[j], general.GetPath()[j]);
        }
    }
}

namespace {

// The checksum the function below answers, whatever the octets.
uint64_t g_computed = 0;

uint64_t ChosenChecksum(const BYTE* /*octets*/, int32_t /*count*/, const CZuDV* /*val*/)
{
    return g_computed;
}

} // namespace

// A mismatch that the decode entry keeps in its list reads exactly as the one that the same
// decoding throws without a list: code, message, description, error text, value, path, runtime
// class, and the same of its copy. Over checksum members of 16 and 64 bits and random numbers,
// with up to 24 lists alive at once and released in random order, so that the kept texts start
// in the buffers of former ones of every length.
TEST(ChecksumWrapper, KeptMismatchReadsAsTheThrownOne)
{
    CZuDTDInteger u16(FALSE, 16, TRUE, 0);
    CZuDTDInteger u64(FALSE, 64, TRUE, 0);
    CRestOctets rest;
    CheckedType narrow;
    CIPFamilyTypes::Add(narrow, "Checksum", u16);
    CIPFamilyTypes::Add(narrow, "Data", rest);
    narrow.SetChecksumMember(CZuValPath("Checksum"), ChosenChecksum, nullptr, nullptr, 1, 0, nullptr, 1, -1);
    CheckedType wide;
    CIPFamilyTypes::Add(wide, "Checksum", u64);
    CIPFamilyTypes::Add(wide, "Data", rest);
    wide.SetChecksumMember(CZuValPath("Checksum"), ChosenChecksum, nullptr, nullptr, 1, 0, nullptr, 1, -1);

    struct CAlive
    {
        std::unique_ptr<CZuDV> val;
        std::unique_ptr<CZuExceptions> errors;
    };
    std::vector<CAlive> alive;
    std::mt19937_64 rng(20261228);
    int kept = 0;
    for (int i = 0; i < 3000; ++i) {
        const bool isWide = rng() % 2 == 0;
        const CheckedType& type = isWide ? wide : narrow;
        // Numbers of every decimal length, equal ones now and then.
        const int bits = 1 + static_cast<int>(rng() % (isWide ? 64 : 16));
        const uint64_t received = bits == 64 ? rng() : rng() & ((uint64_t{1} << bits) - 1);
        g_computed = rng() % 8 == 0 ? received : rng() >> (rng() % 64);
        std::vector<int> data;
        for (int k = isWide ? 56 : 8; k >= 0; k -= 8)
            data.push_back(static_cast<int>((received >> k) & 0xFF));
        for (int k = 0; k < 3; ++k)
            data.push_back(static_cast<int>(rng() & 0xFF));
        const CZuBitString frame = FromOctets(data);
        SCOPED_TRACE(testing::Message() << i << ": received " << received << ", computed " << g_computed);

        CAlive a{NewDV(type), std::make_unique<CZuExceptions>()};
        int32_t pos = 0;
        ZuDecodeValue(a.val.get(), frame, pos, a.errors.get(), 0);
        auto thrownVal = NewDV(type);
        int32_t thrownPos = 0;
        std::optional<CZuExceptionDV> thrown;
        try {
            ZuDecodeValue(thrownVal.get(), frame, thrownPos, nullptr, 0);
        } catch (const CZuExceptionDV& e) {
            thrown = e;
        }
        EXPECT_EQ(pos, thrownPos);
        ASSERT_EQ(a.errors->GetSize(), thrown ? 1 : 0);
        if (thrown) {
            ++kept;
            const CExceptionEx* e = (*a.errors)[0];
            const std::unique_ptr<CExceptionEx> copy(e->Clone());
            for (const CExceptionEx* x : {e, static_cast<const CExceptionEx*>(copy.get())}) {
                const auto* dv = dynamic_cast<const CZuExceptionDV*>(x);
                ASSERT_NE(dv, nullptr);
                EXPECT_EQ(dv->GetRuntimeClass(), thrown->GetRuntimeClass());
                EXPECT_EQ(dv->GetCode(), thrown->GetCode());
                EXPECT_EQ(dv->GetPlainMessage(), thrown->GetPlainMessage());
                EXPECT_EQ(dv->GetDescription(), thrown->GetDescription());
                EXPECT_EQ(dv->GetErrorText(), thrown->GetErrorText());
                EXPECT_EQ(dv->GetOctetPos(), thrown->GetOctetPos());
                EXPECT_EQ(dv->GetVal(), a.val.get());
                EXPECT_EQ(thrown->GetVal(), thrownVal.get());
                ASSERT_EQ(dv->GetPath().GetSize(), thrown->GetPath().GetSize());
                for (int32_t j = 0; j < thrown->GetPath().GetSize(); ++j)
                    EXPECT_EQ(dv->GetPath()[j], thrown->GetPath()[j]);
            }
            EXPECT_EQ(typeid(*copy), typeid(CZuExceptionDV));
        }
        alive.push_back(std::move(a));
        // Lists released in random order and counts (values outlive their errors).
        const size_t limit = 1 + rng() % 24;
        while (alive.size() > limit) {
            const size_t at = rng() % alive.size();
            alive[at].errors.reset();
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    EXPECT_GT(kept, 2000);
}

// A structure of a lead field, the checksum member, a tail field and data, with the checksum
// member at whole and broken octets, of widths 4 to 64 bits, with covered stretches that hold
// all, part or none of the member.
TEST(ChecksumWrapper, ThePlaceholderCoversTheMemberWhereverItLies)
{
    struct Case
    {
        int lead, width;
        const char* firstCovered;
        const char* lastCovered;
    };
    const Case cases[] = {
        {0, 16, nullptr, nullptr},     {16, 16, nullptr, nullptr},    {8, 8, nullptr, nullptr},
        {24, 32, nullptr, nullptr},    {8, 64, nullptr, nullptr},     {4, 12, nullptr, nullptr},
        {3, 13, nullptr, nullptr},     {4, 4, nullptr, nullptr},      {12, 20, nullptr, nullptr},
        {16, 16, "Checksum", nullptr}, {16, 16, nullptr, "Checksum"}, {16, 16, "Tail", nullptr},
        {16, 16, nullptr, "Lead"},     {8, 24, "Lead", "Tail"},
    };
    const uint64_t placeholders[] = {0, 0xFFFFFFFFFFFFFFFFull, 0xA5C3F00F12345678ull, 1};
    for (const Case& c : cases) {
        for (const uint64_t placeholder : placeholders) {
            const int tail = 8 + (8 - (c.lead + c.width) % 8) % 8;
            CZuDTDInteger leadType(FALSE, c.lead > 0 ? c.lead : 8, TRUE, 0);
            CZuDTDInteger csType(FALSE, c.width, TRUE, 0);
            CZuDTDInteger tailType(FALSE, tail, TRUE, 0);
            CRestOctets rest;
            CheckedType st;
            if (c.lead > 0) CIPFamilyTypes::Add(st, "Lead", leadType);
            CIPFamilyTypes::Add(st, "Checksum", csType);
            CIPFamilyTypes::Add(st, "Tail", tailType);
            CIPFamilyTypes::Add(st, "Data", rest);
            st.SetChecksumMember(CZuValPath("Checksum"), RecordingChecksum, c.firstCovered, c.lastCovered, 1,
                                 placeholder, nullptr, 1, -1);
            const int headerBits = c.lead + c.width + tail;
            std::vector<int> data;
            for (int i = 0; i < headerBits / 8 + 5; ++i)
                data.push_back((i * 37 + 11) & 0xFF);
            const int64_t csFirst = c.lead;
            const int64_t csLast = c.lead + c.width - 1;
            const auto mbrStart = [&](const char* name) -> int64_t {
                const std::string n = name;
                return n == "Lead" ? 0 : n == "Checksum" ? csFirst : csLast + 1;
            };
            const auto mbrEnd = [&](const char* name) -> int64_t {
                const std::string n = name;
                return n == "Lead" ? c.lead : n == "Checksum" ? csLast + 1 : csLast + 1 + tail;
            };
            const int64_t first = c.firstCovered ? mbrStart(c.firstCovered) : 0;
            const int64_t last = c.lastCovered ? mbrEnd(c.lastCovered) : static_cast<int64_t>(data.size()) * 8;
            Seen().clear();
            auto v = NewDV(st);
            Decode(v.get(), FromOctets(data));
            SCOPED_TRACE(testing::Message()
                         << "lead " << c.lead << ", width " << c.width << ", covered "
                         << (c.firstCovered ? c.firstCovered : "-") << ".." << (c.lastCovered ? c.lastCovered : "-")
                         << ", placeholder " << std::hex << placeholder);
            if (first % 8 || last % 8) {
                EXPECT_TRUE(Seen().empty());
                continue;
            }
            EXPECT_EQ(Seen(), Expected(data, first, last, csFirst, csLast, placeholder));
        }
    }
}

// Two UDP types whose "Length" lies at different indexes, over IPv4 and IPv6 headers, used in
// turn: every checksum is the one of its own pseudo-header.
TEST(ChecksumWrapper, PseudoHeadersOfTypesInTurnReadTheirOwnMembers)
{
    CIPFamilyTypes t;
    SegmentType udp2;
    CIPFamilyTypes::Add(udp2, "Source Port", t.u16);
    CIPFamilyTypes::Add(udp2, "Destination Port", t.u16);
    CIPFamilyTypes::Add(udp2, "Spare", t.u16);
    CIPFamilyTypes::Add(udp2, "Length", t.u16);
    udp2.SetLastMemberAsLen(nullptr);
    CIPFamilyTypes::Add(udp2, "Checksum", t.u16);
    CIPFamilyTypes::Add(udp2, "Data", t.rest);
    udp2.SetLenRange(0, -1);
    udp2.SetChecksumMember(CZuValPath("Checksum"), UDPChecksumCallback, nullptr, nullptr, 1, 0, nullptr, 1, 0);

    auto ip4 = t.NewIPv4("10.0.0.1", "10.0.0.2", 17, {});
    auto ip6 = NewDV(t.ipv6);
    SetAddr(ip6.get(), "Source Address", "2001:db8::1");
    SetAddr(ip6.get(), "Destination Address", "2001:db8::2:3");
    const std::vector<BYTE> addr4 = {10, 0, 0, 1, 10, 0, 0, 2};
    std::vector<BYTE> addr6(32, 0);
    addr6[0] = addr6[16] = 0x20;
    addr6[1] = addr6[17] = 0x01;
    addr6[2] = addr6[18] = 0x0d;
    addr6[3] = addr6[19] = 0xb8;
    addr6[15] = 1;
    addr6[29] = 2;
    addr6[31] = 3;

    for (int round = 0; round < 3; ++round) {
        for (const bool v6 : {false, true}) {
            for (const CZuDTD* type : {static_cast<const CZuDTD*>(&t.udp), static_cast<const CZuDTD*>(&udp2)}) {
                const bool spare = type == &udp2;
                auto seg = NewDV(*type);
                SetInt(seg.get(), "Source Port", 1000 + round);
                SetInt(seg.get(), "Destination Port", 53);
                if (spare) SetInt(seg.get(), "Spare", 0x0F0F);
                SetOctets(seg.get(), "Data", {'q', static_cast<int>('0' + round), 7});
                CZuPDUNode node(v6 ? ip6.get() : ip4.get());
                CZuCurrentPDUNodeScope scope(&node);
                const auto out = Octets(Encode(seg.get()));
                const size_t csAt = spare ? 8 : 6;
                std::vector<BYTE> pseudo = v6 ? addr6 : addr4;
                const auto length = static_cast<BYTE>(out.size());
                if (v6)
                    pseudo.insert(pseudo.end(), {0, 0, 0, length, 0, 0, 0, 17});
                else
                    pseudo.insert(pseudo.end(), {0, 17, 0, length});
                const size_t segAt = pseudo.size();
                pseudo.insert(pseudo.end(), out.begin(), out.end());
                pseudo[segAt + csAt] = pseudo[segAt + csAt + 1] = 0;
                const WORD c = ZuInetChecksum(pseudo.data(), static_cast<int64_t>(pseudo.size()), 0);
                SCOPED_TRACE(testing::Message() << "round " << round << (v6 ? " IPv6" : " IPv4")
                                                << (spare ? ", Length fourth" : ", Length third"));
                EXPECT_EQ(out[csAt] << 8 | out[csAt + 1], c == 0 ? 0xFFFF : c);
                auto back = NewDV(*type);
                EXPECT_TRUE(Decode(back.get(), FromOctets(out)).empty());
            }
        }
    }
}
