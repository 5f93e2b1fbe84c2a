// What feeds the Watch pane during a run: the engine's instances and their variables read for
// the pane (CZuEngineWatchSource), and the run driver's step calls turned into the pane's
// operations (CZuWatchFeed): an instance the pane has not seen since the run began adds its rows,
// one that is no longer in the engine's list is marked ended, the others refresh their values.
#pragma once

#include "ui/panes/model/WatchCore.h"

#include <functional>
#include <set>

class CZuEngine;

// The engine's side of the Watch pane: its instances in list order (the kernel's list) and a
// variable of an instance by name (0: the global variables).
class CZuEngineWatchSource : public IZuWatchSource
{
public:
    // The engine (null: none yet) and whether a run is running or paused.
    std::function<CZuEngine*()> m_engine;
    std::function<bool()> m_runActive;
    std::function<bool()> m_flowchart;

    bool IsFlowchart() override { return m_flowchart ? m_flowchart() : true; }
    bool IsRunActive() override { return m_runActive && m_runActive(); }
    std::vector<int32_t> Instances() override;
    CZuDV* ReadVariable(int32_t instance, const CString& name) override;
};

class CZuWatchFeed
{
public:
    CZuWatchFeed(CZuWatchCore& core, IZuWatchSource& source) : m_core(core), m_source(source) {}

    // Before a run (the pane's rows go, the global flags are taken again).
    void ResetForRun(int32_t (*globalFlagOf)(const CString& name, void* context), void* context);
    // A step of the run in the instance with that number; where: 1 the engine reports it created
    // here, 2 ended here, 0 neither (the feed then finds out itself).
    void Step(int32_t instance, int32_t where);
    // The pause: every row read again.
    void Pause() { m_core.UpdateValues(CZuWatchCore::kZuWatchAllInstances); }

private:
    void MarkGoneInstances();

    CZuWatchCore& m_core;
    IZuWatchSource& m_source;
    std::set<int32_t> m_seen;
    std::set<int32_t> m_ended;
};
