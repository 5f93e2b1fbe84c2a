#include "operations/exec/KernelSeams.h"

#include "engine/exec/Executor.h"
#include "operations/exec/ExecuteOperations.h"
#include "operations/records/OperationText.h"

#include <algorithm>

namespace {

// The model and cell of the block that the instance step is carrying out (the timer-block hooks
// get neither).
thread_local CZuSDL* g_blockModel = nullptr;
thread_local uint16_t g_blockCell = 0xFFFF;

// The hooks as they were before the kernel's were installed (for engines that are no kernel).
ZuTimerBlockHooks g_former;
bool g_installed = false;

CZuKernel* KernelOf(CZuEngine* engine)
{
    return dynamic_cast<CZuKernel*>(engine);
}

CZuSDL* ModelOf(CZuKernel& kernel)
{
    return g_blockModel ? g_blockModel : kernel.GetRunningModel();
}

void LogText(CZuEngine& engine, DWORD kind, const CZuScriptPos& pos, const CString& text)
{
    if (CZuKernel* k = KernelOf(&engine))
        k->LogText(kind, &pos, text);
    else if (g_former.logText)
        g_former.logText(engine, kind, pos, text);
}

CZuProcessState* CreateInstance(CZuEngine& engine, CZuProcessState& nullInstance)
{
    if (CZuKernel* k = KernelOf(&engine))
        return k->CreateInstance(ModelOf(*k), static_cast<CZuInstance*>(&nullInstance));
    return g_former.createInstance ? g_former.createInstance(engine, nullInstance) : nullptr;
}

int32_t ExecuteStatement(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuEngine::CUDVarOp& op,
                         CZuProcessState& instance, int64_t& now, int32_t& jumped)
{
    if (CZuKernel* k = KernelOf(&engine))
        return k->ExecuteStatement(ModelOf(*k), op, static_cast<CZuInstance*>(&instance), now, k->GetVerbosity(),
                                   &jumped);
    return g_former.executeStatement(engine, defs, op, instance, now, jumped);
}

// The kernel evaluates with the range applied after scaling; a value scaled to microseconds
// beyond 32 bits is evaluated in milliseconds and scaled here in 64 bits.
int64_t EvalBoundedInt(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance,
                       const CFormula& formula, int64_t min, int64_t max, int64_t scale, const char* what)
{
    CZuKernel* k = KernelOf(&engine);
    if (!k) return g_former.evalBoundedInt(engine, defs, instance, formula, min, max, scale, what);
    const uint16_t cell = g_blockCell != 0xFFFF ? g_blockCell : instance.m_nState;
    return k->EvalBoundedInt(ModelOf(*k), static_cast<CZuInstance*>(&instance), cell, formula, what,
                             static_cast<int32_t>(std::clamp<int64_t>(min, INT32_MIN, INT32_MAX)),
                             static_cast<int32_t>(std::clamp<int64_t>(max, INT32_MIN, INT32_MAX)),
                             static_cast<int32_t>(scale));
}

void RequeueTimers(CZuEngine& engine)
{
    if (CZuKernel* k = KernelOf(&engine))
        k->RequeueTimers(ModelOf(*k));
    else if (g_former.requeueTimers)
        g_former.requeueTimers(engine);
}

CZuEngine::CUDVarVals* InstanceValues(CZuEngine* engine, CZuEngine::CSDLProcessState* instance)
{
    if (!instance || !KernelOf(engine)) return nullptr;
    return static_cast<CZuInstance*>(instance)->m_pVars.get();
}

void ProcedureCall(CZuEngine* engine, CZuEngine::CSDLProcessState* instance, uint16_t returnCell,
                   int32_t operationIndex, const CString& procedureName, uint16_t procedureCell)
{
    if (!instance) return;
    if (KernelOf(engine)) {
        auto* i = static_cast<CZuInstance*>(instance);
        i->m_callStack.push_back(CZuInstance::CFrame{returnCell, operationIndex});
        i->m_nameStack.push_back(procedureName);
    }
    instance->m_nNext = procedureCell;
    instance->m_nNext2 = 0;
}

} // namespace

int32_t ZuRunKernelBlock(CZuKernel& kernel, CZuSDL* model, ZuStepSeams::CInstance*& instance, uint16_t cell,
                         int64_t& now, int64_t& deadline, DWORD& result, CString& startedText,
                         const std::function<void(CZuSDLCompiledDefs& defs, ZuBlockStep& step)>& block)
{
    struct CScope
    {
        CZuSDL* model;
        uint16_t cell;
        ~CScope()
        {
            g_blockModel = model;
            g_blockCell = cell;
        }
    } scope{g_blockModel, g_blockCell};
    g_blockModel = model;
    g_blockCell = cell;
    ZuBlockStep step;
    step.now = now;
    step.deadline = deadline;
    step.instance = instance;
    block(*kernel.Defs(model), step);
    now = std::max(now, step.now);
    deadline = std::min(deadline, step.deadline);
    result |= step.result;
    if (step.instance) instance = step.instance;
    if (step.started && step.instance) startedText.Format(". Instance [%d] started", step.instance->m_nNumber);
    return step.taken ? 1 : 0;
}

