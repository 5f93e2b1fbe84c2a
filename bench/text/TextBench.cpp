// Text decoding and encoding of a 15-line header block built from the text kinds, with heap
// allocations per block; the repeated grammar check; the grammar cache after a million distinct
// texts; whole text PDUs with 15 headers and a 1 KiB body; body codings against zlib and Brotli
// called directly.
#include "bench/support/AllocCounter.h"
#include "tests/text/HttpGrammar.h"
#include "tests/text/MessageGrammar.h"

#include <benchmark/benchmark.h>

namespace {

const char kBlock[] = "HTTP/1.1 200 OK\r\n"
                      "Server: SimpleHTTP/0.6 Python/3.11.2\r\n"
                      "Date: Thu, 17 Dec 2026 22:33:53 GMT\r\n"
                      "Content-Type: text/html; charset=utf-8\r\n"
                      "Content-Length: 19\r\n"
                      "Last-Modified: Thu, 17 Dec 2026 22:33:53 GMT\r\n"
                      "Cache-Control: no-cache, no-store, must-revalidate\r\n"
                      "Connection: keep-alive\r\n"
                      "Keep-Alive: timeout=5, max=100\r\n"
                      "ETag: \"5f3a-1b2c3d4e\"\r\n"
                      "Vary: Accept-Encoding\r\n"
                      "X-Frame-Options: DENY\r\n"
                      "X-Content-Type-Options: nosniff\r\n"
                      "Accept-Ranges: bytes\r\n"
                      "Via: 1.1 proxy.example.test\r\n"
                      "\r\n";

txttest::CHttpGrammar& Grammar()
{
    static txttest::CHttpGrammar g;
    return g;
}

// The same block with a plain field value: the rest of the line (no word structure, no quoted
// strings), as header types that take a value up to the line end read it.
struct CPlainGrammar
{
    txttest::CHttpGrammar& g = Grammar();
    CZuTextTypeStr value{8, FALSE};
    CZuTextTypeStruct header;
    CZuTextTypeArray headers{&header};
    CZuTextTypeStruct message;
    CPlainGrammar()
    {
        value.AddCharRange('\t', '\t');
        value.AddCharRange(0x20, 0x7E);
        value.AddCharRange(0x80, 0xFF);
        header.AddMember("name", &g.token);
        header.AddElem(CZuIdentified(), &g.colon, 0, ZU_TXT_ELEM_POSITIONED, 0);
        header.AddElem(CZuIdentified(), &g.ows, 0, ZU_TXT_ELEM_POSITIONED, 0);
        header.AddMember("value", &value);
        header.AddElem(CZuIdentified(), &g.crlf, 0, ZU_TXT_ELEM_POSITIONED, 0);
        message.AddMember("start", &g.startLine);
        message.AddMember("headers", &headers);
        message.AddElem(CZuIdentified(), &g.crlf, 0, ZU_TXT_ELEM_TRAILING, 0);
    }
};

CZuTextType& PlainMessage()
{
    static CPlainGrammar p;
    return p.message;
}

CZuBitString BlockBits()
{
    return CZuBitString(kBlock, static_cast<int>(sizeof(kBlock) - 1));
}

std::unique_ptr<CZuDV> DecodedBlock(DWORD flags)
{
    CZuBitString bits = BlockBits();
    auto v = ZuNewTextDV(Grammar().message.AsDTD(), 0);
    int32_t pos = 0;
    Grammar().message.AsDTD()->Decode(v.get(), bits, pos, nullptr, flags);
    return v;
}

void BM_DecodeBlock(benchmark::State& state)
{
    const CZuBitString bits = BlockBits();
    CZuTextType& msg = Grammar().message;
    DecodedBlock(0); // element caches and size bounds are filled once
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        auto v = ZuNewTextDV(msg.AsDTD(), 0);
        int32_t pos = 0;
        CZuExceptions errors;
        msg.AsDTD()->Decode(v.get(), bits, pos, &errors, 0);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["allocs/block"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - a0) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecodeBlock)->Unit(benchmark::kMicrosecond);

void BM_DecodeBlockPlainValues(benchmark::State& state)
{
    const CZuBitString bits = BlockBits();
    CZuTextType& msg = PlainMessage();
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        auto v = ZuNewTextDV(msg.AsDTD(), 0);
        int32_t pos = 0;
        msg.AsDTD()->Decode(v.get(), bits, pos, nullptr, 0);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["allocs/block"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - a0) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecodeBlockPlainValues)->Unit(benchmark::kMicrosecond);

void BM_DecodeBlockIntoSameValue(benchmark::State& state)
{
    const CZuBitString bits = BlockBits();
    CZuTextType& msg = Grammar().message;
    auto v = DecodedBlock(0);
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        int32_t pos = 0;
        CZuExceptions errors;
        msg.AsDTD()->Decode(v.get(), bits, pos, &errors, 0);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["allocs/block"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - a0) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecodeBlockIntoSameValue)->Unit(benchmark::kMicrosecond);

// Top byte 0xFF refuses the encoding cache: every encoding is a first one.
void EncodeLoop(benchmark::State& state, DWORD flags, DWORD decodeFlags)
{
    CZuTextType& msg = Grammar().message;
    auto v = DecodedBlock(decodeFlags);
    CZuBitString warm;
    for (int i = 0; i < 3; ++i) {
        warm.Empty();
        msg.AsDTD()->Encode(v.get(), warm, flags);
    }
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        CZuBitString bits;
        msg.AsDTD()->Encode(v.get(), bits, flags);
        benchmark::DoNotOptimize(bits.GetLengthInBits());
    }
    state.counters["allocs/block"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - a0) / static_cast<double>(state.iterations()));
}

