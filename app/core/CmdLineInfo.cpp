#include "app/core/CmdLineInfo.h"

#include "app/core/ProductInfo.h"
#include "foundation/trace/Trace.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// The engine's detail-level names, -1 to 8.
const char* const kLevelNames[] = {"disabled",           "minimal", "brief",    "full",     "packets",
                                   "successful packets", "full+",   "packets+", "minimal+", "packets-"};

bool ParseWholeInt(const CString& text, int32_t& value)
{
    std::string s = text.GetString();
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    const size_t last = s.find_last_not_of(" \t\r\n");
    s = s.substr(first, last - first + 1);
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i >= s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    if (s.size() > 11) return false;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

CZuCmdLineInfo::CZuCmdLineInfo()
{
    const CString base = ZuGetProductInfo().programBaseName;
    m_incldirHelp = "include search directory; can be repeated in command line; can be relative to " + base + ".exe";
    m_nonstopHelp = "trap any modal dialogs (e.g., messageboxes) and, instead showing them, dump their contents to "
                    "file '" +
                    base + ".flr' (neighbour to '" + base + ".exe')";
    m_table = {
        COptionDescr("incldir", 'a', &m_arrIncludeDirs, m_incldirHelp.GetString()),
        COptionDescr("run", 'f', &m_bRun, "execute script immediately"),
        COptionDescr("delay", 'x', &m_nDelay, "delay before script execution, seconds"),
        COptionDescr("outfile", 's', &m_strOutFile, "path to save log automatically"),
        COptionDescr("verbosity", 's', &m_strVerbosity,
                     "output detail level ('disabled', 'minimal', 'brief', 'full' or -1..2)"),
        COptionDescr("save", 'f', &m_bSave, "save script automatically"),
        COptionDescr("preserveclpbrd", 'f', &m_bPreserveClipboard, "preserve clipboard with VNQ data"),
        COptionDescr("exit", 'f', &m_bExit, "exit after script terminated"),
        COptionDescr("arguments", 'a', &m_arrArguments, "script arguments"),
        COptionDescr("hwndowner", 'x', &m_nOwnerWindow, ""),
        COptionDescr("nosplash", 'f', &m_bNoSplash, "no splash screen"),
        COptionDescr("recent", 'f', &m_bRecent, "load recent script"),
        COptionDescr("nonstop", 'f', &m_bNonStop, m_nonstopHelp.GetString()),
    };
    SetOptions(m_table.data(), static_cast<int>(m_table.size()));
}

bool CZuCmdLineInfo::ParseCommandLine(int argc, const char* const* argv, CString& message)
{
    for (int i = 1; i < argc; ++i) {
        CString word;
        if (!SplitSwitch(argv[i], word)) {
            m_strFileName = argv[i];
            continue;
        }
        // The program is no automation server: the framework's server switches end the start.
        const std::string lower = Lower(word.GetString());
        if (lower == "embedding" || lower == "automation") {
            message = "We're not an OLE server!!!";
            return false;
        }
        // A value follows its name after "=", in the same word.
        int nextUsed = 0;
        CString text;
        if (!ParseArgument(argv[i], nullptr, &nextUsed, text)) {
            message = text.IsEmpty() ? CString("unknown option \"") + argv[i] + "\"" : text;
            return false;
        }
    }
    return true;
}

int32_t ZuParseVerbosity(const CString& text, int32_t storedLevel, CString& message)
{
    message.Empty();
    int32_t level = storedLevel;
    const bool given = !text.IsEmpty();
    if (given && !ParseWholeInt(text, level)) {
        const std::string want = Lower(text.GetString());
        level = 9;
        for (int32_t l = -1; l <= 8; ++l)
            if (Lower(kLevelNames[l + 1]).rfind(want, 0) == 0) {
                level = l;
                break;
            }
    }
    if (level < -1 || level > 8 || level == 4) {
        if (given) message.Format("invalid verbosity \"%s\"", text.GetString());
        level = 2;
    }
    return level;
}

CArrayEx<CString> ZuCheckIncludeDirs(const CArrayEx<CString>& dirs, const CString& programDir,
                                     CArrayEx<CString>& messages)
{
    CArrayEx<CString> out;
    for (const CString& given : dirs) {
        std::string d = given.GetString();
        while (!d.empty() && (d.back() == '\\' || d.back() == '/'))
            d.pop_back();
        if (d.empty()) {
            CString m;
            m.Format("invalid include directory \"%s\"", given.GetString());
            messages.Add(m);
            out.Add(CString());
            continue;
        }
        if (d[0] != '/') d = std::string(programDir.GetString()) + "/" + d;
        out.Add(CString(d.c_str()));
    }
    return out;
}
