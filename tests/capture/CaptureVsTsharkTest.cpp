// Captures made here with tcpdump, dumpcap, editcap, mergecap and a standard-library Python
// rewriter are read by our readers and compared with what tshark and capinfos read in them.
#include "capture/readers/PcapFile.h"
#include "capture/readers/PcapngReader.h"

#include "tests/support/ExternalTool.h"
#include "tests/transport/LivePeers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Packet
{
    std::string time, len, caplen, iface, comment, ifname;
    bool stamped = true;
};

struct Interface
{
    std::string name;
    uint32_t link = 0, snap = 0;
    uint64_t ticks = 0;
};

struct FileRead
{
    std::vector<Packet> packets;
    std::vector<Interface> interfaces;
    std::vector<std::string> secrets;
    std::string error;
    bool nanoseconds = false;
};

std::string TimeText(uint64_t seconds, uint32_t ns)
{
    char b[40];
    std::snprintf(b, sizeof b, "%llu.%09u", static_cast<unsigned long long>(seconds), ns);
    return b;
}

std::string OptionText(const pcapng_option_list& options, uint16_t code)
{
    for (const pcapng_option& o : options)
        if (o.code == code) return std::string(o.value.begin(), o.value.begin() + o.length);
    return {};
}

FileRead ReadOurs(const std::string& path)
{
    FileRead r;
    std::ifstream in(path, std::ios::binary);
    uint32_t magic = 0;
    in.read(reinterpret_cast<char*>(&magic), 4);
    std::vector<uint8_t> buffer(262144);
    if (magic == 0x0A0D0D0A) {
        pcapng_file_info info;
        char error[zu_pcapng::errorBufferSize] = {};
        pcapng_handle* h = pcapng_open(path.c_str(), error, &info);
        if (!h) {
            r.error = error;
            return r;
        }
        std::vector<char> comment(1024);
        pcapng_packet_info pi;
        for (;;) {
            pi.comment = comment.data();
            pi.comment_capacity = static_cast<uint16_t>(comment.size());
            if (pcapng_read_packet(h, &pi, buffer.data(), static_cast<uint32_t>(buffer.size()), nullptr) != 1) break;
            Packet p{TimeText(pi.seconds, pi.nanoseconds),
                     std::to_string(pi.original_length),
                     std::to_string(pi.captured_length),
                     std::to_string(pi.interface_id),
                     pi.comment ? std::string(pi.comment, static_cast<size_t>(pi.comment_length)) : "",
                     ""};
            if (pi.interface_id < static_cast<uint64_t>(info.interfaces.GetSize())) {
                p.ifname = OptionText(info.interfaces[pi.interface_id].options, 2);
                if (p.ifname.empty()) p.ifname = "unknown";
            }
            r.packets.push_back(p);
        }
        r.error = pcapng_last_error(h).GetString();
        for (const light_pcapng_iface_info& i : info.interfaces)
            r.interfaces.push_back({OptionText(i.options, 2), i.link_type, i.snapshot_length, i.resolution});
        for (uint32_t i = 0; i < info.secrets_count; ++i)
            r.secrets.emplace_back(info.secrets[i].data.begin(), info.secrets[i].data.end());
        pcapng_close(h, false);
        return r;
    }
    CPcapFile file;
    CString error;
    if (!file.Open(path.c_str(), error)) {
        r.error = error.GetString();
        return r;
    }
    r.nanoseconds = file.IsNanoseconds();
    r.interfaces.push_back(
        {"", file.GetLinkType(), file.GetHeader().snaplen, file.IsNanoseconds() ? 1000000000ull : 1000000ull});
    if (file.IsSwapped()) r.interfaces.back().snap = file.GetHeader().snaplen;
    PcapRecordTime t;
    uint32_t cap = 0, orig = 0;
    while (file.ReadRecord(&t, nullptr, &cap, &orig, buffer.data(), static_cast<uint32_t>(buffer.size())) >= 0)
        r.packets.push_back(
            {TimeText(t.seconds, t.nanoseconds), std::to_string(orig), std::to_string(cap), "", "", ""});
    r.error = file.GetLastError().GetString();
    return r;
}

