// Whole HTTP/1.1 messages decoded at the "HTTP" PCO. Responses: those that python3 http.server and
// nghttpx send for every status code (captured on loopback by the HTTP grammar tests' oracle
// script at the start of the run); requests: the client side of the request oracle's connections
// (curl with each method and forms, nghttpx, h2load --h1 with pipelining) as one stream.
// - BM_DecodeCapturedResponses, BM_DecodeCapturedRequestStream: in process from memory, no peer:
//   each response given to the PCO's discriminator and decoded as the type it chooses; the request
//   stream cut by the HTTP length callback and each request decoded.
// - BM_CapturedResponsesVsTshark, BM_CapturedRequestsVsTshark: both sides on the same capture file
//   in the same run (one TCP connection, 10.0.0.1:40000 to 10.0.0.2:8080, carrying the responses
//   that can follow one another on a connection (no 101, none ended by the connection's close)
//   many times, each after a request of its own, or the request stream many times). Ours, in
//   process: the file read with the capture reader and every frame decoded through the capture
//   decoder at the Ethernet root (Ethernet, IPv4, TCP with its reassembly and the HTTP length
//   callback, HTTP above it; sequential pass, no checksum checked), the HTTP PDUs counted. tshark:
//   the same file with HTTP on 8080 (-d tcp.port==8080,http), its TCP reassembly and HTTP
//   dissection, writing one field of every message (-T fields); its start-up is taken out by
//   timing it on the capture of one copy as well. Both as messages per second of processor time;
//   "x_cpu" is our rate over tshark's without its start-up. (These definitions are built without
//   the program's pruning, under which the program's own capture decoder stops at TCP here; so
//   this comparison runs in process on our side, the definitions built before the timing.)
#include "BenchCapture.h"
#include "capture/parser/MsgParser.h"
#include "capture/readers/PcapFile.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/http_grammar/HttpGrammar.h"
#include "protocols/ntp_quic_mime/Builders.h"
#include "tests/http/HTTPSegCutter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

CPr_NWK& Provider()
{
    static CPr_NWK* nwk = [] {
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallHTTPBuilder();
        static CPr_NWK provider;
        provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagLowerCaseText);
        return &provider;
    }();
    return *nwk;
}

CZuPCO& HttpPCO()
{
    static CZuPCO* pco = [] {
        Provider();
        return ZuGetHTTPProvider()->m_pcoHTTP;
    }();
    return *pco;
}

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The hex fields of the lines of an oracle script of the HTTP grammar tests that begin with the
// word (the field at index field), in order; empty when the script cannot run here.
std::vector<std::string> OracleFields(const char* script, const char* word, int field)
{
    std::vector<std::string> out;
    const std::string path = std::string(MARLOWIN_SOURCE_DIR) + "/tests/http_grammar/data/" + script;
    FILE* p = popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    std::string text;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        text.append(buf, n);
    pclose(p);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;)
            w.push_back(x);
        if (w.size() > static_cast<size_t>(field) && w[0] == word)
            out.push_back(FromHex(w[static_cast<size_t>(field)]));
    }
    return out;
}

// The captured responses.
const std::vector<std::string>& Responses()
{
    static const std::vector<std::string> responses = OracleFields("http_response_oracle.py", "RESP", 1);
    return responses;
}

// The captured responses that can follow one another on one connection: those whose end their own
// header gives (not the connection's close) and that switch no protocol (not 101).
const std::vector<std::string>& PipelinedResponses()
{
    static const std::vector<std::string> responses = [] {
        std::vector<std::string> out;
        for (const std::string& r : Responses()) {
            const std::vector<httpseg::CUnit> units = httpseg::CutWhole(r);
            if (units.size() == 1 && units[0].result == 2 && !units[0].endedByData && units[0].status != 101 &&
                units[0].to == r.size())
                out.push_back(r);
        }
        return out;
    }();
    return responses;
}

// The client side of every captured connection (curl, nghttpx, h2load --h1) one after another:
// one stream of requests, some of them pipelined. CONNECT turns the rest of a connection into a
// tunnel for tshark, and it does not take methods it does not know: those connections are left
// out, so that both read every request.
const std::string& RequestStream()
{
    static const std::string stream = [] {
        std::string all;
        for (const std::string& s : OracleFields("http_request_oracle.py", "CONN", 2))
            if (s.compare(0, 8, "CONNECT ") != 0 && s.compare(0, 4, "get ") != 0 && s.compare(0, 4, "FOO ") != 0)
                all += s;
        return all;
    }();
    return stream;
}

