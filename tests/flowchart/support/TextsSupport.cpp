#include "TextsSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace zutest {

namespace {

CString Describe(const CZuMSAction& action, BOOL detailed)
{
    if (auto* o = dynamic_cast<const CZuMSActionOperations*>(&action)) {
        CString text;
        for (int64_t i = 0; i < o->m_Ops.GetSize(); ++i) {
            if (i > 0 && !detailed) break;
            if (i > 0) text += "\n";
            text += o->m_Ops[i].m_strX;
        }
        return text;
    }
    if (dynamic_cast<const CZuMSActionProcess*>(&action)) return "Trigger";
    if (auto* r = dynamic_cast<const CZuMSActionReceive*>(&action)) return "recv " + r->m_AuxText;
    if (auto* s = dynamic_cast<const CZuMSActionSend*>(&action)) return ZuFormat("send %d", s->m_Value);
    return CString();
}

} // namespace

FakeActionTexts::FakeActionTexts()
{
    ZuMSActionServices s = ZuGetMSActionServices();
    m_old = s;
    s.getDescription = Describe;
    ZuSetMSActionServices(s);
}

FakeActionTexts::~FakeActionTexts()
{
    ZuSetMSActionServices(m_old);
}

std::string TextsDataDir()
{
    const char* d = std::getenv("MARLOWIN_TEST_DATA");
    return d ? d : "tests/flowchart/data";
}

bool HavePython()
{
    return std::system("/usr/bin/python3 -c 'import binascii, re, struct' >/dev/null 2>&1") == 0;
}

std::vector<std::string> RunTextOracle(const std::vector<std::string>& lines, bool& ok)
{
    ok = false;
    const auto input =
        std::filesystem::temp_directory_path() / ("zu_texts_oracle_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(input, std::ios::binary);
        for (const auto& l : lines)
            out << l << "\n";
    }
    const std::string cmd = "timeout 60 /usr/bin/python3 " + TextsDataDir() + "/text_oracles.py < " + input.string();
    std::vector<std::string> answers;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return answers;
    std::string all;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        all.append(buf, n);
    ok = pclose(f) == 0;
    std::filesystem::remove(input);
    std::istringstream in(all);
    std::string line;
    while (std::getline(in, line))
        answers.push_back(line);
    return answers;
}

std::string Hex(const std::vector<BYTE>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (BYTE b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReportText(const CZuSDL& model)
{
    const auto path =
        std::filesystem::temp_directory_path() / ("zu_texts_report_" + std::to_string(::getpid()) + ".txt");
    {
        CZuBlockTextFile file;
        CString error;
        if (!file.Open(path.c_str(), ZU_TEXT_REPORT_OPEN_MODE, error)) return "open failed: " + std::string(error);
        model.ExportText(file);
        file.Close();
    }
    std::string text = ReadTextFile(path);
    std::filesystem::remove(path);
    return text;
}

} // namespace zutest
