// HTTP/2 header blocks beside libnghttp2 in the same run, on RFC 7541 C.4/C.6 and on 10,000 header
// lists shaped like an h2load run against nghttpd (requests with varying paths, responses with
// dates and lengths). One connection carries each corpus: the dynamic tables persist across its
// blocks.
// - Decoding, per block: OursDecode decodes our HEADERS-shaped frame on the real HPACK IEs with the
//   direction's record; LibraryInflate runs the library's inflater on the same blocks. Both start
//   each pass over the corpus on a new connection (a new record, a new inflater), and ours with
//   empty value memos (CHPACKValueMemo::ForgetAll before each pass, outside the timing): nothing
//   read in one pass is recalled in the next, as the library keeps nothing either. Its second
//   argument turns the compact indexed fields off (0) or on (1, the default).
// - Encoding, per block, with no dynamic table on either side (we have no encoder that searches and
//   fills a table): LibraryDeflateNoTable codes the header lists with a deflater whose table holds
//   nothing (its static-table search, literal and Huffman choices); OursEncode and OursEncodeBlock
//   encode our frame values decoded from exactly those blocks (decoded afresh before each pass,
//   outside the timing, so no encoding plan or kept encoding survives between passes; every
//   representation, prefix integer and string literal, Huffman included, coded again), and check
//   first that they give the library's octets.
// - LibraryDeflate: the library's deflater with its 4 KiB table (table search and insert), no
//   counterpart of ours. OursReencodeKeptPlan: the same decoded values encoded again and again, as
//   a resend does (the kept encoding plan), no peer.
// ConnectionsAtTheCap: a new direction's record made on a context at the connection-record cap
// (the least recently used record dropped each time).
// The memory benchmark reports the heap bytes of one connection's live record and of the message
// copies as messages grow.
#include "../support/AllocCounter.h"
#include "fieldtypes/http2/HPACKIndexedField.h"
#include "fieldtypes/http2/HPACKValueMemo.h"
#include "protocols/http/HTTP2Connections.h"
#include "tests/http/HTTP2BlockFixture.h"

#include <benchmark/benchmark.h>
#ifdef ZU_HAVE_NGHTTP2
#include <nghttp2/nghttp2.h>
#endif

#include <chrono>
#include <map>
#include <random>

namespace {

using namespace h2test;

std::vector<Fields> H2loadLists(int count)
{
    std::vector<Fields> out;
    std::mt19937 rng(7541);
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            out.push_back({{":method", "GET"},
                           {":path", "/item/" + std::to_string(rng() % 500)},
                           {":scheme", "http"},
                           {":authority", "127.0.0.1:8080"},
                           {"user-agent", "h2load nghttp2/1.52.0"}});
        } else {
            const int sec = i / 200;
            char date[64];
            std::snprintf(date, sizeof date, "Fri, 18 Dec 2026 12:%02d:%02d GMT", (sec / 60) % 60, sec % 60);
            out.push_back({{":status", rng() % 20 ? "200" : "404"},
                           {"server", "nghttpd nghttp2/1.52.0"},
                           {"date", date},
                           {"content-length", std::to_string(100 + rng() % 5000)},
                           {"last-modified", "Thu, 17 Dec 2026 09:00:00 GMT"},
                           {"cache-control", "max-age=3600"}});
        }
    }
    return out;
}

// RFC 7541 C.4 (requests) and C.6 (responses), with Huffman.
const std::vector<Bytes>& AppendixBlocks(bool responses)
{
    static const std::vector<Bytes> requests = {Hex("8286 8441 8cf1 e3c2 e5f2 3a6b a0ab 90f4 ff"),
                                                Hex("8286 84be 5886 a8eb 1064 9cbf"),
                                                Hex("8287 85bf 4088 25a8 49e9 5ba9 7d7f 8925 a849 e95b b8e8 b4bf")};
    static const std::vector<Bytes> replies = {
        Hex("4882 6402 5885 aec3 771a 4b61 96d0 7abe 9410 54d4 44a8 2005 9504 0b81 66e0 82a6 2d1b ff6e 919d 29ad "
            "1718 63c7 8f0b 97c8 e9ae 82ae 43d3"),
        Hex("4883 640e ffc1 c0bf"),
        Hex("88c1 6196 d07a be94 1054 d444 a820 0595 040b 8166 e084 a62d 1bff c05a 839b d9ab 77ad 94e7 821d d7f2 "
            "e6c7 b335 dfdf cd5b 3960 d5af 2708 7f36 72c1 ab27 0fb5 291f 9587 3160 65c0 03ed 4ee5 b106 3d50 07")};
    return responses ? replies : requests;
}

