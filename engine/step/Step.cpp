// The instance step: from the block where an instance stands, try the blocks that follow and take
// the first that can be taken, until the instance has to wait or stops; the statement executor
// that runs a Decision's condition.
#include "datatypes/model/DV.h"
#include "engine/instances/Kernel.h"

#include <algorithm>

namespace {

enum : uint16_t
{
    kSend = 3,
    kStartTimer = 4,
    kStopTimer = 5,
    kReceive = 17,
    kTimeout = 18,
    kTrigger = 21,
    kNextstate = 32,
    kState = 33,
    kDecision = 34,
    kPassThrough = 37,
    kOperations = 38,
    kProcedureStart = 40,
    kProcedureEnd = 41
};

bool LogsSteps(int32_t v)
{
    return v == 1 || v == 2 || v == 5 || v > 8;
}

bool AboveMinimal(int32_t v)
{
    return v > 0 && v != 7;
}

bool Narrative(int32_t v)
{
    return AboveMinimal(v) && (v > 8 || (v != 3 && v != 4 && v != 6 && v != 8));
}

// Restores the stepping marks of the engine when a step ends, also through an exception.
class CStepScope
{
public:
    CStepScope(CZuKernel& k, CZuInstance* i) : m_k(k), m_bWas(k.IsSteppingInstance())
    {
        k.SetCurrentInstance(i);
        k.SetSteppingInstance(true);
    }
    ~CStepScope()
    {
        m_k.SetCurrentInstance(nullptr);
        m_k.SetSteppingInstance(m_bWas);
    }
    CStepScope(const CStepScope&) = delete;
    CStepScope& operator=(const CStepScope&) = delete;

private:
    CZuKernel& m_k;
    bool m_bWas;
};

} // namespace

void CZuKernel::LogText(DWORD kind, const CZuScriptPos* pos, const CString& text)
{
    if (!LogsSteps(GetVerbosity())) return;
    LogEventLocked(kind, pos, CZuFormatted(text), -1, -1, CString(), CString(), -1, -1, -1, nullptr);
}

CZuScriptPos CZuKernel::CellPosition(CZuSDL* model, uint16_t cell, const CZuInstance* instance) const
{
    const CZuSDLCompiledDefs* defs = Defs(model);
    if (cell == 0xFFFF || cell >= defs->cells.GetSize())
        return CZuScriptPos(CZuSDLCellCoords(), instance ? instance->m_nNumber : -1);
    const CZuSDLCompiledCell& c = defs->cells[cell];
    return CZuScriptPos(c.coords, instance ? instance->m_nNumber : -1, c.defSrc);
}

DWORD CZuKernel::StepInstance(CZuSDL* model, int64_t& now, int64_t& deadline, CZuDV* pdu, CZuPCO* pco, DWORD attrA,
                              DWORD attrB, CZuInstance* instance)
{
    (void)attrB;
    const CZuSDLCompiledDefs* defs = Defs(model);
    CStepScope scope(*this, instance);
    const uint16_t startCell = instance->GetCell();

    // Candidate cells.
    std::vector<uint16_t> candidates;
    if (instance->IsNullInstance()) {
        if (defs->nInitialState < defs->states.GetSize()) {
            const CArrayEx<uint16_t>& cells = defs->states[defs->nInitialState].cells2;
            candidates.assign(cells.GetData(), cells.GetData() + cells.GetSize());
        }
    } else if (startCell < defs->cells.GetSize() && defs->cells[startCell].nKind == kState &&
               instance->m_nStartState < defs->states.GetSize() &&
               defs->states[instance->m_nStartState].cells2.GetSize() > 1) {
        const CArrayEx<uint16_t>& cells = defs->states[instance->m_nStartState].cells2;
        candidates.assign(cells.GetData(), cells.GetData() + cells.GetSize());
    } else {
        candidates.push_back(startCell);
    }

    const int32_t verbosity = GetVerbosity();
    m_nInstanceLine = -1;
    m_bReceiveLine = false;
    if (verbosity == 5 && pdu) {
        CString line;
        if (instance->IsNullInstance()) {
            line = "Null Instance";
        } else {
            const bool valid = startCell < defs->cells.GetSize();
            line.Format("Instance [%d] (in cell %s, '%s')", instance->m_nNumber,
                        valid ? defs->cells[startCell].coords.Format().GetString() : "",
                        valid ? defs->cells[startCell].strText.GetString() : "");
        }
        m_nInstanceLine = GetAnalysisText().Add(CZuFormatted(line));
    }

    DWORD result = 0;
    bool wait = false;
    bool deleted = false;
    CZuInstance* current = instance;
    m_pLastDeleted = nullptr;
    for (uint16_t c : candidates) {
        current->SetCell(c);
        const DWORD r = StepFrom(model, now, deadline, pdu, pco, attrA, current, wait);
        result |= r;
        if (m_pLastDeleted == current) {
            deleted = true;
            break;
        }
        if ((r & 1) || wait) break;
    }

    // The null instance never moves itself; an instance it created went on in its place.
    if (m_pLastDeleted != instance && (current != instance || instance->IsNullInstance())) instance->SetCell(startCell);
    if (!deleted) {
        if (!(result & 1)) {
            if (current == instance) current->SetCell(startCell);
        } else if (m_nHashSize && !current->IsNullInstance()) {
            IndexInstance(model, current);
        }
    }
    if (m_nInstanceLine >= 0 && m_nInstanceLine < GetAnalysisText().GetSubItemCount()) {
        CZuFormatted& line = GetAnalysisText().GetSubItem(m_nInstanceLine);
        if (!m_bReceiveLine)
            line.GetText() += ": no Receive Blocks, packet declined";
        else
            line.GetText() += (result & 1) ? ": packet accepted" : ": packet declined";
    }
    m_nInstanceLine = -1;
    return result;
}

