// The process's one-time protocol set-up and the folders the program reads its examples from.
#pragma once

#include "platform/String.h"

class CPr_NWK;

// The one-time protocol set-up: the provider set is built with the flags 0x171C (with the
// builders of this program installed), the script-function extender is attached with its
// functions, and the registry is finished with 0x131C. Later calls answer the same provider.
CPr_NWK& ZuProtocolSetUp();

// The install folder: the registry's General/Path when set, else <program folder>/../share/marlowin
// when it exists, else the program's folder. The Examples folder is the install folder plus
// "/Examples"; the example that a run takes when no flowchart is named is NTP-Time-Poll.qdl there.
CString ZuGetInstallFolder(const CString& programDir);
CString ZuGetExamplesFolder(const CString& programDir);
CString ZuGetDefaultExample(const CString& programDir);