std::vector<Fields> AppendixLists(bool responses)
{
    const char* cookie = "foo=ASDJKHQKBZXOQWEOPIUAXQWEOIU; max-age=3600; version=1";
    if (!responses)
        return {{{":method", "GET"}, {":scheme", "http"}, {":path", "/"}, {":authority", "www.example.com"}},
                {{":method", "GET"},
                 {":scheme", "http"},
                 {":path", "/"},
                 {":authority", "www.example.com"},
                 {"cache-control", "no-cache"}},
                {{":method", "GET"},
                 {":scheme", "https"},
                 {":path", "/index.html"},
                 {":authority", "www.example.com"},
                 {"custom-key", "custom-value"}}};
    return {{{":status", "302"},
             {"cache-control", "private"},
             {"date", "Mon, 21 Oct 2013 20:13:21 GMT"},
             {"location", "https://www.example.com"}},
            {{":status", "307"},
             {"cache-control", "private"},
             {"date", "Mon, 21 Oct 2013 20:13:21 GMT"},
             {"location", "https://www.example.com"}},
            {{":status", "200"},
             {"cache-control", "private"},
             {"date", "Mon, 21 Oct 2013 20:13:22 GMT"},
             {"location", "https://www.example.com"},
             {"content-encoding", "gzip"},
             {"set-cookie", cookie}}};
}