DWORD CZuKernel::StepFrom(CZuSDL* model, int64_t& now, int64_t& deadline, CZuDV* pdu, CZuPCO* pco, DWORD attrA,
                          CZuInstance*& instance, bool& wait)
{
    const CZuSDLCompiledDefs* defs = Defs(model);
    DWORD result = 0;
    for (;;) {
        const uint16_t from = instance->GetCell();
        std::vector<uint16_t> range;
        const bool pending = instance->HasPendingJump();
        if (pending) {
            range.push_back(static_cast<uint16_t>(instance->m_nNext));
        } else if (from < defs->cells.GetSize()) {
            const CZuSDLCompiledCell& c = defs->cells[from];
            int64_t first = 0, last = c.indices.GetSize();
            if (c.nKind == kDecision) {
                const int64_t split = c.n1;
                if (instance->m_dwFlags & CZuInstance::flagDecisionYes)
                    first = split + 1;
                else
                    last = std::min<int64_t>(split + 1, last);
            }
            for (int64_t k = first; k < last; ++k)
                range.push_back(c.indices[k]);
        }
        const bool fromNextstate = from < defs->cells.GetSize() && defs->cells[from].nKind == kNextstate;

        bool taken = false, started = false, endNoPoll = false;
        CString startedText;
        for (uint16_t s : range) {
            if (s >= defs->cells.GetSize()) continue;
            const uint16_t kind = defs->cells[s].nKind;
            if (pdu) {
                if (kind != kReceive) continue;
            } else if (kind == kReceive) {
                if (!(GetFlags() & flagLongPass)) result |= 4;
                continue;
            }
            instance->m_nIndex = -1;
            if (instance->HasPendingJump()) {
                instance->m_nIndex = instance->m_nNext2;
                instance->ClearPendingJump();
            }
            if (instance->IsNullInstance() && kind != kReceive && kind != kTimeout && kind != kTrigger &&
                kind != kState) {
                if (!(instance->m_dwFlags & CZuInstance::flagMayCreateDefault)) continue;
                instance->m_dwFlags &= ~CZuInstance::flagMayCreateDefault;
                CZuInstance* created = CreateInstance(model, instance);
                created->m_dwFlags &= ~CZuInstance::flagMayCreateDefault;
                CString text;
                text.Format("Instance [%d] started as default [Use Trigger and Receive Blocks to start more Instances]",
                            created->m_nNumber);
                const CZuScriptPos pos = CellPosition(model, s, created);
                LogText(16, &pos, text);
                instance = created;
                SetCurrentInstance(created);
                started = true;
            }
            bool blockStarted = false;
            result |= TryBlock(model, instance, s, now, deadline, pdu, pco, attrA, fromNextstate, taken, wait,
                               blockStarted, endNoPoll, startedText);
            started = started || blockStarted;
            if (taken || instance->m_bStopped) {
                result |= 1;
                break;
            }
            if (wait) return result;
        }
        if (!taken && !instance->m_bStopped) return result;
        if (endNoPoll) return result;

        // After a block was taken.
        const uint16_t at = instance->GetCell();
        CZuScriptPos pos = CellPosition(model, at, instance);
        pos.nIdx2 = started ? 1 : 0;
        pos.nIdx3 = instance->m_bStopped ? 1 : 0;
        GetPosition() = pos;
        if (!(GetFlags() & flagNoCellPolls)) {
            const bool marked = at < defs->cells.GetSize() && defs->cells[at].nMark != 0;
            CInterrupter& poll = marked ? GetMarkedCellInterrupter() : GetCellInterrupter();
            if (poll.CheckInterrupt()) AfxThrowOleException(E_FAIL);
        }
        ResetPosition();
        if (GetGeneralInterrupter().CheckInterrupt()) AfxThrowOleException(E_FAIL);
        if (instance->m_bStopped) {
            DeleteInstance(model, instance);
            return result;
        }
        if (instance->m_dwFlags & CZuInstance::flagTriggersArmed) {
            std::fill(instance->m_values64.begin(), instance->m_values64.end(), -1);
            instance->m_dwFlags &= ~CZuInstance::flagTriggersArmed;
        }
    }
}

