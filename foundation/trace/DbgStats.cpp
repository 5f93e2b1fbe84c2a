#include "foundation/trace/DbgStats.h"

#include "foundation/trace/Trace.h"

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_map>

namespace {

std::atomic<uint64_t> g_nextSerial{1};

// The calling thread's records, by counter serial. The map goes with its thread; the pointer
// itself is trivially destructible, so that counters destroyed during exit (after the thread's
// objects) find it empty instead of touching a destroyed map.
using SlotMap = std::unordered_map<uint64_t, CDbgStats::CThreadStats*>;
thread_local SlotMap* t_slots = nullptr;

struct SlotMapOwner
{
    ~SlotMapOwner()
    {
        delete t_slots;
        t_slots = nullptr;
    }
};
thread_local SlotMapOwner t_slotOwner;

SlotMap* ThreadSlots(bool create)
{
    if (!t_slots && create) {
        (void)&t_slotOwner; // makes the owner exist for this thread
        t_slots = new SlotMap;
    }
    return t_slots;
}

int64_t WallMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

double Ratio(double numerator, double denominator)
{
    return denominator != 0 ? numerator / denominator : 0.0;
}

// The low 32 bits of a total, as the reports print them.
int Low32(int64_t v)
{
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))));
}

bool IsCountKind(int kind)
{
    return kind == CDbgStats::kindCount || kind == CDbgStats::kindVolume;
}

} // namespace

CDbgStats::CDbgStats(const char* name, int kind, bool runningAverages, uint32_t reportEvery, bool finalReport)
    : m_name(name), m_kind(kind), m_runningAverages(runningAverages), m_reportEvery(reportEvery),
      m_serial(g_nextSerial++), m_finalReport(finalReport)
{
}

CDbgStats* CDbgStats::CreateRegistered(const char* name, int kind, bool runningAverages, uint32_t reportEvery,
                                       bool finalReport)
{
    CDbgStats* stats = new CDbgStats(name, kind, runningAverages, reportEvery, finalReport);
    ZuAutoDelete(stats);
    return stats;
}

