#include "tests/support/TsharkOrder.h"

#include "tests/support/ExternalTool.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

std::vector<std::pair<std::string, std::string>> ZuTsharkFieldOrder(const std::string& payload, int sourcePort,
                                                                    int destinationPort,
                                                                    const std::vector<std::string>& fields,
                                                                    std::string* error)
{
    std::vector<std::pair<std::string, std::string>> out;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : payload) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    char path[] = "/tmp/marlowin-tshark-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return out;
    close(fd);
    const std::string here = __FILE__;
    const std::string script = here.substr(0, here.rfind('/')) + "/data/tcp_payload_pcap.py";
    std::string text;
    if (ZuTestRunTool("/usr/bin/python3",
                      {script, path, std::to_string(sourcePort), std::to_string(destinationPort), hex}, "",
                      text) != 0) {
        if (error) *error = "python3: " + text;
        std::remove(path);
        return out;
    }
    const int rc = ZuTestRunTool("tshark", {"-r", path, "-T", "json"}, "", text);
    std::remove(path);
    if (rc != 0) {
        if (error) *error = "tshark: " + text;
        return out;
    }
    // Lines of the form "name": "value".
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const size_t q1 = line.find('"');
        if (q1 == std::string::npos) continue;
        const size_t q2 = line.find('"', q1 + 1);
        if (q2 == std::string::npos) continue;
        const std::string name = line.substr(q1 + 1, q2 - q1 - 1);
        bool wanted = false;
        for (const std::string& f : fields)
            wanted = wanted || f == name;
        if (!wanted) continue;
        const size_t v1 = line.find('"', q2 + 1);
        const size_t v2 = v1 == std::string::npos ? std::string::npos : line.find('"', v1 + 1);
        out.emplace_back(name, v2 == std::string::npos ? std::string() : line.substr(v1 + 1, v2 - v1 - 1));
    }
    return out;
}
