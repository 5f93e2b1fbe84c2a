#include "app/core/HeadlessRun.h"

#include <string>

namespace {
// Error events (the "Error" lines of the compile and the run).
constexpr DWORD kErrorEventKind = 15;
CZuSavedLogFactory g_savedLogFactory = nullptr;
} // namespace

void ZuSetSavedLogFactory(CZuSavedLogFactory factory)
{
    g_savedLogFactory = factory;
}

CString ZuFormatEventLine(const CZuEngine::CEvent& ev)
{
    std::string text = ev.FormatPrefix().GetString();
    std::string body = ev.m_text.GetText().GetString();
    if (body.empty()) body = ev.m_strText1.GetString();
    for (char& c : body)
        if (c == '\r' || c == '\n') c = ' ';
    text += body;
    return CString(text.c_str());
}

CZuLineWriterOutput::~CZuLineWriterOutput()
{
    if (m_log) std::fclose(m_log);
}

bool CZuLineWriterOutput::Open(const CString& outFile, FILE* echo, CString& failure)
{
    m_echo = echo;
    m_path = outFile;
    if (outFile.IsEmpty()) return true;
    m_log = std::fopen(outFile.GetString(), "w");
    if (!m_log) {
        failure.Format("cannot write the log file \"%s\"", outFile.GetString());
        return false;
    }
    if (g_savedLogFactory) {
        // The file was created to show that it can be; the saved text goes into it at the end.
        m_saved = g_savedLogFactory();
        std::fclose(m_log);
        m_log = nullptr;
    }
    return true;
}

bool CZuLineWriterOutput::Close(CString& failure)
{
    if (m_saved && !m_bSaved) return SaveToFile(m_path, failure);
    if (!m_log) return true;
    const bool bad = std::ferror(m_log) != 0;
    const bool closed = std::fclose(m_log) == 0;
    m_log = nullptr;
    if (bad || !closed) {
        failure.Format("Error writing file \"%s\"", m_path.GetString());
        return false;
    }
    return true;
}

void CZuLineWriterOutput::Line(const CString& text)
{
    for (FILE* f : {m_log, m_echo}) {
        if (!f) continue;
        std::fputs(text.GetString(), f);
        std::fputc('\n', f);
        std::fflush(f);
    }
}

void CZuLineWriterOutput::StartSession(bool flowchartLayout, const CString& path, bool run)
{
    if (m_saved) m_saved->StartSession(flowchartLayout, path, run);
}

void CZuLineWriterOutput::AppendEvent(const CZuEngine::CEvent& event)
{
    if (event.m_nKind == kErrorEventKind) ++m_nErrors;
    if (m_saved) {
        m_saved->AppendEvent(event);
        m_bSaved = false;
    }
    Line(ZuFormatEventLine(event));
}

void CZuLineWriterOutput::AddMessage(const CString& text, int32_t type)
{
    if (m_saved) {
        m_saved->AddMessage(text, type);
        m_bSaved = false;
    }
    Line(text);
}

bool CZuLineWriterOutput::SaveToFile(const CString&, CString& error)
{
    if (m_saved) {
        m_bSaved = true;
        return m_saved->Save(m_path, error);
    }
    if (!m_log) return true;
    if (std::fflush(m_log) != 0 || std::ferror(m_log)) {
        error.Format("Error writing file \"%s\"", m_path.GetString());
        return false;
    }
    return true;
}
