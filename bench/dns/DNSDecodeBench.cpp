// DNS messages at the PCOs of the DNS definitions: decoding 100,000 responses of dnsmasq (A, CNAME,
// MX, TXT, PTR, NXDOMAIN) in process from memory (no peer), and the same responses in a capture
// file decoded whole process against whole process by our decoding program and tshark in the same
// run (DNSBenchSupport.h; fields: ours DNS/ID, the question names and the answers' A addresses,
// tshark dns.id, dns.qry.name, dns.a); encoding with "Preserve" a response of 50 compressed names; the stream framing
// over 1,000 messages in one segment; the whole DNS builder: its construction time, heap allocations and the record
// types of each set.
#include "DNSBenchSupport.h"
#include "bench/support/AllocCounter.h"
#include "datatypes/records/IORecords.h"
#include "protocols/dns/dns.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace dnsbench;

// Responses that dnsmasq gave to dig for a local zone.
const char* const kResponses[] = {
    "46438580000100010000000003777777036c6162076578616d706c650000010001c00c00010001000000000004c000020a",
    "bef38580000100020000000003776562036c6162076578616d706c650000010001c00c0005000100000000001103777777036c616207657861"
    "6d706c6500c02d00010001000000000004c000020a",
    "0d6585800001000100000001036c6162076578616d706c6500000f0001c00c000f0001000000000014000a046d61696c036c6162076578616d"
    "706c6500c02b00010001000000000004c0000219",
    "656685800001000100000000036c6162076578616d706c650000100001c00c0010000100000000001a0b763d73706631202d616c6c0d736563"
    "6f6e6420737472696e67",
    "56ad85800001000100000000023130013201300331393207696e2d61646472046172706100000c0001c00c000c000100000000001103777777"
    "036c6162076578616d706c6500",
    "115584800001000100000000026462036c6162076578616d706c650000010001c00c00010001000000000004c000020b",
    "03c381830001000000000000076e6f7468657265036c6162076578616d706c650000010001",
};

constexpr int kMessages = 100000;

void BM_DNSDecodeResponses(benchmark::State& state)
{
    const CZuDTD* type = Set().Response();
    std::vector<CZuBitString> msgs;
    for (const char* hex : kResponses)
        msgs.push_back(Bits(FromHex(hex)));
    DecodeInTurn(state, std::vector<const CZuDTD*>(msgs.size(), type), msgs, kMessages);
}
BENCHMARK(BM_DNSDecodeResponses)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same 100,000 responses in a capture file, whole process against whole process.
void BM_DNSResponsesWholeProcessVsTshark(benchmark::State& state)
{
    WholeProcessVsTshark(state, std::vector<std::string>(std::begin(kResponses), std::end(kResponses)), kMessages,
                         {"DNS/ID", "DNS/Question/.+/QNAME", "DNS/Answer/.+/RDATA/A"},
                         {"dns.id", "dns.qry.name", "dns.a"});
}
BENCHMARK(BM_DNSResponsesWholeProcessVsTshark)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// A response of one question and 50 A records, each owner name a label and a pointer.
Bytes FiftyNames()
{
    Bytes b = FromHex("1234818000010032000000000377777707657861"
                      "6d706c6503636f6d0000010001");
    for (int i = 0; i < 50; ++i) {
        std::string label = std::to_string(i);
        label.insert(label.begin(), 'h');
        b.push_back(static_cast<uint8_t>(label.size()));
        b.insert(b.end(), label.begin(), label.end());
        const Bytes rest = FromHex("c01000010001000000300004c0000201");
        b.insert(b.end(), rest.begin(), rest.end());
    }
    return b;
}

void BM_DNSEncodePreserveFiftyNames(benchmark::State& state)
{
    const CZuDTD* type = Set().Response();
    const CZuBitString bits = Bits(FiftyNames());
    std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
    int32_t pos = 0;
    type->DecodeValSpecific(v.get(), bits, pos, 0x2000);
    for (auto _ : state) {
        CZuBitString out;
        type->EncodeValSpecific(v.get(), out, 0x2000);
        if (out.GetLengthInBits() != bits.GetLengthInBits()) state.SkipWithError("not the same octets");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DNSEncodePreserveFiftyNames)->Unit(benchmark::kMicrosecond);

void BM_DNSFindTCPMessageEndOneSegment(benchmark::State& state)
{
    Bytes stream;
    for (int64_t i = 0; i < state.range(0); ++i) {
        const Bytes msg = FromHex(kResponses[static_cast<size_t>(i) % std::size(kResponses)]);
        stream.push_back(static_cast<uint8_t>(msg.size() >> 8));
        stream.push_back(static_cast<uint8_t>(msg.size()));
        stream.insert(stream.end(), msg.begin(), msg.end());
    }
    const CZuBitString bits = Bits(stream);
    for (auto _ : state) {
        int32_t pos = 0;
        int64_t n = 0;
        while (CPr_DNS::TCP_GetMsgLen(nullptr, bits, pos) == 2)
            ++n;
        if (n != state.range(0)) state.SkipWithError("messages lost");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DNSFindTCPMessageEndOneSegment)->Arg(1000)->Arg(10000);

// The whole builder on a fresh registry: time, heap allocations, record types per set.
void BM_DNSBuilderConstruction(benchmark::State& state)
{
    uint64_t allocations = 0;
    int32_t dnsTypes = 0, mdnsTypes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reg = std::make_unique<CZuDataTypeRegistry>(1);
        auto ip = std::make_unique<CPr_IPFamily>(*reg);
        CPr_IPFamily::ConstructIPFamily(*ip, 0);
        auto dns = std::make_unique<CPr_DNS>(*ip);
        const uint64_t before = BenchAllocCount();
        state.ResumeTiming();
        dns->PerformConstruction();
        state.PauseTiming();
        allocations = BenchAllocCount() - before;
        dnsTypes = dns->m_pDNSSet->GetRowCount();
        mdnsTypes = dns->m_pMDNSSet->GetRowCount();
        reg.reset();
        ip.reset();
        dns.reset();
        state.ResumeTiming();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["types_dns_set"] = dnsTypes;
    state.counters["types_mdns_set"] = mdnsTypes;
}
BENCHMARK(BM_DNSBuilderConstruction)->Unit(benchmark::kMillisecond);

} // namespace