std::vector<std::string> Split(const std::string& line, char by)
{
    std::vector<std::string> out;
    std::stringstream s(line);
    std::string part;
    while (std::getline(s, part, by))
        out.push_back(part);
    if (!line.empty() && line.back() == by) out.emplace_back();
    return out;
}

std::vector<Packet> ReadTshark(const std::string& path)
{
    std::string out;
    ZuTestRunTool("tshark",
                  {"-r", path, "-T", "fields", "-e", "frame.time_epoch", "-e", "frame.len", "-e", "frame.cap_len", "-e",
                   "frame.interface_id", "-e", "frame.comment", "-e", "frame.interface_name"},
                  "", out);
    std::vector<Packet> packets;
    for (const std::string& line : Split(out, '\n')) {
        if (line.empty()) continue;
        std::vector<std::string> f = Split(line, '\t');
        f.resize(6);
        // A packet without a time stamp (a simple packet block) is time 0 for us.
        const bool stamped = !f[0].empty();
        if (!stamped) f[0] = "0.000000000";
        packets.push_back({f[0], f[1], f[2], f[3], f[4], f[5], stamped});
    }
    return packets;
}

// capinfos' view of a file: the packet count, the first and last times and the interfaces.
struct Capinfos
{
    std::string count, first, last;
    std::vector<Interface> interfaces;
};

Capinfos ReadCapinfos(const std::string& path)
{
    std::string out;
    ZuTestRunTool("env", {"TZ=UTC", "capinfos", "-c", "-a", "-e", "-I", "-M", path}, "", out);
    Capinfos c;
    for (std::string line : Split(out, '\n')) {
        const auto value = [&](const char* key) -> std::string {
            const size_t at = line.find(key);
            if (at == std::string::npos) return {};
            std::string v = line.substr(at + std::strlen(key));
            v.erase(0, v.find_first_not_of(' '));
            return v;
        };
        if (line.rfind("Number of packets:", 0) == 0)
            c.count = value("Number of packets:");
        else if (line.rfind("First packet time:", 0) == 0)
            c.first = value("First packet time:");
        else if (line.rfind("Last packet time:", 0) == 0)
            c.last = value("Last packet time:");
        else if (line.rfind("Interface #", 0) == 0)
            c.interfaces.emplace_back();
        else if (!c.interfaces.empty()) {
            if (line.find("Name = ") != std::string::npos) c.interfaces.back().name = value("Name = ");
            if (line.find("Encapsulation = ") != std::string::npos) {
                const std::string v = value("Encapsulation = ");
                c.interfaces.back().link = static_cast<uint32_t>(std::atoi(v.c_str() + v.find('(') + 1));
            }
            if (line.find("Capture length = ") != std::string::npos)
                c.interfaces.back().snap = static_cast<uint32_t>(std::atol(value("Capture length = ").c_str()));
            if (line.find("Time ticks per second = ") != std::string::npos)
                c.interfaces.back().ticks = std::strtoull(value("Time ticks per second = ").c_str(), nullptr, 10);
        }
    }
    return c;
}

// A time as capinfos prints it (UTC), with as many fraction digits as it used.
std::string CalendarText(const std::string& epoch, size_t digits)
{
    const size_t dot = epoch.find('.');
    const time_t seconds = static_cast<time_t>(std::atoll(epoch.substr(0, dot).c_str()));
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char b[64];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return std::string(b) + (digits ? "." + epoch.substr(dot + 1, digits) : "");
}