DWORD CZuKernel::TryBlock(CZuSDL* model, CZuInstance*& instance, uint16_t s, int64_t& now, int64_t& deadline,
                          CZuDV* pdu, CZuPCO* pco, DWORD attrA, bool fromNextstate, bool& taken, bool& wait,
                          bool& started, bool& endNoPoll, CString& startedText)
{
    const CZuSDLCompiledDefs* defs = Defs(model);
    const CZuSDLCompiledCell& cell = defs->cells[s];
    ZuStepSeams& seams = ZuGetStepSeams();
    DWORD result = 0;
    auto block = [&](ZuStepSeams::CBlockFn& fn) {
        ZuStepSeams::CInstance* inst = instance;
        CString text;
        taken = fn(*this, model, inst, s, now, deadline, result, text) != 0;
        if (inst != instance) {
            instance = static_cast<CZuInstance*>(inst);
            SetCurrentInstance(instance);
        }
        if (!text.IsEmpty()) {
            started = true;
            startedText = text;
        }
        // An operation of the block set the engine's stop flag: the step ends at once.
        if (taken && IsStopRequested()) endNoPoll = true;
    };
    switch (cell.nKind) {
    case kSend: {
        result |= StepSend(model, instance, s, now, deadline, taken);
        if (!taken && (result & 4)) wait = true;
        break;
    }
    case kStartTimer: block(seams.StartTimerBlock); break;
    case kStopTimer: block(seams.StopTimerBlock); break;
    case kTimeout: block(seams.TimeoutBlock); break;
    case kTrigger: block(seams.TriggerBlock); break;
    case kOperations: block(seams.OperationsBlock); break;
    case kReceive: {
        bool endStep = false;
        result |= StepReceive(model, instance, s, pdu, pco, attrA, taken, started, endStep);
        if (endStep) wait = true;
        break;
    }
    case kNextstate: {
        const uint16_t target = cell.nValue;
        if (target >= defs->states.GetSize()) break;
        const CZuSDLCompiledState& st = defs->states[target];
        uint16_t resulting = target;
        if (st.nValue != 0) {
            const CArrayEx<uint16_t>& excl = st.cells1;
            bool excluded = instance->m_nStartState == 0xFFFF || instance->m_nStateCell == 0xFFFF;
            for (int64_t k = 0; k < excl.GetSize() && !excluded; ++k)
                excluded = excl[k] == instance->m_nStartState;
            if (excluded) {
                GetPosition() = CellPosition(model, s, instance);
                CString text;
                text.Format("Instance [%d] goes to \"Anystate\" which excludes its current state", instance->m_nNumber);
                throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
            }
            instance->SetCell(instance->m_nStateCell);
            resulting = instance->m_nStartState;
        } else {
            instance->m_nStateCell = s;
            instance->SetCell(s);
            instance->m_nStartState = target;
        }
        CString text = CString("Goto ") + defs->states[resulting].strName;
        if (resulting == defs->nInitialState && !instance->IsNullInstance()) {
            instance->m_bStopped = true;
            text.AppendFormat(". Instance [%d] stopped", instance->m_nNumber);
        }
        taken = true;
        const CZuScriptPos pos = CellPosition(model, s, instance);
        LogText(8, &pos, text);
        break;
    }
    case kState: {
        instance->SetCell(s);
        taken = true;
        if (fromNextstate) {
            endNoPoll = true;
            break;
        }
        if (cell.nValue < defs->states.GetSize()) instance->m_nStartState = cell.nValue;
        instance->m_nStateCell = s;
        const CZuScriptPos pos = CellPosition(model, s, instance);
        LogText(8, &pos,
                CString("Goto ") +
                    (cell.nValue < defs->states.GetSize() ? defs->states[cell.nValue].strName : CString()));
        break;
    }
    case kDecision: {
        const CUDVarOps* ops = seams.DecisionOps ? seams.DecisionOps(model, cell.nValue) : nullptr;
        if (!ops || ops->GetSize() == 0)
            throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, CString("Decision without a condition"));
        const uint16_t back = instance->GetCell();
        instance->SetCell(s);
        int32_t yes = 0;
        try {
            yes = ExecuteStatement(model, (*ops)[0], instance, now, GetVerbosity(), nullptr);
        } catch (...) {
            instance->SetCell(back);
            throw;
        }
        if (yes)
            instance->m_dwFlags |= CZuInstance::flagDecisionYes;
        else
            instance->m_dwFlags &= ~CZuInstance::flagDecisionYes;
        taken = true;
        const CZuScriptPos pos = CellPosition(model, s, instance);
        LogText(10, &pos, cell.strText + " (=> " + (yes ? "yes" : "no") + ")");
        break;
    }
    case kPassThrough: {
        instance->SetCell(s);
        taken = true;
        const CZuScriptPos pos = CellPosition(model, s, instance);
        LogText(11, &pos, cell.strText);
        break;
    }
    case kProcedureStart: {
        instance->SetCell(s);
        taken = true;
        const CZuScriptPos pos = CellPosition(model, s, instance);
        LogText(13, &pos, CString("Begin ") + cell.strText);
        break;
    }
    case kProcedureEnd: {
        instance->SetCell(s);
        taken = true;
        const CZuScriptPos pos = CellPosition(model, s, instance);
        if (!instance->m_callStack.empty()) {
            const CZuInstance::CFrame frame = instance->m_callStack.back();
            instance->m_callStack.pop_back();
            instance->m_nNext = frame.nReturnCell;
            instance->m_nNext2 = frame.nResume;
            CString name;
            if (!instance->m_nameStack.empty()) {
                name = instance->m_nameStack.back();
                instance->m_nameStack.pop_back();
            }
            CString text = CString("End ") + name;
            if (frame.nReturnCell == 0xFFFF) {
                instance->m_bStopped = true;
                instance->ClearPendingJump();
                text.AppendFormat(". Instance [%d] stopped", instance->m_nNumber);
            }
            LogText(14, &pos, text);
        } else {
            LogText(14, &pos,
                    "End <??"
                    "?>");
            CString text;
            text.Format("Stop Procedure Block in non-Procedure part. Instance [%d] stopped", instance->m_nNumber);
            LogErrors(CZuFormatted(text), &pos, 62023, 0);
            instance->m_bStopped = true;
        }
        break;
    }
    default: break;
    }
    return result;
}

