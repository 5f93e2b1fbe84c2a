// Constraint objects: constructors, the constant answers and the combinations.
#include "datatypes/model/ConstraintSets.h"

#include "datatypes/DataTypeLayers.h"
#include "datatypes/model/DVKinds.h"

#include <atomic>
#include <cinttypes>
#include <mutex>

// Constraints that know how to adjust a value do it in the checking layer; others accept it.
BOOL CZuDC::Conform(CZuDV* val)
{
    if (auto fn = ZuDataTypeHooks().conform) return fn(this, val);
    return TRUE;
}

void CZuDC::EnumVals(std::vector<CZuDV*>& vals, CZuDV* val) const
{
    if (auto fn = ZuDataTypeHooks().enumVals; fn && val) fn(this, vals, val);
}

CZuDCTrue* CZuDCTrue::Default()
{
    static CZuDCTrue s_true;
    return &s_true;
}

CZuDCFalse* CZuDCFalse::Default()
{
    static CZuDCFalse s_false;
    return &s_false;
}

// The combinations answer by their operands unless the checking layer installed its rules.
BOOL CZuDCNot::Check(const CZuDV* val, DWORD flags) const
{
    if (auto fn = ZuDataTypeHooks().check) return fn(this, val, flags);
    return m_pOperand->Check(val, flags) ? FALSE : TRUE;
}

void CZuDCNot::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCNot::Describe", this, out);
}

namespace {

void ZuCollectOperands(CArrayEx<CZuDC*>& ops, CZuDC* a, CZuDC* b, CZuDC* c, CZuDC* d)
{
    for (CZuDC* p : {a, b, c, d})
        if (p) ops.Add(p);
}

} // namespace

CZuDCAnd::CZuDCAnd(CZuDC* first, CZuDC* second, CZuDC* third, CZuDC* fourth)
{
    ZuCollectOperands(m_operands, first, second, third, fourth);
}

BOOL CZuDCAnd::Check(const CZuDV* val, DWORD flags) const
{
    if (auto fn = ZuDataTypeHooks().check) return fn(this, val, flags);
    for (int64_t i = 0; i < m_operands.GetSize(); ++i)
        if (!m_operands[i]->Check(val, flags)) return FALSE;
    return TRUE;
}

BOOL CZuDCAnd::Conform(CZuDV* val)
{
    if (auto fn = ZuDataTypeHooks().conform) return fn(this, val);
    BOOL ok = TRUE;
    for (int64_t i = 0; i < m_operands.GetSize(); ++i)
        if (!m_operands[i]->Conform(val)) ok = FALSE;
    return ok;
}

void CZuDCAnd::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCAnd::Describe", this, out);
}

CZuDCOr::CZuDCOr(CZuDC* first, CZuDC* second, CZuDC* third, CZuDC* fourth)
{
    ZuCollectOperands(m_operands, first, second, third, fourth);
}

BOOL CZuDCOr::Check(const CZuDV* val, DWORD flags) const
{
    if (auto fn = ZuDataTypeHooks().check) return fn(this, val, flags);
    for (int64_t i = 0; i < m_operands.GetSize(); ++i)
        if (m_operands[i]->Check(val, flags)) return TRUE;
    return FALSE;
}

BOOL CZuDCOr::Conform(CZuDV* val)
{
    if (auto fn = ZuDataTypeHooks().conform) return fn(this, val);
    for (int64_t i = 0; i < m_operands.GetSize(); ++i)
        if (m_operands[i]->Conform(val)) return TRUE;
    return m_operands.GetSize() == 0;
}

void CZuDCOr::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCOr::Describe", this, out);
}

CZuDCRegExp::CZuDCRegExp(const char* pattern, int32_t ignoreCase) : m_strPattern(pattern), m_nIgnoreCase(ignoreCase) {}

BOOL CZuDCRegExp::Check(const CZuDV* val, DWORD flags) const
{
    ZU_LAYER_CALL(check, "CZuDCRegExp::Check", this, val, flags);
}

void CZuDCRegExp::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCRegExp::Describe", this, out);
}

CZuDCSingleVal::CZuDCSingleVal(CZuDV* val)
{
    m_vals.push_back(val);
}

