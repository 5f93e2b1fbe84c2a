#include "transport/ipopts/IPOptions.h"

#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "fieldtypes/wrappers/WrappedInChecksum.h"
#include "foundation/trace/Trace.h"
#include "stack/registry/DataTypeRef.h"

#include <cstring>

using fieldtypes::CloneDTD;

namespace {

// The present alternative of a union value and its name (values are told by their kind code:
// the chain of extension headers is walked on every IPv6 packet, more than once).
CZuDVUnion* UnionOf(const CZuDV* v)
{
    return ZuAsUnionDV(const_cast<CZuDV*>(v));
}

CString AltName(const CZuDV* elem)
{
    const CZuDVUnion* u = UnionOf(elem);
    if (u == nullptr || u->GetChosen() < 0) return CString();
    return u->GetSubValName(u->GetChosen(), FALSE);
}

// Whether the present alternative of a union value has that name (AltName(elem) == name, without
// making the text where the member table answers).
bool IsAlt(const CZuDV* elem, const char* name)
{
    const CZuDVUnion* u = UnionOf(elem);
    if (u == nullptr || u->GetChosen() < 0) return false;
    const CZuDTDMembered* dtd = u->HoldsRawData() ? nullptr : u->GetMemberedDTD();
    if (dtd == nullptr || u->GetChosen() >= dtd->GetMbrCount()) return AltName(elem) == name;
    const char* id = dtd->GetMbr(u->GetChosen()).ident.GetIdText();
    return std::strcmp(id ? id : "", name) == 0;
}

CZuDV* PresentAlt(const CZuDV* elem)
{
    const CZuDVUnion* u = UnionOf(elem);
    return u ? u->GetChosenVal() : nullptr;
}

// The present member of that name of a structured value, or null.
CZuDV* Member(const CZuDV* v, const char* name)
{
    const auto* s = ZuAsStructuredDV(v);
    if (s == nullptr) return nullptr;
    const int32_t idx = s->FindMbrIdx(name);
    return idx >= 0 ? s->GetSubVal(idx) : nullptr;
}

// Member(v, name.GetName()) with the member's index kept for the value's type.
CZuDV* KeptMember(const CZuDV* v, const fieldtypes::CMbrName& name)
{
    const auto* s = ZuAsStructuredDV(v);
    if (s == nullptr) return nullptr;
    const CZuDTDMembered* dtd = s->GetDTD()->AsMembered();
    const int32_t idx = dtd ? name.Resolve(dtd) : -1;
    return idx >= 0 ? s->GetSubVal(idx) : Member(v, name.GetName());
}

// The member of that name, created when its type declares it and it is absent; null when the
// type has no such member.
CZuDV* MemberMade(CZuDV* v, const char* name)
{
    auto* s = ZuAsStructuredDV(v);
    if (s == nullptr) return nullptr;
    const int32_t idx = s->FindMbrIdx(name);
    if (idx < 0) return nullptr;
    return s->GetSubVal(idx) ? s->GetSubVal(idx) : s->GetOrCreateSubVal(idx, fieldtypes::MbrCreationFlags(s));
}

// Whether the value's type has a member of that name (present or not yet made).
bool Declares(const CZuDV* v, const char* name)
{
    const auto* s = ZuAsStructuredDV(v);
    return s != nullptr && s->FindMbrIdx(name) >= 0;
}

bool IntOf(const CZuDV* v, uint64_t& out)
{
    const CZuDVInteger* i = ZuAsIntegerDV(v);
    if (i == nullptr) i = dynamic_cast<const CZuDVInteger*>(v);
    if (i == nullptr || i->IsUndefined()) return false;
    out = static_cast<uint64_t>(i->GetVal());
    return true;
}

void SetInt(CZuDV* v, uint64_t n)
{
    if (auto* i = dynamic_cast<CZuDVInteger*>(v)) i->SetVal(static_cast<int64_t>(n));
}

bool IsPadding(const CZuDV* elem)
{
    const CString n = AltName(elem);
    return n == "Pad1" || n == "PadN";
}

// Writes the value into its bits already in the output.
void Overwrite(CZuBitString& bits, const CZuDV* member, uint64_t value)
{
    const CZuDV::EncPos ep = member->GetEncPos();
    if (ep.valuePos.first < 0) {
        ZuTrace("WARNING: CTCP_IP_ExtensionHeadersArray::EncodeValSpecific(), ep.IsEmpty()");
        return;
    }
    const int32_t len = ep.valuePos.last - ep.valuePos.first + 1;
    if (len <= 0) {
        ZuTrace("WARNING: CTCP_IP_ExtensionHeadersArray::EncodeValSpecific(), ep.ValPos.GetLength()=%d <= 0", len);
        return;
    }
    if (static_cast<UINT>(ep.valuePos.last) >= bits.GetLengthInBits() || len > 64) return;
    bits.SetBits(static_cast<UINT>(ep.valuePos.first), value, static_cast<UINT>(len), 0);
}

// Whether the array's own marking decoding runs innermost and what its change marks do adds
// nothing to that decoding's mark at its end. That decoding marks the array once when it ends
// (also when an error passes), and while it runs neither the array nor its ancestors hold a
// cached encoding: the deep mark that each resizing makes on the way drops nothing and tells the
// suspended parent nothing it does not hear at the end. Left out are classes of their own (they
// may mark otherwise; the IPv6 header list's marks and resizes as the base does), a parent that is not suspended (it
// hears each mark), and a recalculation that a mark runs (a table constraint on the array's type or one waiting for
// it).
bool MarkedOnceAtEnd(const CZuDVArray* arr)
{
    if (CZuMarkedDecodeScope::Innermost() != arr) return false;
    const std::type_info* cls = &typeid(*arr);
    if (cls != &typeid(CZuDVArray) && cls != &typeid(CIPv6ExtensionHeadersArrayVal)) return false;
    const CZuDV* parent = arr->GetParent();
    if (parent && !parent->IsSuspended()) return false;
    return !arr->GetDTD()->GetLastTableDC();
}

// Appends a new element as CZuDVArray::SetSize does, without its change mark when the array's
// decoding marks it at its end (MarkedOnceAtEnd, and no recalculation waits for the array). Sizes
// beyond the limit of the size check take the resizing that checks them.
CZuDV* AppendDecodedElem(CZuDVArray* arr, const CZuDTD* elementDTD, bool markedOnceAtEnd)
{
    constexpr int32_t kUncheckedSize = 4096;
    const int32_t n = arr->GetSize();
    if (!markedOnceAtEnd || n + 1 > kUncheckedSize || (arr->GetFlags() & ZU_DV_RECALC_PENDING))
        return fieldtypes::AppendElem(arr);
    CArrayEx<std::unique_ptr<CZuDV>>& elements = arr->Elements();
    elements.SetSize(n + 1);
    elements[n] = elementDTD->CreateDV(arr->GetChildFlags(), arr, n);
    return elements[n].get();
}

// Empties the array for its decoding; an empty one stays as it is when its decoding marks it at
// its end.
void EmptyForDecoding(CZuDVArray* arr, bool markedOnceAtEnd)
{
    if (!markedOnceAtEnd || arr->GetSize() != 0 || (arr->GetFlags() & ZU_DV_RECALC_PENDING)) arr->SetSize(0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The last next header

bool ZuIsIPv6Packet(const CZuDV* val)
{
    if (val == nullptr) return false;
    const CZuDTD* t = val->GetDTD();
    if (t != nullptr && t == ZuGetIPChecksumTypes().pIPv6Header) return true;
    const CZuDTD* frame =
        CZuDataTypeRef(static_cast<CZuDataTypeRegistry*>(nullptr)).Child("IPv6").Child("Frame").GetType();
    return frame != nullptr && t == frame;
}

CZuDV* ZuIPv6LastNextHeader(CZuDV* ipv6Packet)
{
    const auto* hdrs = ZuAsArrayDV(Member(ipv6Packet, "Extension Headers"));
    if (hdrs != nullptr && hdrs->GetSize() > 0)
        return MemberMade(PresentAlt(hdrs->GetElement(hdrs->GetSize() - 1)), "Next Header");
    return MemberMade(ipv6Packet, "Next Header");
}

void ZuInstallIPv6LastNextHeaderHook()
{
    ZuSetGetIPv6LastNextHeaderHook(&ZuIPv6LastNextHeader);
}

// ---------------------------------------------------------------------------------------------
// Constraints

BOOL CAllElemsExceptLastHaveNextHeader::Check(const CZuDV* val, DWORD) const
{
    const auto* arr = dynamic_cast<const CZuDVArray*>(val);
    if (arr == nullptr) return TRUE;
    for (int32_t i = 0; i + 1 < arr->GetSize(); ++i)
        if (!Declares(PresentAlt(arr->GetElement(i)), m_strMember)) return FALSE;
    return TRUE;
}

BOOL CAllElemsExceptLastHaveNextHeader::Conform(CZuDV* val)
{
    auto* arr = dynamic_cast<CZuDVArray*>(val);
    if (arr == nullptr) return TRUE;
    for (int32_t i = 0; i + 1 < arr->GetSize();) {
        if (Declares(PresentAlt(arr->GetElement(i)), m_strMember)) {
            ++i;
            continue;
        }
        arr->_21_SetSubValPresence(i, FALSE);
    }
    return TRUE;
}

void CAllElemsExceptLastHaveNextHeader::Describe(CZuFormattedList& out) const
{
    CString text;
    text.Format("all Extension Headers except last must have '%s' member", static_cast<const char*>(m_strMember));
    out.Add(CZuFormatted(text));
}

BOOL CIPv6LastNextHeaderConstraint::Check(const CZuDV* val, DWORD) const
{
    uint64_t v = 0;
    return IntOf(ZuIPv6LastNextHeader(const_cast<CZuDV*>(val)), v) && v == m_nRequired;
}

BOOL CIPv6LastNextHeaderConstraint::Conform(CZuDV* val)
{
    CZuDV* lnh = ZuIPv6LastNextHeader(val);
    if (lnh == nullptr) return FALSE;
    SetInt(lnh, m_nRequired);
    return TRUE;
}

void CIPv6LastNextHeaderConstraint::EnumVals(std::vector<CZuDV*>& vals, CZuDV* val) const
{
    if (val == nullptr) return;
    if (CZuDV* lnh = ZuIPv6LastNextHeader(val)) vals.push_back(lnh);
}

void CIPv6LastNextHeaderConstraint::Describe(CZuFormattedList& out) const
{
    CString text;
    text.Format("NextHeader = %d", static_cast<int>(m_nRequired));
    out.Add(CZuFormatted(text));
}

// ---------------------------------------------------------------------------------------------
// Extension-header chains

CTCP_IP_ExtensionHeadersArray::CTCP_IP_ExtensionHeadersArray(CZuDTDUnion* element, uint64_t noNextHeader,
                                                             const char* nextHeaderMember, BOOL allHaveMember)
    : CZuDTDArray(element, TRUE), m_pUnion(element), m_nNoNextHeader(noNextHeader), m_strMember(nextHeaderMember),
      m_bAllHaveMember(allHaveMember)
{
    m_packetMember.Set(m_strMember);
    m_headerMember.Set(m_strMember);
    if (!allHaveMember) m_pChain = std::make_shared<CAllElemsExceptLastHaveNextHeader>(nextHeaderMember);
}

bool CTCP_IP_ExtensionHeadersArray::AddHeaderKind(uint64_t nextHeader, const CZuIdentified& ident, CZuDTD* headerType)
{
    const int32_t kind = m_pUnion->GetMbrCount();
    if (kind >= kMaxKinds) {
        ZuTrace("WARNING: CTCP_IP_ExtensionHeadersArray::AddHeaderKind(), more than %d kinds", kMaxKinds);
        return false;
    }
    m_pUnion->AddAlt(ident, headerType);
    m_kindMap[nextHeader] = kind;
    m_kindTable[kind] = nextHeader;
    m_nKinds = kind + 1;
    return true;
}

int32_t CTCP_IP_ExtensionHeadersArray::KindOf(uint64_t nextHeader) const
{
    const auto it = m_kindMap.find(nextHeader);
    return it == m_kindMap.end() ? -1 : it->second;
}

CZuDV* CTCP_IP_ExtensionHeadersArray::NextHeaderOfElement(const CZuDV* elem) const
{
    return MemberMade(PresentAlt(elem), m_strMember);
}

void CTCP_IP_ExtensionHeadersArray::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos,
                                                      DWORD opts) const
{
    auto* arr = static_cast<CZuDVArray*>(val);
    CZuDV* parent = arr->GetParent();
    if (parent == nullptr) return;
    const bool markedOnceAtEnd = MarkedOnceAtEnd(arr);
    const CZuDTD* elementDTD = markedOnceAtEnd ? arr->GetDTD()->AsArray()->GetElementDTD() : nullptr;
    EmptyForDecoding(arr, markedOnceAtEnd);
    const CZuDV* current = parent;
    // Every header consumes at least one octet: the chain is bounded by the data.
    while (true) {
        uint64_t v = 0;
        if (!IntOf(KeptMember(current, current == parent ? m_packetMember : m_headerMember), v)) return;
        const int32_t kind = KindOf(v);
        if (kind < 0) return;
        if (fieldtypes::RemainingBits(bits, pos) == 0) return;
        const int32_t before = pos;
        CZuDV* elem = AppendDecodedElem(arr, elementDTD, markedOnceAtEnd);
        CZuDVUnion* u = UnionOf(elem);
        if (u == nullptr) return;
        u->SelectAlt(kind, arr->GetChildFlags());
        u->GetChosenVal()->DecodeSpecific(bits, pos, opts);
        if (pos <= before) return;
        const CZuDV* alt = u->GetChosenVal();
        if (KeptMember(alt, m_headerMember) == nullptr) return;
        current = alt;
    }
}

void CTCP_IP_ExtensionHeadersArray::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const auto* arr = static_cast<const CZuDVArray*>(val);
    CZuDV* parent = arr->GetParent();
    if (parent != nullptr) {
        CZuDV* m = MemberMade(parent, m_strMember);
        uint64_t mv = 0;
        const int32_t n = arr->GetSize();
        if (n == 0 && m && IntOf(m, mv) && KindOf(mv) >= 0) {
            SetInt(m, m_nNoNextHeader);
            Overwrite(bits, m, m_nNoNextHeader);
        }
        if (n > 0) {
            CZuDV* last = NextHeaderOfElement(arr->GetElement(n - 1));
            uint64_t lv = 0;
            if (last && IntOf(last, lv) && KindOf(lv) >= 0) SetInt(last, m_nNoNextHeader);
        }
        for (int32_t i = 0; i < n; ++i) {
            const CZuDVUnion* u = UnionOf(arr->GetElement(i));
            const int32_t j = u ? u->GetChosen() : -1;
            if (j < 0 || j >= m_nKinds) {
                ZuTrace("WARNING: CTCP_IP_ExtensionHeadersArray::EncodeValSpecific(), i=%d, j=%d", i, j);
                continue;
            }
            if (i == 0) {
                if (m) {
                    SetInt(m, m_kindTable[j]);
                    Overwrite(bits, m, m_kindTable[j]);
                }
                continue;
            }
            CZuDV* prev = NextHeaderOfElement(arr->GetElement(i - 1));
            if (prev == nullptr) {
                if (!m_bAllHaveMember) {
                    ZuTrace("WARNING: CTCP_IP_ExtensionHeadersArray::EncodeValSpecific(), if (i && !hdrs[i - "
                            "1][.*].HasMember(Next Header, TRUE)), i=%d, j=%d",
                            i, j);
                    break;
                }
                continue;
            }
            SetInt(prev, m_kindTable[j]);
        }
    }
    for (int32_t k = 0; k < arr->GetSize(); ++k)
        arr->GetElement(k)->EncodeSpecific(bits, opts);
}

std::unique_ptr<CZuDTD> CTCP_IP_ExtensionHeadersArray::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CIPv6ExtensionHeadersArray::CIPv6ExtensionHeadersArray(CZuDTDUnion* element)
    : CTCP_IP_ExtensionHeadersArray(element, 59, "Next Header", FALSE)
{
}

void CIPv6ExtensionHeadersArray::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const auto* arr = static_cast<const CZuDVArray*>(val);
    CZuDV* parent = arr->GetParent();
    if (parent != nullptr && arr->GetSize() > 0 &&
        NextHeaderOfElement(arr->GetElement(arr->GetSize() - 1)) == nullptr) {
        auto* data = dynamic_cast<CZuDVSized*>(Member(parent, "Data"));
        if (data != nullptr && data->GetSize() > 0) {
            ZuTrace("CIPv6ExtensionHeadersArray::EncodeValSpecific(), emptying 'Data'");
            data->SetSize(0);
        }
    }
    CTCP_IP_ExtensionHeadersArray::EncodeValSpecific(val, bits, opts);
}