// Decodes one message at the PCO; answers whether it decoded without errors.
bool DecodeAt(CZuPCO& pco, const CZuBitString& bits)
{
    const int32_t idx = pco.GetTypeDiscrs()[0]->Get(bits, nullptr);
    if (idx < 0) return false;
    CZuDTD* type = pco.GetRegisteredType(idx)->GetType();
    std::unique_ptr<CZuDV> val = ZuNewTextDV(type, 0);
    CZuExceptions errors;
    int32_t pos = 0;
    type->Decode(val.get(), bits, pos, &errors, 0);
    benchmark::DoNotOptimize(pos);
    return errors.GetSize() == 0;
}

void BM_DecodeCapturedResponses(benchmark::State& state)
{
    const std::vector<std::string>& responses = Responses();
    if (responses.empty()) {
        state.SkipWithError("no captured responses (python3, tcpdump or tshark cannot run here)");
        return;
    }
    CZuPCO& pco = HttpPCO();
    std::vector<CZuBitString> units;
    int64_t bytes = 0;
    for (const std::string& r : responses) {
        units.emplace_back(r.data(), static_cast<int>(r.size()));
        bytes += static_cast<int64_t>(r.size());
    }
    int64_t failed = 0;
    for (auto _ : state) {
        for (const CZuBitString& bits : units)
            failed += !DecodeAt(pco, bits);
    }
    if (failed) state.SkipWithError("a response failed to decode");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(units.size()));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["responses"] = static_cast<double>(units.size());
}
BENCHMARK(BM_DecodeCapturedResponses);

double ChildCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// What our side decoded of a capture file: the HTTP messages and the frames with errors.
struct CFileDecode
{
    int64_t messages = 0, failed = 0;
};

int64_t CountPDUs(const CZuTree<CZuPCO*>& node, const CZuPCO* pco)
{
    int64_t n = node.GetValue() == pco ? 1 : 0;
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        n += CountPDUs(*node.GetChild(i), pco);
    return n;
}

// Our side over a capture file: every frame read with the capture reader and decoded through the
// capture decoder at the Ethernet root (Ethernet, IPv4, TCP with its reassembly, HTTP above it;
// sequential pass, no checksum checked); the HTTP PDUs from the server's port 8080 (or to it)
// counted.
CFileDecode DecodeCaptureFile(const std::string& pcap, bool fromServer)
{
    CFileDecode r;
    ZuSetCurrentRegistry(&Provider().GetRegistry());
    CMsgParser parser(&Provider().GetIP());
    CTraceDescription description;
    description.m_Settings.m_IPPortMaps = ZuGetDefaultPortMaps();
    description.m_Settings.m_OtherFlags |=
        zu_capture::noChecksumIp | zu_capture::noChecksumTcp | zu_capture::noChecksumUdp;
    parser.Reset(description);
    parser.SetSequentialPass(true);
    CPcapFile file;
    CString error;
    if (!file.Open(pcap.c_str(), error)) {
        r.failed = 1;
        return r;
    }
    const CZuPCO* http = &HttpPCO();
    std::vector<uint8_t> buffer(65536);
    uint32_t cap = 0, orig = 0;
    int32_t n = 0;
    CZuProvider::CDecodedMessage record;
    CMsgDecodeOutput out;
    out.pRecord = &record;
    while (file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer.data(), static_cast<uint32_t>(buffer.size())) >= 0) {
        stock_msg msg;
        msg.m_Header[0] = zu_msg_kind::frame;
        msg.SetMessageNumber(n);
        msg.Set32(zu_msg_header::frameNumber, ++n);
        msg.SetRaw(buffer.data(), static_cast<int>(cap), false);
        msg.m_LinkType = kLinkEthernet;
        msg.m_WireLength = kNoWireLength;
        CIPHookData* hooks = nullptr;
        parser.DecodeMsg(msg, zu_decode_request::noRows, 0, &out, nullptr, &hooks);
        if (hooks && (hooks->m_nSrcPort == 8080) == fromServer) r.messages += CountPDUs(record.pcos, http);
        r.failed += msg.m_ErrorCount > 0;
        record.Clear();
    }
    return r;
}

// tshark over the file of many copies and over the file of one copy (its start-up), timed, rounds
// times; the processor seconds of each summed.
bool TsharkRuns(int rounds, const std::string& many, const std::string& one, const std::string& fields, double& cpuMany,
                double& cpuOne)
{
    for (int i = 0; i < rounds; ++i) {
        double before = ChildCpuSeconds();
        if (std::system(("tshark -r " + many + fields).c_str()) != 0) return false;
        cpuMany += ChildCpuSeconds() - before;
        before = ChildCpuSeconds();
        if (std::system(("tshark -r " + one + fields).c_str()) != 0) return false;
        cpuOne += ChildCpuSeconds() - before;
    }
    return true;
}