CZuDCSingleVal::CZuDCSingleVal(const CZuDCSingleVal& src) : CZuDC(src), m_vals(src.m_vals), m_owned(src.m_owned) {}

CZuDCSingleVal::~CZuDCSingleVal() = default;

void CZuDCSingleVal::AddOwnedVal(CZuDV* val)
{
    m_owned.emplace_back(val);
    m_vals.push_back(val);
}

BOOL CZuDCSingleVal::Check(const CZuDV* val, DWORD flags) const
{
    ZU_LAYER_CALL(check, "CZuDCSingleVal::Check", this, val, flags);
}

BOOL CZuDCSingleVal::Conform(CZuDV* val)
{
    ZU_LAYER_CALL(conform, "CZuDCSingleVal::Conform", this, val);
}

void CZuDCSingleVal::EnumVals(std::vector<CZuDV*>& vals, CZuDV* val) const
{
    if (val) return CZuDC::EnumVals(vals, val);
    vals.insert(vals.end(), m_vals.begin(), m_vals.end());
}

void CZuDCSingleVal::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCSingleVal::Describe", this, out);
}

BOOL CZuDCIntRange::Check(const CZuDV* val, DWORD flags) const
{
    ZU_LAYER_CALL(check, "CZuDCIntRange::Check", this, val, flags);
}

void CZuDCIntRange::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCIntRange::Describe", this, out);
}

CZuExtensible::CZuExtensible(const CZuExtensible& src)
{
    if (src.m_pExt) m_pExt = std::make_unique<CZuExtRecord>(*src.m_pExt);
}

CZuExtensible& CZuExtensible::operator=(const CZuExtensible& src)
{
    if (this != &src) m_pExt = src.m_pExt ? std::make_unique<CZuExtRecord>(*src.m_pExt) : nullptr;
    return *this;
}

BOOL CZuDCSimpleTable::Check(const CZuDV* val, DWORD flags) const
{
    ZU_LAYER_CALL(check, "CZuDCSimpleTable::Check", this, val, flags);
}
void CZuDCSimpleTable::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCSimpleTable::Describe", this, out);
}
BOOL CZuDCType::Check(const CZuDV* val, DWORD flags) const
{
    ZU_LAYER_CALL(check, "CZuDCType::Check", this, val, flags);
}
void CZuDCType::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCType::Describe", this, out);
}
BOOL CZuDCComponentRelation::Check(const CZuDV* val, DWORD flags) const
{
    ZU_LAYER_CALL(check, "CZuDCComponentRelation::Check", this, val, flags);
}
// With no relations the value is accepted as it is; the look-up that gives a value the cell of
// its record belongs to the checking layer.
BOOL CZuDCComponentRelation::Conform(CZuDV* val)
{
    if (m_rels.empty()) return TRUE;
    ZU_LAYER_CALL(conform, "CZuDCComponentRelation::Conform", this, val);
}
void CZuDCComponentRelation::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCComponentRelation::Describe", this, out);
}

BOOL CZuDCInnerSingle::Check(const CZuDV* val, DWORD flags) const
{
    return CheckElements(val, flags);
}
void CZuDCInnerSingle::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCInnerSingle::Describe", this, out);
}
BOOL CZuDCInnerSingle::CheckElements(const CZuDV* val, DWORD flags) const
{
    ZU_LAYER_CALL(checkElements, "CheckElements", this, val, flags);
}

// Component lists built from a dotted path: the first name is required present at this level;
// the rest of the path becomes a nested inner constraint on that member.
void CZuDCInnerMultiple::CComponents::BuildFromPath(const char* path, std::shared_ptr<CZuDC> innermost)
{
    const std::string p = path ? path : "";
    const size_t dot = p.find('.');
    CEntry e;
    e.strName = p.substr(0, dot).c_str();
    e.nPresence = present;
    if (dot == std::string::npos) {
        e.pConstraint = std::move(innermost);
    } else {
        auto nested = std::make_shared<CZuDCInnerMultiple>();
        CComponents rest(1);
        rest.BuildFromPath(p.substr(dot + 1).c_str(), std::move(innermost));
        nested->AddComponents(rest);
        e.pConstraint = std::move(nested);
    }
    m_entries.push_back(std::move(e));
}

