// The Internet checksum over 1,500 octets, and decoding and encoding a 1,500-octet IPv4+TCP
// packet through the wrapper stack with both checksums.
#include "tests/fieldtypes/FieldTestTypes.h"

#include <benchmark/benchmark.h>

using namespace ftest;

namespace {

// Encoding cache off: every encoding is made afresh.
constexpr DWORD kFresh = 0xFF000000u;

std::vector<BYTE> Octets1500()
{
    std::vector<BYTE> b(1500);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<BYTE>(i * 131 + 7);
    return b;
}

void BM_InternetChecksum1500(benchmark::State& state)
{
    const auto b = Octets1500();
    for (auto _ : state) {
        WORD c = ZuInetChecksum(b.data(), static_cast<int64_t>(b.size()), 0);
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1500);
}
BENCHMARK(BM_InternetChecksum1500);

struct CPacket
{
    CIPFamilyTypes types;
    std::unique_ptr<CZuDV> ip;
    std::unique_ptr<CZuDV> tcp;
    CZuBitString wire;
    CZuBitString segment;

    CPacket()
    {
        ip = types.NewIPv4("198.51.100.7", "203.0.113.9", 6, {});
        tcp = NewDV(types.tcp);
        SetInt(tcp.get(), "Source Port", 40000);
        SetInt(tcp.get(), "Destination Port", 443);
        SetInt(tcp.get(), "Sequence Number", 1);
        SetInt(tcp.get(), "Acknowledgment Number", 2);
        SetInt(tcp.get(), "Reserved", 0);
        SetInt(tcp.get(), "Flags", 0x18);
        SetInt(tcp.get(), "Window", 65535);
        SetInt(tcp.get(), "Urgent Pointer", 0);
        SetOctets(tcp.get(), "Options", {});
        SetOctets(tcp.get(), "Padding", {});
        std::vector<int> data(1460);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<int>(i * 7 & 0xFF);
        SetOctets(tcp.get(), "Data", data);
        CZuPDUNode node(ip.get());
        CZuCurrentPDUNodeScope scope(&node);
        tcp->EncodeSpecific(segment, kFresh);
        SetOctets(ip.get(), "Data", Octets(segment));
        ip->EncodeSpecific(wire, kFresh);
    }
};

void BM_DecodeIPv4Tcp1500(benchmark::State& state)
{
    CPacket p;
    if (p.wire.GetLengthInBits() != 1500 * 8) state.SkipWithError("packet size");
    for (auto _ : state) {
        auto ip = NewDV(p.types.ipv4);
        int32_t pos = 0;
        ip->DecodeSpecific(p.wire, pos, 0);
        CZuPDUNode node(ip.get());
        CZuCurrentPDUNodeScope scope(&node);
        auto tcp = NewDV(p.types.tcp);
        CZuBitString payload(&p.wire, 160);
        payload.SetBitLength(p.wire.GetLengthInBits() - 160);
        pos = 0;
        tcp->DecodeSpecific(payload, pos, 0);
        benchmark::DoNotOptimize(tcp.get());
    }
}
BENCHMARK(BM_DecodeIPv4Tcp1500);

// The same packet decoded again into the values of the previous decoding.
void BM_DecodeIPv4Tcp1500IntoExistingValues(benchmark::State& state)
{
    CPacket p;
    auto ip = NewDV(p.types.ipv4);
    auto tcp = NewDV(p.types.tcp);
    CZuBitString payload(&p.wire, 160);
    payload.SetBitLength(p.wire.GetLengthInBits() - 160);
    for (auto _ : state) {
        int32_t pos = 0;
        ip->DecodeSpecific(p.wire, pos, 0);
        CZuPDUNode node(ip.get());
        CZuCurrentPDUNodeScope scope(&node);
        pos = 0;
        tcp->DecodeSpecific(payload, pos, 0);
        benchmark::DoNotOptimize(tcp.get());
    }
}
BENCHMARK(BM_DecodeIPv4Tcp1500IntoExistingValues);

void BM_EncodeIPv4Tcp1500(benchmark::State& state)
{
    CPacket p;
    CZuPDUNode node(p.ip.get());
    for (auto _ : state) {
        CZuBitString seg;
        {
            CZuCurrentPDUNodeScope scope(&node);
            p.tcp->EncodeSpecific(seg, kFresh);
        }
        CZuBitString out;
        p.ip->EncodeSpecific(out, kFresh);
        benchmark::DoNotOptimize(out.GetData());
    }
}
BENCHMARK(BM_EncodeIPv4Tcp1500);

} // namespace

namespace {

// A DNS answer name that is a label and a compression pointer back to the question name.
void BM_DNSNameDecodeWithPointer(benchmark::State& state)
{
    CDNSDomainName* dn = CDNSDomainName::GetShared();
    std::vector<int> msg = {0x12, 0x34, 0x81, 0x80, 0,   1,   0, 1,   0,   0,   0, 0, 3,   'w', 'w', 'w', 7,    'e',
                            'x',  'a',  'm',  'p',  'l', 'e', 3, 'c', 'o', 'm', 0, 4, 'h', 'o', 's', 't', 0xC0, 12};
    const CZuBitString bits = FromOctets(msg);
    auto v = NewDV(*dn);
    for (auto _ : state) {
        int32_t pos = 29 * 8;
        dn->DecodeValSpecific(v.get(), bits, pos, 0x2000);
        benchmark::DoNotOptimize(pos);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DNSNameDecodeWithPointer);

} // namespace