std::unique_ptr<CZuDV> CIPv6ExtensionHeadersArray::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    auto v = std::make_unique<CIPv6ExtensionHeadersArrayVal>(const_cast<CIPv6ExtensionHeadersArray*>(this),
                                                             creationFlags, parent, idx);
    if ((creationFlags & ZU_DV_RANDOM) && m_pChain) m_pChain->Conform(v.get());
    return v;
}

std::unique_ptr<CZuDTD> CIPv6ExtensionHeadersArray::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

std::unique_ptr<CZuDV> CIPv6ExtensionHeader::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CIPv6ExtensionHeaderVal>(const_cast<CIPv6ExtensionHeader*>(this), creationFlags, parent,
                                                     idx);
}

std::unique_ptr<CZuDTD> CIPv6ExtensionHeader::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

namespace {
// The IPv6 packet above a value (its root), or null.
CZuDV* PacketOf(const CZuDV* v)
{
    CZuDV* root = v ? v->GetRoot() : nullptr;
    return ZuIsIPv6Packet(root) ? root : nullptr;
}
} // namespace

BOOL CIPv6ExtensionHeaderVal::_21_SetSubValPresence(int32_t idx, BOOL present, CString* message)
{
    CZuDV* packet = PacketOf(this);
    uint64_t kept = 0;
    bool keep = false;
    if (packet) {
        CZuDV* lnh = ZuIPv6LastNextHeader(packet);
        keep = lnh && lnh->GetParent() && lnh->GetParent()->GetParent() == this && IntOf(lnh, kept);
    }
    const BOOL r = CZuDVUnion::_21_SetSubValPresence(idx, present, message);
    if (keep) {
        CZuDV* lnh = ZuIPv6LastNextHeader(packet);
        if (lnh && lnh->GetParent() && lnh->GetParent()->GetParent() == this) SetInt(lnh, kept);
    }
    return r;
}

