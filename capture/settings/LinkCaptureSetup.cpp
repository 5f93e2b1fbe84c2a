#include "capture/settings/LinkCaptureSetup.h"

#include <cstdio>

namespace {
template <size_t N> void Put32(std::array<BYTE, N>& bytes, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<BYTE>(v >> (8 * i));
}
template <size_t N> void Put16(std::array<BYTE, N>& bytes, size_t at, uint16_t v)
{
    bytes[at] = static_cast<BYTE>(v);
    bytes[at + 1] = static_cast<BYTE>(v >> 8);
}
} // namespace

bool LinkCaptureSetup::DefaultEnabled(BYTE mode, int link)
{
    return link < 2 || ((mode & 0xC0) == 0x80 && link < 4);
}

LinkCaptureSetup::LinkCaptureSetup()
{
    m_Block.fill(7);
    for (int i = 0; i < kLinks; ++i) {
        auto& entry = m_LinkEntries[static_cast<size_t>(i)];
        entry[1] = 3;
        entry[2] = 1;
        entry[8] = 80;
        entry[39] = 7;
        m_LinkPairs[static_cast<size_t>(i)] = {0, 100, 1, 0, 0, 1};
        auto& names = m_DirectionNames[static_cast<size_t>(i)];
        std::snprintf(names.data(), 8, "%s%d", "Rx", i + 1);
        std::snprintf(names.data() + 8, 8, "%s%d", "Tx", i + 1);
        auto& port = m_Ports[static_cast<size_t>(i)];
        Put32(port, 0, 0x01000001);
        Put32(port, 4, 0x00017800);
        Put16(port, 8, 0x0100);
        auto& address = m_Addresses[static_cast<size_t>(i)];
        Put32(address, 0, 1);
        Put16(address, 4, 2);
        Put32(address, 45, 0x7F000000);
        m_LinkFlags[static_cast<size_t>(i)] = 1;
        m_LinkFlags2[static_cast<size_t>(i)] = 0;
        m_LinkEnabled[static_cast<size_t>(i)] = DefaultEnabled(m_Mode, i) ? 1 : 0;
        CPeer& peer = m_Peers[static_cast<size_t>(i)];
        peer.m_Port = 2142;
        peer.m_Value = entry[6] != 0 ? 24 : 31;
    }
}