CDbgStats::CTimeRecord CDbgStats::MakeTimeRecord(bool withTime, bool withProcessorTimes)
{
    CTimeRecord r;
    if (withTime) r.wall = WallMicroseconds();
    if (withProcessorTimes) {
        rusage usage;
        if (getrusage(RUSAGE_THREAD, &usage) == 0) {
            r.kernel = static_cast<int64_t>(usage.ru_stime.tv_sec) * 1000000 + usage.ru_stime.tv_usec;
            r.user = static_cast<int64_t>(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec;
        }
    }
    return r;
}

CDbgStats::CBlockTimer::CBlockTimer(CDbgStats* stats)
    : m_stats(stats), m_start(MakeTimeRecord(true, stats && stats->m_kind == kindTimeAndCpu))
{
}

void CDbgStats::CBlockTimer::Stop()
{
    if (!m_stats) return;
    CDbgStats* stats = m_stats;
    m_stats = nullptr;
    stats->Hit(0, m_start, MakeTimeRecord(true, stats->m_kind == kindTimeAndCpu));
}

void CDbgStats::HitCount(int32_t n)
{
    Hit(n, CTimeRecord(), MakeTimeRecord(true, false));
}

void CDbgStats::HitBlock(const CTimeRecord& start, int32_t n)
{
    Hit(n, start, MakeTimeRecord(true, false));
}

CDbgStats::CThreadStats* CDbgStats::ThreadRecord(bool create)
{
    SlotMap* slots = ThreadSlots(create);
    if (!slots) return nullptr;
    const auto found = slots->find(m_serial);
    if (found != slots->end()) return found->second;
    if (!create) return nullptr;
    auto* record = new CThreadStats;
    record->thread = static_cast<uint32_t>(gettid());
    {
        // The thread list is shared by every thread: always under the lock.
        std::lock_guard<std::mutex> lock(m_threadsLock);
        m_threads.Add(record);
    }
    (*slots)[m_serial] = record;
    return record;
}

CDbgStats::CThreadStats CDbgStats::GetThreadStats() const
{
    const SlotMap* slots = ThreadSlots(false);
    if (!slots) return CThreadStats();
    const auto found = slots->find(m_serial);
    return found != slots->end() ? *found->second : CThreadStats();
}

int64_t CDbgStats::GetThreadCount() const
{
    std::lock_guard<std::mutex> lock(m_threadsLock);
    return m_threads.GetSize();
}

void CDbgStats::Hit(int32_t n, const CTimeRecord& a, const CTimeRecord& b)
{
    CThreadStats& s = *ThreadRecord(true);
    s.last = b;
    const int64_t d = b.wall - a.wall;
    if (d < 0) {
        ZuTrace("WARNING: time wrap, t.T=%" PRId64, d);
        return;
    }
    const int64_t dk = b.kernel - a.kernel;
    const int64_t du = b.user - a.user;
    if (m_kind != kindCount) {
        s.timeTotal += d;
        s.kernelTotal += dk;
        s.userTotal += du;
    }
    if (IsCountKind(m_kind)) s.countTotal += n;

    s.hits += 1;
    if (s.hits == 1) {
        if (IsCountKind(m_kind)) {
            s.countMin = s.countMax = n;
        } else {
            s.timeMin = s.timeMax = d;
            s.cpuMinKernel = s.cpuMaxKernel = dk;
            s.cpuMinUser = s.cpuMaxUser = du;
        }
        s.first = m_kind == kindCount ? b : a;
    } else if (IsCountKind(m_kind)) {
        s.countMin = std::min(s.countMin, n);
        s.countMax = std::max(s.countMax, n);
    } else {
        s.timeMin = std::min(s.timeMin, d);
        s.timeMax = std::max(s.timeMax, d);
        if (dk + du < s.cpuMinKernel + s.cpuMinUser) {
            s.cpuMinKernel = dk;
            s.cpuMinUser = du;
        }
        if (dk + du > s.cpuMaxKernel + s.cpuMaxUser) {
            s.cpuMaxKernel = dk;
            s.cpuMaxUser = du;
        }
    }

    if (m_runningAverages) {
        if (IsCountKind(m_kind)) {
            const double v = m_kind == kindCount ? static_cast<double>(n) : Ratio(n, static_cast<double>(d));
            s.countRunningAverage = 0.9 * s.countRunningAverage + v;
        } else {
            CTimeRecord& r = s.runningAverage;
            r.wall = std::llround(0.9 * static_cast<double>(r.wall)) + d;
            r.kernel = std::llround(0.9 * static_cast<double>(r.kernel)) + dk;
            r.user = std::llround(0.9 * static_cast<double>(r.user)) + du;
        }
    }

    if (m_reportEvery != 0 && s.hits % m_reportEvery == 0) ZuTraceWrite(FormatReport(s, m_name, true));
}

CString CDbgStats::FormatReport(const CThreadStats& s, const char* title, bool withRunningAverages) const
{
    const int64_t span = s.last.wall - s.first.wall;
    const double hits = static_cast<double>(s.hits);
    auto ofProgram = [&](double v) { return span > 0 ? v * 100.0 / static_cast<double>(span) : 0.0; };
    const double timeTotal = static_cast<double>(s.timeTotal);
    // Averages over no hits are 0 (a record whose only hit was ignored has none).
    const double timeAverage = Ratio(timeTotal, hits);

    CString line;
    switch (m_kind) {
    case kindTime:
    case kindTimeAndCpu:
        line.Format("%s: hits=%" PRId64 ", T(total)=%d=%.3f%% of program, T(avg)=%.3f [%" PRId64 "..%" PRId64 "]",
                    title, s.hits, Low32(s.timeTotal), ofProgram(timeTotal), timeAverage, s.timeMin, s.timeMax);
        if (m_kind == kindTimeAndCpu) {
            const int64_t c = s.kernelTotal + s.userTotal;
            const double cpu = static_cast<double>(c);
            line.AppendFormat(", T(cpu)(total)=%d=%.3f%% of program=%d%% of T(total)=%d%%(user)+%d%%(kernel), "
                              "T(cpu)(avg)=%.3f [%.3f..%.3f]",
                              Low32(c), ofProgram(cpu), s.timeTotal != 0 ? static_cast<int>(c * 100 / s.timeTotal) : 0,
                              c != 0 ? static_cast<int>(s.userTotal * 100 / c) : 0,
                              c != 0 ? static_cast<int>(s.kernelTotal * 100 / c) : 0, Ratio(cpu, hits),
                              static_cast<double>(s.cpuMinKernel + s.cpuMinUser),
                              static_cast<double>(s.cpuMaxKernel + s.cpuMaxUser));
        }
        if (withRunningAverages && m_runningAverages && s.hits > 0)
            line.AppendFormat(", T(run.avg)=%.3f", static_cast<double>(s.runningAverage.wall) / 10.0);
        break;
    case kindCount:
        line.Format("%s: hits=%" PRId64 ", N(avg)=%.3f [%d..%d]", title, s.hits, Ratio(s.countTotal, hits), s.countMin,
                    s.countMax);
        if (withRunningAverages && m_runningAverages && s.hits > 0)
            line.AppendFormat(", N(run.avg)=%.3f", s.countRunningAverage / 10.0);
        break;
    case kindVolume:
    default:
        line.Format("%s: hits=%" PRId64 ", dN(total)=%d, dN(avg)=%.3f [%d..%d], T(total)=%" PRId64
                    "=%.3f%% of program, V(avg)=%.6f, V(avg inside block)=%.6f",
                    title, s.hits, Low32(static_cast<int64_t>(s.countTotal)), Ratio(s.countTotal, hits), s.countMin,
                    s.countMax, s.timeTotal, ofProgram(timeTotal),
                    span > 0 ? s.countTotal / static_cast<double>(span) : 0.0, Ratio(s.countTotal, timeTotal));
        if (withRunningAverages && m_runningAverages && s.hits > 0)
            line.AppendFormat(", V(run.avg)=%.6f", s.countRunningAverage / 10.0);
        break;
    }
    return line;
}

void CDbgStats::Combine(CThreadStats& total, const CThreadStats& one) const
{
    if (one.hits > 0) {
        const bool firstOne = total.hits == 0;
        if (IsCountKind(m_kind)) {
            total.countMin = firstOne ? one.countMin : std::min(total.countMin, one.countMin);
            total.countMax = firstOne ? one.countMax : std::max(total.countMax, one.countMax);
        } else {
            total.timeMin = firstOne ? one.timeMin : std::min(total.timeMin, one.timeMin);
            total.timeMax = firstOne ? one.timeMax : std::max(total.timeMax, one.timeMax);
            if (firstOne || one.cpuMinKernel + one.cpuMinUser < total.cpuMinKernel + total.cpuMinUser) {
                total.cpuMinKernel = one.cpuMinKernel;
                total.cpuMinUser = one.cpuMinUser;
            }
            if (firstOne || one.cpuMaxKernel + one.cpuMaxUser > total.cpuMaxKernel + total.cpuMaxUser) {
                total.cpuMaxKernel = one.cpuMaxKernel;
                total.cpuMaxUser = one.cpuMaxUser;
            }
        }
        // The earliest first hit; a record without hits has no first.
        if (firstOne || one.first.wall < total.first.wall) total.first = one.first;
    }
    if (one.last.wall > total.last.wall) total.last = one.last;
    total.hits += one.hits;
    total.timeTotal += one.timeTotal;
    total.kernelTotal += one.kernelTotal;
    total.userTotal += one.userTotal;
    total.countTotal += one.countTotal;
}

CDbgStats::~CDbgStats()
{
    std::lock_guard<std::mutex> lock(m_threadsLock);
    if (m_threads.IsEmpty()) {
        ZuTrace("WARNING: strange, CDbgStats() '%s' constructed but never hit - possibly interrupted after "
                "construction but before first Hit()",
                m_name.GetString());
        if (const SlotMap* slots = ThreadSlots(false); slots && slots->count(m_serial))
            ZuTrace("WARNING: very strange, CDbgStats() '%s' constructed but was never Hit(), but still seem to be "
                    "Hit() in main thread - possibly main thread interrupted during CCriticalSectionEx::CLock "
                    "lock(&Crit) inside Hit()",
                    m_name.GetString());
    }
    CThreadStats total;
    for (CThreadStats* s : m_threads) {
        if (m_finalReport) {
            const CString title =
                ZuFormat("%s [final 4 thr %.16" PRIx64 "]", m_name.GetString(), static_cast<uint64_t>(s->thread));
            ZuTraceWrite(FormatReport(*s, title, false));
        }
        if (m_threads.GetSize() > 1) Combine(total, *s);
    }
    if (m_threads.GetSize() > 1 && m_finalReport)
        ZuTraceWrite(FormatReport(total, ZuFormat("%s [final 4 all thr]", m_name.GetString()), false));
    for (CThreadStats* s : m_threads)
        delete s;
    m_threads.RemoveAll();
    if (SlotMap* slots = ThreadSlots(false)) slots->erase(m_serial);
}
