// Run-time assignments and comparisons of Send and Receive blocks, the hash of instance keys and
// the scratch values through which formula results become stored values.
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "engine/automation/UDVarVals.h"
#include "engine/core/Engine.h"
#include "engine/exec/Conversions.h"
#include "engine/resolve/Resolve.h"
#include "engine/run/EngineServices.h"
#include "foundation/errors/ExceptionEx.h"
#include "stack/provider/Provider.h"

#include <cstdio>

namespace {

[[noreturn]] void EngineError(const CString& text)
{
    throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
}

CString Fmt(const char* format, const CString& a)
{
    CString s;
    s.Format(format, a.GetString());
    return s;
}

// The named display line of a value (its text, with the value's own sub-lines).
CZuFormatted NamedLine(const CZuDV* v, const char* name)
{
    CZuFormatted line;
    if (v) v->ToFormattedLine(line, 0, name);
    return line;
}

bool SameKindForKey(const CZuDTD* field, const CZuDTD* var)
{
    if (!field || !var) return false;
    if (field == var) return true;
    const ZuDTDKind a = field->Kind();
    const ZuDTDKind b = var->Kind();
    return a == b && (a == ZuDTDKind::integer || a == ZuDTDKind::octetStr || a == ZuDTDKind::charStr);
}

} // namespace

CZuDV* CZuEngine::MakeScratchValue(const CFormula::Value& value, bool asReal)
{
    if (value.IsNumber()) {
        if (asReal) {
            if (!m_pScratch[0]) m_pScratch[0] = CZuDTDReal::Default()->CreateDV(0, nullptr, -1);
            ZuAsRealDV(m_pScratch[0].get())->SetVal(static_cast<double>(value.whole) + value.fraction);
            return m_pScratch[0].get();
        }
        if (!m_pScratch[1]) m_pScratch[1] = CZuDTDInteger::Default()->CreateDV(0, nullptr, -1);
        ZuAsIntegerDV(m_pScratch[1].get())->SetVal(value.whole);
        return m_pScratch[1].get();
    }
    if (value.IsString()) {
        if (!m_pScratch[2]) m_pScratch[2] = CZuDTDCharStr::Default()->CreateDV(0, nullptr, -1);
        ZuAsCharStrDV(m_pScratch[2].get())->SetChars(CZuCharString(value.text));
        return m_pScratch[2].get();
    }
    return nullptr;
}

int32_t CZuEngine::ApplyVarAss(const CZuSDLCompiledDefs* model, CUDVarAss& ass, int32_t type, CUDVarVals* vars,
                               CZuDV* packet, CString* errorText, CZuFormatted* details)
{
    const CString varName = ass.GetVarName();
    int32_t handle = -1;
    CZuDV* var = ResolveIdentifier(model, vars, varName.GetString(), &handle, nullptr, nullptr);
    CString description;
    if (!var || !packet) {
        description = ass.GetText(type, nullptr);
        if (!var)
            EngineError(Fmt(type == 2 ? "unknown variable in comparison '%s'" : "unknown variable in assignment '%s'",
                            description));
        EngineError(Fmt("PDU of the proper type not found in the packet tree for assignment '%s'", description));
    }

    // The field: the fixed target of a Send-side assignment, else the value at the field path. A
    // Send block's first run-time slot holds the target PDU itself, which is the packet handed
    // here: its field is found by the path.
    CZuDV* field = nullptr;
    if (type == 0 && ass.m_pPtr1 && ass.m_pPtr1 != packet) {
        field = static_cast<CZuDV*>(ass.m_pPtr1);
    } else if (type == 0) {
        try {
            field = CZuDVRef(packet, 0).FindByPath(ass.GetConcretePath(), ZU_FIND_FIRST);
        } catch (const CException&) {
            field = nullptr;
        }
    } else {
        field = CZuDVRef(packet, 1).FindByPathReadOnly(ass.GetConcretePath(), ZU_FIND_FIRST);
    }
    if (details) description = ass.GetText(type, field);

    int32_t result = 0;
    CString error;
    const CZuDV* compared = field;
    if (field) {
        try {
            if (type == 0) {
                result = ZuAssignConverted(var, field, 1);
            } else if (type == 1) {
                result = ZuAssignConverted(field, var, 1);
            } else {
                if (!ass.GetFormulaText().IsEmpty()) {
                    CString parseError;
                    CFormula& formula = ass.GetFormula(&parseError);
                    if (!formula.IsCompiled()) EngineError(Fmt("formula error: %s", parseError));
                    CFormula::Value v = formula.Evaluate(ZuResolveFieldOperand, field);
                    compared = MakeScratchValue(v, false);
                    if (!compared) EngineError(Fmt("formula error: no valid result for '%s'", ass.GetFormulaText()));
                }
                result = ZuEqualsConverted(var, compared);
            }
        } catch (const CException& e) {
            error = ZuGetExceptionText(e);
            if (errorText) {
                if (description.IsEmpty()) description = ass.GetText(type, field);
                errorText->Format("%s: %s", description.GetString(), error.GetString());
            }
            result = 0;
        }
    } else {
        error = "PDU field absent";
    }
    if (!details) return result;

    if (description.IsEmpty()) description = ass.GetText(type, field);
    const CString errorPart = error.IsEmpty() ? CString() : ": " + error;
    CString text;
    if (result) {
        CZuFormatted named = NamedLine(compared, nullptr);
        text.Format("%s (= %s)", description.GetString(), named.GetText().GetString());
        CZuFormatted line(text);
        for (int32_t i = 0; i < named.GetSubItemCount(); ++i)
            line.Add(named.GetSubItem(i));
        details->Add(line);
    } else if (type == 2) {
        CZuFormatted varLine = NamedLine(var, varName.GetString());
        CZuFormatted fieldLine = compared ? NamedLine(compared, ass.GetFieldText(field).GetString())
                                          : CZuFormatted(ass.GetFieldText(nullptr) + ": absent");
        text.Format("Error: comparison '%s' failed%s, actually %s, %s", description.GetString(), errorPart.GetString(),
                    varLine.GetText().GetString(), fieldLine.GetText().GetString());
        CZuFormatted line(text);
        if (!varLine.IsEmpty()) line.Add(varLine);
        if (!fieldLine.IsEmpty()) line.Add(fieldLine);
        details->Add(line);
    } else {
        const char* prefix = (type == 1 && !field) ? "" : "Error: ";
        text.Format("%s'%s' not assigned%s", prefix, description.GetString(), errorPart.GetString());
        details->Add(CZuFormatted(text));
    }
    return result;
}

