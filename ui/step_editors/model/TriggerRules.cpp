#include "ui/step_editors/model/TriggerRules.h"

#include "engine/functions/FunRegistry.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "operations/records/OperationArchive.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "stack/persist/ValueRecords.h"
#include "ui/step_editors/model/OperationEditorRules.h"

#include <algorithm>
#include <exception>

namespace {

// The class record that heads a payload: the one class a paste reads.
constexpr const char* kOpsClassName = "CZuEngine::CUDVarOps";

std::vector<int32_t> SortedUnique(std::vector<int32_t> rows, int32_t count)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int32_t r) { return r < 0 || r >= count; }),
               rows.end());
    return rows;
}

int32_t Count(const CZuEngineRecords::CUDVarOps& ops)
{
    return static_cast<int32_t>(ops.GetSize());
}

} // namespace

int32_t ZuTriggerActivateOf(const CString& repeat)
{
    if (repeat == "0") return 0;
    if (repeat == "-1") return 1;
    return 2;
}

CString ZuTriggerRepeatText(int32_t activate, const CString& count)
{
    if (activate == 0) return "0";
    if (activate == 1) return "-1";
    return count;
}

CZuTriggerFields ZuTriggerLoadFields(const CZuMSActionProcess& action)
{
    CZuTriggerFields f;
    f.period = action.m_Period;
    f.delay = action.m_Delay;
    f.activate = ZuTriggerActivateOf(action.m_Count);
    f.count = f.activate == 2 ? action.m_Count : CString();
    return f;
}

void ZuTriggerSaveFields(const CZuTriggerFields& f, CZuMSActionProcess& action)
{
    action.m_Delay = f.delay;
    action.m_Period = f.period;
    action.m_Count = ZuTriggerRepeatText(f.activate, f.count);
}

void ZuTriggerActivateChanged(CZuTriggerFields& f, int32_t choice)
{
    const int32_t old = f.activate;
    f.activate = choice;
    if (choice == 2 && old != 2) f.count = "1";
    if (choice != 2) f.count.Empty();
}

ZuOpListButtons ZuOpListButtonStates(const CZuEngineRecords::CUDVarOps& ops, const std::vector<int32_t>& selected,
                                     bool readOnly, bool pastable)
{
    ZuOpListButtons b;
    const std::vector<int32_t> rows = SortedUnique(selected, Count(ops));
    const bool any = !rows.empty();
    b.add = !readOnly;
    b.edit = !readOnly && rows.size() == 1;
    b.del = !readOnly && any;
    b.copy = any;
    b.paste = !readOnly && pastable;
    b.up = !readOnly && any && rows.front() != 0;
    b.down = !readOnly && any && rows.back() != Count(ops) - 1;
    b.toggle = !readOnly && any;
    for (int32_t r : rows)
        if (ops[r].IsDisabled()) b.toggleEnables = true;
    return b;
}

CString ZuOpToggleCaption(bool enables)
{
    return enables ? "Enable" : "Disable";
}

std::vector<int32_t> ZuMoveOps(CZuEngineRecords::CUDVarOps& ops, std::vector<int32_t> selected, bool up)
{
    std::vector<int32_t> rows = SortedUnique(std::move(selected), Count(ops));
    if (rows.empty()) return rows;
    if (up ? rows.front() == 0 : rows.back() == Count(ops) - 1) return rows;
    if (!up) std::reverse(rows.begin(), rows.end());
    for (int32_t& r : rows) {
        const int32_t to = up ? r - 1 : r + 1;
        const CZuEngineRecords::CUDVarOp moved = ops[r];
        ops[r] = ops[to];
        ops[to] = moved;
        r = to;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ZuSetOpsDisabled(CZuEngineRecords::CUDVarOps& ops, const std::vector<int32_t>& selected, bool disable)
{
    for (int32_t r : SortedUnique(selected, Count(ops)))
        ops[r].SetDisabled(disable ? 1 : 0);
}

int32_t ZuOpRowImage(const CZuEngineRecords::CUDVarOp& op)
{
    switch (op.m_nKind) {
    case 5: return 0;
    case 4: return 1;
    case 6: {
        const CZuFunRegistry::CRegisteredFun* fun = ZuFindApiFunction(op.m_strY);
        return fun && (fun->GetFunFlags() & CZuFunRegistry::funPrimary) ? 3 : 2;
    }
    case 3: return 4;
    default: return 5;
    }
}

std::vector<BYTE> ZuStoreOpsPayload(const CZuEngineRecords::CUDVarOps& ops)
{
    CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
    CZuEngineRecords::CUDVarOps copy(ops);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << CString(kOpsClassName);
        ZuSerializeUDVarOps(ar, copy);
        ar.Close();
    }
    return file.Detach();
}

bool ZuLoadOpsPayload(const BYTE* data, size_t size, CZuEngineRecords::CUDVarOps& ops)
{
    ops.RemoveAll();
    if (!data || size == 0 || size > ZU_OPS_PAYLOAD_MAX) return false;
    CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
    try {
        CMemFile file(data, size);
        CArchive ar(&file, CArchive::load);
        CString className;
        ar >> className;
        if (className != kOpsClassName) return false;
        ZuSerializeUDVarOps(ar, ops);
        if (ar.GetRemaining() == 0) {
            for (int32_t i = 0; i < Count(ops); ++i)
                if (ops[i].m_nKind < 0 || ops[i].m_nKind >= ZU_UDVAROP_KIND_COUNT) {
                    ops.RemoveAll();
                    return false;
                }
            return true;
        }
    } catch (const CException&) {
    } catch (const std::exception&) {
    }
    ops.RemoveAll();
    return false;
}

CZuEngineRecords::CUDVarOps ZuCopyOps(const CZuEngineRecords::CUDVarOps& ops, std::vector<int32_t> selected)
{
    CZuEngineRecords::CUDVarOps copy;
    for (int32_t r : SortedUnique(std::move(selected), Count(ops)))
        copy.Add(ops[r]);
    return copy;
}

bool ZuAnyOpPasses(const CZuEngineRecords::CUDVarOps& ops, const CZuEngineRecords::CUDVars& vars)
{
    for (int32_t i = 0; i < Count(ops); ++i) {
        CZuEngineRecords::CUDVarOp op = ops[i];
        if (op.Check(vars, nullptr, 0)) return true;
    }
    return false;
}

std::vector<int32_t> ZuPasteOps(CZuEngineRecords::CUDVarOps& target, const CZuEngineRecords::CUDVarOps& pasted,
                                const CZuEngineRecords::CUDVars& vars)
{
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < Count(pasted); ++i) {
        CZuEngineRecords::CUDVarOp op = pasted[i];
        if (!op.Check(vars, nullptr, 0)) continue;
        rows.push_back(Count(target));
        target.Add(op);
    }
    return rows;
}

void ZuApplyProcessChanges(CZuMSActionProcess& work, const CZuMSChanges& changes, const CZuEngineRecords::CUDVars& vars)
{
    ZuApplyChanges(work, changes, 0);
    work.ValidateOps(&vars);
}

bool ZuIsDelayAction(const CZuMSActionProcess& action)
{
    return action.m_Period == kZuDelayPeriodMark && action.m_Count == kZuDelayRepeatMark;
}
