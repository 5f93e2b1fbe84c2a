// The small questions that the step editors, the sequencer and the executor ask of variables,
// assignments and operations.
#include "engine/queries/Queries.h"

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"
#include "datatypes/paths/TypePaths.h"
#include "datatypes/paths/ValRef.h"
#include "foundation/script/ScriptIds.h"
#include "foundation/text/StringHelpers.h"
#include "stack/provider/ValueCopies.h"

#include <cstring>

namespace {

// Parse option words of the formulas of assignments and of operation targets.
constexpr DWORD kAssignmentParse = 16;
constexpr DWORD kTargetParse = 48;
// Display flags of a primitive variable value, and creation options of whole-value copies.
constexpr DWORD kPrimitiveValueText = 0x1020;
constexpr DWORD kValueCopy = 16;
// Registered types that an assignment on a whole PCO may stand for.
constexpr DWORD kPDUTypeCandidate = 0x20;

bool IsWildcardStep(const CString& step)
{
    return step == ".*" || step == ".+";
}

bool IsIndexStep(const CString& step)
{
    return !step.IsEmpty() && ZuIsDigits(step.GetString());
}

bool TemplateHas(int32_t kind, const char* what)
{
    const ZuUDVarOpKind* row = ZuGetUDVarOpKind(kind);
    return row && std::strstr(row->templ, what) != nullptr;
}

void AddName(CArrayEx<CString>& names, const CString& name)
{
    for (int64_t i = 0; i < names.GetSize(); ++i)
        if (ZuVBizeIdEqual(names[i].GetString(), name.GetString())) return;
    names.Add(name);
}

bool HasWord(const CString& text, const CString& word)
{
    return !word.IsEmpty() && ZuFindStr(text.GetString(), word.GetString(), FALSE, TRUE) != nullptr;
}

} // namespace

// Variables.

CZuDTD* CZuEngineRecords::CUDVar::GetDTD() const
{
    if (m_pDTD) return m_pDTD;
    CZuDTD* pduType = m_likeType.GetDTD();
    if (!pduType) return nullptr;
    return ZuGetSubDTDByPath(pduType, m_likePath, ZU_TYPEPATH_NULL_ON_FAIL);
}

CString CZuEngineRecords::CUDVar::GetValueText() const
{
    if (!m_pVal) return CString();
    if (!m_pVal->IsPrimitive()) return m_pVal->GetText();
    CString text;
    m_pVal->ToStr(text, kPrimitiveValueText);
    return text;
}

std::unique_ptr<CZuDV> CZuEngineRecords::CUDVar::MakeValueCopy() const
{
    std::unique_ptr<CZuDV> whole;
    if (m_pVal2) {
        whole = ZuCloneDV(m_pVal2.get(), kValueCopy);
    } else if (const CZuDTD* pduType = m_likeType.GetDTD()) {
        whole = ZuNewDV(pduType, kValueCopy);
    }
    // The field may be an optional member that the new value does not hold yet: it counts as
    // found when the path reaches it (the member is then made in the copy).
    if (!whole || !CZuDVRef(whole.get()).FindByPath(m_likePath, ZU_FIND_NO_EXTRA_NAMES)) return nullptr;
    return whole;
}

bool CZuEngineRecords::CUDVar::CopyValueToField(CZuDV* pdu) const
{
    CZuDV* field = pdu ? CZuDVRef(pdu).FindByPathReadOnly(m_likePath) : nullptr;
    if (!field) return false;
    if (!m_pVal) return true;
    if (!m_pVal->GetDTD()->IsCompatibleWith(field->GetDTD())) return false;
    field->CopyFrom(m_pVal.get(), ZU_COPY_EXACT);
    return true;
}

// Assignments and comparisons.

CFormula& CZuEngineRecords::CUDVarAss::GetFormula(CString* error)
{
    if (!m_nValue1) {
        CString parseError;
        m_formula.Parse(m_strFormula.GetString(), &parseError, kAssignmentParse);
        if (error && *error != parseError) *error = parseError;
        m_nValue1 = 1;
    }
    return m_formula;
}

const CZuGnrlzdPDUType& CZuEngineRecords::CUDVarAss::GetPDUType(int32_t* sameTypeIdx) const
{
    if (sameTypeIdx) *sameTypeIdx = m_nSameTypeIdx;
    return m_pduType;
}

CZuValPath CZuEngineRecords::CUDVarAss::GetConcretePath() const
{
    CZuValPath concrete(m_path);
    for (int64_t i = 0; i < concrete.GetSize(); ++i) {
        if (IsIndexStep(concrete[i])) return concrete; // the first special element is an index
        if (IsWildcardStep(concrete[i])) {
            for (int64_t j = i; j < concrete.GetSize(); ++j)
                if (IsWildcardStep(concrete[j]) || IsIndexStep(concrete[j])) concrete[j] = "0";
            return concrete;
        }
    }
    return concrete;
}