// Both sides over the capture of copies (ours: rounds passes over the file, tshark: rounds runs
// over it and over the one-copy file); perCopy messages in each copy.
void CompareOnCapture(benchmark::State& state, const std::string& many, const std::string& one, bool fromServer,
                      const std::string& tsharkFields, int64_t copies, int64_t perCopy)
{
    constexpr int kRounds = 3;
    HttpPCO(); // the definitions are built before the timing
    double ours = 0;
    CFileDecode d;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        for (int i = 0; i < kRounds; ++i)
            d = DecodeCaptureFile(many, fromServer);
        ours = ThreadCpuSeconds() - c0;
    }
    double cpuMany = 0, cpuOne = 0;
    const bool ran = TsharkRuns(kRounds, many, one, tsharkFields, cpuMany, cpuOne);
    std::remove(many.c_str());
    std::remove(one.c_str());
    state.counters["failed"] = static_cast<double>(d.failed);
    state.counters["messages"] = static_cast<double>(d.messages);
    if (!ran || d.failed || d.messages != copies * perCopy) {
        state.SkipWithError(!ran ? "tshark failed" : "a message failed to decode or was not found");
        return;
    }
    const double oursRate = ours > 0 ? static_cast<double>(kRounds * d.messages) / ours : 0;
    const double tsharkRate =
        cpuMany > cpuOne ? static_cast<double>(kRounds * (copies - 1) * perCopy) / (cpuMany - cpuOne) : 0;
    state.counters["ours_per_cpu_s"] = oursRate;
    state.counters["tshark_per_cpu_s"] = cpuMany > 0 ? static_cast<double>(kRounds * copies * perCopy) / cpuMany : 0;
    state.counters["tshark_per_cpu_s_without_startup"] = tsharkRate;
    state.counters["x_cpu"] = tsharkRate > 0 ? oursRate / tsharkRate : 0;
}

// One connection with copies of the captured responses, each after a request of its own.
std::string WriteResponses(int copies)
{
    std::string requests, responses;
    for (int c = 0; c < copies; ++c)
        for (const std::string& r : PipelinedResponses()) {
            requests += "GET /r HTTP/1.1\r\nHost: 10.0.0.2\r\n\r\n";
            responses += r;
        }
    return benchcap::WriteCapture(requests, responses, 1460);
}

void BM_CapturedResponsesVsTshark(benchmark::State& state)
{
    if (std::system("which tshark >/dev/null 2>&1") != 0 || Responses().empty()) {
        state.SkipWithError("tshark or the captured responses are missing");
        return;
    }
    const int copies = static_cast<int>(state.range(0));
    CompareOnCapture(state, WriteResponses(copies), WriteResponses(1), true,
                     " -n -d tcp.port==8080,http -T fields -e http.response.code > /dev/null 2>&1", copies,
                     static_cast<int64_t>(PipelinedResponses().size()));
}
BENCHMARK(BM_CapturedResponsesVsTshark)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The captured request stream, copies times over, cut by the HTTP length callback and each
// message decoded at the PCO, as a TCP stream's data reach it.
void BM_DecodeCapturedRequestStream(benchmark::State& state)
{
    if (RequestStream().empty()) {
        state.SkipWithError("no captured requests (python3, curl, tcpdump or tshark cannot run here)");
        return;
    }
    std::string stream;
    for (int64_t c = 0; c < state.range(0); ++c)
        stream += RequestStream();
    CZuPCO& pco = HttpPCO();
    int64_t messages = 0, failed = 0;
    for (auto _ : state) {
        for (const httpseg::CUnit& u : httpseg::CutWhole(stream)) {
            if (u.result != 2) continue;
            const CZuBitString bits(stream.data() + u.from, static_cast<int>(u.to - u.from));
            failed += !DecodeAt(pco, bits);
            ++messages;
        }
    }
    if (failed) state.SkipWithError("a request failed to decode");
    state.SetItemsProcessed(messages);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_DecodeCapturedRequestStream)->Arg(1)->Arg(200);

void BM_CapturedRequestsVsTshark(benchmark::State& state)
{
    if (std::system("which tshark >/dev/null 2>&1") != 0 || RequestStream().empty()) {
        state.SkipWithError("tshark or the captured requests are missing");
        return;
    }
    const int copies = static_cast<int>(state.range(0));
    std::string stream;
    for (int c = 0; c < copies; ++c)
        stream += RequestStream();
    int64_t perCopy = 0;
    for (const httpseg::CUnit& u : httpseg::CutWhole(RequestStream()))
        perCopy += u.result == 2;
    CompareOnCapture(state, benchcap::WriteCapture(stream, "", 1460), benchcap::WriteCapture(RequestStream(), "", 1460),
                     false, " -n -d tcp.port==8080,http -T fields -e http.request.method > /dev/null 2>&1", copies,
                     perCopy);
}
BENCHMARK(BM_CapturedRequestsVsTshark)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
