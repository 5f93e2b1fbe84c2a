// Frames of the capture export's tests and benchmark: Ethernet II, IPv4 or IPv6, UDP with a DNS
// query, and a bare TCP acknowledgement.
#pragma once

#include "platform/Types.h"

#include <string>

namespace exportframes {

inline std::string Be16(int v)
{
    return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

inline std::string DnsQuery(int id)
{
    std::string q = Be16(id) + Be16(0x0100) + Be16(1) + Be16(0) + Be16(0) + Be16(0);
    q += std::string("\x01t\x04test\x00", 8);
    return q + Be16(1) + Be16(1);
}

inline std::string Ipv4(const BYTE (&src)[4], const BYTE (&dst)[4], int protocol, const std::string& payload)
{
    std::string h = std::string("\x45\x00", 2) + Be16(20 + static_cast<int>(payload.size())) + Be16(1) + Be16(0x4000) +
                    std::string{char(64), char(protocol)} + Be16(0);
    h.append(reinterpret_cast<const char*>(src), 4);
    h.append(reinterpret_cast<const char*>(dst), 4);
    uint32_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum += (static_cast<BYTE>(h[i]) << 8) | static_cast<BYTE>(h[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    const std::string check = Be16(~sum & 0xFFFF);
    h[10] = check[0];
    h[11] = check[1];
    return h + payload;
}

inline std::string Udp(int sport, int dport, const std::string& payload)
{
    return Be16(sport) + Be16(dport) + Be16(8 + static_cast<int>(payload.size())) + Be16(0) + payload;
}

inline std::string TcpAck(int sport, int dport)
{
    return Be16(sport) + Be16(dport) + std::string("\0\0\0\x01\0\0\0\x01", 8) + std::string("\x50\x10", 2) +
           Be16(1024) + Be16(0) + Be16(0);
}

inline std::string Ethernet(const std::string& ip, int etherType = 0x0800)
{
    return std::string("\x02\0\0\0\0\x02\x02\0\0\0\0\x01", 12) + Be16(etherType) + ip;
}

inline const BYTE kA[4] = {10, 0, 0, 1};
inline const BYTE kB[4] = {10, 0, 0, 2};

inline std::string DnsFrame(const BYTE (&src)[4], int sport, const BYTE (&dst)[4], int dport, int id = 7)
{
    return Ethernet(Ipv4(src, dst, 17, Udp(sport, dport, DnsQuery(id))));
}

inline std::string Ipv6DnsFrame()
{
    std::string h = std::string("\x60\0\0\0", 4);
    const std::string udp = Udp(5000, 53, DnsQuery(9));
    h += Be16(static_cast<int>(udp.size())) + std::string{char(17), char(64)};
    h += std::string(15, '\0') + "\x01";
    h += std::string(15, '\0') + "\x02";
    return Ethernet(h + udp, 0x86DD);
}

} // namespace exportframes