int32_t CZuKernel::ExecuteStatement(CZuSDL* model, const CUDVarOp& op, CZuInstance* instance, int64_t clock,
                                    int32_t verbosity, int32_t* outJumped)
{
    ZuStepSeams& seams = ZuGetStepSeams();
    const bool above = AboveMinimal(verbosity);
    CZuFormatted text;
    if (above) text.SetText(seams.OperationText(op));
    const DWORD decision = instance ? (instance->m_dwFlags & CZuInstance::flagDecisionYes) : 0;
    CZuScriptPos pos = instance ? CellPosition(model, instance->GetCell(), instance) : CZuScriptPos();
    int32_t r = 0;
    try {
        r = seams.ExecuteOperations(*this, model, op, instance, clock, above ? &text : nullptr, outJumped);
    } catch (CException&) {
        const bool quiet =
            op.m_nKind == 13 && (!outJumped || *outJumped == 0) && !Narrative(verbosity) && GetStopFlag() != 0;
        if (!quiet) {
            if (!above) {
                const CString own = seams.OperationText(op);
                text.SetText(text.GetText().IsEmpty() ? own : own + " " + text.GetText());
            }
            GetPosition() = pos;
            LogEventLocked(12, &GetPosition(), text, -1, 0, CString(), CString(), -1, -1, -1, nullptr);
        }
        throw;
    }
    if (instance) instance->m_dwFlags = (instance->m_dwFlags & ~CZuInstance::flagDecisionYes) | decision;
    if (op.m_nKind == 3) return r;
    if (Narrative(verbosity) && !GetStopFlag() && !op.IsDisabled())
        LogEventLocked(12, &pos, text, -1, 0, CString(), CString(), -1, -1, -1, nullptr);
    return r;
}