bool CZuEngineRecords::CUDVarAss::HasWildcards() const
{
    for (int64_t i = 0; i < m_path.GetSize(); ++i)
        if (IsWildcardStep(m_path[i]) || IsIndexStep(m_path[i])) return true;
    return false;
}

bool CZuEngineRecords::CUDVarAss::IsFieldIn(const CZuDV* val) const
{
    return val && CZuDVRef(val, 1).FindByPathReadOnly(GetConcretePath()) != nullptr;
}

CZuDTD* CZuEngineRecords::CUDVarAss::FindPDUTypeDTD(const CArrayEx<int32_t>* regTypeIndexes) const
{
    if (CZuDTD* own = m_pduType.GetDTD()) return own;
    const CZuPCO* pco = m_pduType.GetPCOField();
    if (!pco) return nullptr;
    const CZuPCO::CRegisteredTypes& types = pco->GetRegisteredTypes();
    const int64_t count = regTypeIndexes ? regTypeIndexes->GetSize() : types.GetSize();
    CZuDTD* first = nullptr;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = regTypeIndexes ? (*regTypeIndexes)[i] : i;
        if (at < 0 || at >= types.GetSize()) continue;
        const CZuPCO::CRegisteredType* regType = types[at];
        if (!regType || !(regType->GetRegFlags() & kPDUTypeCandidate) || !regType->GetType()) continue;
        CZuDTD* dtd = regType->GetType();
        if (!first) first = dtd;
        // Optional members count: the path is looked up in a throw-away default value.
        const std::unique_ptr<CZuDV> sample = ZuNewDV(dtd, kValueCopy);
        if (CZuDVRef(sample.get()).FindByPath(GetConcretePath(), ZU_FIND_NO_EXTRA_NAMES)) return dtd;
    }
    return first;
}

// Operations.

bool CZuEngineRecords::CUDVarOp::HasTarget() const
{
    if (m_nKind == 5 || m_nKind == 6) return !m_strX.IsEmpty();
    return TemplateHas(m_nKind, "X");
}

bool CZuEngineRecords::CUDVarOp::HasExprOrCall() const
{
    if (m_nKind == 13) return !m_strY.IsEmpty();
    return TemplateHas(m_nKind, "Y") || m_nKind == 5 || m_nKind == 6 || m_nKind == 14;
}

bool CZuEngineRecords::CUDVarOp::HasExpr() const
{
    if (m_nKind == 13) return !m_strY.IsEmpty();
    return TemplateHas(m_nKind, "Y") || m_nKind == 14;
}

bool CZuEngineRecords::CUDVarOp::IsAction(int32_t kind)
{
    return (kind >= 0 && kind <= 6) || kind == 13 || kind == 15;
}

void CZuEngineRecords::CUDVarOp::CollectVarNames(const CUDVars& vars, CArrayEx<CString>& names) const
{
    if (HasTarget()) AddName(names, m_strX);
    const bool hasY = TemplateHas(m_nKind, "Y");
    if (!hasY && !HasArgs() && m_nKind != 13 && m_nKind != 14) return;
    const bool searchY = hasY || m_nKind == 13 || m_nKind == 14;
    for (int32_t i = 0; i < vars.GetCount(); ++i) {
        const CString name = vars.GetAt(i).GetName();
        bool found = searchY && HasWord(m_strY, name);
        for (int64_t a = 0; !found && HasArgs() && a < m_args.GetSize(); ++a)
            found = HasWord(m_args[a], name);
        if (found) AddName(names, name);
    }
}

CZuDTD* CZuEngineRecords::CUDVarOp::GetTargetDTD(const CUDVars& vars, CString* error)
{
    if (!HasTarget()) return nullptr;
    CString parseError;
    if (!m_formula.Parse(m_strX.GetString(), &parseError, kTargetParse) || !parseError.IsEmpty()) return nullptr;
    return m_formula.GetLValueDTD(vars, error, nullptr);
}

// Flowchart-object identifiers.

uint32_t ZuHashTID(const GUID& id)
{
    uint32_t words[4];
    static_assert(sizeof(GUID) == sizeof(words));
    std::memcpy(words, &id, sizeof(words));
    const int32_t s = static_cast<int32_t>(words[0] + words[1] + words[2]);
    const int32_t q = s / 127773;
    const int32_t r = s % 127773;
    int32_t h = static_cast<int32_t>(static_cast<uint32_t>(16807 * r) - static_cast<uint32_t>(2836 * q));
    if (h < 0) h = static_cast<int32_t>(static_cast<uint32_t>(h) + 2147483647u);
    return static_cast<uint32_t>(h);
}
