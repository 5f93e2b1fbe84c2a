// CDbgStats: a named profiling counter for a code block or an event. Each thread that hits it
// gets its own record (hits, elapsed and processor times, counts and volumes, minima, maxima,
// running averages), so a hit takes no lock after the thread's first one. Reports are lines of
// the debug trace: every N hits when asked, and final reports per thread and over all threads
// when the counter is destroyed (normally by the auto-delete list at exit).
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "foundation/sync/AutoDelete.h"
#include "platform/String.h"
#include "platform/Types.h"

#include <mutex>

class CDbgStats : public CAutoDeletable
{
public:
    enum Kind
    {
        kindTime = 0,       // elapsed time of a block
        kindTimeAndCpu = 1, // elapsed and processor time of a block
        kindCount = 2,      // counts of an event
        kindVolume = 3      // counts per time of a block (volume)
    };

    // A point in time, microseconds: wall clock, the thread's kernel and user processor time.
    struct CTimeRecord
    {
        int64_t wall = 0;
        int64_t kernel = 0;
        int64_t user = 0;
    };

    // One thread's statistics of one counter.
    struct CThreadStats
    {
        uint32_t thread = 0;
        int64_t hits = 0;
        CTimeRecord first;
        CTimeRecord last;
        int64_t timeTotal = 0;
        int64_t kernelTotal = 0;
        int64_t userTotal = 0;
        int64_t timeMin = 0;
        int64_t cpuMinKernel = 0, cpuMinUser = 0;
        int64_t timeMax = 0;
        int64_t cpuMaxKernel = 0, cpuMaxUser = 0;
        CTimeRecord runningAverage;
        int32_t countMin = 0;
        int32_t countMax = 0;
        double countTotal = 0;
        double countRunningAverage = 0;
    };

    // Times a block from construction to Stop (or the end of its scope).
    class CBlockTimer
    {
    public:
        explicit CBlockTimer(CDbgStats* stats);
        ~CBlockTimer() { Stop(); }
        CBlockTimer(const CBlockTimer&) = delete;
        CBlockTimer& operator=(const CBlockTimer&) = delete;
        void Stop();

    private:
        CDbgStats* m_stats;
        CTimeRecord m_start;
    };

    CDbgStats(const char* name, int kind, bool runningAverages = false, uint32_t reportEvery = 0,
              bool finalReport = true);
    ~CDbgStats() override;
    CDbgStats(const CDbgStats&) = delete;
    CDbgStats& operator=(const CDbgStats&) = delete;

    // A counter put on the auto-delete list (deleted, with its final reports, at exit).
    static CDbgStats* CreateRegistered(const char* name, int kind, bool runningAverages = false,
                                       uint32_t reportEvery = 0, bool finalReport = true);

    // An event with count n (kind 2).
    void HitCount(int32_t n);
    // A block that started at start, with count n (kind 3).
    void HitBlock(const CTimeRecord& start, int32_t n);
    // One hit: count n, block from a to b.
    void Hit(int32_t n, const CTimeRecord& a, const CTimeRecord& b);

    // The current wall time (else 0) and, when asked, the thread's processor times.
    static CTimeRecord MakeTimeRecord(bool withTime, bool withProcessorTimes);

    // The report line of a record.
    CString FormatReport(const CThreadStats& stats, const char* title, bool withRunningAverages) const;

    const CString& GetName() const { return m_name; }
    int GetKind() const { return m_kind; }
    // A copy of the calling thread's record (all zero before its first hit).
    CThreadStats GetThreadStats() const;
    int64_t GetThreadCount() const;

private:
    CThreadStats* ThreadRecord(bool create);
    void Combine(CThreadStats& total, const CThreadStats& one) const;

    CString m_name;
    int m_kind;
    bool m_runningAverages;
    uint32_t m_reportEvery;
    uint64_t m_serial; // tells this counter's thread-local slot apart from every other's
    mutable std::mutex m_threadsLock;
    CArrayEx<CThreadStats*> m_threads;
    bool m_finalReport;
};
