// The Output pane of a run without a display: every log event and every compile or status line
// becomes one line, written to the out file and to an echo stream as it comes.
#pragma once

#include "app/core/RunServices.h"

#include <cstdio>

// An event's line: the log prefix, then its text with line ends turned into blanks, so that one
// event is one line.
CString ZuFormatEventLine(const CZuEngine::CEvent& event);

class CZuLineWriterOutput : public IZuRunOutput
{
public:
    CZuLineWriterOutput() = default;
    ~CZuLineWriterOutput() override;
    CZuLineWriterOutput(const CZuLineWriterOutput&) = delete;
    CZuLineWriterOutput& operator=(const CZuLineWriterOutput&) = delete;

    // Opens the out file (empty: none) for writing; echo receives every line too (may be null).
    // False with the reason when the file cannot be created.
    bool Open(const CString& outFile, FILE* echo, CString& failure);
    // Closes the out file; false with the reason when what was written did not reach it.
    bool Close(CString& failure);
    void Line(const CString& text);
    // Error events written so far.
    int32_t GetErrorCount() const { return m_nErrors; }

    void AppendEvent(const CZuEngine::CEvent& event) override;
    void AddMessage(const CString& text, int32_t type) override;
    // The lines are in the file already: they are flushed, and a write error is reported.
    bool SaveToFile(const CString& path, CString& error) override;

private:
    FILE* m_log = nullptr;
    FILE* m_echo = nullptr;
    CString m_path;
    int32_t m_nErrors = 0;
};
