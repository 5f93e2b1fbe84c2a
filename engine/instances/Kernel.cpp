// The instance table and the scheduler: creating, numbering, filing and deleting process
// instances; the plain and the bulk scheduling passes.
#include "engine/instances/Kernel.h"

#include "datatypes/model/DV.h"
#include "engine/automation/UDVarVals.h"
#include "foundation/containers/MapHash.h"
#include "stack/provider/Provider.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

CZuKernel::CZuKernel() = default;

CZuKernel::~CZuKernel()
{
    while (m_pFirst) {
        CZuInstance* i = m_pFirst;
        Unlink(i);
        delete i;
    }
    m_queue.Clear();
}

CZuSDLCompiledDefs* CZuKernel::Defs(CZuSDL* model) const
{
    ZuStepSeams& seams = ZuGetStepSeams();
    CZuSDLCompiledDefs* defs = seams.CompiledDefs ? seams.CompiledDefs(model) : nullptr;
    if (!defs) throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, CString("no compiled flowchart"));
    return defs;
}

int32_t CZuKernel::NextNumber()
{
    const int32_t n = m_nNext;
    ++m_nNext;
    if (m_nNext % 1000000 == 0) m_nNext -= 999999;
    return n;
}

// ---- The instance list and the timer and key-less lists ----

namespace {

// The links of one intrusive list of instances.
using CLink = CZuInstance* CZuInstance::*;

void ListAppend(CZuInstance*& first, CZuInstance*& last, CZuInstance* i, CLink prev, CLink next)
{
    i->*prev = last;
    i->*next = nullptr;
    if (last)
        last->*next = i;
    else
        first = i;
    last = i;
}

void ListUnlink(CZuInstance*& first, CZuInstance*& last, CZuInstance* i, CLink prev, CLink next)
{
    if (i->*prev)
        (i->*prev)->*next = i->*next;
    else
        first = i->*next;
    if (i->*next)
        (i->*next)->*prev = i->*prev;
    else
        last = i->*prev;
    i->*prev = i->*next = nullptr;
}

} // namespace

void CZuKernel::Append(CZuInstance* i)
{
    ListAppend(m_pFirst, m_pLast, i, &CZuInstance::m_pPrev, &CZuInstance::m_pNext);
    ++m_nInstances;
}

void CZuKernel::Unlink(CZuInstance* i)
{
    ListUnlink(m_pFirst, m_pLast, i, &CZuInstance::m_pPrev, &CZuInstance::m_pNext);
    --m_nInstances;
}

void CZuKernel::TimerListAdd(CZuInstance* i)
{
    if (i->m_bInTimerList) return;
    ListAppend(m_pTimerFirst, m_pTimerLast, i, &CZuInstance::m_pTimerPrev, &CZuInstance::m_pTimerNext);
    i->m_bInTimerList = true;
}

void CZuKernel::TimerListRemove(CZuInstance* i)
{
    if (!i->m_bInTimerList) return;
    ListUnlink(m_pTimerFirst, m_pTimerLast, i, &CZuInstance::m_pTimerPrev, &CZuInstance::m_pTimerNext);
    i->m_bInTimerList = false;
}

void CZuKernel::KeylessAdd(CZuInstance* i)
{
    if (i->m_bInKeylessList) return;
    ListAppend(m_pKeylessFirst, m_pKeylessLast, i, &CZuInstance::m_pKeylessPrev, &CZuInstance::m_pKeylessNext);
    i->m_bInKeylessList = true;
}

void CZuKernel::KeylessRemove(CZuInstance* i)
{
    if (!i->m_bInKeylessList) return;
    ListUnlink(m_pKeylessFirst, m_pKeylessLast, i, &CZuInstance::m_pKeylessPrev, &CZuInstance::m_pKeylessNext);
    i->m_bInKeylessList = false;
}

void CZuKernel::QueueRemove(CZuInstance* i)
{
    if (!i->m_pQueueNode) return;
    m_queue.Remove(i->m_pQueueNode);
    i->m_pQueueNode = nullptr;
}

