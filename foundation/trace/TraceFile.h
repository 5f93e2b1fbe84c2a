// The debug trace file: one time-stamped line per message, appended with a single write so that
// lines of different threads never mix. The process-wide trace behind ZuTrace is one instance;
// tests make their own over a folder of their choice.
#pragma once

#include "foundation/time/HresTime.h"
#include "platform/String.h"

#include <atomic>
#include <functional>
#include <mutex>

class CZuTraceFile
{
public:
    // Where the trace goes: the maker's folder, the program's name and the user's name.
    struct Location
    {
        CString makerFolder;
        CString programName;
        CString userName;
    };
    // Fills the location; false disables tracing for the life of the instance.
    using Locator = std::function<bool(Location&)>;
    using Clock = hres_time (*)();

    static constexpr int kMaxLine = 65535;

    CZuTraceFile(Locator locator, Clock clock);
    ~CZuTraceFile();
    CZuTraceFile(const CZuTraceFile&) = delete;
    CZuTraceFile& operator=(const CZuTraceFile&) = delete;

    // Appends one line; true when all of it was written. The first call decides the location
    // and opens the file (restarting it unless the user's ".nodbgrestart" marker exists).
    bool Write(const char* message);

    // The trace file's full path once the first line decided it (empty while undecided or
    // disabled).
    CString GetPath() const;

    // The location of the process-wide trace: "$XDG_STATE_HOME/<maker>" (default
    // "~/.local/state/<maker>"), the program file's name without ".exe", the user name.
    static bool LocateForProcess(Location& location);

private:
    void OpenOnce();

    Locator m_locator;
    Clock m_clock;
    std::once_flag m_openOnce;
    CString m_path;
    std::atomic<bool> m_decided{false}; // m_path is final
    int m_fd = -1;
    std::atomic<int64_t> m_lastStamp{0};
};

// The instance behind ZuTrace and ZuTraceWrite (never destroyed: lines written at exit still
// reach the file).
CZuTraceFile& ZuGetProcessTraceFile();
