// IPv4, UDP and TCP header types built with the definition-building calls, and a small reader
// of classic pcap files. Shared by the capture test and the encoding benchmark.
#pragma once

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/DVStrings.h"

#include <memory>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace iptypes {

inline CZuDV* Ptr(const std::unique_ptr<CZuDV>& p)
{
    return p.get();
}

struct CHeaderTypes
{
    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDInteger u2{FALSE, 2, TRUE, 0};
    CZuDTDInteger u3{FALSE, 3, TRUE, 0};
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u6{FALSE, 6, TRUE, 0};
    CZuDTDInteger u9{FALSE, 9, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u13{FALSE, 13, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDTDOctetStr options;
    CZuDTDStruct ip;
    CZuDTDStruct udp;
    CZuDTDStruct tcp;
    CZuDTDStruct ipUdp; // {ip, udp}

    CHeaderTypes()
    {
        Add(ip, "version", u4);
        Add(ip, "ihl", u4);
        Add(ip, "dscp", u6);
        Add(ip, "ecn", u2);
        Add(ip, "totalLength", u16);
        Add(ip, "id", u16);
        Add(ip, "flags", u3);
        Add(ip, "fragmentOffset", u13);
        Add(ip, "ttl", u8);
        Add(ip, "protocol", u8);
        Add(ip, "checksum", u16);
        Add(ip, "source", u32);
        Add(ip, "destination", u32);
        ip.AddSizedMbr(CZuIdentified("options"), &options, "ihl",
                       ip.Adopt(new CZuDTDMembered::CSizeDepLinear(4, 1, -20)));
        Add(udp, "sourcePort", u16);
        Add(udp, "destinationPort", u16);
        Add(udp, "length", u16);
        Add(udp, "checksum", u16);
        Add(tcp, "sourcePort", u16);
        Add(tcp, "destinationPort", u16);
        Add(tcp, "sequenceNumber", u32);
        Add(tcp, "acknowledgementNumber", u32);
        Add(tcp, "dataOffset", u4);
        Add(tcp, "reserved", u3);
        Add(tcp, "flags", u9);
        Add(tcp, "window", u16);
        Add(tcp, "checksum", u16);
        Add(tcp, "urgentPointer", u16);
        tcp.AddSizedMbr(CZuIdentified("options"), &options, "dataOffset",
                        tcp.Adopt(new CZuDTDMembered::CSizeDepLinear(4, 1, -20)));
        ipUdp.AddMbr(CZuIdentified("ip"), &ip, FALSE, nullptr);
        ipUdp.AddMbr(CZuIdentified("udp"), &udp, FALSE, nullptr);
    }

private:
    static void Add(CZuDTDStruct& s, const char* name, CZuDTD& t) { s.AddMbr(CZuIdentified(name), &t, FALSE, nullptr); }
};

// One frame of a capture: its link type and bytes.
struct CFrame
{
    uint32_t linkType = 0;
    std::vector<uint8_t> bytes;
};

// The frames of a classic pcap file (either byte order, micro- or nanosecond magic).
inline std::vector<CFrame> ReadPcap(const std::string& path)
{
    std::vector<CFrame> frames;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return frames;
    std::vector<uint8_t> data;
    uint8_t buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    if (data.size() < 24) return frames;
    const uint32_t magic = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    const bool swapped = magic == 0xD4C3B2A1u || magic == 0x4D3CB2A1u;
    auto u32 = [&](size_t at) -> uint32_t {
        const uint32_t le =
            data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
        return swapped ? __builtin_bswap32(le) : le;
    };
    const uint32_t linkType = u32(20);
    for (size_t at = 24; at + 16 <= data.size();) {
        const uint32_t caplen = u32(at + 8);
        at += 16;
        if (caplen > data.size() - at) break;
        frames.push_back(CFrame{linkType, std::vector<uint8_t>(data.begin() + static_cast<int64_t>(at),
                                                               data.begin() + static_cast<int64_t>(at + caplen))});
        at += caplen;
    }
    return frames;
}

// Offset of the IPv4 header in a frame (Ethernet, raw IP, Linux cooked), -1 when not IPv4.
inline int32_t IpOffset(const CFrame& fr)
{
    switch (fr.linkType) {
    case 1: // Ethernet
        return fr.bytes.size() > 14 && fr.bytes[12] == 0x08 && fr.bytes[13] == 0x00 ? 14 : -1;
    case 101: // raw IP
        return 0;
    case 113: // Linux cooked capture
        return fr.bytes.size() > 16 && fr.bytes[14] == 0x08 && fr.bytes[15] == 0x00 ? 16 : -1;
    default: return -1;
    }
}

} // namespace iptypes
