// The link capture set-up record that the import settings and the trace settings carry: the
// set-up of a capture over up to 32 links, each with a receive and a transmit direction. This
// system does not capture from links; the record is built with its defaults, copied and stored
// with the settings records.
#pragma once

#include "foundation/net/SockAddr.h"
#include "platform/Types.h"

#include <array>
#include <cstdint>

struct LinkCaptureSetup
{
    static constexpr int kLinks = 32;

    // A peer address: empty by default, with its port kept beside it (an empty address of no
    // family holds no port of its own).
    struct CPeer
    {
        CSockAddr m_Address;
        uint16_t m_Port = 2142;
        uint32_t m_Value = 31;
        bool operator==(const CPeer& o) const
        {
            return m_Address == o.m_Address && m_Port == o.m_Port && m_Value == o.m_Value;
        }
    };

    LinkCaptureSetup();
    bool operator==(const LinkCaptureSetup& o) const = default;

    // Whether link i is enabled by default: links 0 and 1, and links 2 and 3 too when the top two
    // bits of the mode byte are 1 and 0.
    static bool DefaultEnabled(BYTE mode, int link);

    BYTE m_Mode = 0x80;
    std::array<std::array<BYTE, 40>, kLinks> m_LinkEntries{};
    uint32_t m_LinkEntryOption = 0x0F0F000D;
    std::array<BYTE, 1536> m_Reserved{};
    std::array<BYTE, kLinks> m_LinkEnabled{};
    std::array<uint16_t, 12> m_Values1{45000, 40000, 2000, 8200, 500, 45000, 1000, 1000, 0, 0, 10, 100};
    std::array<uint16_t, 6> m_Values2{0, 500, 50, 405, 1523, 2895};
    std::array<BYTE, 1024> m_Block{};
    std::array<std::array<BYTE, 6>, kLinks> m_LinkPairs{};
    // Per link: bytes 0 to 7 the receive direction's name, 8 to 15 the transmit direction's.
    std::array<std::array<char, 16>, kLinks> m_DirectionNames{};
    std::array<std::array<BYTE, 51>, kLinks> m_Ports{};
    std::array<std::array<BYTE, 135>, kLinks> m_Addresses{};
    std::array<BYTE, kLinks> m_LinkFlags{};
    std::array<BYTE, kLinks> m_LinkFlags2{};
    std::array<CPeer, kLinks> m_Peers{};
};
