// Fixed-size strings and IP address types: wire sizes, display with range and value names,
// parsing, and the IPv6 text peculiarities.
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace ftest;

namespace {

std::unique_ptr<CZuDV> Addr(const CZuDTD& dtd, const char* text)
{
    auto v = NewDV(dtd);
    EXPECT_TRUE(v->FromStr(text, nullptr)) << text;
    return v;
}

// The display line with decorations (named values and ranges).
CString View(const CZuDV* v)
{
    return Text(v, 0);
}

} // namespace

TEST(FixedSizeStrings, OctetStringTakesItsFixedSize)
{
    CFixedSizeOctetStr six(6);
    auto v = NewDV(six);
    int32_t pos = 0;
    v->DecodeSpecific(FromOctets({1, 2, 3, 4, 5, 6, 7}), pos, 0);
    EXPECT_EQ(pos, 48);
    EXPECT_EQ(dynamic_cast<CZuDVSized*>(v.get())->GetSize(), 6);
    pos = 0;
    EXPECT_THROW(v->DecodeSpecific(FromOctets({1, 2, 3, 4, 5}), pos, 0), CExceptionEx);
    CFixedSizeOctetStr four(4);
    auto w = NewDV(four);
    dynamic_cast<CZuDVOctetStr*>(w.get())->SetSize(3);
    EXPECT_EQ(Encode(w.get()).GetLengthInBits(), 24u);
    std::unique_ptr<CZuDTD> copy(four.Clone(TRUE));
    EXPECT_EQ(dynamic_cast<CFixedSizeOctetStr*>(copy.get())->GetFixedSize(), 4);
}

TEST(FixedSizeStrings, CharacterStrings)
{
    CFixedSizeCharStr four(4);
    auto v = NewDV(four);
    int32_t pos = 0;
    v->DecodeSpecific(FromOctets({'Q', '0', '4', '3', 'x'}), pos, 0);
    EXPECT_EQ(pos, 32);
    EXPECT_EQ(dynamic_cast<CZuDVCharStr*>(v.get())->GetChars().GetAt(3), '3');

    struct Case
    {
        int32_t fill;
        std::vector<int> wire;
        int32_t decodedSize;
    };
    const Case cases[] = {{0, {'C', 'H', 'L', 0}, 3}, {0x20, {'a', ' ', 'b', ' '}, 3}, {0, {0, 0, 0, 0}, 0}};
    for (const Case& c : cases) {
        CCharStrWithFixedEncodingSize tag(4, c.fill);
        auto d = NewDV(tag);
        pos = 0;
        d->DecodeSpecific(FromOctets(c.wire), pos, 0);
        EXPECT_EQ(pos, 32);
        EXPECT_EQ(dynamic_cast<CZuDVSized*>(d.get())->GetSize(), c.decodedSize);
        EXPECT_EQ(Octets(Encode(d.get())), c.wire);
    }
    CCharStrWithFixedEncodingSize tag(4, 0);
    auto longer = NewDV(tag);
    dynamic_cast<CZuDVCharStr*>(longer.get())->SetChars(CZuCharString("ABCDE"));
    EXPECT_EQ(Encode(longer.get()).GetLengthInBits(), 40u);
}

