// The application's command line: the option table of the workbench (run, exit, outfile,
// verbosity, arguments, ...) over the command-line parser, the flowchart file named on it, and
// the reading of the verbosity and include-directory values at start-up.
#pragma once

#include "foundation/cmdline/CmdLineParser.h"

#include <vector>

class CZuCmdLineInfo : public CCmdLineParser
{
public:
    CZuCmdLineInfo();
    CZuCmdLineInfo(const CZuCmdLineInfo&) = delete;
    CZuCmdLineInfo& operator=(const CZuCmdLineInfo&) = delete;

    // Reads the whole command line (argv[1..]). A word that is not a switch names the flowchart
    // to open (the last one wins). False with a message for a switch the table rejects.
    bool ParseCommandLine(int argc, const char* const* argv, CString& message);

    int32_t m_bRun = 0;
    int32_t m_bExit = 0;
    int32_t m_bNoSplash = 0;
    int32_t m_bRecent = 0;
    int32_t m_bSave = 0;
    int32_t m_bPreserveClipboard = 0;
    int32_t m_bNonStop = 0;
    int32_t m_nOwnerWindow = 0;
    int32_t m_nDelay = 0;
    CString m_strOutFile;
    CString m_strVerbosity;
    CArrayEx<CString> m_arrArguments;
    CArrayEx<CString> m_arrIncludeDirs;
    // The flowchart file named on the command line (empty: none).
    CString m_strFileName;

private:
    CString m_incldirHelp;
    CString m_nonstopHelp;
    std::vector<COptionDescr> m_table;
};

// The detail level of a verbosity text: a whole decimal number (white space around it allowed),
// else the first level from -1 to 8 whose name begins with the text (case ignored), else 9. A
// level below -1, above 8 or equal to 4 becomes 2; then, for a text from the command line,
// message is "invalid verbosity \"TEXT\"" (else it stays empty). An empty text gives the
// stored level, checked the same way but without a message.
int32_t ZuParseVerbosity(const CString& text, int32_t storedLevel, CString& message);

// The include directories of the command line: trailing "\" and "/" cut, made absolute against
// the program's folder. An entry left empty gets the message "invalid include directory \"%s\""
// (one per entry, in messages) and stays empty.
CArrayEx<CString> ZuCheckIncludeDirs(const CArrayEx<CString>& dirs, const CString& programDir,
                                     CArrayEx<CString>& messages);