class CaptureVsTshark : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!ZuTestToolAvailable("tshark") || !ZuTestToolAvailable("tcpdump") || !ZuTestToolAvailable("editcap"))
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "zu-capture-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        s_dir = pattern;
        MakeCaptures();
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        if (!s_dir.empty()) std::filesystem::remove_all(s_dir, ec);
    }
    void SetUp() override
    {
        if (s_dir.empty()) GTEST_SKIP() << "tshark, tcpdump or editcap is not installed";
    }
    static std::string P(const std::string& name) { return s_dir + "/" + name; }

    // Captures datagrams sent to a fresh port with the given capture program, which stops by itself
    // after its count of packets: datagrams of changing sizes are sent until it has (a capture
    // can miss the first ones while it starts).
    static bool Capture(std::vector<std::string> argv, const std::string& ready)
    {
        const int port = ZuFreePort(true);
        for (std::string& a : argv)
            if (a == "PORT") a = "udp port " + std::to_string(port);
        CPeerProcess capture;
        if (!capture.Start(argv, P("capture.out"), 20) || !capture.WaitForOutput(ready, 10000)) {
            std::fprintf(stderr, "%s did not start: %s\n", argv[0].c_str(), capture.Output().c_str());
            return false;
        }
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int status = -1;
        for (int i = 0; i < 400 && status == -1; ++i) {
            const std::string data(static_cast<size_t>(10 + (i * 397) % 1400), static_cast<char>('a' + i % 26));
            sendto(s, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
            status = capture.Wait(25);
        }
        close(s);
        if (status != 0)
            std::fprintf(stderr, "%s ended with %d: %s\n", argv[0].c_str(), status, capture.Output().c_str());
        return status == 0;
    }
    static void MakeCaptures()
    {
        std::string out;
        // Microseconds, with a snapshot length that cuts the longer datagrams.
        s_made["us.pcap"] = Capture(
            {"tcpdump", "--immediate-mode", "-i", "lo", "-U", "-s", "600", "-c", "8", "-w", P("us.pcap"), "PORT"},
            "listening on");
        s_made["ns.pcap"] = Capture({"tcpdump", "--immediate-mode", "-i", "lo", "-U", "--time-stamp-precision=nano",
                                     "-c", "8", "-w", P("ns.pcap"), "PORT"},
                                    "listening on");
        s_made["two.pcapng"] =
            ZuTestToolAvailable("dumpcap") &&
            Capture({"dumpcap", "-i", "lo", "-f", "PORT", "-i", "lo", "-f", "PORT", "-c", "10", "-w", P("two.pcapng")},
                    "Capturing on");
        const auto run = [&](const std::string& tool, const std::vector<std::string>& args, const std::string& name) {
            s_made[name] = ZuTestToolAvailable(tool) && ZuTestRunTool(tool, args, "", out) == 0;
        };
        run("editcap", {"-F", "modpcap", P("us.pcap"), P("mod.pcap")}, "mod.pcap");
        run("editcap", {"-F", "pcapng", P("us.pcap"), P("e.pcapng")}, "e.pcapng");
        run("editcap", {"-a", "3:a comment on the third", "-a", "5:another", P("e.pcapng"), P("comments.pcapng")},
            "comments.pcapng");
        std::ofstream(P("keys.txt")) << "CLIENT_RANDOM 00112233 44556677\nCLIENT_RANDOM 8899 aabb\n";
        run("editcap", {"--inject-secrets", "tls," + P("keys.txt"), P("e.pcapng"), P("secrets.pcapng")},
            "secrets.pcapng");
        const std::string rewriter = std::string(std::getenv("MARLOWIN_TEST_DATA")) + "/rewrite_capture.py";
        run("/usr/bin/python3", {rewriter, "swapped", P("us.pcap"), P("swapped.pcap")}, "swapped.pcap");
        run("/usr/bin/python3", {rewriter, "pcapng-be", P("us.pcap"), P("be.pcapng")}, "be.pcapng");
        run("mergecap", {"-w", P("merged.pcapng"), P("ns.pcap"), P("be.pcapng")}, "merged.pcapng");
        // Cut files: part of the last record is missing.
        for (const char* name : {"us.pcap", "e.pcapng"}) {
            const std::string bytes = ReadBytes(P(name));
            if (bytes.size() > 40) {
                std::ofstream(P(std::string("cut-") + name), std::ios::binary) << bytes.substr(0, bytes.size() - 23);
                s_made[std::string("cut-") + name] = true;
            }
        }
    }
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static std::string s_dir;
    static std::map<std::string, bool> s_made;
};
std::string CaptureVsTshark::s_dir;
std::map<std::string, bool> CaptureVsTshark::s_made;