BOOL CIPv6ExtensionHeadersArrayVal::_21_SetSubValPresence(int32_t idx, BOOL present, CString* message)
{
    CZuDV* packet = PacketOf(this);
    const bool appending = present && idx == GetSize();
    const bool removingLast = !present && idx == GetSize() - 1;
    uint64_t kept = 0;
    const bool keep = packet && (appending || removingLast) && IntOf(ZuIPv6LastNextHeader(packet), kept);
    const BOOL r = CZuDVArray::_21_SetSubValPresence(idx, present, message);
    if (keep)
        if (CZuDV* lnh = ZuIPv6LastNextHeader(packet)) SetInt(lnh, kept);
    return r;
}

std::unique_ptr<CZuDV> CIPv6NextHeader::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CIPv6NextHeaderVal>(const_cast<CIPv6NextHeader*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDTD> CIPv6NextHeader::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

DWORD CIPv6NextHeaderVal::IsAutoCalc() const
{
    if (const DWORD base = CZuDVInteger::IsAutoCalc()) return base;
    CZuDV* packet = PacketOf(this);
    return packet != nullptr && ZuIPv6LastNextHeader(packet) != this ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// IPv6 options

void CIPv6OptionsArray::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    bits.AppendBits(m_nPad1Only ? 1 : 0, 8, 0);
}

void CIPv6OptionsArray::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t)
{
    if (fieldtypes::RemainingBits(bits, pos) < 8)
        throw CZuExceptionDV(nullptr, ZU_ERR_GENERIC_ENCODING, "IPv6 option sender options: no octet left");
    m_nPad1Only = bits.GetBits(static_cast<UINT>(pos), 8, 0) != 0;
    pos += 8;
}

