// Decoding a capture of 100,000 mixed frames (Ethernet, IPv4 with options, IPv6, UDP, TCP with
// 0 to 10 options, DNS queries and answers with every section) with header types built by the
// definition calls, into fresh and into reused value trees, in process from memory (no peer); the
// cost of one integer field and of one presence check; allocations per packet; a TCP header with
// 40 options. Beside them, whole process against whole process on the same capture file in the
// same run: our decoding program (bench/decode_capture, marlowin-decode-capture: the program's
// start and protocol set, the import's reader, the sequential pass at the Ethernet root, no
// checksum checked) and tshark (its default: no checksum checked), both writing frame.number of
// every frame (arg 0, -T fields; the outputs compared line for line first) or every field of
// every frame (arg 1, our rows with their dump against -V); "x_cpu" is our rate over tshark's.
//
// The capture is written by make_capture.py (beside this file) with Debian's python3-scapy.
#include "tests/datatypes/encoding/IpHeaderTypes.h"
#include "tests/datatypes/encoding/TcpOptionTypes.h"

#include "bench/support/AllocCounter.h"
#include "bench/support/ProcessTiming.h"
#include "foundation/errors/ArchiveException.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 100000;

// Ethernet, IPv6 and DNS, beside the IPv4, UDP and TCP types of the tests.
struct CCaptureTypes
{
    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDInteger u3{FALSE, 3, TRUE, 0};
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u20{FALSE, 20, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDTDInteger u48{FALSE, 48, TRUE, 0};
    CZuDTDInteger u64{FALSE, 64, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDStruct ethernet;
    CZuDTDStruct ipv6;
    // A domain name: a label length and the label, then (unless the length is 0: the root) the
    // rest of the name.
    CZuDTDStruct name;
    CZuDTDStruct question;
    CZuDTDStruct record;
    CZuDTDArray questions{&question};
    CZuDTDArray records{&record};
    CZuDTDStruct dns;
    iptypes::CHeaderTypes ip;
    tcptypes::CTcpOptionTypes tcp;

    CCaptureTypes()
    {
        Add(ethernet, "destination", u48);
        Add(ethernet, "source", u48);
        Add(ethernet, "etherType", u16);

        Add(ipv6, "version", u4);
        Add(ipv6, "trafficClass", u8);
        Add(ipv6, "flowLabel", u20);
        Add(ipv6, "payloadLength", u16);
        Add(ipv6, "nextHeader", u8);
        Add(ipv6, "hopLimit", u8);
        Add(ipv6, "sourceHigh", u64);
        Add(ipv6, "sourceLow", u64);
        Add(ipv6, "destinationHigh", u64);
        Add(ipv6, "destinationLow", u64);

        Add(name, "length", u8);
        auto* zero = name.Adopt(new CZuDCSingleVal);
        zero->AddVal(name.Adopt(u8.CreateDV(0, nullptr, -1)));
        ZuAsIntegerDV(zero->GetValAt(0))->SetVal(0);
        auto* label = name.Adopt(new CZuDCNot(zero));
        name.AddSizedMbr(CZuIdentified("label"), &octets, "length", nullptr);
        name.AddCondMbr(CZuIdentified("rest"), &name, "length", label, nullptr);

        Add(question, "name", name);
        Add(question, "type", u16);
        Add(question, "class", u16);

        Add(record, "name", name);
        Add(record, "type", u16);
        Add(record, "class", u16);
        Add(record, "ttl", u32);
        Add(record, "dataLength", u16);
        record.AddSizedMbr(CZuIdentified("data"), &octets, "dataLength", nullptr);

        Add(dns, "id", u16);
        Add(dns, "response", u1);
        Add(dns, "opcode", u4);
        for (const char* flag : {"authoritative", "truncated", "recursionDesired", "recursionAvailable"})
            Add(dns, flag, u1);
        Add(dns, "z", u3);
        Add(dns, "rcode", u4);
        for (const char* count : {"questionCount", "answerCount", "authorityCount", "additionalCount"})
            Add(dns, count, u16);
        dns.AddSizedMbr(CZuIdentified("questions"), &questions, "questionCount", nullptr);
        dns.AddSizedMbr(CZuIdentified("answers"), &records, "answerCount", nullptr);
        dns.AddSizedMbr(CZuIdentified("authority"), &records, "authorityCount", nullptr);
        dns.AddSizedMbr(CZuIdentified("additional"), &records, "additionalCount", nullptr);
    }

private:
    static void Add(CZuDTDStruct& s, const char* n, CZuDTD& t) { s.AddMbr(CZuIdentified(n), &t, FALSE, nullptr); }
};

CCaptureTypes& Types()
{
    static CCaptureTypes t;
    return t;
}

std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The capture, written once per run into a private temporary folder.
const std::string& CapturePath()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string dirTemplate = std::string(tmp && *tmp ? tmp : "/tmp") + "/marlowin-bench-XXXXXX";
        if (!mkdtemp(dirTemplate.data())) return std::string();
        const std::string file = dirTemplate + "/capture.pcap";
        std::string here = __FILE__;
        const std::string script = here.substr(0, here.rfind('/')) + "/make_capture.py";
        const std::string cmd =
            "timeout 600 /usr/bin/python3 " + Quoted(script) + " " + Quoted(file) + " " + std::to_string(kFrames);
        if (std::system(cmd.c_str()) != 0) return std::string();
        static std::string s_file;
        static std::string s_dir;
        s_file = file;
        s_dir = dirTemplate;
        std::atexit([] {
            std::remove(s_file.c_str());
            rmdir(s_dir.c_str());
        });
        return file;
    }();
    return path;
}

