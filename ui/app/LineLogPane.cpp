#include "ui/app/LineLogPane.h"

#include "app/core/HeadlessRun.h"

#include <cstdio>

CZuLineLogPane::CZuLineLogPane(wxWindow* parent)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(600, 160),
                 wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxTE_RICH2),
      m_timer(this)
{
    SetName("Output");
    Bind(wxEVT_TIMER, &CZuLineLogPane::OnTimer, this);
    m_timer.Start(50);
}

CZuLineLogPane::~CZuLineLogPane()
{
    m_timer.Stop();
}

void CZuLineLogPane::Line(const CString& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.emplace_back(text.GetString());
}

size_t CZuLineLogPane::GetLineCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines.size();
}

void CZuLineLogPane::Flush()
{
    std::string batch;
    bool clear = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        clear = m_bClear;
        m_bClear = false;
        for (; m_nShown < m_lines.size(); ++m_nShown) {
            batch += m_lines[m_nShown];
            batch += '\n';
        }
    }
    if (clear) Clear();
    if (!batch.empty()) AppendText(wxString::FromUTF8(batch.data(), batch.size()));
}

void CZuLineLogPane::OnTimer(wxTimerEvent&)
{
    Flush();
}

void CZuLineLogPane::StartSession(bool, const CString&, bool)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.clear();
    m_nShown = 0;
    m_bClear = true;
    m_nErrors = 0;
}

void CZuLineLogPane::AppendEvent(const CZuEngine::CEvent& event)
{
    // The engine's error events.
    if (event.m_nKind == 15) ++m_nErrors;
    Line(ZuFormatEventLine(event));
}

void CZuLineLogPane::AddMessage(const CString& text, int32_t)
{
    Line(text);
}

bool CZuLineLogPane::SaveToFile(const CString& path, CString& error)
{
    FILE* f = std::fopen(path.GetString(), "w");
    if (!f) {
        error.Format("Cannot create file \"%s\"", path.GetString());
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const std::string& line : m_lines) {
            std::fputs(line.c_str(), f);
            std::fputc('\n', f);
        }
    }
    const bool ok = !std::ferror(f);
    if (std::fclose(f) != 0 || !ok) {
        error.Format("Error writing file \"%s\"", path.GetString());
        return false;
    }
    return true;
}