std::unique_ptr<CZuDTD::CXSenderOpts> CIPv6OptionsArray::CXSenderOpts::Clone() const
{
    return std::make_unique<CXSenderOpts>(*this);
}

std::unique_ptr<CZuDTD::CXSenderOpts> CIPv6OptionsArray::NewXSenderOpts() const
{
    return std::make_unique<CXSenderOpts>();
}

std::unique_ptr<CZuDTD> CIPv6OptionsArray::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

void CIPv6OptionsArray::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    auto* arr = static_cast<CZuDVArray*>(const_cast<CZuDV*>(val));
    const UINT start = bits.GetLengthInBits();
    int32_t k = arr->GetSize();
    while (k > 0 && IsPadding(arr->GetElement(k - 1)))
        --k;
    for (int32_t i = 0; i < k; ++i)
        arr->GetElement(i)->EncodeSpecific(bits, opts);
    int32_t encoded = k;
    const UINT c = (bits.GetLengthInBits() - start + 16) % 64;
    if (c != 0 && c % 8 != 0) {
        ZuTrace("WARNING: CIPv6OptionsArray::EncodeValSpecific(), tail=%d", static_cast<int>(c));
    } else if (c != 0) {
        const int32_t n = 8 - static_cast<int32_t>(c / 8);
        const auto* so = dynamic_cast<const CXSenderOpts*>(arr->GetXSenderOpts());
        const bool pad1Only = (opts & kKeepForm) && so && so->m_nPad1Only;
        const auto makeAlt = [&](int32_t at, const char* name) -> CZuDV* {
            if (arr->GetSize() <= at) arr->SetSize(at + 1);
            CZuDVUnion* u = UnionOf(arr->GetElement(at));
            const int32_t idx = u ? u->GetSubValIdxByName(name) : -1;
            if (idx < 0) return nullptr;
            u->SelectAlt(idx, arr->GetChildFlags() | ZU_DV_SAMPLE);
            return u;
        };
        if (!pad1Only && n >= 2) {
            if (CZuDV* e = makeAlt(k, "PadN")) {
                if (auto* data = dynamic_cast<CZuDVSized*>(Member(PresentAlt(e), "Opt Data"))) data->SetSize(n - 2);
                e->EncodeSpecific(bits, opts);
                encoded = k + 1;
            }
        } else {
            for (int32_t i = 0; i < n; ++i) {
                CZuDV* e = makeAlt(k + i, "Pad1");
                if (e == nullptr) break;
                e->EncodeSpecific(bits, opts);
                encoded = k + i + 1;
            }
        }
    }
    if (arr->GetSize() != encoded) arr->SetSize(encoded);
}

void CIPv6OptionsArray::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CSpreadArray::DecodeValSpecific(val, bits, pos, opts);
    if (!(opts & kKeepForm)) return;
    auto* arr = static_cast<CZuDVArray*>(val);
    int32_t pad1 = 0, padN = 0;
    for (int32_t i = arr->GetSize() - 1; i >= 0 && IsPadding(arr->GetElement(i)); --i)
        (AltName(arr->GetElement(i)) == "Pad1" ? pad1 : padN)++;
    if (pad1 > 1 && padN == 0) {
        auto so = std::make_unique<CXSenderOpts>();
        so->m_nPad1Only = 1;
        arr->SetXSenderOpts(std::move(so));
    }
}

// ---------------------------------------------------------------------------------------------
// TCP and IPv4 options

void CTCP_IP_OptionsArray::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    auto* arr = static_cast<CZuDVArray*>(const_cast<CZuDV*>(val));
    for (int32_t i = 0; i < arr->GetSize();) {
        const bool eol = AltName(arr->GetElement(i)) == "End of Option List";
        const bool last = i == arr->GetSize() - 1;
        if (eol && !last) {
            arr->_21_SetSubValPresence(i, FALSE);
            continue;
        }
        if (!eol) arr->GetElement(i)->EncodeSpecific(bits, opts);
        ++i;
    }
    const int32_t n = arr->GetSize();
    const bool closed = n > 0 && AltName(arr->GetElement(n - 1)) == "End of Option List";
    if (!closed && bits.GetLengthInBits() % 32 != 0) {
        arr->SetSize(n + 1);
        CZuDVUnion* u = UnionOf(arr->GetElement(n));
        const int32_t idx = u ? u->GetSubValIdxByName("End of Option List") : -1;
        if (idx < 0)
            arr->SetSize(n);
        else
            u->SelectAlt(idx, arr->GetChildFlags() | ZU_DV_SAMPLE);
    }
    const int32_t m = arr->GetSize();
    if (m > 0 && AltName(arr->GetElement(m - 1)) == "End of Option List")
        arr->GetElement(m - 1)->EncodeSpecific(bits, opts);
}

void CTCP_IP_OptionsArray::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    auto* arr = static_cast<CZuDVArray*>(val);
    const bool markedOnceAtEnd = MarkedOnceAtEnd(arr);
    const CZuDTD* elementDTD = markedOnceAtEnd ? arr->GetDTD()->AsArray()->GetElementDTD() : nullptr;
    EmptyForDecoding(arr, markedOnceAtEnd);
    while (fieldtypes::RemainingBits(bits, pos) > 0) {
        const int32_t before = pos;
        CZuDV* e = AppendDecodedElem(arr, elementDTD, markedOnceAtEnd);
        e->DecodeSpecific(bits, pos, opts);
        if (IsAlt(e, "End of Option List") || pos <= before) break;
    }
}

std::unique_ptr<CZuDV> CTCP_IP_OptionsArray::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDArray::CreateDV(creationFlags, parent, idx);
    if ((creationFlags & ZU_DV_SAMPLE) && (creationFlags & ZU_DV_RANDOM) && !(creationFlags & ZU_DV_NOSAMPLE)) {
        auto* arr = static_cast<CZuDVArray*>(v.get());
        while (arr->GetSize() > 0) {
            CZuBitString enc;
            try {
                for (int32_t i = 0; i < arr->GetSize(); ++i)
                    arr->GetElement(i)->EncodeSpecific(enc, 0);
            } catch (const CExceptionEx&) {
                break;
            }
            if (enc.GetLengthInBits() <= 40 * 8) break;
            arr->SetSize(arr->GetSize() - 1);
        }
    }
    return v;
}

std::unique_ptr<CZuDTD> CTCP_IP_OptionsArray::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}
