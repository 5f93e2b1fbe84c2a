// Benchmark helper: two byte streams of one TCP connection (client 10.0.0.1:40000 to server
// 10.0.0.2:8080) written as a pcap file of Ethernet frames with segments of a given size, the two
// directions taking turns, so that tshark reads the same data as our decoding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace benchcap {

// A temporary folder (/tmp/PREFIX-XXXXXX), removed with its content when this goes; empty when
// none could be made.
class CTempFolder
{
public:
    explicit CTempFolder(const char* prefix)
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~CTempFolder()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline void AppendU32(std::string& f, uint32_t v)
{
    f.append(reinterpret_cast<const char*>(&v), 4);
}

inline std::string Frame(const std::string& payload, bool toServer, uint32_t seq, uint32_t ack)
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

inline std::string WriteCapture(const std::string& requests, const std::string& responses, size_t segment)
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
    for (size_t a = 0, b = 0; a < requests.size() || b < responses.size(); a += segment, b += segment) {
        if (a < requests.size()) {
            const std::string p = requests.substr(a, segment);
            add(Frame(p, true, seqC, seqS));
            seqC += static_cast<uint32_t>(p.size());
        }
        if (b < responses.size()) {
            const std::string p = responses.substr(b, segment);
            add(Frame(p, false, seqS, seqC));
            seqS += static_cast<uint32_t>(p.size());
        }
    }
    const bool ok = write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
    close(fd);
    return ok ? path : "";
}

// The number of lines a shell command prints (0 when it cannot run).
inline int CountLines(const std::string& command)
{
    FILE* p = popen((command + " 2>/dev/null | wc -l").c_str(), "r");
    int lines = 0;
    if (p) {
        if (std::fscanf(p, "%d", &lines) != 1) lines = 0;
        pclose(p);
    }
    return lines;
}

} // namespace benchcap