void CZuKernel::BucketRemove(int32_t keySet, uint32_t key, CZuInstance* i)
{
    std::vector<CZuInstance*>& bucket = m_keySets[keySet][key % m_nHashSize];
    auto it = std::find(bucket.begin(), bucket.end(), i);
    if (it == bucket.end()) AfxThrowInvalidArgException();
    bucket.erase(it);
    --m_nEntries;
}

void CZuKernel::RequeueTimers(CZuSDL* model)
{
    (void)model;
    if (!m_nHashSize) return;
    while (CZuTimerQueue::CNode* node = m_queue.First()) {
        void* held = nullptr;
        m_queue.Remove(node, &held);
        auto* i = static_cast<CZuInstance*>(held);
        i->m_pQueueNode = nullptr;
        TimerListAdd(i);
    }
}

// ---- Creation and deletion ----

CZuInstance* CZuKernel::CreateInstance(CZuSDL* model, const CZuInstance* templ)
{
    auto inst = std::make_unique<CZuInstance>();
    if (templ) {
        inst->m_nState = templ->m_nState;
        inst->m_nStartState = templ->m_nStartState;
        inst->m_nStateCell = templ->m_nStateCell;
        inst->m_nIndex = templ->m_nIndex;
        inst->m_nNext = templ->m_nNext;
        inst->m_nNext2 = templ->m_nNext2;
        inst->m_callStack = templ->m_callStack;
        inst->m_nameStack = templ->m_nameStack;
        inst->m_pairs = templ->m_pairs;
        inst->m_values64 = templ->m_values64;
        inst->m_onProcess1 = templ->m_onProcess1;
        inst->m_onProcess2 = templ->m_onProcess2;
        inst->m_dwFlags = templ->m_dwFlags;
        if (templ->m_pSendState) inst->m_pSendState = templ->m_pSendState->Clone(16, ZU_COPY_EXACT);
        if (templ->m_pReceiveState) inst->m_pReceiveState = templ->m_pReceiveState->Clone(16, ZU_COPY_EXACT);
    } else {
        const CZuSDLCompiledDefs* defs = Defs(model);
        inst->m_nState = 0xFFFF;
        inst->m_nStartState = defs->nInitialState;
        inst->m_nStateCell = 0xFFFF;
        inst->m_nNumber = -1;
        const size_t triggers = static_cast<size_t>(defs->onProcesses.GetSize());
        inst->m_values64.assign(triggers, -1);
        inst->m_onProcess1.assign(triggers, -1);
        inst->m_onProcess2.assign(triggers, -1);
        inst->m_dwFlags = CZuInstance::flagMayCreateDefault;
        if (CZuDV* ctx = GetSendEncodingContext()) inst->m_pSendState = ctx->Clone(16, ZU_COPY_EXACT);
        if (CZuDV* ctx = GetReceiveEncodingContext()) inst->m_pReceiveState = ctx->Clone(16, ZU_COPY_EXACT);
    }
    // Every variable of a new instance starts without a value, also in a copy.
    inst->m_pVars = std::make_unique<CUDVarVals>(&m_instanceVarDefs);
    inst->m_nNumber = NextNumber();
    inst->m_nKeySlot = 0xFFFF;
    inst->m_keys.clear();
    CZuInstance* raw = inst.release();
    Append(raw);
    return raw;
}

void CZuKernel::DeleteInstance(CZuSDL* model, CZuInstance* i)
{
    if (!i) return;
    Unlink(i);
    if (m_nHashSize) {
        TimerListRemove(i);
        QueueRemove(i);
        KeylessRemove(i);
        if (i->m_nKeySlot != 0xFFFF) {
            const CZuSDLCompiledCell& cell = Defs(model)->cells[i->m_nKeySlot];
            for (int64_t k = 0; k < cell.ints.GetSize() && k < static_cast<int64_t>(i->m_keys.size()); ++k)
                BucketRemove(cell.ints[k], static_cast<uint32_t>(i->m_keys[k]), i);
        }
    }
    if (m_pNull == i) m_pNull = nullptr;
    m_pLastDeleted = i;
    if (GetCurrentInstance() == i) SetCurrentInstance(nullptr);
    delete i;
}

// ---- Bulk mode ----

