// The delimitation of HTTP messages in TCP streams: a chunked body of 10 MB (and of 2.5 and 5 MB,
// to show that the time grows linearly) in 4 KB chunks delivered in 1460-octet segments, and
// pipelined small requests and responses in MB/s beside tshark reading the same segments from a
// capture file in the same run.
#include "tests/http/HTTPSegCutter.h"

#include <benchmark/benchmark.h>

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

void BM_ChunkedBodyInSegments(benchmark::State& state)
{
    const std::string stream = ChunkedResponse(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        const size_t units = CutInSegments(stream);
        if (units != 1) state.SkipWithError("the body was not one message");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["segments"] = static_cast<double>((stream.size() + kSegment - 1) / kSegment);
}
BENCHMARK(BM_ChunkedBodyInSegments)->Arg(10)->Arg(5)->Arg(2)->Unit(benchmark::kMillisecond);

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

// The same two streams as TCP segments of 1460 octets in a pcap file (Ethernet, IPv4, port 8080).
void AppendU32(std::string& f, uint32_t v)
{
    f.append(reinterpret_cast<const char*>(&v), 4);
}

std::string Frame(const std::string& payload, bool toServer, uint32_t seq, uint32_t ack)
{
    std::string f("\x02\0\0\0\0\x01\x02\0\0\0\0\x02\x08\x00", 14);
    const uint16_t total = static_cast<uint16_t>(20 + 20 + payload.size());
    const std::string src = toServer ? std::string("\x0a\0\0\x01", 4) : std::string("\x0a\0\0\x02", 4);
    const std::string dst = toServer ? std::string("\x0a\0\0\x02", 4) : std::string("\x0a\0\0\x01", 4);
    f += std::string("\x45\x00", 2) + static_cast<char>(total >> 8) + static_cast<char>(total);
    f += std::string("\0\x01\x40\x00\x40\x06\0\0", 8) + src + dst;
    const uint16_t sport = toServer ? 40000 : 8080, dport = toServer ? 8080 : 40000;
    f += static_cast<char>(sport >> 8);
    f += static_cast<char>(sport);
    f += static_cast<char>(dport >> 8);
    f += static_cast<char>(dport);
    for (uint32_t v : {seq, ack})
        for (int b = 3; b >= 0; --b)
            f += static_cast<char>(v >> (8 * b));
    f += std::string("\x50\x18\xff\xff\0\0\0\0", 8);
    return f + payload;
}

std::string WriteCapture(const std::string& requests, const std::string& responses)
{
    char path[] = "/tmp/httpsegbench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    std::string file;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u})
        AppendU32(file, v);
    uint32_t seqC = 1000, seqS = 5000, t = 0;
    auto add = [&](const std::string& frame) {
        for (uint32_t v : {++t, 0u, static_cast<uint32_t>(frame.size()), static_cast<uint32_t>(frame.size())})
            AppendU32(file, v);
        file += frame;
    };
    for (size_t a = 0, b = 0; a < requests.size() || b < responses.size(); a += kSegment, b += kSegment) {
        if (a < requests.size()) {
            const std::string p = requests.substr(a, kSegment);
            add(Frame(p, true, seqC, seqS));
            seqC += static_cast<uint32_t>(p.size());
        }
        if (b < responses.size()) {
            const std::string p = responses.substr(b, kSegment);
            add(Frame(p, false, seqS, seqC));
            seqS += static_cast<uint32_t>(p.size());
        }
    }
    const bool ok = write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
    close(fd);
    return ok ? path : "";
}

void BM_TsharkReadsTheSameSegments(benchmark::State& state)
{
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark is not installed");
        return;
    }
    const std::string requests = Requests(), responses = Responses();
    const std::string path = WriteCapture(requests, responses);
    if (path.empty()) {
        state.SkipWithError("no capture file");
        return;
    }
    const std::string cmd = "tshark -r " + path +
                            " -o tcp.desegment_tcp_streams:TRUE -d tcp.port==8080,http -T fields"
                            " -e http.request.method -e http.response.code 2>/dev/null | wc -l";
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        int lines = 0;
        if (p) {
            if (std::fscanf(p, "%d", &lines) != 1) lines = 0;
            pclose(p);
        }
        if (lines == 0) state.SkipWithError("tshark read nothing");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (requests.size() + responses.size())));
}
BENCHMARK(BM_TsharkReadsTheSameSegments)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
