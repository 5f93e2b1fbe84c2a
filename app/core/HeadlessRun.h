// The Output pane of a run without a display: every log event and every compile or status line
// becomes one line, written to an echo stream as it comes. The out file receives the saved
// Output text at the end when the program installed a saved-log store, else the same lines.
#pragma once

#include "app/core/RunServices.h"

#include <cstdio>
#include <memory>

// The store of a run's events that writes the saved Output text (the Output pane's model installs
// it in the program; the application layer does not depend on it).
class IZuSavedLog
{
public:
    virtual ~IZuSavedLog() = default;
    virtual void StartSession(bool flowchartLayout, const CString& path, bool run) = 0;
    virtual void AppendEvent(const CZuEngine::CEvent& event) = 0;
    virtual void AddMessage(const CString& text, int32_t type) = 0;
    // Writes the text; false with "Error writing file ..." when it could not.
    virtual bool Save(const CString& path, CString& error) = 0;
};
using CZuSavedLogFactory = std::unique_ptr<IZuSavedLog> (*)();
void ZuSetSavedLogFactory(CZuSavedLogFactory factory);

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

    void StartSession(bool flowchartLayout, const CString& path, bool run) override;
    void AppendEvent(const CZuEngine::CEvent& event) override;
    void AddMessage(const CString& text, int32_t type) override;
    // With a saved-log store: writes its text to the out file. Else the lines are in the file
    // already: they are flushed, and a write error is reported.
    bool SaveToFile(const CString& path, CString& error) override;

private:
    FILE* m_log = nullptr;
    FILE* m_echo = nullptr;
    CString m_path;
    int32_t m_nErrors = 0;
    std::unique_ptr<IZuSavedLog> m_saved;
    bool m_bSaved = false;
};
