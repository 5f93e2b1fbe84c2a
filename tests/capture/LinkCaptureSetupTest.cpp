// The link capture set-up record's defaults: direction names, enabled links by mode byte, peer
// addresses, the fixed parts of every link, and copies comparing equal.
#include "capture/settings/LinkCaptureSetup.h"

#include <gtest/gtest.h>

#include <string>

TEST(LinkCaptureSetupTest, Defaults)
{
    const LinkCaptureSetup s;
    EXPECT_EQ(0x80, s.m_Mode);
    for (int i = 0; i < LinkCaptureSetup::kLinks; ++i) {
        SCOPED_TRACE(i);
        const auto& names = s.m_DirectionNames[static_cast<size_t>(i)];
        EXPECT_EQ("Rx" + std::to_string(i + 1), std::string(names.data()));
        EXPECT_EQ("Tx" + std::to_string(i + 1), std::string(names.data() + 8));
        EXPECT_EQ(i < 4 ? 1 : 0, s.m_LinkEnabled[static_cast<size_t>(i)]);
        EXPECT_EQ(2142, s.m_Peers[static_cast<size_t>(i)].m_Port);
        EXPECT_EQ(31u, s.m_Peers[static_cast<size_t>(i)].m_Value);
        EXPECT_TRUE(s.m_Peers[static_cast<size_t>(i)].m_Address.IsEmpty());
        const auto& e = s.m_LinkEntries[static_cast<size_t>(i)];
        EXPECT_EQ(3, e[1]);
        EXPECT_EQ(1, e[2]);
        EXPECT_EQ(80, e[8]);
        EXPECT_EQ(7, e[39]);
        EXPECT_EQ(0x7F, s.m_Addresses[static_cast<size_t>(i)][48]) << "0x7F000000 little-endian at byte 45";
    }
    EXPECT_EQ("Rx32", std::string(s.m_DirectionNames[31].data()));
    EXPECT_EQ(0x0F0F000Du, s.m_LinkEntryOption);
    EXPECT_EQ(45000, s.m_Values1[0]);
    EXPECT_EQ(2895, s.m_Values2[5]);
    EXPECT_EQ(7, s.m_Block[1023]);
    LinkCaptureSetup copy = s;
    EXPECT_TRUE(copy == s);
    copy.m_LinkEnabled[5] = 1;
    EXPECT_FALSE(copy == s);
}

TEST(LinkCaptureSetupTest, EnabledLinksByModeByte)
{
    struct Case
    {
        BYTE mode;
        int link;
        bool enabled;
    };
    const Case cases[] = {{0x80, 3, true}, {0x80, 4, false}, {0xC0, 2, false}, {0x40, 3, false},
                          {0x00, 1, true}, {0xBF, 3, true},  {0x00, 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.enabled, LinkCaptureSetup::DefaultEnabled(c.mode, c.link)) << int(c.mode) << " " << c.link;
}
