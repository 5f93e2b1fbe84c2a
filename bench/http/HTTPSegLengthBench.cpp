// The delimitation of HTTP messages in TCP streams: a chunked body of 10 MB (and of 2, 5 and 20 MB,
// to show that the time grows linearly) in 4 KB chunks delivered in 1460-octet segments (the
// callback called on the data so far after each segment), and
// pipelined small requests and responses in MB/s beside tshark reading the same segments from a
// capture file in the same run.
#include "BenchCapture.h"
#include "tests/http/HTTPSegCutter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace httpseg;

constexpr size_t kSegment = 1460;

std::string ChunkedResponse(size_t bodyOctets)
{
    std::string s = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string chunk(4096, 'd');
    for (size_t done = 0; done < bodyOctets; done += chunk.size())
        s += "1000\r\n" + chunk + "\r\n";
    return s + "0\r\n\r\n";
}

size_t CutInSegments(const std::string& stream)
{
    CCutter cutter;
    for (size_t at = 0; at < stream.size(); at += kSegment)
        cutter.Add(stream.substr(at, kSegment));
    return cutter.units().size();
}

// The length callback as the reassembly calls it while the segments arrive: on the data so far
// (one buffer whose length grows by a segment before each call) until the message is complete.
// The buffer is a view of the whole stream, so that only the callback is measured, not the
// growth of the reassembly's buffer.
size_t CallsUntilComplete(const CZuBitString& whole)
{
    CZuBitString seen(const_cast<CZuBitString*>(&whole), 0);
    CZuSegCallbackSlot kept; // the stream's slot, as the reassembly keeps one per stream
    const UINT total = whole.GetLengthInBits();
    size_t calls = 0;
    for (UINT len = kSegment * 8;; len += kSegment * 8) {
        seen.SetBitLength(std::min(len, total));
        int32_t pos = 0;
        ++calls;
        if (ZuHTTPSegScan(seen, pos, false, nullptr, &kept) == 2) return static_cast<UINT>(pos) == total ? calls : 0;
        if (len >= total) return 0;
    }
}

void BM_ChunkedBodyInSegments(benchmark::State& state)
{
    const std::string stream = ChunkedResponse(static_cast<size_t>(state.range(0)) << 20);
    const CZuBitString whole = Bits(stream);
    size_t calls = 0;
    for (auto _ : state) {
        calls = CallsUntilComplete(whole);
        if (calls == 0) state.SkipWithError("the body was not one message");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_ChunkedBodyInSegments)->Arg(20)->Arg(10)->Arg(5)->Arg(2)->Unit(benchmark::kMillisecond);

// The same calls without the kept scanner state (the scan starts again at the message start on
// every call): the time grows with the square of the size.
void BM_ChunkedBodyRescannedFromItsStart(benchmark::State& state)
{
    const std::string stream = ChunkedResponse(static_cast<size_t>(state.range(0)) << 20);
    const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
    for (auto _ : state) {
        size_t end = 0;
        for (size_t len = kSegment;; len += kSegment) {
            if (ZuHTTPSegScanOctets(data, std::min(len, stream.size()), end, false, nullptr) == 2) break;
            if (len >= stream.size()) break;
        }
        if (end != stream.size()) state.SkipWithError("the body was not one message");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ChunkedBodyRescannedFromItsStart)->Arg(10)->Arg(5)->Arg(2)->Unit(benchmark::kMillisecond);

// 20,000 requests and their responses, pipelined on one connection: both directions.
constexpr int kPairs = 20000;

std::string Requests()
{
    std::string s;
    for (int i = 0; i < kPairs; ++i)
        s += "GET /item/" + std::to_string(i) + " HTTP/1.1\r\nHost: bench.example\r\nAccept: */*\r\n\r\n";
    return s;
}

std::string Responses()
{
    std::string s;
    for (int i = 0; i < kPairs; ++i)
        s += "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\nitem " +
             std::to_string(100000 + i).substr(0, 6) + "\n";
    return s;
}

void BM_PipelinedSmallMessages(benchmark::State& state)
{
    const std::string requests = Requests(), responses = Responses();
    for (auto _ : state) {
        if (CutInSegments(requests) != kPairs || CutInSegments(responses) != kPairs)
            state.SkipWithError("wrong message count");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (requests.size() + responses.size())));
}
BENCHMARK(BM_PipelinedSmallMessages)->Unit(benchmark::kMillisecond);

void BM_TsharkReadsTheSameSegments(benchmark::State& state)
{
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark is not installed");
        return;
    }
    const std::string requests = Requests(), responses = Responses();
    const std::string path = benchcap::WriteCapture(requests, responses, kSegment);
    if (path.empty()) {
        state.SkipWithError("no capture file");
        return;
    }
    const std::string cmd = "tshark -r " + path +
                            " -o tcp.desegment_tcp_streams:TRUE -d tcp.port==8080,http -T fields"
                            " -e http.request.method -e http.response.code";
    for (auto _ : state)
        if (benchcap::CountLines(cmd) == 0) state.SkipWithError("tshark read nothing");
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (requests.size() + responses.size())));
}
BENCHMARK(BM_TsharkReadsTheSameSegments)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
