#include "ui/panes/model/WatchFeed.h"

#include "engine/instances/Kernel.h"
#include "engine/resolve/Resolve.h"

#include <algorithm>

std::vector<int32_t> CZuEngineWatchSource::Instances()
{
    std::vector<int32_t> numbers;
    auto* kernel = dynamic_cast<CZuKernel*>(m_engine ? m_engine() : nullptr);
    if (!kernel) return numbers;
    for (CZuInstance* i = kernel->GetFirstInstance(); i; i = i->m_pNext)
        if (!i->m_bStopped) numbers.push_back(i->m_nNumber);
    return numbers;
}

CZuDV* CZuEngineWatchSource::ReadVariable(int32_t instance, const CString& name)
{
    CZuEngine* engine = m_engine ? m_engine() : nullptr;
    if (!engine || name.IsEmpty()) return nullptr;
    auto* kernel = dynamic_cast<CZuKernel*>(engine);
    CZuEngine::CSDLProcessState* state = nullptr;
    if (kernel) {
        for (CZuInstance* i = kernel->GetFirstInstance(); i; i = i->m_pNext) {
            // The global variables are read in the engine's first instance.
            if (instance == 0 || i->m_nNumber == instance) {
                state = i;
                break;
            }
        }
    }
    if (!state && instance != 0) return nullptr;
    CZuEngine::CUDVarVals* values = state ? ZuGetInstanceValues(engine, state) : nullptr;
    // A global read without an instance, or an instance's own variable; never a name the
    // resolution treats as a built-in (the clock, the settings tree).
    if (name.CompareNoCase("getTime") == 0 || name.CompareNoCase("Settings") == 0) return nullptr;
    return engine->ResolveIdentifier(nullptr, values, name, nullptr, nullptr, nullptr);
}

void CZuWatchFeed::ResetForRun(int32_t (*globalFlagOf)(const CString& name, void* context), void* context)
{
    m_seen.clear();
    m_ended.clear();
    m_core.ResetForRun(globalFlagOf, context);
}

void CZuWatchFeed::MarkGoneInstances()
{
    if (m_seen.size() == m_ended.size()) return;
    const std::vector<int32_t> live = m_source.Instances();
    for (int32_t n : m_seen) {
        if (m_ended.count(n) || std::find(live.begin(), live.end(), n) != live.end()) continue;
        m_ended.insert(n);
        m_core.MarkInstanceEnded(n);
    }
}

void CZuWatchFeed::Step(int32_t instance, int32_t where)
{
    if (!m_core.HasVariables()) return;
    if (where == 2) {
        if (m_ended.insert(instance).second) m_core.MarkInstanceEnded(instance);
        return;
    }
    MarkGoneInstances();
    // The engine's own context has no rows of its own; its steps refresh the global rows.
    if (instance % 1000000 == 0) {
        m_core.UpdateValues(instance);
        return;
    }
    if (where == 1 || !m_seen.count(instance)) {
        m_seen.insert(instance);
        m_core.AddInstanceRows(instance);
        return;
    }
    m_core.UpdateValues(instance);
}
