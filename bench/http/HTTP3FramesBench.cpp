// HTTP/3 frames and QPACK field sections, each beside its peer in the same run:
// - field sections per second decoded, resolved against a 4 KiB dynamic table, beside libnghttp3's
//   QPACK decoder on the same sections (both sides read the encoder stream once and keep their
//   tables over the passes; neither keeps anything else from one pass to the next);
// - RFC 9204 Appendix B (B.1 to B.5: the encoder-stream instructions and field sections in their
//   order, a new connection per pass on each side), decoded beside the library's decoder;
// - field sections per second encoded with no dynamic table on either side (we have no encoder
//   that searches and fills a table): the library's encoder with table capacity 0 codes the header
//   lists (its static-table search and literal choices), ours encodes HEADERS values decoded from
//   exactly those sections, decoded afresh before each pass outside the timing so that no
//   encoding plan or kept encoding survives between passes, after checking that it gives the
//   library's octets; the library's encoder with its 4 KiB table (search and insert) is reported
//   alone, with no counterpart of ours;
// - frames per second of an ngtcp2 session of a hundred streams (request, control and encoder
//   streams, decoded in capture order with our frame types) beside tshark -r decrypting and
//   dissecting the same capture with its key log (its start-up included, and once more on a
//   capture of no packets, whose time is its start-up alone).
#include "BenchCapture.h"
#include "fieldtypes/http2/HPACKValueMemo.h"
#include "tests/http/HTTP3LiveSessions.h"
#include "tests/support/ExternalTool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#ifdef ZU_HAVE_NGHTTP3
#include "tests/oracles/NGHTTP3Coding.h"
#endif

