#include "ui/step_editors/model/AssignmentRules.h"

#include "operations/records/VariableRecords.h"
#include "ui/step_editors/model/NameList.h"
#include "ui/step_editors/model/VariableRules.h"

#include <algorithm>
#include <strings.h>

namespace {

bool IsConst(const CZuEngineRecords::CUDVar& v)
{
    return (v.m_dwFlags & CZuEngineRecords::CUDVar::flagReadOnly) != 0;
}

} // namespace

CZuEngineRecords::CUDVars ZuSortedVarsView(const CZuEngineRecords::CUDVars& vars)
{
    std::vector<int32_t> order(static_cast<size_t>(vars.GetCount()));
    for (int32_t i = 0; i < vars.GetCount(); ++i)
        order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return ZuCompareVarNames(vars.GetAt(a).m_ident.GetIdText(), vars.GetAt(b).m_ident.GetIdText()) < 0;
    });
    CZuEngineRecords::CUDVars sorted;
    for (int32_t i : order)
        sorted.Add(vars.GetAt(i));
    return sorted;
}

std::vector<int32_t> ZuAssVariableChoices(const CZuEngineRecords::CUDVars& list, bool receiveFace, bool comparison)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (!(receiveFace && !comparison && IsConst(list.GetAt(i)))) out.push_back(i);
    return out;
}

CString ZuFirstNonConstVar(const CZuEngineRecords::CUDVars& list)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (!IsConst(list.GetAt(i))) return list.GetAt(i).GetName();
    return CString();
}

CString ZuAssLoadFieldText(CZuEngineRecords::CUDVarAss& record, bool formulaPossible, const CString& pathText)
{
    if (!formulaPossible) {
        record.m_strFormula.Empty();
        return pathText;
    }
    if (record.m_strFormula == "Packet_field") record.m_strFormula.Empty();
    if (record.m_strFormula.IsEmpty()) return pathText;
    const std::string f = record.m_strFormula.GetString();
    static const char kField[] = "Packet_field";
    const size_t n = sizeof(kField) - 1;
    std::string out;
    size_t i = 0;
    while (i < f.size()) {
        if (i + n <= f.size() && ::strncasecmp(f.c_str() + i, kField, n) == 0) {
            out += pathText.GetString();
            i += n;
        } else {
            out += f[i++];
        }
    }
    return CString(out.c_str());
}

void ZuAssAfterVariablesList(CZuEngineRecords::CUDVarAss& record, const CZuMSChanges& renames, bool editedOrDeleted,
                             const CZuEngineRecords::CUDVars& list)
{
    if (editedOrDeleted) {
        for (const auto& item : renames.m_Items) {
            const auto* c = dynamic_cast<const CZuMSChangeVarId*>(item.get());
            if (!c) continue;
            for (const auto& id : c->m_Ids)
                if (id.m_Old == record.m_strVarName) record.m_strVarName = id.m_New;
        }
    }
    if (list.Find(record.m_strVarName.GetString()) < 0) record.m_strVarName = ZuFirstNonConstVar(list);
}

CString ZuAssToolTip(int32_t id, bool sendFace)
{
    switch (id) {
    case 1034: return CString("Variable to copy ") + (sendFace ? "to" : "from") + " the PDU field";
    case 1035:
        return CString("Path to PDU field ") +
               (sendFace ? "where to copy the variable to" : "to copy the variable from");
    case 1036:
        return CString("Select the PDU field ") +
               (sendFace ? "where to copy the variable to" : "to copy the variable from");
    case 1037: return "Edit variable set";
    default: return CString();
    }
}

ZuAssCheckOutcome ZuAssCheckOutcomeOf(const CString& message, CString& text)
{
    if (message.IsEmpty()) return ZuAssCheckOutcome::accept;
    if (ZuWarningQuestion(message, text)) return ZuAssCheckOutcome::askWarning;
    text = message;
    return ZuAssCheckOutcome::error;
}
