#include "transport/checksums/Crc.h"
#include "transport/net/Dscp.h"

#include "../support/ExternalTool.h"
#include "../support/TraceTail.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

const BYTE kDigits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc32, CheckValueComesBackOctetReversed)
{
    EXPECT_EQ(ZuCrc32(kDigits, 9), 0x2639F4CBu);
    EXPECT_EQ(ZuCrc32(nullptr, 0), 0u);
}

TEST(Crc16, XmodemOfDigitsWithTwoZeroOctets)
{
    WORD crc = 0;
    for (BYTE b : kDigits)
        ZuCrc16Byte(nullptr, b, crc);
    ZuCrc16Byte(nullptr, 0, crc);
    ZuCrc16Byte(nullptr, 0, crc);
    EXPECT_EQ(crc, 0x31C3);
}

TEST(Crc32, AgreesWithPythonZlib)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string data;
    for (int i = 0; i < 1500; ++i)
        data.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    std::string out;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", "import sys,zlib; print(zlib.crc32(sys.stdin.buffer.read()))"},
                            data, out),
              0);
    const uint32_t expected = static_cast<uint32_t>(std::stoul(out));
    EXPECT_EQ(__builtin_bswap32(ZuCrc32(reinterpret_cast<const BYTE*>(data.data()), 1500)), expected);
}

TEST(Dscp, MarksTheSocketPerFamily)
{
    for (int family : {ZU_AF_INET, ZU_AF_INET6}) {
        const int s = socket(ZuFamilyToNative(family), SOCK_DGRAM, 0);
        ASSERT_GE(s, 0);
        CSockAddr to;
        ASSERT_TRUE(to.FromString(family == ZU_AF_INET ? "127.0.0.1:9" : "[::1]:9"));
        EXPECT_TRUE(ZuSetSocketDSCP(ZuQoSCreateHandle(), s, to, 46));
        int tclass = 0;
        socklen_t len = sizeof tclass;
        if (family == ZU_AF_INET)
            getsockopt(s, IPPROTO_IP, IP_TOS, &tclass, &len);
        else
            getsockopt(s, IPPROTO_IPV6, IPV6_TCLASS, &tclass, &len);
        EXPECT_EQ(tclass, 46 << 2);
        close(s);
    }
}

TEST(Dscp, FailureTracesTheFlowLine)
{
    CZuTraceTail trace;
    if (!trace.IsAvailable()) GTEST_SKIP() << "tracing is off";
    CSockAddr to;
    ASSERT_TRUE(to.FromString("127.0.0.1:9"));
    EXPECT_FALSE(ZuSetSocketDSCP(ZuQoSCreateHandle(), -1, to, 10));
    EXPECT_FALSE(ZuSetSocketDSCP(0, 0, to, 10));
    EXPECT_EQ(trace.MessagesWith("WARNING: QOSAddSocketToFlow() failed, GetLastError()=").size(), 2u);
}

} // namespace