void ZuInstallKernelSeams()
{
    ZuTimerBlockHooks& hooks = ZuGetTimerBlockHooks();
    if (!g_installed) {
        g_former = hooks;
        g_installed = true;
    }
    hooks.logText = &LogText;
    hooks.createInstance = &CreateInstance;
    hooks.executeStatement = &ExecuteStatement;
    hooks.evalBoundedInt = &EvalBoundedInt;
    hooks.requeueTimers = &RequeueTimers;
    CZuEngine::SetInstanceValuesHook(&InstanceValues);
    ZuSetProcedureCallHook(&ProcedureCall);

    ZuStepSeams& seams = ZuGetStepSeams();
    seams.ApplyVarAss = [](CZuKernel& kernel, CZuSDL* model, CZuEngine::CUDVarAss& ass, int32_t mode,
                           ZuStepSeams::CInstance* instance, CZuDV* pdu, CString& failure, CZuFormatted* details) {
        CZuEngine::CUDVarVals* vars = instance ? static_cast<CZuInstance*>(instance)->m_pVars.get() : nullptr;
        return kernel.ApplyVarAss(kernel.Defs(model), ass, mode, vars, pdu, &failure, details);
    };
    seams.ComputeInstanceKey = [](CZuKernel& kernel, CZuSDL* model, const CZuSDLMsgDecodeParmsAndFilters& set,
                                  CZuPDUNode* tree, ZuStepSeams::CInstance* instance, uint32_t& key) {
        // From a received tree, the branches marked distinct other than the one under analysis
        // are skipped.
        CArrayEx<CArrayEx<int>> skipped;
        const CArrayEx<CArrayEx<int>>& paths = kernel.GetInstancePaths();
        for (int64_t p = 0; p < paths.GetSize(); ++p)
            if (p != kernel.GetKeptPath()) skipped.Add(paths[p]);
        CZuEngine::CUDVarVals* vars = !tree && instance ? static_cast<CZuInstance*>(instance)->m_pVars.get() : nullptr;
        CZuEngine::CUDVarAsses& keys = const_cast<CZuEngine::CUDVarAsses&>(set.keyAsses);
        return kernel.ComputeInstanceKey(kernel.Defs(model), vars, tree, skipped.IsEmpty() ? nullptr : &skipped,
                                         set.waitPCOs, keys, nullptr, key);
    };
    seams.ExecuteOperations = [](CZuKernel& kernel, CZuSDL* model, const CZuEngine::CUDVarOp& op,
                                 ZuStepSeams::CInstance* instance, int64_t clock, CZuFormatted* text,
                                 int32_t* outJumped) {
        CZuSDL* saved = g_blockModel;
        g_blockModel = model;
        int64_t now = clock;
        try {
            const int32_t r = ExecuteOperations(&kernel, kernel.Defs(model), const_cast<CZuEngine::CUDVarOp&>(op),
                                                instance, now, text, outJumped);
            g_blockModel = saved;
            return r;
        } catch (...) {
            g_blockModel = saved;
            throw;
        }
    };
    seams.OperationText = [](const CZuEngine::CUDVarOp& op) { return ZuOpGetText(op, false, false, false); };
    seams.StartTimerBlock = [](CZuKernel& k, CZuSDL* model, ZuStepSeams::CInstance*& instance, uint16_t cell,
                               int64_t& now, int64_t& deadline, DWORD& result, CString& startedText) {
        return ZuRunKernelBlock(
            k, model, instance, cell, now, deadline, result, startedText,
            [&](CZuSDLCompiledDefs& defs, ZuBlockStep& step) { ZuStartTimerBlock(k, defs, *instance, cell, step); });
    };
    seams.StopTimerBlock = [](CZuKernel& k, CZuSDL* model, ZuStepSeams::CInstance*& instance, uint16_t cell,
                              int64_t& now, int64_t& deadline, DWORD& result, CString& startedText) {
        return ZuRunKernelBlock(
            k, model, instance, cell, now, deadline, result, startedText,
            [&](CZuSDLCompiledDefs& defs, ZuBlockStep& step) { ZuStopTimerBlock(k, defs, *instance, cell, step); });
    };
    seams.TimeoutBlock = [](CZuKernel& k, CZuSDL* model, ZuStepSeams::CInstance*& instance, uint16_t cell, int64_t& now,
                            int64_t& deadline, DWORD& result, CString& startedText) {
        return ZuRunKernelBlock(
            k, model, instance, cell, now, deadline, result, startedText,
            [&](CZuSDLCompiledDefs& defs, ZuBlockStep& step) { ZuTimeoutBlock(k, defs, *instance, cell, step); });
    };
    seams.TriggerBlock = [](CZuKernel& k, CZuSDL* model, ZuStepSeams::CInstance*& instance, uint16_t cell, int64_t& now,
                            int64_t& deadline, DWORD& result, CString& startedText) {
        return ZuRunKernelBlock(k, model, instance, cell, now, deadline, result, startedText,
                                [&](CZuSDLCompiledDefs& defs, ZuBlockStep& step) {
                                    ZuTriggerBlock(k, defs, *instance, cell, instance->m_nIndex, step);
                                });
    };
}