CZuDCInnerMultiple::CComponents::CComponents(const char* path) : m_nMode(1)
{
    BuildFromPath(path, nullptr);
}

CZuDCInnerMultiple::CComponents::CComponents(const char* path, CZuDC* constraint) : m_nMode(1)
{
    BuildFromPath(path, std::shared_ptr<CZuDC>(constraint));
}

CZuDCInnerMultiple::CComponents::CComponents(const char* path, int64_t number) : m_nMode(1)
{
    BuildFromPath(path, std::make_shared<CZuDCInteger>(number));
}

int32_t CZuDCInnerMultiple::CComponents::FindEntry(const char* name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (ZuStrICmp(m_entries[i].strName, name) == 0) return static_cast<int32_t>(i);
    return -1;
}

void CZuDCInnerMultiple::CComponents::AddEntry(const char* name, int32_t presence, CZuDC* constraint)
{
    CEntry e;
    e.strName = name;
    e.nPresence = presence;
    if (constraint) e.pConstraint = std::shared_ptr<CZuDC>(constraint, [](CZuDC*) {}); // referenced
    m_entries.push_back(std::move(e));
}

CZuDCInnerMultiple::CZuDCInnerMultiple(const CComponents& comps)
{
    AddComponents(comps);
}
CZuDCInnerMultiple::CZuDCInnerMultiple(const char* path)
{
    AddComponents(CComponents(path));
}
CZuDCInnerMultiple::CZuDCInnerMultiple(const char* path, int64_t number)
{
    AddComponents(CComponents(path, number));
}

BOOL CZuDCInnerMultiple::Check(const CZuDV* val, DWORD flags) const
{
    return CheckComponents(val, flags);
}
void CZuDCInnerMultiple::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCInnerMultiple::Describe", this, out);
}
BOOL CZuDCInnerMultiple::CheckComponents(const CZuDV* val, DWORD flags) const
{
    ZU_LAYER_CALL(checkComponents, "CheckComponents", this, val, flags);
}

CZuDCInteger::CZuDCInteger(int64_t a)
{
    AddNumber(a);
}
CZuDCInteger::CZuDCInteger(int64_t a, int64_t b)
{
    AddNumber(a);
    AddNumber(b);
}
CZuDCInteger::CZuDCInteger(int64_t a, int64_t b, int64_t c)
{
    AddNumber(a);
    AddNumber(b);
    AddNumber(c);
}

void CZuDCInteger::AddNumber(int64_t n)
{
    auto* v = static_cast<CZuDVInteger*>(CZuDTDInteger::Default()->CreateDV(0, nullptr, -1));
    v->SetVal(n);
    AddOwnedVal(v);
}

void CZuDCSize::AddSizeRange(const CZuRangeSize& range)
{
    if (range.kind == ZU_RANGE_CLOSED && range.min == range.max) {
        AddSize(range.min);
        return;
    }
    m_size.AddRange(CZuRangeInt(range.kind, range.min, range.max));
}

BOOL CZuDCSize::Check(const CZuDV* val, DWORD flags) const
{
    ZU_LAYER_CALL(check, "CZuDCSize::Check", this, val, flags);
}
void CZuDCSize::Describe(CZuFormattedList& out) const
{
    ZU_LAYER_CALL(describe, "CZuDCSize::Describe", this, out);
}

BOOL CZuDCMultiple::Check(const CZuDV* val, DWORD flags, int32_t* failIdx) const
{
    ZU_LAYER_CALL(checkMultiple, "CZuDCMultiple::Check", this, val, flags, failIdx);
}

CZuDataTypeHooks& ZuDataTypeHooks()
{
    static CZuDataTypeHooks s_hooks;
    // 0: nothing installed, 1: installing (the installers themselves come back here), 2: done.
    static std::atomic<int> s_state{0};
    if (s_state.load(std::memory_order_acquire) != 2) {
        static std::recursive_mutex s_lock;
        std::lock_guard<std::recursive_mutex> guard(s_lock);
        if (s_state.load(std::memory_order_relaxed) == 0) {
            s_state.store(1, std::memory_order_relaxed);
            ZuInstallDataTypeLayers();
            s_state.store(2, std::memory_order_release);
        }
    }
    return s_hooks;
}
