#include "tests/support/TraceTail.h"

#include "foundation/trace/Trace.h"
#include "foundation/trace/TraceFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

CZuTraceTail::CZuTraceTail()
{
    if (ZuGetProcessTraceFile().GetPath().IsEmpty()) {
        std::string folder = (std::filesystem::temp_directory_path() / "zu-trace-XXXXXX").string();
        if (mkdtemp(folder.data())) {
            setenv("XDG_STATE_HOME", folder.c_str(), 1);
            // The private folder goes with the process (the open trace file keeps its lines).
            static std::string s_folder;
            s_folder = folder;
            std::atexit([] {
                std::error_code ec;
                std::filesystem::remove_all(s_folder, ec);
            });
        }
    }
    ZuTraceWrite("trace tail start");
    m_path = ZuGetProcessTraceFile().GetPath().str();
    Reset();
}

void CZuTraceTail::Reset()
{
    std::error_code ec;
    m_offset = m_path.empty() ? 0 : static_cast<long long>(std::filesystem::file_size(m_path, ec));
    if (ec) m_offset = 0;
}

std::vector<std::string> CZuTraceTail::Messages() const
{
    std::vector<std::string> messages;
    if (m_path.empty()) return messages;
    std::ifstream in(m_path, std::ios::binary);
    in.seekg(m_offset);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t prefix = line.find("]: ");
        messages.push_back(prefix == std::string::npos ? line : line.substr(prefix + 3));
    }
    return messages;
}

std::vector<std::string> CZuTraceTail::MessagesWith(const std::string& text) const
{
    std::vector<std::string> result;
    for (const std::string& m : Messages())
        if (m.find(text) != std::string::npos) result.push_back(m);
    return result;
}
