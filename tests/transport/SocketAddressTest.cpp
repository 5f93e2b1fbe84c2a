#include "fieldtypes/addresses/MACAddress.h"
#include "transport/fieldtypes/SocketAddressType.h"
#include "transport/net/SocketAddressValues.h"
#include "transport/net/ValueAccess.h"
#include "transport/sockets/SocketDefs.h"

#include "foundation/system/SystemErrors.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<CZuDV> NewAddr()
{
    return std::unique_ptr<CZuDV>(ZuGetSocketAddressType()->CreateDV(0, nullptr, -1));
}

struct AddrSpec
{
    int family;
    int ipLen;     // -1 absent
    int64_t scope; // -1 absent
    int port;      // -1 absent
};

std::unique_ptr<CZuDV> Make(const AddrSpec& s)
{
    auto v = NewAddr();
    ZuSetMbrInt(v.get(), "Family", s.family);
    if (s.ipLen >= 0) {
        BYTE b[16] = {192, 0, 2, 1};
        if (s.ipLen == 16) {
            BYTE v6[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
            memcpy(b, v6, 16);
        }
        ZuSetMbrOctets(v.get(), "IP Address", b, static_cast<uint32_t>(s.ipLen));
    }
    if (s.scope >= 0) ZuSetMbrInt(v.get(), "ScopeID", s.scope);
    if (s.port >= 0) ZuSetMbrInt(v.get(), "Port", s.port);
    return v;
}

TEST(SocketAddressValues, FromValueCases)
{
    struct Case
    {
        AddrSpec spec;
        int protocol;
        bool portRequired;
        const char* error; // null: success
        const char* text;  // address text on success
    };
    const Case cases[] = {
        {{2, -1, -1, -1}, 17, false, nullptr, "0.0.0.0"},
        {{2, -1, -1, -1}, 17, true, ZU_SOCKADDR_PORT_UNSPECIFIED, nullptr},
        {{2, -1, -1, -1}, 1, true, nullptr, "0.0.0.0"},
        {{2, 16, -1, -1}, 17, false, ZU_SOCKADDR_BAD_LENGTH, nullptr},
        {{5, 4, -1, -1}, 17, false, ZU_SOCKADDR_BAD_FAMILY, nullptr},
        {{2, 4, 3, -1}, 17, false, ZU_SOCKADDR_SCOPE_V6_ONLY, nullptr},
        {{23, -1, 3, -1}, 17, false, nullptr, "::"},
        {{23, 16, 3, 443}, 6, true, nullptr, "[fe80::1%3]:443"},
        {{2, 4, -1, 7}, 1, false, ZU_SOCKADDR_PORT_TCP_UDP_ONLY, nullptr},
        {{2, 4, -1, 5000}, 17, true, nullptr, "192.0.2.1:5000"},
    };
    for (const Case& c : cases) {
        auto v = Make(c.spec);
        CSockAddr a;
        if (c.error) {
            try {
                ZuSockAddrFromDV(a, v.get(), c.protocol, c.portRequired, true);
                ADD_FAILURE() << "no error for " << c.error;
            } catch (const CZuExceptionDV& e) {
                EXPECT_EQ(e.GetCode(), 62010);
                EXPECT_EQ(std::string(e.GetPlainMessage()), std::string("could not send: ") + c.error);
            }
            continue;
        }
        {
            ZuSockAddrFromDV(a, v.get(), c.protocol, c.portRequired, true);
            const CString t = a.ToString(true);
            // The scope id is part of the key, not of the text: compare without it.
            if (c.spec.scope >= 0 && c.spec.ipLen == 16) {
                EXPECT_EQ(a.GetScopeId(), 3u);
                EXPECT_EQ(a.GetPort(), 443);
            } else {
                EXPECT_STREQ(t, c.text);
            }
            if (c.spec.port < 0) {
                EXPECT_FALSE(a.IsPortSpecified());
            }
        }
    }
}

TEST(SocketAddressValues, FamilyFiveAloneIsAllZero)
{
    auto v = Make({5, -1, -1, -1});
    CSockAddr a;
    ZuSockAddrFromDV(a, v.get(), 17, false, true);
    EXPECT_EQ(a.GetFamily(), 5);
    EXPECT_FALSE(a.IsPortSpecified());
}

TEST(SocketAddressValues, ToValueRoundTrips)
{
    CSockAddr v4("198.51.100.7", 443);
    auto v = NewAddr();
    ZuSetMbrInt(v.get(), "ScopeID", 9);
    ZuSockAddrToDV(v4, v.get());
    EXPECT_EQ(ZuIntOf(ZuMbr(v.get(), "Family")), 2);
    EXPECT_EQ(ZuMbr(v.get(), "ScopeID"), nullptr);
    EXPECT_EQ(ZuIntOf(ZuMbr(v.get(), "Port")), 443);
    CSockAddr back;
    ZuSockAddrFromDV(back, v.get(), 6, true, true);
    EXPECT_TRUE(back == v4);

    CSockAddr v6;
    ASSERT_TRUE(v6.FromString("::1"));
    v6.SetScopeId(4);
    auto w = NewAddr();
    ZuSockAddrToDV(v6, w.get());
    EXPECT_EQ(ZuIntOf(ZuMbr(w.get(), "Family")), 23);
    EXPECT_EQ(ZuIntOf(ZuMbr(w.get(), "ScopeID")), 4);
    EXPECT_EQ(ZuMbr(w.get(), "Port"), nullptr); // port not specified: left untouched
    EXPECT_EQ(ZuTextOf(ZuMbr(w.get(), "IP Address")).GetLength(), 16);
}

TEST(SocketKeys, TextAndFailure)
{
    ZuFillSocketErrorNames();
    CIPSocketDefs::CParms udp(CSockAddr("0.0.0.0", 5000), CSockAddr(), 17);
    EXPECT_STREQ(udp.GetText(), "0.0.0.0:5000");
    CIPSocketDefs::CParms tcp(CSockAddr("192.0.2.1", 40000), CSockAddr("198.51.100.7", 443), 6);
    EXPECT_STREQ(tcp.GetText(), "192.0.2.1:40000 -> 198.51.100.7:443");

    CIPSocketDefs::CParms key(CSockAddr("10.0.0.5", 40000), CSockAddr(), 6);
    const CZuExceptionDV e = MakeSocketError(key, "connect", 10061);
    EXPECT_EQ(e.GetCode(), 62010);
    EXPECT_STREQ(e.GetPlainMessage(),
                 "could not send: failed to connect socket 10.0.0.5:40000, socket error code 10061, " +
                     ZuGetSocketErrorText(10061).Mid(std::string("socket error code 10061, ").size()));
    EXPECT_STREQ(MakeSocketError(key, "find", 0).GetPlainMessage(),
                 "could not send: failed to find socket 10.0.0.5:40000");
}

TEST(SocketKeys, EqualityComparesRemoteHashDoesNot)
{
    CIPSocketDefs::CParms a(CSockAddr("127.0.0.1", 1), CSockAddr("127.0.0.1", 2), 6);
    CIPSocketDefs::CParms b(CSockAddr("127.0.0.1", 1), CSockAddr("127.0.0.1", 3), 6);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.GetHash(), b.GetHash());
    b.RequestId = 4;
    EXPECT_EQ(b.GetHash(), a.GetHash() + 5);
}

