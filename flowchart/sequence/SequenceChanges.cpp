#include "flowchart/sequence/SequenceChanges.h"

#include "flowchart/sequence/SequenceArchive.h"
#include "flowchart/texts/CellTexts.h"
#include "operations/formula/FormulaText.h"
#include "platform/Exceptions.h"

namespace {

// Renames in an assignment list; answers whether any entry changed.
int32_t RenameAssignments(CZuEngineRecords::CUDVarAsses& list, const CZuMSChangeVarId& change)
{
    int32_t changed = 0;
    for (const CZuMSChangeIdBase& r : change.m_Ids)
        for (int64_t i = 0; i < list.GetSize(); ++i)
            if (list[i].GetVarName() == r.m_Old) {
                list[i].m_strVarName = r.m_New;
                changed = 1;
            }
    return changed;
}

// Renames in operations: target and expression as formulas, then the arguments (an argument
// equal to the old name takes the new one, others are renamed as formulas). A changed argument
// counts in the answer too, so that the block is refreshed and the document marked modified.
int32_t RenameInOps(CZuEngineRecords::CUDVarOps& ops, const CZuMSChangeVarId& change)
{
    int32_t changed = 0;
    for (const CZuMSChangeIdBase& r : change.m_Ids)
        for (int64_t i = 0; i < ops.GetSize(); ++i) {
            CZuEngineRecords::CUDVarOp& op = ops[i];
            changed |= ZuApplyToText(r, op.m_strX, true);
            changed |= ZuApplyToText(r, op.m_strY, true);
            for (int64_t k = 0; k < op.m_args.GetSize(); ++k)
                changed |= ZuApplyToText(r, op.m_args[k], true);
        }
    return changed;
}

int32_t RenameProcCalls(CZuEngineRecords::CUDVarOps& ops, const CZuMSChangeProcIds& change)
{
    int32_t changed = 0;
    for (int64_t i = 0; i < ops.GetSize(); ++i)
        if (ops[i].IsExecuteProcedure()) changed |= ZuApplyToProcName(change, ops[i].m_strX);
    return changed;
}

int32_t OpsChange(CZuEngineRecords::CUDVarOps& ops, const CZuMSChange& change)
{
    if (auto* v = dynamic_cast<const CZuMSChangeVarId*>(&change)) return RenameInOps(ops, *v);
    if (auto* p = dynamic_cast<const CZuMSChangeProcIds*>(&change)) return RenameProcCalls(ops, *p);
    return 0;
}

} // namespace

int32_t ZuApplyToText(const CZuMSChangeIdBase& rename, CString& text, bool inFormula)
{
    if (rename.m_Old.IsEmpty()) AfxThrowInvalidArgException();
    if (text == rename.m_Old) {
        text = rename.m_New;
        return 1;
    }
    if (inFormula) return ZuRenameInFormula(text, rename.m_Old, rename.m_New) ? 1 : 0;
    return 0;
}

int32_t ZuApplyRenames(const CZuMSChanges& renames, CString& text, bool inFormula)
{
    int32_t changed = 0;
    for (const auto& c : renames.m_Items)
        if (auto* v = dynamic_cast<const CZuMSChangeVarId*>(c.get()))
            for (const CZuMSChangeIdBase& r : v->m_Ids)
                changed |= ZuApplyToText(r, text, inFormula);
    return changed;
}

int32_t ZuApplyToProcName(const CZuMSChangeProcIds& change, CString& name)
{
    for (const CZuMSChangeIdBase& r : change.m_Ids)
        if (r.m_Old == name) {
            name = r.m_New;
            return 1;
        }
    return 0;
}

int32_t ZuApplyChanges(CZuMSAction& action, const CZuMSChanges& changes, DWORD flags)
{
    int32_t changed = 0;
    for (const auto& c : changes.m_Items)
        if (c) changed |= action.ApplyChange(*c, flags) ? 1 : 0;
    return changed;
}

int32_t CZuMSActionSend::ApplyChange(const CZuMSChange& change, DWORD)
{
    if (auto* v = dynamic_cast<const CZuMSChangeVarId*>(&change)) return RenameAssignments(m_Assignments, *v);
    return 0;
}

int32_t CZuMSActionReceive::ApplyChange(const CZuMSChange& change, DWORD)
{
    if (auto* v = dynamic_cast<const CZuMSChangeVarId*>(&change)) {
        const int32_t key = RenameAssignments(m_InstanceKey, *v);
        return RenameAssignments(m_Assignments, *v) | key;
    }
    return 0;
}

int32_t CZuMSActionOperations::ApplyChange(const CZuMSChange& change, DWORD)
{
    return OpsChange(m_Ops, change);
}

int32_t CZuMSActionProcess::ApplyChange(const CZuMSChange& change, DWORD)
{
    int32_t changed = 0;
    if (auto* v = dynamic_cast<const CZuMSChangeVarId*>(&change))
        for (const CZuMSChangeIdBase& r : v->m_Ids) {
            changed |= ZuApplyToText(r, m_Delay, true);
            changed |= ZuApplyToText(r, m_Period, true);
            changed |= ZuApplyToText(r, m_Count, true);
        }
    return OpsChange(m_Ops, change) | changed;
}

ZuMSActionServices ZuInstallMSActionServices()
{
    ZuMSActionServices s;
    s.getDescription = [](const CZuMSAction& a, BOOL detailed) { return a.GetDescription(detailed); };
    s.collectVarNames = [](const CZuMSAction& a, const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names) {
        a.CollectVarNames(vars, names);
    };
    s.applyChange = [](CZuMSAction& a, const CZuMSChange& c, DWORD flags) { return a.ApplyChange(c, flags); };
    ZuSetSDLActionArchiveHooks(ZuStepRecordHooks());
    return ZuSetMSActionServices(s);
}