const std::vector<iptypes::CFrame>& Frames()
{
    static const std::vector<iptypes::CFrame> frames = iptypes::ReadPcap(CapturePath());
    return frames;
}

int64_t IntAt(const CZuDV* v, int32_t i)
{
    return ZuAsIntegerDV(ZuAsStructuredDV(v)->GetSubValAt(i))->GetVal();
}

// The value trees of one frame, one per header type; kept across frames or made per frame.
struct CTrees
{
    std::unique_ptr<CZuDV> eth, ip4, ip6, udp, tcp, dns;
};

CZuDV* Tree(std::unique_ptr<CZuDV>& slot, const CZuDTD& dtd, bool fresh)
{
    if (fresh || !slot) slot = dtd.CreateDV(0, nullptr, -1);
    return slot.get();
}

// The TCP tree with its option octets and their list field (fields are decoded when present).
CZuDV* TcpTree(std::unique_ptr<CZuDV>& slot, const CZuDTDStruct& dtd, bool fresh)
{
    if (fresh || !slot) {
        slot = dtd.CreateDV(0, nullptr, -1);
        CZuDV* options = ZuAsStructuredDV(slot.get())->GetOrCreateSubVal(dtd.GetMbrIdxByName("options"), 0);
        ZuAsStructuredDV(options)->GetOrCreateSubVal(0, 0);
    }
    return slot.get();
}

struct CDecodeStats
{
    uint64_t packets = 0;
    uint64_t errors = 0;
    uint64_t dns = 0;
    uint64_t tcp = 0;
};