TEST(IPAddress, DisplayNamesRangesAndNamedValues)
{
    const CIPv4Address& v4 = *CIPv4Address::GetShared();
    const CIPv6Address& v6 = *CIPv6Address::GetShared();
    struct Case
    {
        const CZuDTD* dtd;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {&v4, "10.1.2.3", "10.1.2.3 -> Private-Use"},
        {&v4, "8.8.8.8", "8.8.8.8"},
        {&v4, "127.0.0.1", "127.0.0.1 (loopback)"},
        {&v4, "127.0.0.5", "127.0.0.5"},
        {&v4, "0.0.0.0", "0.0.0.0 -> broadcast to current network"},
        {&v4, "192.0.0.5", "192.0.0.5 -> IPv4 Service Continuity Prefix"},
        {&v4, "192.0.0.170", "192.0.0.170 (NAT64/DNS64 Discovery)"},
        {&v4, "255.255.255.255", "255.255.255.255 (Limited broadcast)"},
        {&v6, "::", "::"},
        {&v6, "::1", "::1 (loopback)"},
        {&v6, "::2", "::2 -> IPv4-compatible Address"},
        {&v6, "fe80::1", "fe80::1 -> Link-Local Unicast, 6over4"},
        {&v6, "fe80::a8b3:f70a:73e5:edaa", "fe80::a8b3:f70a:73e5:edaa -> Link-Local Unicast"},
        {&v6, "2001:db8::1", "2001:db8::1 -> Documentation"},
        {&v6, "::ffff:1.2.3.4", "::ffff:1.2.3.4 -> IPv4-mapped Address"},
        {&v6, "2001:0DB8:0:0:1:0:0:1", "2001:db8::1:0:0:1 -> Documentation"},
    };
    for (const Case& c : cases) {
        auto v = Addr(*c.dtd, c.text);
        EXPECT_EQ(View(v.get()), c.shown) << c.text;
    }
    // Plain and quoted forms carry no decoration.
    auto lo = Addr(v4, "127.0.0.1");
    EXPECT_EQ(Text(lo.get(), 0x80), "127.0.0.1");
    EXPECT_EQ(Text(lo.get(), 0x13), "'127.0.0.1'");
    EXPECT_EQ(Text(lo.get(), 0x10), "\"127.0.0.1\"");
    // Without named values the loopback host is inside its own range and shown alone.
    CIPv4Address plain(FALSE);
    EXPECT_EQ(View(Addr(plain, "127.0.0.1").get()), "127.0.0.1");
    EXPECT_EQ(plain.GetNamedValCount(), 0);
    EXPECT_EQ(v4.GetNamedValCount(), 8);
    EXPECT_EQ(v6.GetNamedValCount(), 3);
}