int32_t CZuEngine::ComputeInstanceKey(const CZuSDLCompiledDefs* model, CUDVarVals* vars, CZuPDUNode* packetTree,
                                      const CArrayEx<CArrayEx<int>>* topFilter, const CArrayEx<CZuPCO*>& pcoList,
                                      CUDVarAsses& keyList, const CUDVars* keyVars, uint32_t& hash)
{
    hash = 0;
    int32_t result = 1;
    const CUDVars* declared = keyVars ? keyVars : (model ? &model->vars : nullptr);

    // The branches that the top filter skips.
    CArrayEx<const CZuPDUNode*> skipped;
    if (!vars && topFilter && packetTree) {
        CArrayEx<CZuPDUNode*> nodes;
        if (ZuCollectTreeNodes(*topFilter, -1, packetTree, nodes))
            for (CZuPDUNode* n : nodes)
                skipped.Add(n);
    }

    for (int64_t k = 0; k < keyList.GetSize(); ++k) {
        CUDVarAss& part = keyList[k];
        if (part.IsDisabled()) continue;
        const CString name = part.GetVarName();
        const int32_t d = declared ? declared->Find(name.GetString()) : -1;
        const CUDVar* definition = d >= 0 ? &declared->GetAt(d) : nullptr;
        const CZuDV* value = nullptr;
        std::unique_ptr<CZuDV> made;
        if (vars) {
            const bool global = definition && (definition->m_dwFlags & CUDVar::flagGlobal);
            value = global ? m_pGlobalVals->GetValueByName(name.GetString()) : vars->GetValueByName(name.GetString());
        } else if (packetTree) {
            // The first PDU in pre-order of a listed PCO that passes the part's type filter.
            const CZuDV* pdu = nullptr;
            std::vector<CZuPDUNode*> stack{packetTree};
            while (!stack.empty() && !pdu) {
                CZuPDUNode* node = stack.back();
                stack.pop_back();
                if (!node || (skipped.GetSize() && ZuIsNodeOrAncestorIn(skipped, static_cast<const CZuPDUNode*>(node))))
                    continue;
                const CZuDV* v = node->GetValue();
                if (v && m_pProvider) {
                    const CZuPCO::CRegisteredType* rt = m_pProvider->GetRegistry().FindRegisteredType(v->GetDTD());
                    bool listed = false;
                    for (CZuPCO* pco : pcoList)
                        listed = listed || (rt && rt->GetPCO() == pco);
                    if (listed && (part.m_pduType.IsEmpty() || part.m_pduType.MatchesRegisteredType(rt))) {
                        pdu = v;
                        break;
                    }
                }
                for (int64_t c = node->GetChildCount() - 1; c >= 0; --c)
                    stack.push_back(node->GetChild(c));
            }
            const CZuDV* field =
                pdu ? CZuDVRef(pdu, 1).FindByPathReadOnly(part.GetConcretePath(), ZU_FIND_FIRST) : nullptr;
            CZuDTD* varDTD = definition ? definition->GetDTD() : nullptr;
            const bool hasFormula = !part.GetFormulaText().IsEmpty();
            if (field && !hasFormula && SameKindForKey(field->GetDTD(), varDTD)) {
                value = field;
            } else if (field && varDTD) {
                const CZuDV* source = field;
                if (hasFormula) {
                    CString parseError;
                    CFormula& formula = part.GetFormula(&parseError);
                    if (!formula.IsCompiled()) EngineError(Fmt("formula error: %s", parseError));
                    source =
                        MakeScratchValue(formula.Evaluate(ZuResolveFieldOperand, const_cast<CZuDV*>(field)), false);
                }
                made = varDTD->CreateDV(0, nullptr, -1);
                try {
                    if (source && ZuAssignConverted(source, made.get(), 0)) value = made.get();
                } catch (const CException&) {
                    value = nullptr;
                }
            }
        }
        if (!value) {
            result = 0;
            continue;
        }
        try {
            hash ^= static_cast<uint32_t>(value->GetHash());
        } catch (const CExceptionEx& e) {
            if (e.GetCode() != 61216) throw;
        }
    }
    return result;
}