uint32_t CZuKernel::KeyOf(CZuSDL* model, int32_t keySet, CZuInstance* i)
{
    ZuStepSeams& seams = ZuGetStepSeams();
    const CZuSDLCompiledDefs* defs = Defs(model);
    uint32_t key = 0;
    if (!seams.ComputeInstanceKey || keySet < 0 || keySet >= defs->decodeParms1.GetSize()) return 0;
    if (!seams.ComputeInstanceKey(*this, model, defs->decodeParms1[keySet], nullptr, i, key)) return 0;
    return key;
}

void CZuKernel::IndexInstance(CZuSDL* model, CZuInstance* i)
{
    if (!m_nHashSize || i->IsNullInstance()) return;
    const CZuSDLCompiledDefs* defs = Defs(model);
    const uint16_t oldCell = i->m_nKeySlot;
    const uint16_t newCell = i->HasPendingJump() ? 0xFFFF : i->m_nState;
    const CZuSDLCompiledCell* oldC =
        oldCell != 0xFFFF && oldCell < defs->cells.GetSize() ? &defs->cells[oldCell] : nullptr;
    const CZuSDLCompiledCell* newC =
        newCell != 0xFFFF && newCell < defs->cells.GetSize() ? &defs->cells[newCell] : nullptr;
    const bool oldTimer = oldC && (oldC->n2 & 1), newTimer = newC && (newC->n2 & 1);
    const bool oldKeyless = oldC && (oldC->n2 & 2), newKeyless = newC && (newC->n2 & 2);

    // Timer-state list.
    if (oldTimer != newTimer || i->m_pQueueNode) QueueRemove(i);
    if (newTimer)
        TimerListAdd(i);
    else
        TimerListRemove(i);
    // Key-less list.
    if (oldKeyless != newKeyless) {
        if (newKeyless)
            KeylessAdd(i);
        else
            KeylessRemove(i);
    }
    // Key sets.
    if (oldC && newC && oldC->ints.GetSize() == 1 && newC->ints.GetSize() == 1 && oldC->ints[0] == newC->ints[0] &&
        i->m_keys.size() == 1) {
        const int32_t set = newC->ints[0];
        const uint32_t oldKey = static_cast<uint32_t>(i->m_keys[0]);
        const uint32_t key = KeyOf(model, set, i);
        if (key % m_nHashSize != oldKey % m_nHashSize) {
            BucketRemove(set, oldKey, i);
            m_keySets[set][key % m_nHashSize].push_back(i);
            ++m_nEntries;
        }
        i->m_keys[0] = static_cast<int32_t>(key);
        i->m_nKeySlot = i->m_nState;
        return;
    }
    if (oldC)
        for (int64_t k = 0; k < oldC->ints.GetSize() && k < static_cast<int64_t>(i->m_keys.size()); ++k)
            BucketRemove(oldC->ints[k], static_cast<uint32_t>(i->m_keys[k]), i);
    i->m_keys.clear();
    if (newC)
        for (int64_t k = 0; k < newC->ints.GetSize(); ++k) {
            const int32_t set = newC->ints[k];
            if (set < 0 || set >= static_cast<int32_t>(m_keySets.size())) continue;
            const uint32_t key = KeyOf(model, set, i);
            m_keySets[set][key % m_nHashSize].push_back(i);
            ++m_nEntries;
            i->m_keys.push_back(static_cast<int32_t>(key));
        }
    i->m_nKeySlot = i->m_nState;
}

void CZuKernel::FileAll(CZuSDL* model)
{
    for (CZuInstance* i = m_pFirst; i; i = i->m_pNext) {
        if (i->IsNullInstance()) continue;
        i->m_nKeySlot = 0xFFFF;
        i->m_keys.clear();
        i->m_pTimerPrev = i->m_pTimerNext = nullptr;
        i->m_bInTimerList = false;
        i->m_pKeylessPrev = i->m_pKeylessNext = nullptr;
        i->m_bInKeylessList = false;
        i->m_pQueueNode = nullptr;
        IndexInstance(model, i);
    }
}