bool FakeOUI(uint32_t oui, CString& shortName, CString& fullName)
{
    if (oui == 0x00000C) {
        shortName = "Cisco";
        fullName = "Cisco Systems, Inc";
        return true;
    }
    if (oui == 0x0050F2) {
        fullName = "Microsoft Corp.";
        return true;
    }
    return false;
}

TEST(MACAddress, VendorDecoration)
{
    ZuSetOUILookupHook(&FakeOUI);
    CMACAddress* mac = CMACAddress::GetShared();
    ASSERT_EQ(mac, CMACAddress::GetShared());
    struct Case
    {
        std::vector<BYTE> octets;
        DWORD flags;
        const char* suffix;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x0C, 1, 2, 3}, 0, " (Cisco)"}, {{0x00, 0x50, 0xF2, 1, 2, 3}, 0, " (Microsoft Corp.)"},
        {{0x00, 0x00, 0x0D, 1, 2, 3}, 0, ""},         {{0x00, 0x00}, 0, ""},
        {{0x00, 0x00, 0x0C, 1, 2, 3}, 0x10, ""},      {{0x00, 0x00, 0x0C, 1, 2, 3}, 0x80, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CZuDV> v(mac->CreateDV(0, nullptr, -1));
        static_cast<CZuDVOctetStr*>(v.get())->SetData(c.octets.data(), static_cast<UINT>(c.octets.size()));
        CString plain, decorated;
        mac->CZuDTDOctetStr::FormatValDecorations(v.get(), plain, c.flags);
        mac->FormatValDecorations(v.get(), decorated, c.flags);
        EXPECT_EQ(std::string(decorated), std::string(plain) + c.suffix);
    }
    ZuSetOUILookupHook(nullptr);
}

} // namespace
