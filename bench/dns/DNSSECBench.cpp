// DNSSEC-heavy answers of named (signatures of three algorithms, NSEC and NSEC3 denial chains,
// the DNSKEY set, an HTTPS answer with its signatures; taken from the signed-zone check's capture
// in the DNS fuzz seeds) decoded 100,000 times in turn, beside tshark reading the same answers
// from a capture file in the same run; and the whole DNS builder: its construction time, heap
// allocations and the record types of each set.
#include "bench/dns/DNSBenchSupport.h"
#include "bench/support/AllocCounter.h"

#include "datatypes/records/IORecords.h"

#include <fstream>
#include <iterator>

using namespace dnsbench;

namespace {

constexpr int kCount = 100000;

// Seeds of the DNS fuzz target: a selector octet (0x00 datagram, 0x10 stream form), then the
// message (behind its two-octet length in the stream form).
const char* const kSeeds[] = {"sec_denial_tcp", "sec_denial_nsec3", "sec_dnskey", "sec_https", "sec_rrsig_tcp"};

std::vector<std::string> Answers()
{
    static const char* digits = "0123456789abcdef";
    std::vector<std::string> out;
    for (const char* seed : kSeeds) {
        std::ifstream in(std::string(MARLOWIN_SOURCE_DIR) + "/fuzz/corpus/DNSProviderDecode/" + seed, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.size() < 3) continue;
        const size_t skip = data[0] == 0x10 ? 3 : 1;
        std::string hex;
        for (size_t i = skip; i < data.size(); ++i) {
            hex += digits[static_cast<uint8_t>(data[i]) >> 4];
            hex += digits[static_cast<uint8_t>(data[i]) & 15];
        }
        out.push_back(hex);
    }
    return out;
}

void BM_DNSDecodeDNSSECAnswers(benchmark::State& state)
{
    const std::vector<std::string> answers = Answers();
    if (answers.size() != std::size(kSeeds)) {
        state.SkipWithError("the signed-zone seeds are missing");
        return;
    }
    std::vector<CZuBitString> msgs;
    std::vector<const CZuDTD*> types;
    int64_t octets = 0;
    for (const std::string& hex : answers) {
        const Bytes b = FromHex(hex);
        octets += static_cast<int64_t>(b.size());
        msgs.emplace_back(b.data(), static_cast<int>(b.size()));
        types.push_back(Set().Response());
    }
    DecodeInTurn(state, types, msgs, kCount);
    state.counters["octets_per_answer"] = static_cast<double>(octets) / static_cast<double>(answers.size());
}
BENCHMARK(BM_DNSDecodeDNSSECAnswers)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TsharkReadsTheSameDNSSECAnswers(benchmark::State& state)
{
    TsharkReads(state, Answers(), kCount,
                "-e dns.id -e dns.rrsig.key_tag -e dns.rrsig.signers_name -e dns.nsec3.salt_value -e "
                "dns.nsec.next_domain_name -e dns.dnskey.public_key");
}
BENCHMARK(BM_TsharkReadsTheSameDNSSECAnswers)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The whole builder on a fresh registry: time, heap allocations, record types per set.
void BM_DNSWholeBuilder(benchmark::State& state)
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
        dns.reset();
        ip.reset();
        reg.reset();
        state.ResumeTiming();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["types_dns_set"] = dnsTypes;
    state.counters["types_mdns_set"] = mdnsTypes;
}
BENCHMARK(BM_DNSWholeBuilder)->Unit(benchmark::kMillisecond);

} // namespace
