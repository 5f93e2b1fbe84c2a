// Constraint objects: constructors, the constant answers and the combinations.
#include "datatypes/model/ConstraintSets.h"

#include "datatypes/model/DVKinds.h"

#include <atomic>
#include <cinttypes>
#include <mutex>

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

CZuDCOr::CZuDCOr(CZuDC* first, CZuDC* second, CZuDC* third, CZuDC* fourth)
{
    ZuCollectOperands(m_operands, first, second, third, fourth);
}

CZuDCRegExp::CZuDCRegExp(const char* pattern, int32_t ignoreCase) : m_strPattern(pattern), m_nIgnoreCase(ignoreCase) {}

CZuDCSingleVal::CZuDCSingleVal(CZuDV* val)
{
    m_vals.push_back(val);
}

CZuDCSingleVal::CZuDCSingleVal(const CZuDCSingleVal& src) : CZuDC(src), m_vals(src.m_vals), m_owned(src.m_owned) {}

CZuDCSingleVal::~CZuDCSingleVal() = default;

void CZuDCSingleVal::AddOwnedVal(std::unique_ptr<CZuDV> val)
{
    m_vals.push_back(val.get());
    m_owned.emplace_back(std::move(val));
}

void CZuDCSingleVal::EnumVals(std::vector<CZuDV*>& vals, CZuDV* val) const
{
    if (val) return CZuDC::EnumVals(vals, val);
    vals.insert(vals.end(), m_vals.begin(), m_vals.end());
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

BOOL CZuDCInnerSingle::Check(const CZuDV* val, DWORD flags) const
{
    return CheckElements(val, flags);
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
    auto v = ZuDowncast<CZuDVInteger>(CZuDTDInteger::Default()->CreateDV(0, nullptr, -1));
    v->SetVal(n);
    AddOwnedVal(std::move(v));
}

void CZuDCSize::AddSizeRange(const CZuRangeSize& range)
{
    if (range.kind == ZU_RANGE_CLOSED && range.min == range.max) {
        AddSize(range.min);
        return;
    }
    m_size.AddRange(CZuRangeInt(range.kind, range.min, range.max));
}
