// Find in Files in the workbench: the command (34958) with its dialog, the listing in the Output
// pane, and Esc through the run poll. The search itself is app/core's.
#pragma once

#include "app/core/FindInFiles.h"

class CZuApp;
class CZuMainFrame;
class CZuLog;

// The listing lines of Find in Files and the batch recompile in the Output pane: each with its
// hit number, file, line and columns (a double click opens the hit).
class CZuLogListing : public IZuFindOutput
{
public:
    explicit CZuLogListing(CZuMainFrame& frame) : m_frame(frame) {}
    void StartSession(const CString& documentPath) override;
    void ShowBar() override;
    void AddLine(const CZuFindLine& line) override;

private:
    CZuLog* Log() const;
    CZuMainFrame& m_frame;
};

// Command 34958: closes nothing else, offers the last values (the selected block's text when one
// block is selected), runs the dialog and, with Find, the search.
void ZuRunFindInFilesCommand(CZuApp& app, CZuMainFrame& frame);

// The search with given values (the dialog's answer), as the command runs it.
CZuFindInFilesResult ZuFindInFilesWithValues(CZuApp& app, CZuMainFrame& frame, const CZuFindInFilesState& values);
