// The run driver's Output face of the Output pane: the driver's calls go to the pane's log (events
// stored and shown, compile messages, session start, the pending line's blink, the bar shown).
// Saving writes the rows the pane shows as text (the events of each line, their PDU layers field
// by field and their further texts).
#pragma once

#include "app/core/RunServices.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <string>
#include <vector>

class wxWindow;
class CZuLogBar;
class CZuWatch;

class CZuLogRunOutput : public IZuRunOutput
{
public:
    explicit CZuLogRunOutput(CZuLogBar& bar) : m_bar(bar) {}

    // Error events appended since the session began.
    int32_t GetErrorCount() const { return m_nErrors; }
    const std::vector<std::string>& GetLines() const { return m_lines; }

    void StartSession(bool flowchartLayout, const CString& path, bool run) override;
    bool HasFlowchartLayout() override;
    void ShowBar() override;
    void AppendEvent(const CZuEngine::CEvent& event) override;
    void AddMessage(const CString& text, int32_t type) override;
    void MarkBreakpointHit(const CZuSDLCellCoords& cell) override;
    void BlinkWaitLine() override;
    void EndWaitBlink() override;
    bool SaveToFile(const CString& path, CString& error) override;
    // The rows again for a new output detail level, and the instance filter with its refill.
    void RefillForDetailLevel(int32_t level);
    bool ApplyFilter(const CString& text);
    // Whether a script runs: characters typed into the pane then become its console input.
    void SetRunningProbe(std::function<bool()> probe);
    bool HasConsoleInput() override;
    int32_t ReadConsoleChar() override;
    // The Watch pane the run's steps update (null: none).
    void SetWatch(CZuWatch* watch);
    bool WatchHasItems() override;
    void WatchResetForRun() override;
    void WatchInstanceCreated(void* instance) override;
    void WatchInstanceEnded(void* instance) override;
    void WatchRefreshValues(void* instance) override;

private:
    CZuLogBar& m_bar;
    CZuWatch* Watch() const;
    wxWeakRef<wxWindow> m_pWatch;
    std::vector<std::string> m_lines;
    int32_t m_nErrors = 0;
};

// Makes the Output bar as a child of parent with its Output face attached (the bar owns it).
CZuLogBar* ZuCreateOutputBar(wxWindow* parent);
// The Output face of a bar ZuCreateOutputBar made, or null for any other window.
CZuLogRunOutput* ZuLogRunOutputOf(wxWindow* bar);
