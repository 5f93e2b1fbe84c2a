#include "engine/timers/TimerBlocks.h"

#include "engine/exec/Executor.h"
#include "engine/resolve/Resolve.h"
#include "foundation/errors/ExceptionEx.h"

#include <algorithm>

namespace {

[[noreturn]] void EngineError(const CString& text)
{
    throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
}

void DefaultLogText(CZuEngine& engine, DWORD kind, const CZuScriptPos& pos, const CString& text)
{
    const int32_t v = engine.GetVerbosity();
    if (v == 1 || v == 2 || v == 5 || v > 8)
        engine.LogEvent(kind, &pos, CZuFormatted(text), -1, -1, CString(), CString(), -1, -1, -1, nullptr);
}

int32_t DefaultExecuteStatement(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuEngine::CUDVarOp& op,
                                CZuProcessState& instance, int64_t& now, int32_t& jumped)
{
    return ZuRunOperation(&engine, &defs, op, &instance, now, nullptr, &jumped);
}

CString ValueText(const CFormula::Value& v)
{
    CString text;
    if (v.IsString()) return v.text;
    if (!v.IsNumber()) return text;
    if (v.fraction > 0)
        text.Format("%g", static_cast<double>(v.whole) + v.fraction);
    else
        text.Format("%lld", static_cast<long long>(v.whole));
    return text;
}

int64_t DefaultEvalBoundedInt(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance,
                              const CFormula& formula, int64_t min, int64_t max, int64_t scale, const char* what)
{
    ZuEvalContext ctx(&engine, &defs, &instance);
    const CFormula::Value v = formula.Evaluate(ZuResolveVariableOperand, &ctx);
    const double x = v.IsNumber() ? static_cast<double>(v.whole) + v.fraction : 0;
    if (!v.IsNumber() || x < static_cast<double>(min) || x > static_cast<double>(max)) {
        CString text;
        text.Format("invalid value %s used for %s", ValueText(v).GetString(), what);
        EngineError(text);
    }
    return v.whole * scale + static_cast<int64_t>(v.fraction * static_cast<double>(scale));
}

CString NoStartFormulas(CZuSDLCompiledOnProcess&, const CZuEngine::CUDVars&)
{
    return "formulas are not available";
}

CZuScriptPos PositionOf(const CZuSDLCompiledCell& cell, const CZuProcessState& instance)
{
    return CZuScriptPos(cell.coords, instance.m_nNumber, cell.defSrc);
}

std::vector<std::pair<int64_t, int64_t>>& TimerList(CZuEngine& engine, const CZuSDLCompiledDefs& defs,
                                                    CZuProcessState& instance, uint16_t timer)
{
    const bool global = timer < defs.timers.GetSize() && (defs.timers[timer].n1 & 0x1);
    return global ? engine.GetGlobalTimers() : instance.m_pairs;
}

// For a null instance a new instance goes on in its place; the suffix names it.
CZuProcessState* GoOn(CZuEngine& engine, CZuProcessState& instance, ZuBlockStep& step, CString& suffix)
{
    CZuProcessState* who = &instance;
    if (instance.IsDefaultInstance()) {
        if (auto create = ZuGetTimerBlockHooks().createInstance) {
            if (CZuProcessState* made = create(engine, instance)) {
                who = made;
                step.started = true;
                suffix.Format(". Instance [%d] started", made->m_nNumber);
            }
        }
    }
    step.instance = who;
    return who;
}

void EnsureSlots(const CZuSDLCompiledDefs& defs, CZuProcessState& instance)
{
    const size_t n = static_cast<size_t>(defs.onProcesses.GetSize());
    if (instance.m_values64.size() < n) instance.m_values64.resize(n, -1);
    if (instance.m_onProcess1.size() < n) instance.m_onProcess1.resize(n, -1);
}

} // namespace

ZuTimerBlockHooks& ZuGetTimerBlockHooks()
{
    static ZuTimerBlockHooks hooks{DefaultLogText,        nullptr,         DefaultExecuteStatement,
                                   DefaultEvalBoundedInt, NoStartFormulas, nullptr};
    return hooks;
}

void ZuStartTimerBlock(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance, uint16_t cell,
                       ZuBlockStep& step)
{
    const CZuSDLCompiledCell& c = defs.cells[cell];
    const uint16_t timer = c.nValue;
    const int64_t duration = timer < defs.timers.GetSize() ? std::max<int32_t>(defs.timers[timer].n2, 0) : 0;
    auto& list = TimerList(engine, defs, instance, timer);
    const int64_t due = step.now + duration * 1000; // 64 bits: a two-hour timer fires after two hours
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == timer; });
    if (it == list.end())
        list.emplace_back(timer, due);
    else
        it->second = due;
    // A global timer wakes the instances that wait in the bulk-mode timer queue (the hook does
    // nothing while the scheduler is in plain mode).
    if (&list == &engine.GetGlobalTimers())
        if (auto requeue = ZuGetTimerBlockHooks().requeueTimers) requeue(engine);
    instance.m_nState = cell;
    step.instance = &instance;
    step.taken = true;
    ZuGetTimerBlockHooks().logText(engine, 5, PositionOf(c, instance), c.strText);
}