TEST(IPAddress, ParsingChoosesTheFamilyAndReportsRangeErrors)
{
    CIPv46Address either;
    auto u = NewDV(either);
    CIPv6AddressPrefix prefix(0);
    // A type permitting both sizes: the prefix.
    auto p = NewDV(prefix);
    EXPECT_TRUE(p->FromStr("::ffff:1.2.3.4", nullptr));
    EXPECT_EQ(dynamic_cast<CZuDVSized*>(p.get())->GetSize(), 16);
    auto v4 = NewDV(*CIPv4Address::GetShared());
    bool rangeError = false;
    EXPECT_FALSE(dynamic_cast<CIPAddressVal*>(v4.get())->TryParse("1.2.3.256", rangeError));
    EXPECT_TRUE(rangeError);
    try {
        v4->FromStr("1.2.3.256", nullptr);
        ADD_FAILURE() << "no error";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
    // Hexadecimal octets go to the octet string's reader.
    EXPECT_TRUE(v4->FromStr("7F 00 00 01", nullptr));
    EXPECT_EQ(Text(v4.get(), 0x80), "127.0.0.1");
    // A 4-octet prefix value is never dotted; its kind name follows the smallest size.
    dynamic_cast<CZuDVOctetStr*>(p.get())->SetSize(4);
    EXPECT_EQ(dynamic_cast<CIPAddressVal*>(p.get())->GetAddrText(), "");
    EXPECT_EQ(p->GetKindName(), "IPv4 address");
    EXPECT_EQ(NewDV(*CIPv6Address::GetShared())->GetKindName(), "IPv6 address");
    EXPECT_EQ(CIPv4Address::GetShared()->GetSyntaxDescr(), "IPv4 address, e.g., '192.168.8.15'");
    EXPECT_EQ(CIPv6Address::GetShared()->GetKindDescr(), "an IPv6 address");
}

TEST(IPAddress, WireDecodingOfTheTypes)
{
    auto v6 = NewDV(*CIPv6Address::GetShared());
    int32_t pos = 0;
    std::vector<int> bytes(17, 0);
    bytes[15] = 1;
    v6->DecodeSpecific(FromOctets(bytes), pos, 0);
    EXPECT_EQ(pos, 128);
    EXPECT_EQ(Text(v6.get(), 0x80), "::1");
    // The union: IPv6 from 128 bits on.
    CIPv46Address either;
    for (UINT bits : {128u, 127u}) {
        CZuBitString in = FromOctets(std::vector<int>(16, 1));
        in.SetBitLength(bits);
        auto u = NewDV(either);
        pos = 0;
        try {
            u->DecodeSpecific(in, pos, 0);
        } catch (const CExceptionEx&) {
        }
        EXPECT_EQ(dynamic_cast<CZuDVUnion*>(u.get())->GetChosen(), bits == 128 ? 1 : 0);
    }
    // The prefix takes the rest of its data.
    auto p = NewDV(*CIPv6AddressPrefix::GetShared());
    pos = 0;
    p->DecodeSpecific(FromOctets({0x20, 0x01, 0x0d, 0xb8, 0xff}), pos, 0);
    EXPECT_EQ(dynamic_cast<CZuDVSized*>(p.get())->GetSize(), 5);
}

TEST(IPAddress, DetectIPv6Peculiarities)
{
    struct Case
    {
        const char* value;
        const char* text;
        int32_t mode;
        int32_t padding;
        int32_t lower;
        int32_t upper;
    };
    const Case cases[] = {
        {"fe80::1", "fe80::0:1", 1, 0, 1, 0},
        {"fe80::1", "FE80::1", 1, 0, 0, 1},
        {"2001:db8::1", "2001:0db8:0000:0000:0000:0000:0000:0001", 0, 1, 1, 0},
        {"fe80::", "fe80::0", 2, 0, 1, 0},
        {"1:0:1:1:1:1:1:1", "1::1:1:1:1:1:1", 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto v = Addr(*CIPv6Address::GetShared(), c.value);
        int32_t mode = 1, padding = 0, lower = 0, upper = 0;
        DetectIPv6AddrFormattingPeculiarities(c.text, v.get(), mode, padding, lower, upper);
        EXPECT_EQ(mode, c.mode) << c.text;
        EXPECT_EQ(padding, c.padding) << c.text;
        EXPECT_EQ(lower, c.lower) << c.text;
        EXPECT_EQ(upper, c.upper) << c.text;
    }
}

TEST(IPAddress, ApplyIPv6Peculiarities)
{
    struct Case
    {
        const char* value;
        int32_t mode;
        int32_t padding;
        const char* out;
    };
    const Case cases[] = {
        {"1::2", 0, 0, "1:0:0:0:0:0:0:2"},
        {"::", 0, 0, "0:0:0:0:0:0:0:0"},
        {"fe80::", 2, 0, "fe80::0"},
        {"1:0:1:1:1:1:1:1", 3, 0, "1::1:1:1:1:1:1"},
        {"1:0:1:0:1:1:1:1", 3, 0, "1:0:1:0:1:1:1:1"},
        {"fe80::1", 1, 1, "fe80::0001"},
        {"::ffff:1.2.3.4", 1, 1, "::ffff:1.2.3.4"},
        {"1::", 0, 1, "0001:0000:0000:0000:0000:0000:0000:0000"},
    };
    for (const Case& c : cases) {
        auto v = Addr(*CIPv6Address::GetShared(), c.value);
        CString text = dynamic_cast<CIPAddressVal*>(v.get())->GetAddrText();
        ApplyIPv6AddrFormattingPeculiarities(text, v.get(), c.mode, c.padding);
        EXPECT_EQ(text, c.out) << c.value;
    }
}

TEST(IPAddress, RangeTablesAreBuiltOnceWhenThreadsConstructTypesTogether)
{
    // Types constructed at the same moment on several threads, with the global locks off as
    // they are by default: the range tables are built once, and every type sees them whole.
    constexpr int kThreads = 8;
    constexpr int kRounds = 4;
    std::latch start(kThreads);
    std::vector<CString> shown(kThreads * kRounds);
    std::vector<int32_t> named(kThreads * kRounds);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int r = 0; r < kRounds; ++r) {
                const int i = t * kRounds + r;
                if (t % 2 == 0) {
                    CIPv4Address v4(TRUE);
                    named[i] = v4.GetNamedValCount();
                    auto v = NewDV(v4);
                    v->FromStr("10.1.2.3", nullptr);
                    shown[i] = Text(v.get(), 0);
                } else {
                    CIPv6Address v6;
                    named[i] = v6.GetNamedValCount();
                    auto v = NewDV(v6);
                    v->FromStr("2001:db8::1", nullptr);
                    shown[i] = Text(v.get(), 0);
                }
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(CIPv4Address::Table().GetSize(), 28);
    EXPECT_EQ(CIPv6Address::Table().GetSize(), 25);
    for (int t = 0; t < kThreads; ++t)
        for (int r = 0; r < kRounds; ++r) {
            const int i = t * kRounds + r;
            EXPECT_EQ(named[i], t % 2 == 0 ? 8 : 3) << "thread " << t;
            EXPECT_EQ(shown[i], t % 2 == 0 ? "10.1.2.3 -> Private-Use" : "2001:db8::1 -> Documentation")
                << "thread " << t;
        }
}
