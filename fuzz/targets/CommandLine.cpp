// The program's own command line over arbitrary words (separated by NUL octets): the workbench's
// option table reads them; the verbosity and include directories it gives are then checked as at
// start-up. A word that names the flowchart is one of the words; a verbosity level is one the
// Output pane has (-1 to 8 but 4), with a message exactly when the text was given and had to be
// replaced; every include directory is absolute or empty, without trailing separators, one
// message for each empty one.
#include "app/core/CmdLineInfo.h"
#include "fuzz/FuzzInputFile.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    std::vector<std::string> words = fuzzing::WordsAtNul(data, size);
    words.insert(words.begin(), "marlowin");
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);

    CZuCmdLineInfo info;
    CString message;
    const bool parsed = info.ParseCommandLine(static_cast<int>(words.size()), argv.data(), message);
    if (!parsed) Check(!message.IsEmpty());
    if (!info.m_strFileName.IsEmpty()) {
        bool named = false;
        for (size_t i = 1; i < words.size() && !named; ++i)
            named = words[i].find(info.m_strFileName.GetString()) != std::string::npos;
        Check(named);
    }

    CString verbosityMessage;
    const int32_t level = ZuParseVerbosity(info.m_strVerbosity, 2, verbosityMessage);
    Check(level >= -1 && level <= 8 && level != 4);
    if (info.m_strVerbosity.IsEmpty()) Check(verbosityMessage.IsEmpty());

    CArrayEx<CString> messages;
    const CArrayEx<CString> dirs = ZuCheckIncludeDirs(info.m_arrIncludeDirs, "/opt/marlowin/bin", messages);
    Check(dirs.GetSize() == info.m_arrIncludeDirs.GetSize());
    int64_t empty = 0;
    for (const CString& d : dirs) {
        if (d.IsEmpty()) {
            ++empty;
            continue;
        }
        Check(d[0] == '/');
        const char last = d[d.GetLength() - 1];
        Check(last != '/' && last != '\\');
    }
    Check(messages.GetSize() == empty);
    return 0;
}
