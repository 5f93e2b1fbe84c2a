// DNSSEC-heavy answers of named (signatures of three algorithms, NSEC and NSEC3 denial chains,
// the DNSKEY set, an HTTPS answer with its signatures; taken from the signed-zone check's capture
// in the DNS fuzz seeds) decoded 100,000 times in turn in process from memory (no peer), and the
// same answers in a capture file decoded whole process against whole process by our decoding
// program and tshark in the same run (DNSBenchSupport.h; fields: ours DNS/ID, the answers' RRSIG
// key tags and signers' names, the authority NSEC3 salts and NSEC next names, the answers' DNSKEY
// public keys, tshark dns.id, dns.rrsig.key_tag, dns.rrsig.signers_name, dns.nsec3.salt_value,
// dns.nsec.next_domain_name, dns.dnskey.public_key).
#include "bench/dns/DNSBenchSupport.h"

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
    DecodeInTurn(state, types, msgs, kCount, state.range(0) != 0);
    state.counters["octets_per_answer"] = static_cast<double>(octets) / static_cast<double>(answers.size());
}
// Arg 1: through the value's decoding, as the stack decodes; 0: through the type's.
BENCHMARK(BM_DNSDecodeDNSSECAnswers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each answer alone, 1,000 times: where the time goes.
void BM_DNSDecodeOneDNSSECAnswer(benchmark::State& state)
{
    const std::vector<std::string> answers = Answers();
    const auto k = static_cast<size_t>(state.range(0));
    if (k >= answers.size()) {
        state.SkipWithError("the signed-zone seeds are missing");
        return;
    }
    const Bytes b = FromHex(answers[k]);
    DecodeInTurn(state, {Set().Response()}, {CZuBitString(b.data(), static_cast<int>(b.size()))}, 1000, true);
    state.SetLabel(kSeeds[k]);
}
BENCHMARK(BM_DNSDecodeOneDNSSECAnswer)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DNSSECAnswersWholeProcessVsTshark(benchmark::State& state)
{
    WholeProcessVsTshark(state, Answers(), kCount,
                         {"DNS/ID", "DNS/Answer/.+/RDATA/RRSIG/Key Tag", "DNS/Answer/.+/RDATA/RRSIG/Signer's Name",
                          "DNS/Authority/.+/RDATA/NSEC3/Salt", "DNS/Authority/.+/RDATA/NSEC/Next Domain Name",
                          "DNS/Answer/.+/RDATA/DNSKEY/Public Key"},
                         {"dns.id", "dns.rrsig.key_tag", "dns.rrsig.signers_name", "dns.nsec3.salt_value",
                          "dns.nsec.next_domain_name", "dns.dnskey.public_key"});
}
BENCHMARK(BM_DNSSECAnswersWholeProcessVsTshark)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace
