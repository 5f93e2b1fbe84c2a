// Definition-building calls of membered descriptors: the member worker InsertMbr and the calls
// that funnel into it, copies of member ranges, aliases, extension markers and fields.
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/MbrIdxCache.h"
#include "datatypes/model/ValueCasts.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

void ZuAppendUnique(std::vector<int32_t>& list, int32_t idx)
{
    if (std::find(list.begin(), list.end(), idx) == list.end()) list.push_back(idx);
}

std::unique_ptr<CZuMbrAttrs> ZuNewAttrs(int32_t ctrlMbr, CZuDC* cond, int32_t sizeHolder,
                                        CZuDTDMembered::CSizeDep* sizeDep, CZuDV* defaultVal)
{
    auto a = std::make_unique<CZuMbrAttrs>();
    a->nCtrlMbr = static_cast<int16_t>(ctrlMbr);
    a->pCond = cond;
    a->nSizeHolder = static_cast<int16_t>(sizeHolder);
    a->pSizeDep = sizeDep;
    a->pDefault = defaultVal;
    return a;
}

} // namespace

const CZuMbrAttrs& CZuMbrAttrs::Empty()
{
    static const CZuMbrAttrs s_empty;
    return s_empty;
}

CZuDTDMembered::CMbr::CMbr(const CZuIdentified& id, CZuDTD* dtd, int32_t ctrlMbr, CZuDC* cond, CZuDV* defaultVal)
    : ident(id), pDTD(dtd), nKind(ZU_MBR_CONDITIONAL)
{
    if (ctrlMbr != -1 || cond || defaultVal) pAttrs = ZuNewAttrs(ctrlMbr, cond, -1, nullptr, defaultVal);
}

CZuDTDMembered::CMbr::CMbr(const CZuIdentified& id, CZuDTD* dtd, BOOL optional, CZuDV* defaultVal)
    : ident(id), pDTD(dtd), nKind(optional ? ZU_MBR_OPTIONAL : ZU_MBR_MANDATORY)
{
    if (defaultVal) pAttrs = ZuNewAttrs(-1, nullptr, -1, nullptr, defaultVal);
}

CZuDTDMembered::CMbr::CMbr(const CZuIdentified& id, CZuDTD* dtd, int32_t sizeHolder, CSizeDep* sizeDep)
    : ident(id), pDTD(dtd), nKind(ZU_MBR_MANDATORY)
{
    if (sizeHolder != -1 || sizeDep) pAttrs = ZuNewAttrs(-1, nullptr, sizeHolder, sizeDep, nullptr);
}

CZuDTDMembered::CMbr::CMbr(const CZuIdentified& id, CZuDTD* dtd, int32_t ctrlMbr, CZuDC* cond, int32_t sizeHolder,
                           CSizeDep* sizeDep)
    : ident(id), pDTD(dtd), nKind(ZU_MBR_CONDITIONAL)
{
    if (ctrlMbr != -1 || cond || sizeHolder != -1 || sizeDep)
        pAttrs = ZuNewAttrs(ctrlMbr, cond, sizeHolder, sizeDep, nullptr);
}

CZuDTDMembered::CMbr::CMbr(const CMbr& src)
    : ident(src.ident), pDTD(src.pDTD), nKind(src.nKind),
      pAttrs(src.pAttrs ? std::make_unique<CZuMbrAttrs>(*src.pAttrs) : nullptr)
{
}

CZuDTDMembered::CMbr& CZuDTDMembered::CMbr::operator=(const CMbr& src)
{
    if (this != &src) {
        ident = src.ident;
        pDTD = src.pDTD;
        nKind = src.nKind;
        pAttrs = src.pAttrs ? std::make_unique<CZuMbrAttrs>(*src.pAttrs) : nullptr;
    }
    return *this;
}

CZuMbrAttrs& CZuDTDMembered::CMbr::GetOrMakeAttrs()
{
    if (!pAttrs) pAttrs = std::make_unique<CZuMbrAttrs>();
    return *pAttrs;
}

int64_t CZuDTDMembered::CSizeDepLinear::ValToSize(uint32_t val) const
{
    if (m_nDivisor == 0) return m_nAddend; // a zero divisor would trap: no size dependency then
    return static_cast<int64_t>(val) * m_nMultiplier / m_nDivisor + m_nAddend;
}

int64_t CZuDTDMembered::CSizeDepLinear::SizeToVal(uint32_t size) const
{
    if (m_nMultiplier == 0) return 0;
    const int64_t num = (static_cast<int64_t>(size) - m_nAddend) * m_nDivisor;
    return num / m_nMultiplier + (num % m_nMultiplier != 0 ? 1 : 0);
}

uint64_t CZuDTDMembered::DrawMbrStamp()
{
    // One draw a made descriptor or a member-table change: 2^48 draws would take years of
    // definitions built without a pause.
    static std::atomic<uint64_t> s_next{1};
    return s_next.fetch_add(1, std::memory_order_relaxed);
}

// The copy's member table draws its own stamp (the member initializer).
CZuDTDMembered::CZuDTDMembered(const CZuDTDMembered& src) : CZuDTD(src), CZuExtensible(src), m_mbrs(src.m_mbrs)
{
    // The index is copied as it stands: besides the members' own names it holds their aliases.
    if (src.m_pNameIndex) m_pNameIndex = std::make_unique<std::unordered_map<std::string, int32_t>>(*src.m_pNameIndex);
}

void CZuDTDMembered::CollectSubDTDRefs(std::vector<CZuDTD**>& refs)
{
    for (int32_t i = 0; i < m_mbrs.GetSize(); ++i)
        refs.push_back(&m_mbrs[i].pDTD);
}

void CZuDTDMembered::FinishDef(int32_t opts)
{
    if (opts & 1) TrimArray(m_mbrs);
    CZuDTD::FinishDef(opts);
}

CString CZuDTDMembered::GetExtPlaceName(int32_t form) const
{
    const bool structured = const_cast<CZuDTDMembered*>(this)->AsStructured() != nullptr;
    switch (form) {
    case 0: return structured ? "extensions_" : "extension_";
    case 1: return structured ? "...extensions" : "...extension";
    case 2: {
        CString s = structured ? "...extensions" : "...extension";
        if (m_pExt && m_pExt->exceptionVal)
            s.AppendFormat(" [!Exception = %s]", static_cast<const char*>(m_pExt->exceptionVal->GetTextEx(FALSE)));
        return s;
    }
    default: return CString();
    }
}

void CZuDTDMembered::BuildNameIndex()
{
    m_pNameIndex = std::make_unique<std::unordered_map<std::string, int32_t>>();
    for (int32_t i = 0; i < m_mbrs.GetSize(); ++i)
        (*m_pNameIndex)[ZuNormalizeScriptId(m_mbrs[i].GetId())] = i;
}

namespace {
bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
} // namespace

namespace {

// The last answers of the thread's look-ups by name, by descriptor and name text: decoders look
// the same names up in the same descriptors frame after frame (names written in the code). An
// entry answers only while the descriptor's member table has the stamp it had when the entry was
// kept (a descriptor made again at the same address has another), and only when
// the member it names is spelled as the name asked for, so a name text reused for another name
// is looked up again. Two entries a set, the newer first: a decode touches a few hundred pairs a
// frame, and with one entry a set two pairs that met in a set put each other out every frame.
struct CNameHit
{
    const void* pDTD = nullptr;
    const char* pName = nullptr;
    uint64_t nStamp = 0; // the member table's stamp (never 0)
    int32_t nIdx = -1;
};
constexpr size_t kNameHitSets = 256;
thread_local CNameHit t_nameHits[kNameHitSets][2];

CNameHit* NameHitSet(const void* dtd, const char* name)
{
    // Both addresses mixed through a multiplication whose high bits depend on all their bits.
    const uint64_t h = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(dtd)) * 0x9E3779B97F4A7C15ull) ^
                       (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name)) * 0xC2B2AE3D27D4EB4Full);
    return t_nameHits[(h ^ (h >> 29)) * 0xFF51AFD7ED558CCDull >> 56];
}

} // namespace

int32_t CZuDTDMembered::GetMbrIdxByName(const char* name) const
{
    const auto find = [this](const char* name) -> int32_t {
        // Decoding looks names up all the time: the script forms are made in buffers of the thread,
        // and only when needed.
        thread_local std::string key, other;
        if (m_pNameIndex) {
            ZuLowerScriptIdInto(name, key);
            auto it = m_pNameIndex->find(key);
            return it == m_pNameIndex->end() ? -1 : it->second;
        }
        const char* n = name ? name : "";
        // A name that starts with a letter has that letter in lower case first in its script form.
        const bool letter = IsAsciiLetter(n[0]);
        bool haveKey = false;
        auto makeKey = [&] {
            if (!haveKey) ZuLowerScriptIdInto(n, key);
            haveKey = true;
        };
        for (int32_t i = 0; i < m_mbrs.GetSize(); ++i) {
            const char* id = m_mbrs[i].ident.GetIdText();
            if (!id) id = "";
            if (IsAsciiLetter(id[0])) {
                char first = static_cast<char>(n[0] | 0x20);
                if (!letter) {
                    makeKey();
                    if (key.empty())
                        first = 0;
                    else
                        first = key[0];
                }
                if (first && (id[0] | 0x20) != first) continue;
            }
            // The same text has the same script form.
            if (std::strcmp(id, n) == 0) return i;
            makeKey();
            ZuLowerScriptIdInto(id, other);
            if (other == key) return i;
        }
        return -1;
    };
    if (!name) return find(name);
    CNameHit* set = NameHitSet(this, name);
    const uint64_t stamp = m_nMbrStamp;
    for (int way = 0; way < 2; ++way) {
        const CNameHit& hit = set[way];
        if (hit.pDTD == this && hit.pName == name && hit.nStamp == stamp) {
            const char* id = m_mbrs[hit.nIdx].ident.GetIdText();
            if (id && std::strcmp(id, name) == 0) return hit.nIdx;
        }
    }
    const int32_t idx = find(name);
    if (idx >= 0) {
        const char* id = m_mbrs[idx].ident.GetIdText();
        if (id && std::strcmp(id, name) == 0) {
            // An entry of this pair that no longer answers is replaced where it stands.
            if (!(set[0].pDTD == this && set[0].pName == name)) set[1] = set[0];
            set[0] = CNameHit{this, name, stamp, idx};
        }
    }
    return idx;
}

int32_t CZuMbrIdxCache::Lookup(const CZuDTDMembered* dtd, const char* name) const
{
    const uint64_t stamp = dtd->GetMbrStamp();
    const int n = m_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (m_slots[i].nStamp == stamp && m_slots[i].pDTD == dtd) return m_slots[i].nIdx;
    const int32_t idx = dtd->GetMbrIdxByName(name);
    std::lock_guard<std::mutex> guard(m_lock);
    const int m = m_count.load(std::memory_order_relaxed);
    for (int i = 0; i < m; ++i)
        if (m_slots[i].nStamp == stamp && m_slots[i].pDTD == dtd) return idx;
    if (m < kSlots) {
        m_slots[m] = CSlot{dtd, stamp, idx};
        m_count.store(m + 1, std::memory_order_release);
    }
    return idx;
}

const CZuDTDMembered::CMbr& CZuDTDMembered::GetMbrByName(const char* name) const
{
    const int32_t i = GetMbrIdxByName(name);
    if (i < 0) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    return m_mbrs[i];
}

// Moves every stored member reference at or above pos by delta (insertion +1, removal -1).
static void ZuShiftMbrRefs(CArrayCompact<CZuDTDMembered::CMbr, 5, 1>& mbrs, int32_t pos, int32_t delta)
{
    for (int32_t i = 0; i < mbrs.GetSize(); ++i) {
        CZuMbrAttrs* a = mbrs[i].pAttrs.get();
        if (!a) continue;
        if (a->nCtrlMbr >= pos) a->nCtrlMbr = static_cast<int16_t>(a->nCtrlMbr + delta);
        if (a->nSizeHolder >= pos) a->nSizeHolder = static_cast<int16_t>(a->nSizeHolder + delta);
        for (int32_t& l : a->linked)
            if (l >= pos) l += delta;
    }
}

void CZuDTDMembered::InsertMbr(const CMbr& rec, int32_t pos)
{
    const int32_t count = m_mbrs.GetSize();
    if (pos < 0 || pos > count) AfxThrowInvalidArgException();
    // The members move or get a new name from here on: what was kept for the table no longer holds.
    m_nMbrStamp = DrawMbrStamp();
    const CZuMbrAttrs& ra = rec.GetAttrs();
    const int32_t kind = rec.nKind;
    int32_t c = ra.nCtrlMbr;
    int32_t s = ra.nSizeHolder;

    // References to members at or after the insertion place move up first, so that the links
    // recorded below for the new member designate it at its place.
    if (pos < count) {
        ZuShiftMbrRefs(m_mbrs, pos, 1);
        if (c >= pos) ++c;
        if (s >= pos) ++s;
    }

    if (count > 5 && !m_pNameIndex) BuildNameIndex();
    m_mbrs.SetSize(count + 1);
    for (int32_t i = count; i > pos; --i)
        m_mbrs[i] = std::move(m_mbrs[i - 1]);
    m_mbrs[pos] = rec;
    CMbr& r = m_mbrs[pos];
    if (r.pAttrs) {
        r.pAttrs->nCtrlMbr = static_cast<int16_t>(c);
        r.pAttrs->nSizeHolder = static_cast<int16_t>(s);
        if (pos < count)
            for (int32_t& l : r.pAttrs->linked)
                if (l >= pos) ++l;
    }
    if (m_pNameIndex) {
        if (pos < count)
            for (auto& e : *m_pNameIndex)
                if (e.second >= pos) ++e.second;
        (*m_pNameIndex)[ZuNormalizeScriptId(r.GetId())] = pos;
    }

    if (kind == ZU_MBR_CONDITIONAL && c != -1 && c <= count) {
        const int32_t ci = c;
        if (ZuContainsNoCase(m_mbrs[ci].GetId(), "length"))
            ZuTrace("WARNING: suspicious, controlling member id for '%s' contains 'length' substring",
                    static_cast<const char*>(r.GetId()));
        ZuAppendUnique(m_mbrs[ci].GetOrMakeAttrs().linked, pos);
    }
    if (s != -1 && s <= count && !(kind == ZU_MBR_CONDITIONAL && s == c))
        ZuAppendUnique(m_mbrs[s].GetOrMakeAttrs().linked, pos);
    if (s != -1) ZuAppendUnique(m_mbrs[pos].GetOrMakeAttrs().linked, s);
}

void CZuDTDMembered::RemoveMbr(int32_t pos)
{
    const int32_t count = m_mbrs.GetSize();
    if (pos < 0 || pos >= count) AfxThrowInvalidArgException();
    m_nMbrStamp = DrawMbrStamp();
    if (pos < count - 1) {
        for (int32_t i = 0; i < count; ++i) {
            CZuMbrAttrs* a = m_mbrs[i].pAttrs.get();
            if (!a) continue;
            if (a->nCtrlMbr > pos) --a->nCtrlMbr;
            if (a->nSizeHolder > pos) --a->nSizeHolder;
            for (int32_t& l : a->linked)
                if (l > pos) --l;
        }
    }
    for (int32_t i = pos; i < count - 1; ++i)
        m_mbrs[i] = std::move(m_mbrs[i + 1]);
    m_mbrs.SetSize(count - 1);
    if (m_pNameIndex) {
        // The member's name and every alias of it go with it; names of later members move down.
        for (auto it = m_pNameIndex->begin(); it != m_pNameIndex->end();) {
            if (it->second == pos) {
                it = m_pNameIndex->erase(it);
                continue;
            }
            if (it->second > pos) --it->second;
            ++it;
        }
    }
}

void CZuDTDMembered::CopyMbrs(const CZuDTDMembered* src, int32_t first, int32_t last, DWORD flags)
{
    if (!src) return;
    if (last == -1) last = src->GetMbrCount() - 1;
    if (last < first) return;
    const int32_t d = GetMbrCount() - first;
    for (int32_t i = first; i <= last; ++i) {
        CMbr rec(src->GetMbr(i));
        if (flags & 0x20) rec.pDTD = Adopt(rec.pDTD->Clone(TRUE));
        if (flags & 0x10) {
            if (rec.nKind == ZU_MBR_CONDITIONAL) rec.nKind = ZU_MBR_MANDATORY;
            if (rec.pAttrs) {
                rec.pAttrs->nCtrlMbr = -1;
                rec.pAttrs->nSizeHolder = -1;
                rec.pAttrs->linked.clear();
                rec.pAttrs->pCond = nullptr;
            }
        }
        if (rec.pAttrs) {
            CZuMbrAttrs& a = *rec.pAttrs;
            if (flags & 0x1) {
                a.linked.clear();
            } else {
                auto translate = [&](int32_t j) -> int32_t {
                    if (j < 0) return j;
                    if (flags & 0x2) return GetMbrIdxByName(src->GetMbr(j).GetId());
                    return j + d;
                };
                if (a.nCtrlMbr != -1) a.nCtrlMbr = static_cast<int16_t>(translate(a.nCtrlMbr));
                if (a.nSizeHolder != -1) a.nSizeHolder = static_cast<int16_t>(translate(a.nSizeHolder));
                std::vector<int32_t> linked;
                for (int32_t l : a.linked) {
                    const int32_t t = translate(l);
                    if (t >= 0) linked.push_back(t); // a member not copied yet has no place to designate
                }
                a.linked = std::move(linked);
            }
        }
        InsertMbr(rec, GetMbrCount());
    }
}

void CZuDTDMembered::AddMbrAlias(const char* name, const char* alias)
{
    const int32_t pos = GetMbrIdxByName(name);
    if (!m_pNameIndex) BuildNameIndex();
    (*m_pNameIndex)[ZuNormalizeScriptId(alias)] = pos;
    m_nMbrStamp = DrawMbrStamp();
}

void CZuDTDMembered::AddExtMarker(CZuDV* exceptionVal, const CZuIdentified& ident)
{
    if (!m_pExt) {
        auto rec = std::make_unique<CZuExtRecord>();
        rec->ident = ident;
        rec->firstMarker = GetMbrCount();
        rec->secondMarker = -1;
        rec->exceptionVal = exceptionVal;
        m_pExt = std::move(rec);
        return;
    }
    m_pExt->secondMarker = GetMbrCount();
}

BOOL CZuDTDMembered::HasSameMbrs(const CZuDTDMembered* other) const
{
    if (!other || other->GetMbrCount() != GetMbrCount()) return FALSE;
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        const CMbr& a = GetMbr(i);
        const CMbr& b = other->GetMbr(i);
        if (ZuStrICmp(a.GetId(), b.GetId()) != 0) return FALSE;
        if (a.pDTD != b.pDTD && !(a.pDTD && a.pDTD->IsCompatibleWith(b.pDTD))) return FALSE;
        if (a.nKind != b.nKind) return FALSE;
    }
    return TRUE;
}

// Structured kinds.

void CZuDTDStructured::AddConstrainedMbr(const CZuIdentified& ident, CZuDTD* dtd, CZuDC* constraint, BOOL optional)
{
    CMbr rec(ident, dtd, optional ? ZU_MBR_OPTIONAL : ZU_MBR_MANDATORY);
    rec.GetOrMakeAttrs().pCond = constraint;
    InsertMbr(rec, GetMbrCount());
    if (CZuDCInnerMultiple* inner = GetNewInnerMultipleSet()) {
        CZuDCInnerMultiple::CComponents comps(1);
        comps.AddEntry(ident.GetId(), CZuDCInnerMultiple::optional, constraint);
        inner->AddComponents(comps);
    }
}

void CZuDTDStructured::AddCondMbr(const CZuIdentified& ident, CZuDTD* dtd, const CString& ctrlName, CZuDC* cond,
                                  CZuDV* defaultVal)
{
    InsertMbr(CMbr(ident, dtd, GetMbrIdxByName(ctrlName), cond, defaultVal), GetMbrCount());
}

void CZuDTDStructured::AddCondMbrIfOneOf(const CZuIdentified& ident, CZuDTD* dtd, const CString& ctrlName,
                                         const std::vector<CZuDV*>& vals)
{
    auto* sv = Adopt(new CZuDCSingleVal);
    for (CZuDV* v : vals)
        sv->AddVal(v);
    AddCondMbr(ident, dtd, ctrlName, sv, nullptr);
}

void CZuDTDStructured::AddCondMbrIfDV(const CZuIdentified& ident, CZuDTD* dtd, const CString& ctrlName, CZuDV* val)
{
    AddCondMbrIfOneOf(ident, dtd, ctrlName, std::vector<CZuDV*>{val});
}

void CZuDTDStructured::AddCondMbrIfVal(const CZuIdentified& ident, CZuDTD* dtd, const CString& ctrlName, int64_t number,
                                       CZuDV* defaultVal)
{
    const int32_t c = GetMbrIdxByName(ctrlName);
    if (c < 0) AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
    CZuDV* v = Adopt(GetMbr(c).pDTD->CreateDV(0, nullptr, -1));
    if (auto* i = ZuAsIntegerDV(v))
        i->SetVal(number);
    else if (auto* b = ZuAsBooleanDV(v))
        b->SetVal(number);
    else
        AfxThrowOleException(DISP_E_TYPEMISMATCH);
    AddCondMbrIfDV(ident, dtd, ctrlName, v);
    if (defaultVal) GetMbr(GetMbrCount() - 1).GetOrMakeAttrs().pDefault = defaultVal;
}

void CZuDTDStructured::AddSizedMbr(const CZuIdentified& ident, CZuDTD* dtd, const CString& sizeHolderName,
                                   CSizeDep* sizeDep)
{
    InsertMbr(CMbr(ident, dtd, GetMbrIdxByName(sizeHolderName), sizeDep), GetMbrCount());
}

void CZuDTDStructured::AddCondSizedMbr(const CZuIdentified& ident, CZuDTD* dtd, const CString& ctrlName, CZuDC* cond,
                                       const CString& sizeHolderName, CSizeDep* sizeDep)
{
    InsertMbr(CMbr(ident, dtd, GetMbrIdxByName(ctrlName), cond, GetMbrIdxByName(sizeHolderName), sizeDep),
              GetMbrCount());
}

void CZuDTDStruct::AddMbr(const CZuIdentified& ident, CZuDTD* dtd, BOOL optional, CZuDV* defaultVal)
{
    InsertMbr(CMbr(ident, dtd, optional, defaultVal), GetMbrCount());
}

void CZuDTDUnion::AddAlt(const CZuIdentified& ident, CZuDTD* dtd)
{
    InsertMbr(CMbr(ident, dtd, ZU_MBR_OPTIONAL), GetMbrCount());
}

// Fielded strings.

void CZuDTDFielded::AddFieldAt(const CZuIdentified& ident, CZuDTD* fieldType, int32_t startBit)
{
    m_fieldOffsets.push_back(startBit);
    InsertMbr(CMbr(ident, fieldType, ZU_MBR_MANDATORY), GetMbrCount());
}

void CZuDTDFielded::AddField(const CZuIdentified& ident, CZuDTD* fieldType)
{
    AddFieldAt(ident, fieldType, GetFirstFreeBit());
}

void CZuDTDFielded::AddFieldFlagged(const CZuIdentified& ident, CZuDTD* fieldType, int32_t flag)
{
    AddField(ident, fieldType);
    GetMbr(GetMbrCount() - 1).GetOrMakeAttrs().dwAttrs |= flag ? 0x44 : 0x4;
}

// Size range of a field type: asked only when its encoding methods are just the built-in ones.
static BOOL ZuFieldSizeRange(CZuDTD* type, uint32_t& m, uint32_t& M)
{
    m = 0;
    M = 0;
    if (!type) return FALSE;
    std::vector<CZuDTD::CEncMethodDescr> methods;
    type->GetEncMethods(methods);
    const bool builtIn = methods.size() == 2 && methods[0].nCode == 1 && methods[1].nCode == 8;
    const CZuDTDField* f = type->AsField();
    if (!builtIn || !f) return FALSE;
    return f->GetEncSizeRange(m, M);
}

BOOL CZuDTDFielded::GetFieldExtent(int32_t& firstFree, int32_t& lastEnd) const
{
    firstFree = 0;
    lastEnd = 0;
    BOOL bounded = TRUE;
    for (int32_t i = 0; i < GetMbrCount() && i < static_cast<int32_t>(m_fieldOffsets.size()); ++i) {
        uint32_t m = 0;
        uint32_t M = 0;
        const BOOL b = ZuFieldSizeRange(GetMbr(i).pDTD, m, M);
        const int32_t a = m_fieldOffsets[static_cast<size_t>(i)];
        firstFree = std::max(firstFree, a + static_cast<int32_t>(m));
        if (b)
            lastEnd = std::max(lastEnd, a + static_cast<int32_t>(M));
        else
            bounded = FALSE;
    }
    return bounded;
}

int32_t CZuDTDFielded::GetFirstFreeBit() const
{
    int32_t firstFree = 0;
    int32_t lastEnd = 0;
    GetFieldExtent(firstFree, lastEnd);
    return firstFree;
}

void CZuDTDFielded::CheckDef() const
{
    int32_t firstFree = 0;
    int32_t lastEnd = 0;
    GetFieldExtent(firstFree, lastEnd);
}
