#include "tests/stack/support/SendFixture.h"

#include <cstdio>
#include <cstring>

namespace stacktest {

CSendFixture::CSendFixture()
{
    CZuDataTypeRegistry::ResetEventCodeRanges();
    set = std::make_unique<CTestProtocolSet>(reg, CTestProtocolSet::kForSending);
    reg.Finish(0);
    ZuSetCurrentRegistry(&reg);
}

CSendFixture::~CSendFixture()
{
    ZuSetCurrentRegistry(nullptr);
    // The process-wide list of event-code ranges points into this set.
    CZuDataTypeRegistry::ResetEventCodeRanges();
}

void SetMbr(CZuDV* val, const char* name, int64_t number)
{
    CZuDVRef(val, 0).GetSubValByName(name).SetVal(number);
}

void SetMbrBytes(CZuDV* val, const char* name, const std::vector<uint8_t>& bytes)
{
    CZuDVRef(val, 0).GetSubValByName(name).SetBits(CZuBitString(bytes.data(), static_cast<int>(bytes.size())));
}

CZuDV* CSendFixture::NewDnsQuery(uint16_t id, const char* name) const
{
    return FillDnsQuery(set->dnsMessage.CreateDV(0, nullptr, -1).release(), id, name);
}

CZuDV* CSendFixture::NewDnsTcpQuery(uint16_t id, const char* name) const
{
    CZuDV* v = set->dnsTcpMessage.CreateDV(0, nullptr, -1).release();
    SetMbr(v, "Length", 12);
    return FillDnsQuery(v, id, name);
}

CZuDV* CSendFixture::NewTcp(uint16_t sport, uint16_t dport) const
{
    CZuDV* v = set->tcpSegment.CreateDV(0, nullptr, -1).release();
    SetMbr(v, "Source Port", sport);
    SetMbr(v, "Destination Port", dport);
    SetMbr(v, "Sequence Number", 1000);
    SetMbr(v, "Acknowledgment Number", 0);
    SetMbr(v, "Data Offset", 5);
    CZuDV* flags = CZuDVRef(v, 0).GetSubValByName("Flags").GetVal();
    for (const char* f : {"Reserved", "AE", "CWR", "ECE", "URG", "ACK", "RST", "SYN", "FIN"})
        SetMbr(flags, f, 0);
    SetMbr(flags, "PSH", 1);
    SetMbr(v, "Window", 8192);
    SetMbr(v, "Checksum", 0);
    SetMbr(v, "Urgent Pointer", 0);
    SetMbrBytes(v, "Options", {});
    SetMbrBytes(v, "Data", {});
    return v;
}

CZuDV* CSendFixture::FillDnsQuery(CZuDV* v, uint16_t id, const char* name)
{
    SetMbr(v, "ID", id);
    CZuDV* flags = CZuDVRef(v, 0).GetSubValByName("Flags").GetVal();
    for (const char* f : {"QR", "Opcode", "AA", "TC", "RA", "Z", "RCODE"})
        SetMbr(flags, f, 0);
    SetMbr(flags, "RD", 1);
    SetMbr(v, "QDCOUNT", 1);
    SetMbr(v, "ANCOUNT", 0);
    SetMbr(v, "NSCOUNT", 0);
    SetMbr(v, "ARCOUNT", 0);
    std::vector<uint8_t> body;
    const char* p = name;
    while (*p) {
        const char* dot = std::strchr(p, '.');
        const size_t n = dot ? static_cast<size_t>(dot - p) : std::strlen(p);
        body.push_back(static_cast<uint8_t>(n));
        body.insert(body.end(), p, p + n);
        p += n;
        if (*p == '.') ++p;
    }
    body.insert(body.end(), {0, 0, 1, 0, 1}); // root, type A, class IN
    SetMbrBytes(v, "Body", body);
    return v;
}

CZuDV* CSendFixture::NewUdp(uint16_t sport, uint16_t dport) const
{
    CZuDV* v = set->udpDatagram.CreateDV(0, nullptr, -1).release();
    SetMbr(v, "Source Port", sport);
    SetMbr(v, "Destination Port", dport);
    SetMbr(v, "Length", 8);
    SetMbr(v, "Checksum", 0);
    SetMbrBytes(v, "Data", {});
    return v;
}

CZuDV* CSendFixture::NewIpv4(uint32_t src, uint32_t dst) const
{
    CZuDV* v = set->ipv4Packet.CreateDV(0, nullptr, -1).release();
    SetMbr(v, "Version", 4);
    SetMbr(v, "IHL", 5);
    SetMbr(v, "DSCP", 0);
    SetMbr(v, "ECN", 0);
    SetMbr(v, "Total Length", 20);
    SetMbr(v, "Identification", 0x1234);
    SetMbr(v, "Flags", 2);
    SetMbr(v, "Fragment Offset", 0);
    SetMbr(v, "TTL", 64);
    SetMbr(v, "Protocol", 17);
    SetMbr(v, "Header Checksum", 0);
    SetMbr(v, "Source Address", src);
    SetMbr(v, "Destination Address", dst);
    SetMbrBytes(v, "Options", {});
    SetMbrBytes(v, "Data", {});
    return v;
}

CZuDV* CSendFixture::NewEth() const
{
    CZuDV* v = set->ethFrame.CreateDV(0, nullptr, -1).release();
    SetMbr(v, "Destination", 0x020000000002);
    SetMbr(v, "Source", 0x020000000001);
    SetMbr(v, "EtherType", 0x0800);
    SetMbrBytes(v, "Data", {});
    return v;
}

std::vector<uint8_t> CSendFixture::Bytes(const CZuDV* val)
{
    CZuBitString bits;
    val->Encode(bits, 0);
    const BYTE* p = bits.GetData();
    return std::vector<uint8_t>(p, p + bits.GetLengthInBytes());
}

bool WritePcap(const std::string& path, const std::vector<std::vector<uint8_t>>& frames)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    u32(0xA1B2C3D4);
    u16(2);
    u16(4);
    u32(0);
    u32(0);
    u32(65535);
    u32(1);
    uint32_t t = 1700000000;
    for (const auto& fr : frames) {
        u32(t++);
        u32(0);
        u32(static_cast<uint32_t>(fr.size()));
        u32(static_cast<uint32_t>(fr.size()));
        std::fwrite(fr.data(), 1, fr.size(), f);
    }
    return std::fclose(f) == 0;
}

} // namespace stacktest