#ifdef ZU_HAVE_NGHTTP2
Bytes Deflate(nghttp2_hd_deflater* d, const Fields& fields)
{
    std::vector<nghttp2_nv> nvs;
    for (const auto& [n, v] : fields)
        nvs.push_back({reinterpret_cast<uint8_t*>(const_cast<char*>(n.data())),
                       reinterpret_cast<uint8_t*>(const_cast<char*>(v.data())), n.size(), v.size(),
                       NGHTTP2_NV_FLAG_NONE});
    Bytes out(nghttp2_hd_deflate_bound(d, nvs.data(), nvs.size()));
    const ssize_t n = nghttp2_hd_deflate_hd(d, out.data(), out.size(), nvs.data(), nvs.size());
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

size_t Inflate(nghttp2_hd_inflater* inf, const Bytes& block)
{
    size_t fields = 0;
    const uint8_t* p = block.data();
    size_t left = block.size();
    for (;;) {
        nghttp2_nv nv;
        int flags = 0;
        const ssize_t used = nghttp2_hd_inflate_hd2(inf, &nv, &flags, p, left, 1);
        if (used < 0) break;
        p += used;
        left -= static_cast<size_t>(used);
        fields += (flags & NGHTTP2_HD_INFLATE_EMIT) ? 1 : 0;
        if (flags & NGHTTP2_HD_INFLATE_FINAL) break;
        if (used == 0 && left == 0) break;
    }
    nghttp2_hd_inflate_end_headers(inf);
    return fields;
}
#endif

// The corpus as blocks: 0 = Appendix C.4, 1 = the h2load lists as the library's deflater codes
// them, 2 = Appendix C.6.
const std::vector<Bytes>& Blocks(int64_t corpus)
{
    static const std::vector<Bytes> h2load = [] {
        std::vector<Bytes> out;
#ifdef ZU_HAVE_NGHTTP2
        nghttp2_hd_deflater* d = nullptr;
        nghttp2_hd_deflate_new(&d, 4096);
        for (const Fields& f : H2loadLists(10000))
            out.push_back(Deflate(d, f));
        nghttp2_hd_deflate_del(d);
#endif
        return out;
    }();
    return corpus == 1 ? h2load : AppendixBlocks(corpus == 2);
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void OursDecode(benchmark::State& state)
{
    const auto& blocks = Blocks(state.range(0));
    // The second argument: the indexed fields held compactly (1, as by default) or their members
    // made as they decode (0).
    const bool compactBefore = fieldtypes::ZuAreHPACKCompactFieldsOn();
    fieldtypes::ZuSetHPACKCompactFields(state.range(1) != 0);
    std::vector<Bytes> frames;
    for (const Bytes& b : blocks)
        frames.push_back(Frame(kEndHeaders, b));
    CSegment seg(1, 40000, 2, 80);
    uint64_t allocs = 0;
    for (auto _ : state) {
        fieldtypes::CHPACKValueMemo::ForgetAll();
        const uint64_t a0 = BenchAllocCount();
        const auto t0 = std::chrono::steady_clock::now();
        {
            auto ctx = CDefinitions::Get().NewContext();
            for (const Bytes& f : frames)
                benchmark::DoNotOptimize(DecodeFrame(ctx.get(), &seg, f));
        }
        state.SetIterationTime(Seconds(t0));
        allocs += BenchAllocCount() - a0;
    }
    fieldtypes::ZuSetHPACKCompactFields(compactBefore);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
    state.counters["allocs/block"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations() * frames.size());
}

#ifdef ZU_HAVE_NGHTTP2
// The h2load lists on the two directions of one connection in turn, as a capture holds them: the
// requests from the client's deflater on one, the responses from the server's on the other.
const std::vector<std::pair<bool, Bytes>>& BothWaysBlocks()
{
    static const std::vector<std::pair<bool, Bytes>> blocks = [] {
        std::vector<std::pair<bool, Bytes>> out;
        nghttp2_hd_deflater* d[2] = {nullptr, nullptr};
        nghttp2_hd_deflate_new(&d[0], 4096);
        nghttp2_hd_deflate_new(&d[1], 4096);
        const std::vector<Fields> lists = H2loadLists(10000);
        for (size_t i = 0; i < lists.size(); ++i)
            out.emplace_back(i % 2 == 1, Deflate(d[i % 2], lists[i]));
        nghttp2_hd_deflate_del(d[0]);
        nghttp2_hd_deflate_del(d[1]);
        return out;
    }();
    return blocks;
}

void OursDecodeBothWays(benchmark::State& state)
{
    std::vector<std::pair<bool, Bytes>> frames;
    for (const auto& [response, b] : BothWaysBlocks())
        frames.emplace_back(response, Frame(kEndHeaders, b));
    CSegment toServer(1, 40000, 2, 80), toClient(2, 80, 1, 40000);
    uint64_t allocs = 0;
    for (auto _ : state) {
        fieldtypes::CHPACKValueMemo::ForgetAll();
        const uint64_t a0 = BenchAllocCount();
        const auto t0 = std::chrono::steady_clock::now();
        {
            auto ctx = CDefinitions::Get().NewContext();
            for (const auto& [response, f] : frames)
                benchmark::DoNotOptimize(DecodeFrame(ctx.get(), response ? &toClient : &toServer, f));
        }
        state.SetIterationTime(Seconds(t0));
        allocs += BenchAllocCount() - a0;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
    state.counters["allocs/block"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations() * frames.size());
}

void LibraryInflate(benchmark::State& state)
{
    const auto& blocks = Blocks(state.range(0));
    for (auto _ : state) {
        nghttp2_hd_inflater* inf = nullptr;
        nghttp2_hd_inflate_new(&inf);
        for (const Bytes& b : blocks)
            benchmark::DoNotOptimize(Inflate(inf, b));
        nghttp2_hd_inflate_del(inf);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
}

void LibraryDeflate(benchmark::State& state)
{
    const std::vector<Fields> lists = state.range(0) == 1 ? H2loadLists(10000) : AppendixLists(state.range(0) == 2);
    for (auto _ : state) {
        nghttp2_hd_deflater* d = nullptr;
        nghttp2_hd_deflate_new(&d, 4096);
        for (const Fields& f : lists)
            benchmark::DoNotOptimize(Deflate(d, f));
        nghttp2_hd_deflate_del(d);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lists.size()));
}
#endif

// The frame values of the blocks, decoded on one connection with their wire forms kept (received
// order, received string codings); blockOnly: without the fixture frame's own members (flags,
// stream identifier, pad length, padding), so that only the header representations are encoded,
// as the library's deflater codes a header list into a block and nothing around it.
std::vector<std::unique_ptr<CZuDV>> DecodeForEncoding(const std::vector<Bytes>& blocks, bool blockOnly)
{
    CSegment seg(1, 40000, 2, 80);
    auto ctx = CDefinitions::Get().NewContext();
    std::vector<std::unique_ptr<CZuDV>> values;
    for (const Bytes& b : blocks) {
        values.push_back(DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, b), 0, nullptr, ZU_CODE_PRESERVE));
        auto* sv = ZuAsStructuredDV(values.back().get());
        if (blockOnly)
            for (const char* frameMbr : {"Flags", "Stream Identifier", "Pad Length", "Padding"})
                if (const int32_t i = CDefinitions::Get().MbrIdx(frameMbr); i >= 0 && sv->GetSubVal(i))
                    sv->DeleteSubVal(i);
    }
    return values;
}

// Encodes the values with threshold 0xFF: no value keeps its wire encoding, so every
// representation, prefix integer and string literal (Huffman included) is coded. A grammar-typed
// header value that did not change since its last rendering writes its literal from its kept text,
// as the library's deflater takes its header values as text. The octets written.
size_t EncodeAll(const std::vector<std::unique_ptr<CZuDV>>& values)
{
    size_t octets = 0;
    for (const auto& v : values) {
        CZuBitString bits;
        CDefinitions::Get().headers.Encode(v.get(), bits, ZU_CODE_PRESERVE | 0xFF000000u);
        octets += bits.GetLengthInBytes();
    }
    return octets;
}

size_t TotalOctets(const std::vector<Bytes>& blocks)
{
    size_t n = 0;
    for (const Bytes& b : blocks)
        n += b.size();
    return n;
}

#ifdef ZU_HAVE_NGHTTP2
std::vector<Fields> Lists(int64_t corpus)
{
    return corpus == 1 ? H2loadLists(10000) : AppendixLists(corpus == 2);
}

// The corpus's header lists as one deflater whose table holds nothing codes them.
const std::vector<Bytes>& NoTableBlocks(int64_t corpus)
{
    static std::map<int64_t, std::vector<Bytes>> made;
    std::vector<Bytes>& out = made[corpus];
    if (out.empty()) {
        nghttp2_hd_deflater* d = nullptr;
        nghttp2_hd_deflate_new(&d, 0);
        for (const Fields& f : Lists(corpus))
            out.push_back(Deflate(d, f));
        nghttp2_hd_deflate_del(d);
    }
    return out;
}

// Our encoding of the values decoded from the library's table-less blocks; the values are decoded
// afresh before each pass (outside the timing), so each pass encodes values never encoded before.
void EncodeCorpus(benchmark::State& state, bool blockOnly)
{
    const std::vector<Bytes>& blocks = NoTableBlocks(state.range(0));
    if (blockOnly && EncodeAll(DecodeForEncoding(blocks, true)) != TotalOctets(blocks)) {
        state.SkipWithError("the header blocks do not encode to the library's octets");
        return;
    }
    for (auto _ : state) {
        const std::vector<std::unique_ptr<CZuDV>> values = DecodeForEncoding(blocks, blockOnly);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(EncodeAll(values));
        state.SetIterationTime(Seconds(t0));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
}

void OursEncode(benchmark::State& state)
{
    EncodeCorpus(state, false);
}

void OursEncodeBlock(benchmark::State& state)
{
    EncodeCorpus(state, true);
}

void LibraryDeflateNoTable(benchmark::State& state)
{
    const std::vector<Fields> lists = Lists(state.range(0));
    for (auto _ : state) {
        nghttp2_hd_deflater* d = nullptr;
        nghttp2_hd_deflate_new(&d, 0);
        for (const Fields& f : lists)
            benchmark::DoNotOptimize(Deflate(d, f));
        nghttp2_hd_deflate_del(d);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lists.size()));
}
#endif

// The same decoded values of the corpus blocks encoded again and again, as a resend does: a block
// encoded unchanged a second time keeps an encoding plan (the pattern bits, prefix integers and
// literal texts with their coding options, read from one place), from which the later passes code
// it without walking the value tree.
void OursReencodeKeptPlan(benchmark::State& state)
{
    const auto& blocks = Blocks(state.range(0));
    const std::vector<std::unique_ptr<CZuDV>> values = DecodeForEncoding(blocks, true);
    if (EncodeAll(values) != TotalOctets(blocks)) {
        state.SkipWithError("the header blocks do not encode to their octets");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeAll(values));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

// One connection after N messages, each message keeping its copy of the record as decoded
// messages do: the bytes held by the live record and all copies. Arg 1 = 1 makes deep copies
// instead (every copy with its own table), for the figure beside the shared copies.
void ConnectionMemory(benchmark::State& state)
{
    const auto& blocks = Blocks(1);
    const int64_t n = std::min<int64_t>(state.range(0), static_cast<int64_t>(blocks.size()));
    const DWORD copyFlags = state.range(1) ? ZU_COPY_EXACT | ZU_COPY_KEEP_UNDEFINED : ZU_COPY_EXACT;
    CSegment seg(1, 40000, 2, 80);
    double entries = 0, bytes = 0, copyAllocs = 0;
    for (auto _ : state) {
        const int64_t b0 = BenchLiveBytes();
        auto ctx = CDefinitions::Get().NewContext();
        std::vector<std::unique_ptr<CZuDV>> messages;
        uint64_t allocs = 0;
        for (int64_t i = 0; i < n; ++i) {
            DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, blocks[static_cast<size_t>(i)]));
            const uint64_t a0 = BenchAllocCount();
            auto message = CDefinitions::Get().NewContext();
            auto* conns =
                ZuAsArrayDV(ZuAsStructuredDV(message.get())
                                ->CreateSubValByName("Connections", fieldtypes::MbrCreationFlags(message.get())));
            conns->SetSize(1);
            conns->GetElement(0)->CopyFrom(Record(ctx.get()), copyFlags);
            allocs += BenchAllocCount() - a0;
            messages.push_back(std::move(message));
        }
        entries = static_cast<double>(DynamicTable(Record(ctx.get())).size());
        bytes = static_cast<double>(BenchLiveBytes() - b0);
        copyAllocs = static_cast<double>(allocs) / static_cast<double>(n);
    }
    state.counters["table entries"] = entries;
    state.counters["bytes held"] = bytes;
    state.counters["bytes/message"] = bytes / static_cast<double>(n);
    state.counters["allocs/copy"] = copyAllocs;
}