void ZuStopTimerBlock(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance, uint16_t cell,
                      ZuBlockStep& step)
{
    const CZuSDLCompiledCell& c = defs.cells[cell];
    const uint16_t timer = c.nValue;
    auto& list = TimerList(engine, defs, instance, timer);
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == timer; }), list.end());
    instance.m_nState = cell;
    step.instance = &instance;
    step.taken = true;
    ZuGetTimerBlockHooks().logText(engine, 6, PositionOf(c, instance), c.strText);
}

void ZuTimeoutBlock(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance, uint16_t cell,
                    ZuBlockStep& step)
{
    const CZuSDLCompiledCell& c = defs.cells[cell];
    const uint16_t timer = c.nValue;
    for (auto* list : {&instance.m_pairs, &engine.GetGlobalTimers()}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->first != timer) continue;
            step.result |= 4;
            step.deadline = std::min(step.deadline, it->second);
            if (it->second > step.now) continue;
            list->erase(it);
            CString suffix;
            CZuProcessState* who = GoOn(engine, instance, step, suffix);
            who->m_nState = cell;
            step.taken = true;
            ZuGetTimerBlockHooks().logText(engine, 7, PositionOf(c, *who), c.strText + suffix);
            return;
        }
    }
}

CString ZuDelayText(const CZuSDLCompiledCell& cell, const CZuSDLCompiledOnProcess& trigger)
{
    return (cell.strText.IsEmpty() ? trigger.m_strText1 + " ms" : cell.strText) + " expired";
}

void ZuTriggerBlock(CZuEngine& engine, CZuSDLCompiledDefs& defs, CZuProcessState& instance, uint16_t cell,
                    int32_t resumeIndex, ZuBlockStep& step)
{
    const CZuSDLCompiledCell& c = defs.cells[cell];
    CZuSDLCompiledOnProcess& trigger = defs.onProcesses[c.nValue];
    const bool delay = ZuIsDefaultOnProcess(trigger);
    const DWORD eventKind = delay ? 17 : 9;
    ZuTimerBlockHooks& hooks = ZuGetTimerBlockHooks();
    if (resumeIndex != -1) {
        instance.m_nState = cell;
        step.instance = &instance;
        step.taken = true;
        ZuRunOperationList(engine, defs, instance, trigger, resumeIndex, step);
        return;
    }
    EnsureSlots(defs, instance);
    const size_t t = c.nValue;
    if (instance.m_values64[t] == -1) {
        if (!trigger.m_nValue) {
            const CString error = hooks.compileStartFormulas(trigger, defs.vars);
            if (!error.IsEmpty()) {
                instance.m_nState = cell;
                engine.GetPosition() = PositionOf(c, instance);
                hooks.logText(engine, eventKind, PositionOf(c, instance), delay ? ZuDelayText(c, trigger) : c.strText);
                EngineError("formula error: " + error);
            }
            trigger.m_nValue = 1;
        }
        // The initial delay is evaluated in milliseconds and scaled in 64 bits.
        instance.m_values64[t] = step.now + 1000 * hooks.evalBoundedInt(engine, defs, instance, trigger.m_formulas[0],
                                                                        0, INT32_MAX, 1, "initial delay");
        instance.m_dwFlags |= 0x1;
        if (instance.m_onProcess1[t] == -1)
            instance.m_onProcess1[t] = static_cast<int32_t>(
                hooks.evalBoundedInt(engine, defs, instance, trigger.m_formulas[2], -1, INT32_MAX, 1, "repeat count"));
    }
    if (instance.m_onProcess1[t] == 0) return;
    step.result |= 4;
    step.deadline = std::min(step.deadline, instance.m_values64[t]);
    if (instance.m_values64[t] > step.now) return;

    // Fired.
    CString suffix;
    CZuProcessState* who = &instance;
    if (instance.IsDefaultInstance()) {
        instance.m_values64[t] = step.now + hooks.evalBoundedInt(engine, defs, instance, trigger.m_formulas[1], 0,
                                                                 INT32_MAX, 1000, "period");
        if (instance.m_onProcess1[t] > 0) --instance.m_onProcess1[t];
        who = GoOn(engine, instance, step, suffix);
    } else {
        instance.m_values64[t] = -1;
        instance.m_onProcess1[t] = -1;
        step.instance = &instance;
    }
    who->m_nState = cell;
    step.taken = true;
    hooks.logText(engine, eventKind, PositionOf(c, *who), (delay ? ZuDelayText(c, trigger) : c.strText) + suffix);
    ZuRunOperationList(engine, defs, *who, trigger, -1, step);
}

void ZuOperationsBlock(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance, uint16_t cell,
                       CZuEngine::CUDVarOps& ops, int32_t resumeIndex, ZuBlockStep& step)
{
    instance.m_nState = cell;
    step.instance = &instance;
    step.taken = true;
    ZuRunOperationList(engine, defs, instance, ops, resumeIndex, step);
}

void ZuRunOperationList(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance,
                        CZuEngine::CUDVarOps& ops, int32_t resumeIndex, ZuBlockStep& step)
{
    auto execute = ZuGetTimerBlockHooks().executeStatement;
    for (int64_t i = resumeIndex + 1; i < ops.GetSize(); ++i) {
        instance.m_nIndex = static_cast<int32_t>(i);
        int32_t jumped = 0;
        execute(engine, defs, ops[i], instance, step.now, jumped);
        if (engine.IsStopRequested()) {
            step.stopped = true;
            return;
        }
        if (jumped) {
            step.jumped = true;
            return;
        }
    }
    instance.m_nIndex = -1;
}