void CZuKernel::StartBulkMode(CZuSDL* model)
{
    const CZuSDLCompiledDefs* defs = Defs(model);
    m_nHashSize = ZuGetHashTableSize(2000);
    m_nEntries = 0;
    m_keySets.assign(static_cast<size_t>(defs->decodeParms1.GetSize()),
                     std::vector<std::vector<CZuInstance*>>(m_nHashSize));
    m_pTimerFirst = m_pTimerLast = nullptr;
    m_pKeylessFirst = m_pKeylessLast = nullptr;
    m_queue.Clear();
    FileAll(model);
}

void CZuKernel::GrowBulkMode(CZuSDL* model, uint32_t size)
{
    m_nHashSize = size;
    m_nEntries = 0;
    for (auto& set : m_keySets) {
        set.clear();
        set.resize(m_nHashSize);
    }
    m_pKeylessFirst = m_pKeylessLast = nullptr;
    m_pTimerFirst = m_pTimerLast = nullptr;
    m_queue.Clear();
    FileAll(model);
}

// ---- The scheduler ----

DWORD CZuKernel::ScheduleInstances(int64_t& deadline)
{
    if (!m_pModel) return 0;
    return ScheduleInstances(m_pModel, deadline, nullptr, nullptr, 0, 0);
}

DWORD CZuKernel::ScheduleInstances(CZuSDL* model, int64_t& deadline, CZuDV* pdu, CZuPCO* pco, DWORD attrA, DWORD attrB)
{
    DWORD result = 0;
    const int64_t start = GetClock();
    auto raise = [this](int64_t now) {
        if (now > GetClock()) SetClock(now);
    };

    if (!pdu) {
        // Bulk-mode upkeep.
        if (!m_nHashSize) {
            if (m_nInstances >= 10 && !(GetFlags() & flagBulkMode)) StartBulkMode(model);
        } else {
            const int64_t n = m_nInstances;
            const int64_t step = n > 10000 ? 100000 : 1000;
            const uint32_t wanted = ZuGetHashTableSize(((n * 6 / 5) / step + 1) * step);
            if (wanted > m_nHashSize) GrowBulkMode(model, wanted);
        }
        if (!m_nHashSize) {
            for (CZuInstance* i = m_pFirst; i;) {
                CZuInstance* next = i->m_pNext;
                int64_t now = start;
                result |= StepInstance(model, now, deadline, nullptr, nullptr, 0, 0, i);
                raise(now);
                i = next;
            }
            return result;
        }
        if (m_pNull) {
            int64_t now = start;
            result |= StepInstance(model, now, deadline, nullptr, nullptr, 0, 0, m_pNull);
            raise(now);
        }
        for (CZuInstance* i = m_pTimerFirst; i;) {
            CZuInstance* next = i->m_pTimerNext;
            int64_t now = start;
            int64_t due = INT64_MAX;
            const DWORD r = StepInstance(model, now, due, nullptr, nullptr, 0, 0, i);
            result |= r;
            deadline = std::min(deadline, due);
            raise(now);
            if (!(r & 1) && m_pLastDeleted != i && i->m_bInTimerList) {
                TimerListRemove(i);
                i->m_nDue = due;
                i->m_pQueueNode = m_queue.Insert(i, due);
            }
            i = next;
        }
        while (m_queue.First()) {
            CZuInstance* i = static_cast<CZuInstance*>(m_queue.First()->pInstance);
            int64_t now = start;
            int64_t due = INT64_MAX;
            const DWORD r = StepInstance(model, now, due, nullptr, nullptr, 0, 0, i);
            result |= r;
            deadline = std::min(deadline, due);
            raise(now);
            if (!(r & 1)) break;
            // A moved instance that is still at the head would be stepped for ever.
            if (m_queue.First() && m_queue.First()->pInstance == i) QueueRemove(i);
        }
        if (m_pKeylessFirst || m_nEntries) result |= 4;
        return result;
    }

    // A pass with a received PDU. Every waiting instance may take a PDU; but when one lower PDU
    // carried several messages, each branch re-analysed on its own is one message:
    // the first instance that takes it ends the branch's pass, so two key-less instances waiting
    // for such messages take one each, in order.
    m_bNoBranchesAtStart = GetInstancePaths().IsEmpty();
    m_pDeliveringPCO = pco;
    const bool oneBranch = !m_bNoBranchesAtStart && GetKeptPath() >= 0;
    bool accepted = false;
    if (!m_nHashSize) {
        for (CZuInstance* i = m_pFirst; i;) {
            CZuInstance* next = i->m_pNext;
            if (i->IsNullInstance()) {
                i = next;
                continue;
            }
            int64_t now = start;
            const DWORD r = StepInstance(model, now, deadline, pdu, pco, attrA, attrB, i);
            result |= r;
            raise(now);
            if (r & 1) accepted = true;
            if (DistinctBranchesAppeared() || (oneBranch && accepted)) return result;
            i = next;
        }
    } else {
        const int32_t verbosity = GetVerbosity();
        if (verbosity == 5)
            GetAnalysisText().Add(CZuFormatted(
                "kernel is in bulk mode, because there's more than 10 instances; instances for packet checking will "
                "be pre-selected by hash key, which is not shown here"));
        const CZuSDLCompiledDefs* defs = Defs(model);
        std::unordered_set<const CZuInstance*> took;
        for (int64_t k = 0; k < defs->decodeParms1.GetSize(); ++k) {
            const CZuSDLMsgDecodeParmsAndFilters& set = defs->decodeParms1[k];
            const CZuScriptPos saved = GetPosition();
            if (!set.ints1.IsEmpty() && set.ints1[0] >= 0 && set.ints1[0] < defs->cells.GetSize())
                GetPosition() = CZuScriptPos(defs->cells[set.ints1[0]].coords, -1, defs->cells[set.ints1[0]].defSrc);
            bool owns = false, skipKey = false;
            CZuTree<CZuPCO*>* records = nullptr;
            CZuFormatted* text = nullptr;
            CZuTree<CZuFormatted>* details = nullptr;
            int32_t decErr = 0;
            CZuObjectPDUTree* tree =
                DecodeForSet(pdu, pco, attrA, set, verbosity, owns, records, decErr, skipKey, text, details);
            GetPosition() = saved;
            // A tree made for the set is freed here; its root may be the received PDU itself.
            struct COwnedTree
            {
                CZuObjectPDUTree* tree;
                const CZuDV* received;
                ~COwnedTree()
                {
                    if (!tree) return;
                    if (tree->GetValue() == received) tree->SetValue(nullptr);
                    delete tree;
                }
            } ownedTree{owns ? tree : nullptr, pdu};
            std::unique_ptr<CZuTree<CZuPCO*>> ownedRecords(owns ? records : nullptr);
            std::unique_ptr<CZuFormatted> ownedText(owns ? text : nullptr);
            std::unique_ptr<CZuTree<CZuFormatted>> ownedDetails(owns ? details : nullptr);
            if (DistinctBranchesAppeared()) return result;
            if (!tree || skipKey) continue;
            uint32_t key = 0;
            ZuStepSeams& seams = ZuGetStepSeams();
            if (!seams.ComputeInstanceKey || !seams.ComputeInstanceKey(*this, model, set, tree, nullptr, key)) continue;
            const std::vector<CZuInstance*> bucket = m_keySets[k][key % m_nHashSize];
            for (CZuInstance* i : bucket) {
                if (took.count(i)) continue;
                int64_t now = start;
                const DWORD r = StepInstance(model, now, deadline, pdu, pco, attrA, 0, i);
                result |= r;
                raise(now);
                if (r & 1) {
                    took.insert(i);
                    accepted = true;
                }
                if (DistinctBranchesAppeared() || (oneBranch && accepted)) return result;
            }
        }
        for (CZuInstance* i = m_pKeylessFirst; i;) {
            CZuInstance* next = i->m_pKeylessNext;
            if (!took.count(i)) {
                int64_t now = start;
                const DWORD r = StepInstance(model, now, deadline, pdu, pco, attrA, attrB, i);
                result |= r;
                raise(now);
                if (r & 1) {
                    took.insert(i);
                    accepted = true;
                }
                if (DistinctBranchesAppeared() || (oneBranch && accepted)) return result;
            }
            i = next;
        }
    }
    if (!accepted && m_pNull) {
        int64_t now = start;
        result |= StepInstance(model, now, deadline, pdu, pco, attrA, attrB, m_pNull);
        raise(now);
    }
    return result;
}