// New directions on a context that holds as many records as the cap allows: each look-up finds
// no record, makes one and drops the least recently used one. The directions are taken in a cycle
// of one more than the cap, so that the one looked up is always the one dropped longest ago; the
// ports are set on two segments in place.
void ConnectionsAtTheCap(benchmark::State& state)
{
    const int32_t cap = static_cast<int32_t>(state.range(0));
    const int32_t old = http2conn::SetConnectionCap(cap);
    constexpr int32_t kPorts = 50000;
    CSegment segs[2] = {CSegment(1, 1, 3, 80), CSegment(2, 1, 3, 80)};
    auto ctx = CDefinitions::Get().NewContext();
    int64_t next = 0;
    const auto lookUp = [&] {
        const int32_t d = static_cast<int32_t>(next++ % (cap + 1));
        CSegment& s = segs[d / kPorts];
        CZuDVRef(s.tcp.get(), 0).GetSubValByName("Source Port").SetVal(1 + d % kPorts);
        return CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, s.tcpNode, TRUE);
    };
    for (int32_t i = 0; i < cap; ++i)
        lookUp();
    for (auto _ : state)
        benchmark::DoNotOptimize(lookUp());
    state.counters["records"] = static_cast<double>(RecordCount(ctx.get()));
    http2conn::SetConnectionCap(old);
}

BENCHMARK(OursDecode)->ArgsProduct({{0, 2, 1}, {0, 1}})->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(OursReencodeKeptPlan)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);
#ifdef ZU_HAVE_NGHTTP2
BENCHMARK(LibraryInflate)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursDecodeBothWays)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(OursEncode)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(OursEncodeBlock)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(LibraryDeflateNoTable)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibraryDeflate)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(ConnectionsAtTheCap)->Arg(4096)->Arg(16384)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConnectionMemory)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