TEST_F(CaptureVsTshark, EveryPacketAndEveryFileAsTsharkAndCapinfosReadThem)
{
    for (const char* name : {"us.pcap", "ns.pcap", "two.pcapng", "mod.pcap", "e.pcapng", "comments.pcapng",
                             "secrets.pcapng", "swapped.pcap", "be.pcapng", "merged.pcapng"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(s_made[name]) << "the capture was not made";
        const FileRead ours = ReadOurs(P(name));
        EXPECT_EQ("", ours.error);
        const std::vector<Packet> theirs = ReadTshark(P(name));
        ASSERT_EQ(theirs.size(), ours.packets.size());
        ASSERT_GE(theirs.size(), 5u);
        for (size_t i = 0; i < theirs.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(theirs[i].time, ours.packets[i].time);
            EXPECT_EQ(theirs[i].len, ours.packets[i].len);
            EXPECT_EQ(theirs[i].caplen, ours.packets[i].caplen);
            EXPECT_EQ(theirs[i].iface, ours.packets[i].iface);
            EXPECT_EQ(theirs[i].comment, ours.packets[i].comment);
            EXPECT_EQ(theirs[i].ifname, ours.packets[i].ifname);
        }
        const Capinfos info = ReadCapinfos(P(name));
        EXPECT_EQ(std::to_string(ours.packets.size()), info.count);
        // The earliest and latest time stamps (packets without one left aside), printed with
        // capinfos' precision; capinfos prints none for a file with packets that have none.
        std::vector<std::string> times;
        for (size_t i = 0; i < ours.packets.size(); ++i)
            if (theirs[i].stamped) times.push_back(ours.packets[i].time);
        std::sort(times.begin(), times.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        const auto digits = [](const std::string& text) { return text.size() > 20 ? text.size() - 20 : 0; };
        if (!info.first.empty() || times.size() == ours.packets.size()) {
            EXPECT_EQ(info.first, CalendarText(times.front(), digits(info.first)));
            EXPECT_EQ(info.last, CalendarText(times.back(), digits(info.last)));
        }
        ASSERT_EQ(info.interfaces.size(), ours.interfaces.size());
        for (size_t i = 0; i < info.interfaces.size(); ++i) {
            EXPECT_EQ(info.interfaces[i].name, ours.interfaces[i].name);
            EXPECT_EQ(info.interfaces[i].link, ours.interfaces[i].link);
            EXPECT_EQ(info.interfaces[i].snap, ours.interfaces[i].snap);
            EXPECT_EQ(info.interfaces[i].ticks, ours.interfaces[i].ticks);
        }
    }
}

TEST_F(CaptureVsTshark, InjectedSecretsAreTheKeyLog)
{
    ASSERT_TRUE(s_made["secrets.pcapng"]);
    const FileRead ours = ReadOurs(P("secrets.pcapng"));
    ASSERT_EQ(1u, ours.secrets.size());
    EXPECT_EQ(ReadBytes(P("keys.txt")), ours.secrets[0]);
}

TEST_F(CaptureVsTshark, CutFilesKeepThePacketsBeforeTheCut)
{
    for (const char* name : {"cut-us.pcap", "cut-e.pcapng"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(s_made[name]);
        const FileRead ours = ReadOurs(P(name));
        EXPECT_NE(std::string::npos, ours.error.find("byte offset")) << ours.error;
        const std::vector<Packet> theirs = ReadTshark(P(name));
        ASSERT_EQ(theirs.size(), ours.packets.size());
        for (size_t i = 0; i < theirs.size(); ++i)
            EXPECT_EQ(theirs[i].time, ours.packets[i].time);
    }
}

} // namespace
