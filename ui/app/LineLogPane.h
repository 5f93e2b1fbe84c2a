// The Output bar's stand-in until the Output pane registers: a read-only log of the run driver's
// lines, the same lines the run without a display writes. Lines may come from any thread; they
// are kept at once and shown in batches on the user-interface thread.
#pragma once

#include "app/core/RunServices.h"

#include <wx/textctrl.h>
#include <wx/timer.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class CZuLineLogPane : public wxTextCtrl, public IZuRunOutput
{
public:
    explicit CZuLineLogPane(wxWindow* parent);
    ~CZuLineLogPane() override;

    void Line(const CString& text);
    size_t GetLineCount() const;
    // Error events appended since the session began.
    int32_t GetErrorCount() const { return m_nErrors; }
    // Shows what is pending at once (the timer does it otherwise every 50 ms).
    void Flush();

    void StartSession(bool flowchartLayout, const CString& path, bool run) override;
    void AppendEvent(const CZuEngine::CEvent& event) override;
    void AddMessage(const CString& text, int32_t type) override;
    bool SaveToFile(const CString& path, CString& error) override;

private:
    void OnTimer(wxTimerEvent& event);

    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    size_t m_nShown = 0;
    bool m_bClear = false;
    std::atomic<int32_t> m_nErrors{0};
    wxTimer m_timer;
};