namespace {

using namespace h3test;

constexpr size_t kCapacity = 4096;

// Browser-like header lists: forty fields of which each list takes ten, small enough that the
// library's encoder keeps all of them in the table.
std::vector<Fields> HeaderLists()
{
    std::mt19937 rng(9204);
    Fields pool = {
        {":method", "GET"}, {":scheme", "https"}, {"accept", "*/*"}, {"accept-encoding", "gzip, deflate, br"}};
    for (int i = 0; i < 36; ++i)
        pool.emplace_back(i % 3 ? "x-field-" + std::to_string(i % 12) : "user-agent",
                          "value-" + std::to_string(rng() % 1000000));
    std::vector<Fields> lists;
    for (int l = 0; l < 200; ++l) {
        Fields f = {{":path", "/item/" + std::to_string(l)}};
        for (int k = 0; k < 9; ++k)
            f.push_back(pool[rng() % pool.size()]);
        lists.push_back(f);
    }
    return lists;
}

#ifdef ZU_HAVE_NGHTTP3
// The library's encoding of the lists with a dynamic table of the capacity: the encoder stream and
// the field sections.
struct CLibraryCoding
{
    Bytes encoderStream;
    std::vector<Bytes> sections;
    std::vector<Fields> lists = HeaderLists();
    explicit CLibraryCoding(size_t capacity = kCapacity)
    {
        const nghttp3_mem* mem = nghttp3_mem_default();
        nghttp3_qpack_encoder* enc = nullptr;
        nghttp3_qpack_encoder_new(&enc, capacity, mem);
        nghttp3_qpack_encoder_set_max_dtable_capacity(enc, capacity);
        nghttp3_qpack_encoder_set_max_blocked_streams(enc, 100);
        for (size_t i = 0; i < lists.size(); ++i) {
            std::vector<nghttp3_nv> nva = ngh3::NVs(lists[i]);
            Bytes section;
            ngh3::EncodeList(enc, static_cast<int64_t>(4 * i), nva, encoderStream, section);
            sections.push_back(section);
            nghttp3_qpack_encoder_ack_everything(enc);
        }
        nghttp3_qpack_encoder_del(enc);
    }
};

const CLibraryCoding& Library()
{
    static CLibraryCoding c;
    return c;
}

void BM_QPACKSectionDecode(benchmark::State& state)
{
    const CLibraryCoding& c = Library();
    CDirection dir;
    dir.Instructions(c.encoderStream);
    std::vector<Bytes> frames;
    for (const Bytes& s : c.sections)
        frames.push_back(Frame3(1, s));
    int64_t sections = 0, fields = 0;
    for (auto _ : state) {
        for (const Bytes& f : frames) {
            CDecodedPDU d = dir.Headers(f);
            benchmark::DoNotOptimize(d.value.get());
            ++sections;
        }
    }
    for (const Fields& l : c.lists)
        fields += static_cast<int64_t>(l.size());
    state.counters["sections/s"] = benchmark::Counter(static_cast<double>(sections), benchmark::Counter::kIsRate);
    state.counters["fields/section"] = static_cast<double>(fields) / static_cast<double>(c.lists.size());
}
BENCHMARK(BM_QPACKSectionDecode)->Unit(benchmark::kMillisecond);

void BM_Libnghttp3SectionDecode(benchmark::State& state)
{
    const CLibraryCoding& c = Library();
    const nghttp3_mem* mem = nghttp3_mem_default();
    nghttp3_qpack_decoder* dec = nullptr;
    nghttp3_qpack_decoder_new(&dec, kCapacity, 100, mem);
    nghttp3_qpack_decoder_read_encoder(dec, c.encoderStream.data(), c.encoderStream.size());
    std::vector<uint8_t> acks(4096);
    int64_t sections = 0, stream = 0, fields = 0, failed = 0;
    for (auto _ : state) {
        for (const Bytes& s : c.sections) {
            const ngh3::SectionEnd e = ngh3::DecodeSection(dec, stream, s.data(), s.size(),
                                                           [&](const nghttp3_vec&, const nghttp3_vec&) { ++fields; });
            stream += 4;
            if (e != ngh3::SectionEnd::end) ++failed;
            // The section acknowledgments go out, as a receiver sends them.
            if (nghttp3_qpack_decoder_get_decoder_streamlen(dec) > 256) {
                nghttp3_buf buf;
                buf.begin = buf.pos = buf.last = acks.data();
                buf.end = acks.data() + acks.size();
                nghttp3_qpack_decoder_write_decoder(dec, &buf);
            }
            ++sections;
        }
    }
    nghttp3_qpack_decoder_del(dec);
    state.counters["sections/s"] = benchmark::Counter(static_cast<double>(sections), benchmark::Counter::kIsRate);
    state.counters["fields/section"] = sections ? static_cast<double>(fields) / static_cast<double>(sections) : 0;
    if (failed) state.SkipWithError("the library failed sections");
}
BENCHMARK(BM_Libnghttp3SectionDecode)->Unit(benchmark::kMillisecond);

// RFC 9204 Appendix B, in its order: the encoder-stream instructions of each step (none in B.1)
// and the field section of the request stream that follows them (none in B.3 and B.5). B.5
// evicts the first entry of the 220-octet table.
struct CAppendixStep
{
    Bytes encoder, section;
    int64_t stream;
};

const std::vector<CAppendixStep>& AppendixB()
{
    static const std::vector<CAppendixStep> steps = {
        {{}, Hex("0000 510b 2f69 6e64 6578 2e68 746d 6c"), 0},
        {Hex("3fbd01 c00f 7777 772e 6578 616d 706c 652e 636f 6d c10c 2f73 616d 706c 652f 7061 7468"), Hex("0381 10 11"),
         4},
        {Hex("4a63 7573 746f 6d2d 6b65 790c 6375 7374 6f6d 2d76 616c 7565"), {}, -1},
        {Hex("02"), Hex("0500 80 c1 81"), 8},
        {Hex("810d 6375 7374 6f6d 2d76 616c 7565 32"), {}, -1},
    };
    return steps;
}

// B.1 to B.5 on a new connection per pass: ours decodes the encoder-stream messages into the
// direction's record and the HEADERS frames of the sections against it (value memos emptied before
// each pass, outside the timing); the library's decoder reads the same instructions and sections.
void BM_QPACKAppendixBDecode(benchmark::State& state)
{
    std::vector<std::pair<Bytes, Bytes>> steps;
    for (const CAppendixStep& s : AppendixB())
        steps.emplace_back(s.encoder, s.section.empty() ? Bytes() : Frame3(1, s.section));
    int64_t sections = 0, failed = 0;
    // The lower PDUs of the streams are made once; each pass decodes on a new context (its
    // connection record made, and the former one's torn down, in the timing).
    CDirection dir;
    for (auto _ : state) {
        fieldtypes::CHPACKValueMemo::ForgetAll();
        const auto t0 = std::chrono::steady_clock::now();
        {
            dir.ctx = NewContext();
            for (const auto& [encoder, frame] : steps) {
                if (!encoder.empty()) failed += dir.Instructions(encoder).errors;
                if (frame.empty()) continue;
                CDecodedPDU d = dir.Headers(frame);
                failed += d.errors;
                benchmark::DoNotOptimize(d.value.get());
                ++sections;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetItemsProcessed(sections);
    if (failed) state.SkipWithError("a step did not decode");
}
BENCHMARK(BM_QPACKAppendixBDecode)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_Libnghttp3AppendixBDecode(benchmark::State& state)
{
    const nghttp3_mem* mem = nghttp3_mem_default();
    int64_t sections = 0, fields = 0, failed = 0;
    for (auto _ : state) {
        nghttp3_qpack_decoder* dec = nullptr;
        nghttp3_qpack_decoder_new(&dec, kCapacity, 100, mem);
        for (const CAppendixStep& s : AppendixB()) {
            if (!s.encoder.empty() && nghttp3_qpack_decoder_read_encoder(dec, s.encoder.data(), s.encoder.size()) !=
                                          static_cast<nghttp3_ssize>(s.encoder.size()))
                ++failed;
            if (s.section.empty()) continue;
            if (ngh3::DecodeSection(dec, s.stream, s.section.data(), s.section.size(),
                                    [&](const nghttp3_vec&, const nghttp3_vec&) { ++fields; }) != ngh3::SectionEnd::end)
                ++failed;
            ++sections;
        }
        nghttp3_qpack_decoder_del(dec);
    }
    state.SetItemsProcessed(sections);
    if (failed) state.SkipWithError("the library failed a step");
}
BENCHMARK(BM_Libnghttp3AppendixBDecode)->Unit(benchmark::kMicrosecond);

// The sections of the header lists as the library's encoder codes them with no dynamic table.
const std::vector<Bytes>& NoTableSections()
{
    static const CLibraryCoding coding(0);
    return coding.sections;
}

std::vector<std::unique_ptr<CZuDV>> DecodeSections(const std::vector<Bytes>& sections)
{
    CDirection dir;
    std::vector<std::unique_ptr<CZuDV>> values;
    for (const Bytes& s : sections)
        values.push_back(std::move(dir.Headers(Frame3(1, s)).value));
    return values;
}

void BM_QPACKSectionEncode(benchmark::State& state)
{
    const std::vector<Bytes>& sections = NoTableSections();
    const CZuDTD* type = FrameType3("HEADERS");
    {
        // Our encoding of the decoded sections gives the library's frames.
        const std::vector<std::unique_ptr<CZuDV>> values = DecodeSections(sections);
        for (size_t i = 0; i < values.size(); ++i) {
            CZuBitString out;
            type->Encode(values[i].get(), out, kKeepForm);
            const Bytes frame = Frame3(1, sections[i]);
            if (Bytes(out.GetData(), out.GetData() + out.GetLengthInBytes()) != frame) {
                state.SkipWithError("a section does not encode to the library's octets");
                return;
            }
        }
    }
    int64_t encoded = 0;
    for (auto _ : state) {
        const std::vector<std::unique_ptr<CZuDV>> values = DecodeSections(sections);
        const auto t0 = std::chrono::steady_clock::now();
        for (const auto& v : values) {
            CZuBitString out;
            type->Encode(v.get(), out, kKeepForm);
            benchmark::DoNotOptimize(out.GetLengthInBits());
            ++encoded;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["sections/s"] =
        benchmark::Counter(static_cast<double>(encoded) / static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QPACKSectionEncode)->Unit(benchmark::kMillisecond)->UseManualTime();

// The library's encoder with no dynamic table, on the same lists.
void BM_Libnghttp3SectionEncodeNoTable(benchmark::State& state)
{
    std::vector<Fields> lists = HeaderLists();
    std::vector<std::vector<nghttp3_nv>> nvs;
    for (Fields& l : lists)
        nvs.push_back(ngh3::NVs(l));
    nghttp3_qpack_encoder* enc = nullptr;
    nghttp3_qpack_encoder_new(&enc, 0, nghttp3_mem_default());
    Bytes encoder, section;
    int64_t sections = 0, stream = 0;
    for (auto _ : state) {
        for (auto& nva : nvs) {
            ngh3::EncodeList(enc, stream, nva, encoder, section);
            stream += 4;
            ++sections;
        }
    }
    nghttp3_qpack_encoder_del(enc);
    state.counters["sections/s"] = benchmark::Counter(static_cast<double>(sections), benchmark::Counter::kIsRate);
    if (!encoder.empty()) state.SkipWithError("the table-less encoder wrote encoder instructions");
}
BENCHMARK(BM_Libnghttp3SectionEncodeNoTable)->Unit(benchmark::kMillisecond);

void BM_Libnghttp3SectionEncode(benchmark::State& state)
{
    CLibraryCoding c;
    const nghttp3_mem* mem = nghttp3_mem_default();
    nghttp3_qpack_encoder* enc = nullptr;
    nghttp3_qpack_encoder_new(&enc, kCapacity, mem);
    nghttp3_qpack_encoder_set_max_dtable_capacity(enc, kCapacity);
    nghttp3_qpack_encoder_set_max_blocked_streams(enc, 100);
    std::vector<std::vector<nghttp3_nv>> nvs;
    for (Fields& l : c.lists)
        nvs.push_back(ngh3::NVs(l));
    Bytes encoder, section;
    int64_t sections = 0, stream = 0;
    for (auto _ : state) {
        for (auto& nva : nvs) {
            ngh3::EncodeList(enc, stream, nva, encoder, section);
            encoder.clear();
            stream += 4;
            nghttp3_qpack_encoder_ack_everything(enc);
            ++sections;
        }
    }
    nghttp3_qpack_encoder_del(enc);
    state.counters["sections/s"] = benchmark::Counter(static_cast<double>(sections), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Libnghttp3SectionEncode)->Unit(benchmark::kMillisecond);
#endif

// The hundred-stream session, kept with its key log while the benchmarks run.
struct CCapture
{
    benchcap::CTempFolder folder{"h3bench"};
    std::string dir = folder.Path(), error;
    CSession session;
    CCapture()
    {
        if (dir.empty()) {
            error = "no folder";
            return;
        }
        std::string out;
        const std::string script = std::string(MARLOWIN_SOURCE_DIR) + "/tests/http/data/h3_headers_capture.py";
        if (ZuTestRunTool("/usr/bin/python3", {script, "--keep", dir}, "", out) != 0) {
            error = "no capture (a peer or the capture is not available)";
            return;
        }
        auto sessions = ReadSessions(out);
        if (sessions.count("bench") == 0) {
            error = "no session";
            return;
        }
        session = sessions["bench"];
        // A capture of no packets: the same file header, for tshark's start-up alone.
        std::ifstream in(dir + "/bench.pcap", std::ios::binary);
        char header[24] = {};
        in.read(header, sizeof header);
        std::ofstream(dir + "/empty.pcap", std::ios::binary).write(header, sizeof header);
    }
};

const CCapture& Capture()
{
    static CCapture c;
    return c;
}

// Decodes both directions in capture order; answers the frames decoded.
int DecodeSession(const CSession& s)
{
    auto ctx = NewContext();
    std::map<int, CDirectionRun> runs;
    for (const CPiece& p : s.pieces) {
        CDirectionRun& r = runs[p.port];
        if (r.ctx == nullptr) {
            r.ctx = ctx.get();
            r.port = p.port;
            r.from = p.port == s.serverPort ? 2 : 1;
            r.to = p.port == s.serverPort ? 1 : 2;
        }
        r.Add(p);
    }
    int frames = 0;
    for (auto& [port, r] : runs)
        frames += r.decoded;
    return frames;
}

void BM_HTTP3CaptureFrames(benchmark::State& state)
{
    const CCapture& c = Capture();
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    int64_t frames = 0;
    for (auto _ : state)
        frames += DecodeSession(c.session);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HTTP3CaptureFrames)->Unit(benchmark::kMillisecond);

// tshark on the capture (arg 0) and on the empty one (arg 1); frames/s counts the HTTP/3 frames
// it lists for the capture.
void BM_TsharkCaptureFrames(benchmark::State& state)
{
    const CCapture& c = Capture();
    if (!c.error.empty() || !ZuTestToolAvailable("tshark")) {
        state.SkipWithError(c.error.empty() ? "tshark is not installed" : c.error.c_str());
        return;
    }
    const std::string pcap = c.dir + (state.range(0) ? "/empty.pcap" : "/bench.pcap");
    const std::vector<std::string> args = {"-n",
                                           "-r",
                                           pcap,
                                           "-o",
                                           "tls.keylog_file:" + c.dir + "/bench.keys",
                                           "-d",
                                           "udp.port==" + std::to_string(c.session.serverPort) + ",quic",
                                           "-T",
                                           "fields",
                                           "-e",
                                           "http3.frame_type"};
    int64_t frames = 0;
    for (auto _ : state) {
        std::string out;
        ZuTestRunTool("tshark", args, "", out);
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line))
            for (size_t at = 0; !line.empty() && at != std::string::npos; at = line.find(',', at + 1))
                ++frames;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TsharkCaptureFrames)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
