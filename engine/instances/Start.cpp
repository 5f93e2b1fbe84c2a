// The start of the state machines: the run's variable lists, numbering, send caches, the null
// instance, the seeded pseudo-random sequence, the transceivers and wait handles; the reset of
// the per-run state; the bounded evaluation of timer formulas.
#include "datatypes/model/DV.h"
#include "engine/automation/UDVarVals.h"
#include "engine/instances/Kernel.h"
#include "engine/resolve/Resolve.h"
#include "platform/Rand.h"

#include <cmath>

CZuInstance* CZuKernel::PrepareRun(CZuSDL* model, int32_t baseInstance)
{
    const CZuSDLCompiledDefs* defs = Defs(model);
    // Variables: the global ones once per run, the others once per instance.
    m_globalVarDefs.RemoveAll();
    m_instanceVarDefs.RemoveAll();
    // The identifier resolution finds global variables in the engine's global set.
    GetGlobalValues().Reset();
    GetGlobalVars().RemoveAll();
    for (int32_t i = 0; i < defs->vars.GetCount(); ++i) {
        const CUDVar& var = defs->vars.GetAt(i);
        if (var.m_dwFlags & CUDVar::flagGlobal) {
            m_globalVarDefs.Add(var);
            GetGlobalVars().Add(var);
        } else {
            m_instanceVarDefs.Add(var);
        }
    }
    SetNumbering(baseInstance);
    m_receiveCounters.assign(static_cast<size_t>(defs->onMessages.GetSize()), 0);
    m_sendCaches.clear();
    m_sendCaches.resize(defs->messages.size());
    GetDecodeCache() = CDecodeCache();
    GetUnexpectedMemory() = CUnexpectedMemory();
    m_pNull = CreateInstance(model, nullptr);
    m_pModel = model;
    return m_pNull;
}

int32_t CZuKernel::StartStateMachines(CZuSDL* model, const CString& docPath, const CArrayEx<CString>& includeDirs,
                                      int32_t baseInstance, CZuFormatted& errors)
{
    (void)docPath, (void)includeDirs;
    const CZuSDLCompiledDefs* defs = Defs(model);
    if (!defs->bCompiledPresent) {
        errors.Add(
            CZuFormatted("No consistent state machines available. 'Run' -> 'Verify' the file using Marlowin GUI."));
        return 0;
    }
    if (defs->nInitialState == 0xFFFF || defs->nInitialState >= defs->states.GetSize()) {
        errors.Add(CZuFormatted("Default state is invalid or not defined"));
        return 0;
    }
    m_sourceFiles.Copy(defs->includeNames);
    PrepareRun(model, baseInstance);
    ZuSRand(1);

    // The PCOs that the flowchart's PDU types name, in order of first appearance.
    CArrayEx<CZuPCO*> pcos;
    auto addPCO = [&pcos](CZuPCO* p) {
        if (!p) return;
        for (int64_t i = 0; i < pcos.GetSize(); ++i)
            if (pcos[i] == p) return;
        pcos.Add(p);
    };
    for (int64_t i = 0; i < defs->receiveList.GetSize(); ++i)
        addPCO(defs->receiveList[i].GetPCO());
    for (int64_t i = 0; i < defs->onMessages.GetSize(); ++i)
        for (int64_t j = 0; j < defs->onMessages[i].filter.GetSize(); ++j)
            addPCO(defs->onMessages[i].filter[j].GetPCO());

    CArrayEx<CZuPCO::CTransceiver*> transceivers;
    CArrayEx<CZuPCO*> delivering;
    CArrayEx<int> waits;
    static thread_local CZuPCO::CTransceiver::CStateMap noStates;
    CZuPCO::CTransceiver::CStateMap& states = GetRunStates() ? *GetRunStates() : noStates;
    if (!pcos.IsEmpty()) {
        CZuFormatted detail;
        if (!ChooseReceiveTransceivers(pcos, detail, 2, transceivers, delivering)) {
            if (detail.GetSubItemCount() == 1)
                errors.Add(detail.GetSubItem(0));
            else
                errors.Append(detail);
            return 0;
        }
        for (int64_t i = 0; i < transceivers.GetSize(); ++i)
            transceivers[i]->GetWaitHandles(states, waits);
    } else if (GetTransceiverSet()) {
        for (int64_t i = 0; i < GetTransceiverSet()->on.GetSize(); ++i)
            GetTransceiverSet()->on[i]->GetWaitHandles(states, waits);
    }

    struct CModelScope
    {
        CZuSDL*& slot;
        ~CModelScope() { slot = nullptr; }
    } scope{m_pModel};
    m_pModel = model;
    return RunFlowchart(model, transceivers, delivering, waits);
}

void CZuKernel::ResetRun()
{
    CZuEngine::ResetRun();
    while (m_pFirst) {
        CZuInstance* i = m_pFirst;
        Unlink(i);
        delete i;
    }
    m_pNull = nullptr;
    m_globalVarDefs.RemoveAll();
    m_instanceVarDefs.RemoveAll();
    m_receiveCounters.clear();
    m_sendCaches.clear();
    m_keySets.clear();
    m_nHashSize = 0;
    m_nEntries = 0;
    m_pTimerFirst = m_pTimerLast = nullptr;
    m_pKeylessFirst = m_pKeylessLast = nullptr;
    m_queue.Clear();
    GetRunValues().Reset();
}

int32_t CZuKernel::BoundedIntOf(double x)
{
    if (x < -2147483648.0) return INT32_MIN;
    if (x > 2147483647.0) return INT32_MAX;
    // A value within 1e-9 below an integer counts as that integer, also just below 0.
    return static_cast<int32_t>(std::floor(x + 0.000000001));
}

int32_t CZuKernel::EvalBoundedInt(CZuSDL* model, CZuInstance* instance, uint16_t cell, const CFormula& formula,
                                  const char* quantity, int32_t minimum, int32_t maximum, int32_t scale)
{
    const CZuSDLCompiledDefs* defs = Defs(model);
    auto warn = [&]() {
        GetPosition() = CellPosition(model, cell, instance);
        const CString text = cell < defs->cells.GetSize() ? defs->cells[cell].strText : CString();
        LogText(9, &GetPosition(), text);
    };
    CFormula::Value value;
    ZuEvalContext context(this, defs, instance);
    try {
        value = formula.Evaluate(&ZuResolveVariableOperand, &context);
    } catch (CZuExceptionDV& e) {
        if (!GetStopFlag()) {
            warn();
            CString prefix;
            prefix.Format("error calculating %s: ", quantity);
            e.SetMessage(ZuErr::genericEncoding, prefix + e.GetPlainMessage());
        }
        throw;
    } catch (CException&) {
        if (!GetStopFlag()) warn();
        throw;
    }
    if (value.IsNumber()) {
        double x = static_cast<double>(value.whole) + value.fraction;
        if (scale != 1) x *= scale;
        const int32_t r = BoundedIntOf(x);
        if (r >= minimum && r <= maximum) {
            ResetPosition();
            return r;
        }
    }
    warn();
    CString shown;
    if (value.IsEmpty())
        shown = "#formula error";
    else if (value.IsString())
        shown = value.text;
    else if (value.fraction == 0)
        shown.Format("%lld", static_cast<long long>(value.whole));
    else
        shown.Format("%.15g", static_cast<double>(value.whole) + value.fraction);
    CString text;
    text.Format("invalid value %s used for %s", shown.GetString(), quantity);
    throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
}