void BM_EncodeBlockFirst(benchmark::State& state)
{
    EncodeLoop(state, 0xFF000000u, 0);
}
BENCHMARK(BM_EncodeBlockFirst)->Unit(benchmark::kMicrosecond);

void BM_EncodeBlockCached(benchmark::State& state)
{
    EncodeLoop(state, 0x01000000u, 0);
}
BENCHMARK(BM_EncodeBlockCached)->Unit(benchmark::kMicrosecond);

void BM_EncodeBlockKeptForm(benchmark::State& state)
{
    EncodeLoop(state, ZU_TXT_KEEP_FORM | 0xFF000000u, ZU_TXT_KEEP_FORM);
}
BENCHMARK(BM_EncodeBlockKeptForm)->Unit(benchmark::kMicrosecond);

struct CGrammarCheck
{
    CZuTextTypeStr word{8, FALSE};
    CZuDCCharStrWithGrammar dc;
    CGrammarCheck()
    {
        word.AddCharRange('a', 'z');
        word.AddCharRange('0', '9');
        word.AddCharRange('-', '-');
        dc.GetGrammar().AddLeadingElem(&word, 0);
    }
};

void BM_GrammarCheckRepeated(benchmark::State& state)
{
    CGrammarCheck g;
    auto v = ZuNewTextDV(g.word.AsDTD(), 0);
    static_cast<CZuDVCharStr*>(v.get())->SetChars(CZuCharString("keep-alive"));
    g.dc.Check(v.get(), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.dc.Check(v.get(), 0));
}
BENCHMARK(BM_GrammarCheckRepeated);

void BM_GrammarCacheAfterMillionTexts(benchmark::State& state)
{
    size_t size = 0;
    for (auto _ : state) {
        CGrammarCheck g;
        auto v = ZuNewTextDV(g.word.AsDTD(), 0);
        auto* cv = static_cast<CZuDVCharStr*>(v.get());
        for (int i = 0; i < 1000000; ++i) {
            cv->SetChars(CZuCharString(ZuFormat("value-%d", i)));
            g.dc.Check(v.get(), 0);
        }
        size = g.dc.GetCacheSize();
    }
    state.counters["cache entries"] = benchmark::Counter(static_cast<double>(size));
}
BENCHMARK(BM_GrammarCacheAfterMillionTexts)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Whole messages: a text PDU with 15 header lines and a 1 KiB body.

