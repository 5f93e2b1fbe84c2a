#include "flowchart/sequence/SequenceChanges.h"

#include "datatypes/values/Equality.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "flowchart/texts/CellTexts.h"
#include "operations/formula/FormulaText.h"
#include "platform/Exceptions.h"

#include <functional>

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

// An assignment change on one list (an empty old variable name adds the new entry unless the
// list holds it already; else the first entry with the old entry's variable name and field
// path whose type fits is replaced, or removed when the new variable name is empty).
int32_t ChangeAssignment(CZuEngineRecords::CUDVarAsses& list, const CZuMSChangeVarAss& change,
                         const std::function<bool(const CZuEngineRecords::CUDVarAss&)>& typeFits)
{
    if (change.m_Old.GetVarName().IsEmpty()) {
        bool present = false;
        for (int64_t i = 0; i < list.GetSize() && !present; ++i)
            present = list[i] == change.m_New;
        if (!present) {
            list.Add(change.m_New);
            return 1;
        }
    }
    const CString oldPath = change.m_Old.m_path.ToStr();
    for (int64_t i = 0; i < list.GetSize(); ++i) {
        const CZuEngineRecords::CUDVarAss& entry = list[i];
        if (entry.GetVarName() != change.m_Old.GetVarName() || entry.m_path.ToStr() != oldPath || !typeFits(entry))
            continue;
        if (change.m_New.GetVarName().IsEmpty())
            list.RemoveAt(i);
        else
            list[i] = change.m_New;
        return 1;
    }
    return 0;
}

// An expected message type added, replaced or removed.
int32_t ChangeMsgType(CZuGnrlzdPDUTypes& types, const CZuMSChangeMsgType& change)
{
    if (change.m_OldType.IsEmpty()) {
        types.Add(change.m_NewType);
        return 1;
    }
    for (int64_t i = 0; i < types.GetSize(); ++i) {
        if (types[i] != change.m_OldType) continue;
        if (change.m_NewType.IsEmpty())
            types.RemoveAt(i);
        else
            types[i] = change.m_NewType;
        return 1;
    }
    return 0;
}

int64_t IndexOf(const CArrayEx<CZuPCO*>& pcos, const CZuPCO* pco)
{
    for (int64_t i = 0; i < pcos.GetSize(); ++i)
        if (pcos[i] == pco) return i;
    return -1;
}

// An additional PCO replaced or removed (with the ambiguity check, a replacement that makes an
// unambiguous PCO set ambiguous is undone), or added when it is a candidate not yet listed.
int32_t ChangeAdditionalPCO(CZuMSActionReceive& r, const CZuMSChangeXPCO& change, bool checkAmbiguities)
{
    if (!change.m_OldPCO) {
        if (!change.m_NewPCO || IndexOf(r.m_AdditionalPCOs, change.m_NewPCO) >= 0) return 0;
        if (IndexOf(r.GetCandidateAdditionalPCOs(-1), change.m_NewPCO) < 0) return 0;
        r.m_AdditionalPCOs.Add(change.m_NewPCO);
        return 1;
    }
    const int64_t at = IndexOf(r.m_AdditionalPCOs, change.m_OldPCO);
    if (at < 0) return 0;
    const bool ambiguousBefore = checkAmbiguities && r.FindAmbiguityPCO() != nullptr;
    const CArrayEx<CZuPCO*> before = r.m_AdditionalPCOs;
    if (change.m_NewPCO)
        r.m_AdditionalPCOs[at] = change.m_NewPCO;
    else
        r.m_AdditionalPCOs.RemoveAt(at);
    if (checkAmbiguities && !ambiguousBefore && r.FindAmbiguityPCO() != nullptr) {
        r.m_AdditionalPCOs = before;
        return 0;
    }
    return 1;
}

// Equal by the value comparison of edited PDUs; values that cannot be compared are unequal.
bool SameValue(const CZuDV* a, const CZuDV* b)
{
    try {
        return ZuIsEqual(a, b, 3) != FALSE;
    } catch (const CException&) {
        return false;
    }
}

void PreOrder(CZuPDUNode& node, std::vector<CZuPDUNode*>& out)
{
    out.push_back(&node);
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        if (CZuPDUNode* c = node.GetChild(i)) PreOrder(*c, out);
}

const CZuDTD* DTDOf(const CZuDV* v)
{
    return v ? v->GetDTD() : nullptr;
}