// Decodes one frame layer by layer, as the stack does: Ethernet, the network header its type
// names, the transport header, DNS on port 53.
void DecodeFrame(const iptypes::CFrame& fr, CZuBitString& bits, CTrees& t, bool fresh, CDecodeStats& stats)
{
    CCaptureTypes& ty = Types();
    bits.SetBitLength(static_cast<UINT>(fr.bytes.size() * 8));
    std::memcpy(bits.GetData(), fr.bytes.data(), fr.bytes.size());
    CZuExceptions errors;
    int32_t pos = 0;
    CZuDV* eth = Tree(t.eth, ty.ethernet, fresh);
    ZuDecodeValue(eth, bits, pos, &errors, 0);
    int64_t proto = -1;
    const int64_t etherType = IntAt(eth, 2);
    if (etherType == 0x0800) {
        CZuDV* ip = Tree(t.ip4, ty.ip.ip, fresh);
        ZuDecodeValue(ip, bits, pos, &errors, 0);
        proto = IntAt(ip, 9);
    } else if (etherType == 0x86DD) {
        CZuDV* ip = Tree(t.ip6, ty.ipv6, fresh);
        ZuDecodeValue(ip, bits, pos, &errors, 0);
        proto = IntAt(ip, 4);
    }
    if (proto == 17) {
        CZuDV* udp = Tree(t.udp, ty.ip.udp, fresh);
        ZuDecodeValue(udp, bits, pos, &errors, 0);
        if (IntAt(udp, 0) == 53 || IntAt(udp, 1) == 53) {
            ZuDecodeValue(Tree(t.dns, ty.dns, fresh), bits, pos, &errors, 0);
            ++stats.dns;
        }
    } else if (proto == 6) {
        ZuDecodeValue(TcpTree(t.tcp, ty.tcp.tcp, fresh), bits, pos, &errors, 0);
        ++stats.tcp;
    }
    ++stats.packets;
    stats.errors += static_cast<uint64_t>(errors.GetSize());
    // The first few decoding errors of a run are shown: the capture is expected to decode cleanly.
    static int s_shown = 0;
    for (int64_t i = 0; i < errors.GetSize() && s_shown < 5; ++i, ++s_shown)
        std::fprintf(stderr, "frame of %zu octets: %s\n", fr.bytes.size(), errors[i]->GetDescription().str().c_str());
}

void DecodeCapture(benchmark::State& state, bool fresh)
{
    const auto& frames = Frames();
    if (frames.size() != static_cast<size_t>(kFrames)) {
        state.SkipWithError("capture not written (python3-scapy missing?)");
        return;
    }
    CTrees trees;
    CZuBitString bits;
    CDecodeStats stats;
    if (!fresh) // the reused trees and the bit buffer reach their sizes once
        for (const auto& fr : frames)
            DecodeFrame(fr, bits, trees, false, stats);
    stats = CDecodeStats();
    const uint64_t before = BenchAllocCount();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const auto& fr : frames)
            DecodeFrame(fr, bits, trees, fresh, stats);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const double packets = static_cast<double>(stats.packets);
    const double rate = packets / seconds;
    const uint64_t allocs = BenchAllocCount() - before;
    if (!fresh) {
        // A reused tree that already has a packet's shape (the same frame decoded again): what
        // remains are allocations that do not come from a change of shape.
        uint64_t again = 0;
        CDecodeStats ignored;
        for (const auto& fr : frames) {
            DecodeFrame(fr, bits, trees, false, ignored);
            const uint64_t b = BenchAllocCount();
            DecodeFrame(fr, bits, trees, false, ignored);
            again += BenchAllocCount() - b;
        }
        state.counters["allocs/packet same shape"] = static_cast<double>(again) / static_cast<double>(frames.size());
    }
    state.counters["packets/s"] = rate;
    state.counters["allocs/packet"] = static_cast<double>(allocs) / packets;
    state.counters["errors"] = static_cast<double>(stats.errors);
    state.counters["dns"] = static_cast<double>(stats.dns) / static_cast<double>(state.iterations());
    state.counters["tcp"] = static_cast<double>(stats.tcp) / static_cast<double>(state.iterations());
}

void BM_CaptureDecodeReused(benchmark::State& state)
{
    DecodeCapture(state, false);
}
BENCHMARK(BM_CaptureDecodeReused)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CaptureDecodeFresh(benchmark::State& state)
{
    DecodeCapture(state, true);
}
BENCHMARK(BM_CaptureDecodeFresh)->Unit(benchmark::kMillisecond)->Iterations(5);

