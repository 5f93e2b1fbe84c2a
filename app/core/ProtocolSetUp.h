// The process's one-time protocol set-up and the folders the program reads its examples from.
#pragma once

#include "platform/String.h"

#include <functional>

class CPr_NWK;
class CZuSettings;

// The one-time protocol set-up: the provider set is built with the flags 0x171C (with the
// builders of this program installed), the script-function extender is attached with its
// functions, and the registry is finished with 0x131C. Later calls answer the same provider.
CPr_NWK& ZuProtocolSetUp();
// Whether that set-up has been done in this process.
bool ZuIsProtocolSetUpDone();

// The status text while the first document builds the protocols (string 61321).
constexpr const char* kZuLoadingProtocolsText = "Loading protocol description. Please wait...";

// What the set-up of the first flowchart document reaches: whether the protocols are built and
// how they are built (by default the process's set-up above), the wait cursor, the status bar and
// the settings record whose "CheckAllReceiveAmbiguities" the message-sequence options take.
struct CZuFirstDocumentSetUp
{
    std::function<bool()> isDone = [] { return ZuIsProtocolSetUpDone(); };
    std::function<void()> construct = [] { ZuProtocolSetUp(); };
    std::function<void()> beginWaitCursor;
    std::function<void()> endWaitCursor;
    std::function<void(const CString&)> setStatusText;
    std::function<void()> setIdlePrompt;
    std::function<const CZuSettings*()> settings;
};

// Run each time a flowchart document is created or opened; it works only the first time: under
// the wait cursor and with "Loading protocol description. Please wait..." in the status bar the
// protocols are built and the message-sequence options take the settings' ambiguity check, then
// the status bar returns to the idle prompt. Answers whether it worked now.
bool ZuRunFirstDocumentSetUp(const CZuFirstDocumentSetUp& steps);

// The process-wide defaults of new steps take the settings' "CheckAllReceiveAmbiguities".
void ZuTakeMSOptionsFromSettings(const CZuSettings& settings);

// The install folder: the registry's General/Path when set, else <program folder>/../share/marlowin
// when it exists, else the program's folder. The Examples folder is the install folder plus
// "/Examples"; the example that a run takes when no flowchart is named is NTP-Time-Poll.qdl there.
CString ZuGetInstallFolder(const CString& programDir);
CString ZuGetExamplesFolder(const CString& programDir);
CString ZuGetDefaultExample(const CString& programDir);