namespace {

std::string MessageText()
{
    std::string m = "POST /api/v1/items?id=42 HTTP/1.1\r\n"
                    "Host: service.example.com\r\n"
                    "User-Agent: curl/7.88.1\r\n"
                    "Accept: application/json, text/plain\r\n"
                    "Accept-Language: en-US,en;q=0.5\r\n"
                    "Content-Type: application/json; charset=utf-8\r\n"
                    "Content-Length: 1024\r\n"
                    "Via: proxy-a, proxy-b\r\n"
                    "X-Req: 7f3a9c\r\n"
                    "Authorization: Bearer abcdefghijklmnopqrstuvwxyz\r\n"
                    "Cache-Control: no-cache\r\n"
                    "Connection: keep-alive\r\n"
                    "Origin: https://app.example.com\r\n"
                    "Referer: https://app.example.com/page\r\n"
                    "X-Request-Id: 0123456789abcdef\r\n"
                    "Cookie: session=abc123; theme=dark\r\n"
                    "\r\n";
    std::string body;
    while (body.size() < 1024)
        body += "{\"k\":\"value\"},";
    body.resize(1024);
    return m + body;
}

txttest::CMessageGrammar& MessageGrammar()
{
    static txttest::CMessageGrammar g(false, true);
    return g;
}

void MessageDecodeLoop(benchmark::State& state, DWORD flags)
{
    const std::string text = MessageText();
    const CZuBitString bits(text.data(), static_cast<int>(text.size()));
    CZuTextType& msg = MessageGrammar().message;
    for (int i = 0; i < 3; ++i) {
        auto v = ZuNewTextDV(msg.AsDTD(), 0);
        int32_t pos = 0;
        CZuExceptions errors;
        msg.AsDTD()->Decode(v.get(), bits, pos, &errors, flags);
        if (errors.GetSize()) state.SkipWithError("the message does not decode");
    }
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        auto v = ZuNewTextDV(msg.AsDTD(), 0);
        int32_t pos = 0;
        CZuExceptions errors;
        msg.AsDTD()->Decode(v.get(), bits, pos, &errors, flags);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["allocs/msg"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - a0) / static_cast<double>(state.iterations()));
    state.counters["msgs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MessageDecode(benchmark::State& state)
{
    MessageDecodeLoop(state, 0);
}
BENCHMARK(BM_MessageDecode)->Unit(benchmark::kMicrosecond);

void BM_MessageDecodeKeptForm(benchmark::State& state)
{
    MessageDecodeLoop(state, ZU_TXT_KEEP_FORM);
}
BENCHMARK(BM_MessageDecodeKeptForm)->Unit(benchmark::kMicrosecond);

void MessageEncodeLoop(benchmark::State& state, DWORD flags)
{
    const std::string text = MessageText();
    const CZuBitString in(text.data(), static_cast<int>(text.size()));
    CZuTextType& msg = MessageGrammar().message;
    auto v = ZuNewTextDV(msg.AsDTD(), 0);
    int32_t pos = 0;
    msg.AsDTD()->Decode(v.get(), in, pos, nullptr, flags & ZU_TXT_KEEP_FORM);
    CZuBitString warm;
    msg.AsDTD()->Encode(v.get(), warm, flags);
    if (std::string(reinterpret_cast<const char*>(warm.GetData()), warm.GetLengthInBits() / 8) != text)
        state.SkipWithError("the message does not encode as received");
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        CZuBitString bits;
        msg.AsDTD()->Encode(v.get(), bits, flags);
        benchmark::DoNotOptimize(bits.GetLengthInBits());
    }
    state.counters["allocs/msg"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - a0) / static_cast<double>(state.iterations()));
    state.counters["msgs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MessageEncodeFirst(benchmark::State& state)
{
    MessageEncodeLoop(state, 0xFF000000u | ZU_TXT_KEEP_FORM);
}
BENCHMARK(BM_MessageEncodeFirst)->Unit(benchmark::kMicrosecond);

void BM_MessageEncodeFirstDefaultForm(benchmark::State& state)
{
    const std::string text = MessageText();
    const CZuBitString in(text.data(), static_cast<int>(text.size()));
    CZuTextType& msg = MessageGrammar().message;
    auto v = ZuNewTextDV(msg.AsDTD(), 0);
    int32_t pos = 0;
    msg.AsDTD()->Decode(v.get(), in, pos, nullptr, 0);
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        CZuBitString bits;
        msg.AsDTD()->Encode(v.get(), bits, 0xFF000000u);
        benchmark::DoNotOptimize(bits.GetLengthInBits());
    }
    state.counters["allocs/msg"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - a0) / static_cast<double>(state.iterations()));
    state.counters["msgs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MessageEncodeFirstDefaultForm)->Unit(benchmark::kMicrosecond);

// Codings: a message with a 256 KiB coded body against the library called on the same octets.

std::string CodingBody()
{
    std::string b;
    for (int i = 0; b.size() < 256 * 1024; ++i)
        b += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i * 7 % 1000) + "\"},";
    return b;
}

std::string CodedMessage(int32_t coding, std::string* coded)
{
    const std::string body = CodingBody();
    if (coding == ZU_CODING_BR)
        ZuBrotliCompress(body, *coded, 22);
    else
        ZuZlibCompress(TRUE, body, *coded, 2, 3);
    return std::string("POST / HTTP/1.1\r\nContent-Encoding: ") + (coding == ZU_CODING_BR ? "br" : "gzip") +
           "\r\n\r\n" + *coded;
}

void CodedDecode(benchmark::State& state, int32_t coding)
{
    std::string coded;
    const std::string text = CodedMessage(coding, &coded);
    const CZuBitString bits(text.data(), static_cast<int>(text.size()));
    CZuTextType& msg = MessageGrammar().message;
    for (auto _ : state) {
        auto v = ZuNewTextDV(msg.AsDTD(), 0);
        int32_t pos = 0;
        msg.AsDTD()->Decode(v.get(), bits, pos, nullptr, 0);
        benchmark::DoNotOptimize(pos);
    }
}

void DirectDecode(benchmark::State& state, int32_t coding)
{
    std::string coded, out;
    CodedMessage(coding, &coded);
    for (auto _ : state) {
        if (coding == ZU_CODING_BR)
            ZuBrotliDecompress(coded, out);
        else
            ZuZlibDecompress(TRUE, coded, out);
        benchmark::DoNotOptimize(out.size());
    }
}

void BM_GzipBodyDecode(benchmark::State& state)
{
    CodedDecode(state, ZU_CODING_GZIP);
}
BENCHMARK(BM_GzipBodyDecode)->Unit(benchmark::kMicrosecond);
void BM_GzipDirectInflate(benchmark::State& state)
{
    DirectDecode(state, ZU_CODING_GZIP);
}
BENCHMARK(BM_GzipDirectInflate)->Unit(benchmark::kMicrosecond);
void BM_BrBodyDecode(benchmark::State& state)
{
    CodedDecode(state, ZU_CODING_BR);
}
BENCHMARK(BM_BrBodyDecode)->Unit(benchmark::kMicrosecond);
void BM_BrDirectDecompress(benchmark::State& state)
{
    DirectDecode(state, ZU_CODING_BR);
}
BENCHMARK(BM_BrDirectDecompress)->Unit(benchmark::kMicrosecond);

// Encoding a changed body compresses it; the direct figure is the library call alone.
void CodedEncode(benchmark::State& state, int32_t coding)
{
    std::string coded;
    const std::string text = CodedMessage(coding, &coded);
    const CZuBitString bits(text.data(), static_cast<int>(text.size()));
    CZuTextType& msg = MessageGrammar().message;
    auto v = ZuNewTextDV(msg.AsDTD(), 0);
    int32_t pos = 0;
    msg.AsDTD()->Decode(v.get(), bits, pos, nullptr, 0);
    for (auto _ : state) {
        CZuBitString out;
        msg.AsDTD()->Encode(v.get(), out, 0xFF000000u);
        benchmark::DoNotOptimize(out.GetLengthInBits());
    }
}

void DirectEncode(benchmark::State& state, int32_t coding)
{
    const std::string body = CodingBody();
    std::string out;
    for (auto _ : state) {
        if (coding == ZU_CODING_BR)
            ZuBrotliCompress(body, out, 0);
        else
            ZuZlibCompress(TRUE, body, out, 0, 0);
        benchmark::DoNotOptimize(out.size());
    }
}

void BM_GzipBodyEncode(benchmark::State& state)
{
    CodedEncode(state, ZU_CODING_GZIP);
}
BENCHMARK(BM_GzipBodyEncode)->Unit(benchmark::kMillisecond);
void BM_GzipDirectDeflate(benchmark::State& state)
{
    DirectEncode(state, ZU_CODING_GZIP);
}
BENCHMARK(BM_GzipDirectDeflate)->Unit(benchmark::kMillisecond);
void BM_BrBodyEncode(benchmark::State& state)
{
    CodedEncode(state, ZU_CODING_BR);
}
BENCHMARK(BM_BrBodyEncode)->Unit(benchmark::kMillisecond);
void BM_BrDirectCompress(benchmark::State& state)
{
    DirectEncode(state, ZU_CODING_BR);
}
BENCHMARK(BM_BrDirectCompress)->Unit(benchmark::kMillisecond);

} // namespace