// One integer field of a reused tree: a header of n 16-bit fields (4: the UDP header; 32: a
// wide header, where the structure's own cost is spread thinner) decoded again and again; the
// time per field.
void BM_IntegerFieldReused(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    static CZuDTDStruct wide;
    if (wide.GetMbrCount() == 0)
        for (int i = 0; i < 32; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%d", i);
            wide.AddMbr(CZuIdentified(name), &Types().u16, FALSE, nullptr);
        }
    const CZuDTDStruct& dtd = n == 4 ? Types().ip.udp : wide;
    const std::vector<uint8_t> octets(static_cast<size_t>(n) * 2, 0x35);
    const CZuBitString bits(octets.data(), static_cast<int>(octets.size()));
    std::unique_ptr<CZuDV> v = dtd.CreateDV(0, nullptr, -1);
    int32_t pos = 0;
    ZuDecodeSpecific(v.get(), bits, pos, 0);
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        pos = 0;
        ZuDecodeSpecific(v.get(), bits, pos, 0);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["time/field"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = static_cast<double>(BenchAllocCount() - before);
}
BENCHMARK(BM_IntegerFieldReused)->Arg(4)->Arg(32);

// One presence check: whether a conditional member is present for its controlling member's
// value. 0: the decoder's decision after the controlling member, for the two members (length,
// data) that a TCP option's kind controls, per member. 1: the same question through the
// condition's own check (CZuDVStructured::IsCondMet), for the rest of a domain name.
void BM_PresenceCheck(benchmark::State& state)
{
    if (state.range(0) == 0) {
        const uint8_t option[] = {2, 4, 0x05, 0xB4};
        const CZuBitString bits(option, sizeof option);
        std::unique_ptr<CZuDV> v = Types().tcp.option.CreateDV(0, nullptr, -1);
        int32_t pos = 0;
        ZuDecodeSpecific(v.get(), bits, pos, 0);
        CZuDVStructured* sv = ZuAsStructuredDV(v.get());
        for (auto _ : state)
            ZuUpdateCondMbrs(sv, 0, 0);
        state.counters["time/check"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.SetLabel("decoder, integer control");
        return;
    }
    const uint8_t name[] = {3, 'w', 'w', 'w', 0};
    const CZuBitString bits(name, sizeof name);
    std::unique_ptr<CZuDV> v = Types().name.CreateDV(0, nullptr, -1);
    int32_t pos = 0;
    ZuDecodeSpecific(v.get(), bits, pos, 0);
    CZuDVStructured* sv = ZuAsStructuredDV(v.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(sv->IsCondMet(2));
    state.counters["time/check"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("constraint check, size-holder control");
}
BENCHMARK(BM_PresenceCheck)->Arg(0)->Arg(1);

// A TCP header with 40 one-octet options, its list written recursively (0) or as an array (1),
// decoded into a fresh tree.
void BM_FortyTcpOptions(benchmark::State& state)
{
    const std::vector<uint8_t> header = tcptypes::TcpHeader(std::vector<uint8_t>(40, 1));
    const CZuBitString bits(header.data(), static_cast<int>(header.size()));
    const CZuDTD& dtd = state.range(0) ? Types().tcp.tcpArray : Types().tcp.tcpList;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        std::unique_ptr<CZuDV> v = dtd.CreateDV(0, nullptr, -1);
        CZuExceptions errors;
        int32_t pos = 0;
        ZuDecodeValue(v.get(), bits, pos, &errors, 0);
        if (errors.GetSize() || pos != 60 * 8) state.SkipWithError("40 options not decoded");
    }
    const double us =
        std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / static_cast<double>(state.iterations());
    state.counters["under 50us"] = us < 50 ? 1 : 0;
    state.SetLabel(state.range(0) ? "array" : "recursive list");
}
BENCHMARK(BM_FortyTcpOptions)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WholeProcessVsTshark(benchmark::State& state)
{
    if (Frames().size() != static_cast<size_t>(kFrames) || std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("capture not written or tshark missing");
        return;
    }
    benchproc::CCaptureComparison spec;
    spec.capture = CapturePath();
    spec.folder = CapturePath().substr(0, CapturePath().rfind('/'));
    spec.ours = {"--checksums=off"};
    spec.everyField = state.range(0) != 0;
    spec.items = kFrames;
    benchproc::CompareCaptureDecoding(state, spec);
}
BENCHMARK(BM_WholeProcessVsTshark)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
