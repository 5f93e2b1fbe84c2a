// Raw IPv4 datagrams that 'TCP/IP Control' receives are decoded with the IP family's IPv4 type
// through the hook that the family installs: an incorrect header checksum is kept, every other
// error drops the datagram. A raw socket opened through the primitives gets the datagram's data.
#include "tests/ip/IPTestSupport.h"

#include "transport/net/ValueAccess.h"
#include "transport/transceivers/IPControlTransceiver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using iptest::Bytes;

// An IPv4 datagram of protocol 253 from 127.0.0.1 to 127.0.0.1 with the payload; the header
// checksum is right unless spoiled.
Bytes Datagram(const Bytes& payload, bool spoilChecksum = false)
{
    Bytes d = {0x45, 0x00, 0, 0, 0x12, 0x34, 0x40, 0x00, 64, 253, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
    const size_t total = d.size() + payload.size();
    d[2] = static_cast<uint8_t>(total >> 8);
    d[3] = static_cast<uint8_t>(total);
    uint32_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum += static_cast<uint32_t>(d[i] << 8 | d[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    const uint16_t check = static_cast<uint16_t>(~sum ^ (spoilChecksum ? 0x0101 : 0));
    d[10] = static_cast<uint8_t>(check >> 8);
    d[11] = static_cast<uint8_t>(check);
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

Bytes Decoded(const Bytes& datagram, bool& ok, std::string& error)
{
    CZuBitString data;
    CString text;
    const ZuRawIPv4DecodeFn decode = ZuGetRawIPv4DecodeHook();
    ok = decode && decode(datagram.data(), static_cast<uint32_t>(datagram.size()), data, text);
    error = text.GetString();
    return Bytes(data.GetData(), data.GetData() + data.GetLengthInBytes());
}

TEST(RawIPv4Receive, TheFamilysIPv4TypeDecodesTheDatagram)
{
    iptest::CFamily family;
    ASSERT_NE(ZuGetRawIPv4DecodeHook(), nullptr);
    bool ok = false;
    std::string error;
    EXPECT_EQ(Decoded(Datagram({'a', 'b', 'c'}), ok, error), (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(ok) << error;
    // An incorrect header checksum keeps the datagram.
    EXPECT_EQ(Decoded(Datagram({'x', 'y'}, true), ok, error), (Bytes{'x', 'y'}));
    EXPECT_TRUE(ok) << error;
    // Options past the end: any other error drops it.
    Bytes bad = Datagram({'a'});
    bad[0] = 0x4F; // IHL 60 octets in a 21-octet datagram
    Decoded(bad, ok, error);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    Decoded(Bytes{0x45, 0x00}, ok, error);
    EXPECT_FALSE(ok);
}

TEST(RawIPv4Receive, TheHookGoesWithTheFamily)
{
    {
        iptest::CFamily family;
    }
    EXPECT_EQ(ZuGetRawIPv4DecodeHook(), nullptr);
}

class CNoInterrupt : public CZuInterrupter
{
public:
    BOOL CheckInterrupt() override { return FALSE; }
};

TEST(RawIPv4Receive, ARawSocketOfTcpIpControlGetsTheDatagramsData)
{
    iptest::CFamily family;
    CZuPCO* control = family.ip.m_pTCPIPControl;
    CZuPCO::CTransceiver* x = control->GetTransceivers()[0];
    CZuPCO::CTransceiver::CStateMap states;
    CNoInterrupt interrupt;
    ASSERT_EQ(x->On(states, nullptr, 1, &interrupt), 1);
    std::unique_ptr<CZuDV> open(control->FindRegisteredType("Open Request")->GetType()->CreateDV(0, nullptr, -1));
    ZuSetMbrInt(open.get(), "Protocol", 253);
    CZuDV* local = ZuMakeMbr(open.get(), "Local Address");
    ZuSetMbrInt(local, "Family", 2);
    const uint8_t loopback[] = {127, 0, 0, 1};
    ZuSetMbrOctets(local, "IP Address", loopback, 4);
    try {
        x->TX(states, &interrupt, open.get(), nullptr, 0);
    } catch (const CExceptionEx& e) {
        x->Off(states, nullptr);
        GTEST_SKIP() << "no raw socket here: " << e.GetErrorText().GetString();
    }
    // The confirm first, then the datagram sent by a raw socket of our own.
    const int s = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    ASSERT_GE(s, 0);
    const Bytes datagram = Datagram({'r', 'a', 'w'});
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Bytes data;
    bool confirmed = false;
    for (int i = 0; i < 300 && data.empty(); ++i) {
        BOOL activity = FALSE, kept = FALSE;
        std::unique_ptr<CZuDV> got(x->RX(states, 10, 0, &activity, &kept));
        if (got && kept) got.release();
        if (got && control->FindRegisteredTypeIndex(got->GetDTD()) ==
                       control->FindRegisteredTypeIndex(control->FindRegisteredType("Open Confirm")->GetType())) {
            confirmed = true;
            ASSERT_EQ(sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                      static_cast<ssize_t>(datagram.size()));
        } else if (got) {
            data = iptest::Octets(got.get(), "Data");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(s);
    x->Off(states, nullptr);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(data, (Bytes{'r', 'a', 'w'}));
}

} // namespace
