// SSDP messages decoded and written per second at the "SSDP" PCO: a NOTIFY and a "200 OK" with
// ten header lines each (two of them extension lines), each given to the PCO's discriminator and
// decoded as the type it chooses, and the decoded values written back. Beside them, in the same
// run, tshark's SSDP dissection of a capture of 10,000 such datagrams (messages per second of its
// processor time, its start-up taken out by a run over one datagram).
#include "protocols/http/HTTPProvider.h"
#include "protocols/http_grammar/HttpGrammar.h"
#include "protocols/ntp_quic_mime/Builders.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

CZuPCO& SsdpPCO()
{
    static CZuPCO* pco = [] {
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallHTTPBuilder();
        static CPr_NWK provider;
        provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagLowerCaseText);
        return ZuGetHTTPProvider()->m_pcoSSDP;
    }();
    return *pco;
}

const std::string kNotify = "NOTIFY * HTTP/1.1\r\n"
                            "HOST: 239.255.255.250:1900\r\n"
                            "CACHE-CONTROL: max-age=1800\r\n"
                            "LOCATION: http://192.168.1.20:49152/description.xml\r\n"
                            "NT: urn:schemas-upnp-org:service:ContentDirectory:1\r\n"
                            "NTS: ssdp:alive\r\n"
                            "SERVER: Linux/6.1 UPnP/1.1 bench/1.0\r\n"
                            "USN: uuid:2fac1234-31f8-11b4-a222-08002b34c003::urn:schemas-upnp-org:service:"
                            "ContentDirectory:1\r\n"
                            "BOOTID.UPNP.ORG: 3\r\n"
                            "CONFIGID.UPNP.ORG: 1\r\n"
                            "CONTENT-LENGTH: 0\r\n"
                            "\r\n";
const std::string kOk = "HTTP/1.1 200 OK\r\n"
                        "CACHE-CONTROL: max-age=1800\r\n"
                        "DATE: Sat, 19 Dec 2026 09:00:00 GMT\r\n"
                        "EXT:\r\n"
                        "LOCATION: http://192.168.1.20:49152/description.xml\r\n"
                        "SERVER: Linux/6.1 UPnP/1.1 bench/1.0\r\n"
                        "ST: urn:schemas-upnp-org:device:MediaServer:1\r\n"
                        "USN: uuid:2fac1234-31f8-11b4-a222-08002b34c003::urn:schemas-upnp-org:device:MediaServer:1\r\n"
                        "BOOTID.UPNP.ORG: 3\r\n"
                        "CONFIGID.UPNP.ORG: 1\r\n"
                        "CONTENT-LENGTH: 0\r\n"
                        "\r\n";

const std::string& Message(int64_t which)
{
    return which == 0 ? kNotify : kOk;
}

std::unique_ptr<CZuDV> Decode(const CZuPCO& pco, const CZuBitString& bits, bool& ok)
{
    const int32_t idx = pco.GetTypeDiscrs()[0]->Get(bits, nullptr);
    ok = idx >= 0;
    if (!ok) return nullptr;
    CZuDTD* type = pco.GetRegisteredType(idx)->GetType();
    std::unique_ptr<CZuDV> val = ZuNewTextDV(type, 0);
    CZuExceptions errors;
    int32_t pos = 0;
    type->Decode(val.get(), bits, pos, &errors, 0);
    ok = errors.GetSize() == 0;
    return val;
}

void BM_SsdpDecode(benchmark::State& state)
{
    const CZuPCO& pco = SsdpPCO();
    const std::string& text = Message(state.range(0));
    const CZuBitString bits(text.data(), static_cast<int>(text.size()));
    int64_t failed = 0;
    for (auto _ : state) {
        bool ok = false;
        std::unique_ptr<CZuDV> val = Decode(pco, bits, ok);
        failed += !ok;
        benchmark::DoNotOptimize(val);
    }
    if (failed) state.SkipWithError("the message failed to decode");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.SetLabel(state.range(0) == 0 ? "NOTIFY" : "200 OK");
}
BENCHMARK(BM_SsdpDecode)->Arg(0)->Arg(1);

