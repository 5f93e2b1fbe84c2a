#include "tests/stack/support/DnsFrames.h"

#include <algorithm>
#include <string>

namespace stacktest {

namespace {

void Put16(CFrameBytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

void Put32(CFrameBytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v >> 16);
    Put16(b, at + 2, v & 0xFFFF);
}

} // namespace

CFrameBytes DnsQueryBytes(uint32_t n)
{
    CFrameBytes m(12, 0);
    Put16(m, 0, n & 0xFFFF);
    m[2] = 0x01; // RD
    Put16(m, 4, 1);
    std::string label = "host-" + std::to_string(n % 10000);
    m.push_back(static_cast<uint8_t>(label.size()));
    m.insert(m.end(), label.begin(), label.end());
    m.push_back(7);
    for (char c : std::string("example"))
        m.push_back(static_cast<uint8_t>(c));
    m.push_back(0);
    m.insert(m.end(), {0, 1, 0, 1});
    return m;
}

CFrameBytes EthIpv4Bytes(uint8_t proto, const CFrameBytes& l4, uint32_t n)
{
    CFrameBytes f(14 + 20, 0);
    f[5] = 1;
    f[11] = 2;
    Put16(f, 12, 0x0800);
    f[14] = 0x45;
    Put16(f, 16, static_cast<uint32_t>(20 + l4.size()));
    Put16(f, 18, n & 0xFFFF);
    f[22] = 64;
    f[23] = proto;
    Put32(f, 26, 0xC0000201);
    Put32(f, 30, 0xC0000202);
    f.resize(34 + l4.size());
    std::copy(l4.begin(), l4.end(), f.begin() + 34);
    return f;
}

CFrameBytes UdpDnsFrameBytes(uint32_t n)
{
    const CFrameBytes dns = DnsQueryBytes(n);
    CFrameBytes u(8, 0);
    Put16(u, 0, 1024 + n % 50000);
    Put16(u, 2, 53);
    Put16(u, 4, static_cast<uint32_t>(8 + dns.size()));
    u.insert(u.end(), dns.begin(), dns.end());
    return EthIpv4Bytes(17, u, n);
}

CFrameBytes TcpDnsFrameBytes(uint32_t n, std::vector<uint32_t>& seqs)
{
    const CFrameBytes dns = DnsQueryBytes(n);
    const uint32_t stream = n % 64;
    CFrameBytes t(20, 0);
    Put16(t, 0, 40000 + stream);
    Put16(t, 2, 53);
    Put32(t, 4, seqs[stream]);
    Put32(t, 8, 1);
    t[12] = 0x50;
    t[13] = 0x18;
    Put16(t, 14, 8192);
    t.push_back(static_cast<uint8_t>(dns.size() >> 8));
    t.push_back(static_cast<uint8_t>(dns.size()));
    t.insert(t.end(), dns.begin(), dns.end());
    seqs[stream] += static_cast<uint32_t>(dns.size() + 2);
    return EthIpv4Bytes(6, t, n);
}

} // namespace stacktest
