// The whole capture import as the shell's Import Capture command runs it: the capture loaded into
// a trace, the trace exported to steps, the steps made a new flowchart; the trace store goes with
// its files on every way out.
#pragma once

#include "capture/export/ImportUI.h"
#include "platform/String.h"

#include <vector>

class CZuSDL;
class CPr_IPFamily;

struct CZuCaptureImportOutcome
{
    // The load's error text (shown to the user unless it is "Canceled"); empty on success.
    CString m_Error;
    // Whether the export ran to its end.
    bool m_bExported = false;
    // Cancel while the steps were adjusted: no flowchart.
    bool m_bCanceled = false;
    // The steps the flowchart was made of (0: no flowchart made).
    size_t m_nSteps = 0;
};

// The folder the import's file dialog starts in: the folder of the capture chosen last in this
// process; else the folder of the newest capture in the recent-file list; else the Examples
// folder's "Captures" folder; else the Examples folder itself. Only folders that exist count.
CString ZuCaptureImportStartFolder(const CString& lastChosen, const std::vector<CString>& recentFiles,
                                   const CString& examplesFolder);

// Imports the capture; when steps were made, the model receives their flowchart (adjusted
// steps, one state) and true is answered. Errors of the load other than "Canceled" are shown.
// While the steps are made a flowchart, the wait cursor is on and the status text says
// "Creating flowchart..." (the caller ends both once the flowchart is in its document).
bool ZuImportCaptureToFlowchart(const char* path, IZuCaptureImportUI& ui, CZuSDL& model,
                                CZuCaptureImportOutcome* outcome = nullptr, const CPr_IPFamily* family = nullptr);