void BM_SsdpEncode(benchmark::State& state)
{
    const CZuPCO& pco = SsdpPCO();
    const std::string& text = Message(state.range(0));
    bool ok = false;
    std::unique_ptr<CZuDV> val = Decode(pco, CZuBitString(text.data(), static_cast<int>(text.size())), ok);
    if (!ok) {
        state.SkipWithError("the message failed to decode");
        return;
    }
    for (auto _ : state) {
        CZuBitString out;
        val->GetDTD()->Encode(val.get(), out, 0);
        benchmark::DoNotOptimize(out.GetLengthInBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "NOTIFY" : "200 OK");
}
BENCHMARK(BM_SsdpEncode)->Arg(0)->Arg(1);

void AppendU32(std::string& f, uint32_t v)
{
    f.append(reinterpret_cast<const char*>(&v), 4);
}

// A pcap file of Ethernet/IPv4/UDP frames from 10.0.0.1:1900 to 10.0.0.2:1900 carrying count
// datagrams, NOTIFY and "200 OK" in turn; its path, empty when it could not be written.
std::string WriteCapture(int count)
{
    char path[] = "/tmp/ssdpbench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    std::string file;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u})
        AppendU32(file, v);
    for (int i = 0; i < count; ++i) {
        const std::string& payload = Message(i % 2);
        std::string f("\x02\0\0\0\0\x01\x02\0\0\0\0\x02\x08\x00", 14);
        const uint16_t total = static_cast<uint16_t>(20 + 8 + payload.size());
        f += std::string("\x45\x00", 2) + static_cast<char>(total >> 8) + static_cast<char>(total);
        f += std::string("\0\x01\x40\x00\x40\x11\0\0\x0a\0\0\x01\x0a\0\0\x02", 16);
        const uint16_t udp = static_cast<uint16_t>(8 + payload.size());
        f += std::string("\x07\x6c\x07\x6c", 4) + static_cast<char>(udp >> 8) + static_cast<char>(udp) +
             std::string("\0\0", 2) + payload;
        for (uint32_t v :
             {static_cast<uint32_t>(i + 1), 0u, static_cast<uint32_t>(f.size()), static_cast<uint32_t>(f.size())})
            AppendU32(file, v);
        file += f;
    }
    const bool written = write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
    close(fd);
    if (!written) {
        std::remove(path);
        return "";
    }
    return path;
}

double ChildCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Our decoding of the capture's 10,000 datagrams, as the SSDP PCO receives them.
void BM_SsdpDecodeTenThousand(benchmark::State& state)
{
    const CZuPCO& pco = SsdpPCO();
    const CZuBitString notify(kNotify.data(), static_cast<int>(kNotify.size()));
    const CZuBitString ok(kOk.data(), static_cast<int>(kOk.size()));
    int64_t failed = 0;
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) {
            bool good = false;
            std::unique_ptr<CZuDV> val = Decode(pco, i % 2 ? ok : notify, good);
            failed += !good;
        }
    if (failed) state.SkipWithError("a message failed to decode");
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SsdpDecodeTenThousand)->Unit(benchmark::kMillisecond);

void BM_TsharkTenThousand(benchmark::State& state)
{
    if (std::system("which tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark is missing");
        return;
    }
    const std::string many = WriteCapture(10000), one = WriteCapture(1);
    const std::string fields = " -n -d udp.port==1900,ssdp -T fields -e http.request.method -e http.response.code "
                               "> /dev/null 2>&1";
    double cpuMany = 0, cpuOne = 0;
    for (auto _ : state) {
        double before = ChildCpuSeconds();
        if (std::system(("tshark -r " + many + fields).c_str()) != 0) state.SkipWithError("tshark failed");
        cpuMany += ChildCpuSeconds() - before;
        state.PauseTiming();
        before = ChildCpuSeconds();
        if (std::system(("tshark -r " + one + fields).c_str()) != 0) state.SkipWithError("tshark failed");
        cpuOne += ChildCpuSeconds() - before;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["messages_per_cpu_s"] = cpuMany > 0 ? 10000.0 * n / cpuMany : 0;
    state.counters["messages_per_cpu_s_without_startup"] = cpuMany > cpuOne ? 9999.0 * n / (cpuMany - cpuOne) : 0;
    std::remove(many.c_str());
    std::remove(one.c_str());
}
BENCHMARK(BM_TsharkTenThousand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
