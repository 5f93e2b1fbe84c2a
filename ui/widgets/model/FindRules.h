// The search settings shared by every view that searches, and the checks of the find-in-files
// dialog, apart from any window.
#pragma once

#include "platform/String.h"

#include <vector>

// Notification flags of the find dialog.
constexpr DWORD FR_DOWN = 0x1;
constexpr DWORD FR_WHOLEWORD = 0x2;
constexpr DWORD FR_MATCHCASE = 0x4;
constexpr DWORD FR_FINDNEXT = 0x8;
constexpr DWORD FR_REPLACE = 0x10;
constexpr DWORD FR_REPLACEALL = 0x20;
constexpr DWORD FR_DIALOGTERM = 0x40;
constexpr DWORD FR_HIDEUPDOWN = 0x4000;
constexpr DWORD FR_HIDEMATCHCASE = 0x8000;
constexpr DWORD FR_HIDEWHOLEWORD = 0x10000;

// The longest search text the find dialog takes: its buffers hold 128 characters.
constexpr int kZuFindBufferLength = 128;

class CFindReplaceDialogWithHistory;

// The process-wide search settings: the open find dialog (or none), whether it is find-only, the
// last texts and the three flags. User-interface thread only.
struct CZuFindState
{
    CFindReplaceDialogWithHistory* pFindReplaceDlg = nullptr;
    bool bFindOnly = true;
    CString strFind;
    CString strReplace;
    bool bCase = false;
    bool bNext = true; // search down
    bool bWord = false;

    DWORD Flags() const { return (bNext ? FR_DOWN : 0) | (bWord ? FR_WHOLEWORD : 0) | (bCase ? FR_MATCHCASE : 0); }
};
CZuFindState& ZuGetFindState();

// The text of a history combo may be searched: it is at most kZuFindBufferLength - 1 long.
inline bool ZuFindTextFits(const CString& text)
{
    return text.GetLength() <= kZuFindBufferLength - 1;
}

// ---- Find in files ----

// The folder check: the folder without its trailing "/" must be an existing directory; else the
// message names the folder as entered. Empty when the folder is good.
CString ZuCheckSearchFolder(const CString& folder);
// The pattern check: the find text must compile as a POSIX extended expression (ignoring case
// without matchCase); else the message carries the matcher's own error text. Empty when good.
CString ZuCheckSearchPattern(const CString& text, bool matchCase);
// The folders the folder combo offers: the history, then every folder of the caller's list that
// the history does not hold in any letter case (each once).
std::vector<CString> ZuMergeFolders(const std::vector<CString>& history, const std::vector<CString>& offered);
