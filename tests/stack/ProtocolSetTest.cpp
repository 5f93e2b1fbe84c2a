// The test protocol set registers, finishes and answers lookups by name and by descriptor.
#include "tests/stack/support/TestProtocolSet.h"

#include <gtest/gtest.h>

using namespace stacktest;

TEST(ProtocolSet, RegistersAndFinishes)
{
    CZuDataTypeRegistry reg(1, 0);
    CTestProtocolSet set(reg);
    reg.Finish(0x131C);
    EXPECT_TRUE(reg.IsFinished());
    EXPECT_EQ(reg.GetPCOCount(), 9);
    EXPECT_EQ(reg.FindPCO("ipv4"), set.ipv4);
    EXPECT_EQ(reg.FindPCO("TCP_IP_Control"), set.control);
    EXPECT_EQ(reg.FindRegisteredType(&set.udpDatagram)->GetQualifiedName(), CString("UDP.Datagram"));
}