// A PDU edited, deleted or added in another Send.
int32_t ChangePDU(CZuMSActionSend& send, const CZuMSChangePDU& change, CZuMSActionList* splitOff)
{
    std::vector<CZuPDUNode*> nodes;
    PreOrder(send.m_PDUTree, nodes);
    const CZuDV* oldValue = change.GetOld();
    const CZuDV* newValue = change.GetNew();
    if (oldValue) {
        CZuPDUNode* target = nullptr;
        for (CZuPDUNode* n : nodes) {
            const CZuDV* v = n->GetValue();
            if (!v || v->GetDTD() != oldValue->GetDTD()) continue;
            const bool fits =
                newValue ? (v->GetDTD() != newValue->GetDTD() || !SameValue(v, newValue)) : send.IsRemovable(*n);
            if (fits) {
                target = n;
                break;
            }
        }
        if (!target) return 0;
        if (!newValue)
            send.DeletePDU(target, 0);
        else if (change.m_TreeMode)
            send.PutPDU(target, nullptr, newValue);
        else
            send.SetPDU(target, newValue, change.m_Text, nullptr, splitOff);
        return 1;
    }
    if (!newValue) return 0;
    if (change.m_TreeMode) {
        const CZuDV* anchor = change.GetAnchor();
        for (CZuPDUNode* n : nodes)
            if (n->GetValue() && anchor && n->GetValue()->GetDTD() == anchor->GetDTD() &&
                CZuMSActionSend::MayStandUnder(*n, newValue->GetDTD())) {
                send.PutPDU(nullptr, n, newValue);
                return 1;
            }
        return 0;
    }
    if (!send.MayStandInTree(DTDOf(newValue))) return 0;
    send.SetPDU(nullptr, newValue, change.m_Text, nullptr, nullptr);
    return 1;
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

int32_t ZuApplyChanges(CZuMSAction& action, const CZuMSChanges& changes, DWORD flags, CZuMSActionList* splitOff)
{
    int32_t changed = 0;
    for (const auto& c : changes.m_Items)
        if (c) changed |= action.ApplyChange(*c, flags, splitOff) ? 1 : 0;
    return changed;
}

int32_t CZuMSActionSend::ApplyChange(const CZuMSChange& change, DWORD, CZuMSActionList* splitOff)
{
    if (auto* v = dynamic_cast<const CZuMSChangeVarId*>(&change)) return RenameAssignments(m_Assignments, *v);
    if (auto* p = dynamic_cast<const CZuMSChangePDU*>(&change)) return ChangePDU(*this, *p, splitOff);
    if (auto* a = dynamic_cast<const CZuMSChangeVarAss*>(&change)) {
        if (!a->m_ForSend) return 0;
        const CZuPCO* pco = a->m_Old.m_pduType.GetPCO();
        return ChangeAssignment(m_Assignments, *a,
                                [pco](const CZuEngineRecords::CUDVarAss& e) { return e.m_pduType.GetPCO() == pco; });
    }
    return 0;
}

int32_t CZuMSActionReceive::ApplyChange(const CZuMSChange& change, DWORD flags, CZuMSActionList*)
{
    if (auto* v = dynamic_cast<const CZuMSChangeVarId*>(&change)) {
        const int32_t key = RenameAssignments(m_InstanceKey, *v);
        return RenameAssignments(m_Assignments, *v) | key;
    }
    if (auto* t = dynamic_cast<const CZuMSChangeMsgType*>(&change)) return ChangeMsgType(m_ExpectedTypes, *t);
    if (auto* x = dynamic_cast<const CZuMSChangeXPCO*>(&change)) return ChangeAdditionalPCO(*this, *x, flags != 0);
    if (auto* a = dynamic_cast<const CZuMSChangeVarAss*>(&change)) {
        if (a->m_ForSend) return 0;
        const bool single = a->m_SingleType && GetSingleExpectedDTD() != nullptr;
        const CZuGnrlzdPDUType& type = a->m_Old.m_pduType;
        return ChangeAssignment(
            a->m_KeyList ? m_InstanceKey : m_Assignments, *a,
            [single, &type](const CZuEngineRecords::CUDVarAss& e) { return single || e.m_pduType == type; });
    }
    return 0;
}

int32_t CZuMSActionOperations::ApplyChange(const CZuMSChange& change, DWORD, CZuMSActionList*)
{
    return OpsChange(m_Ops, change);
}

int32_t CZuMSActionProcess::ApplyChange(const CZuMSChange& change, DWORD, CZuMSActionList*)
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
