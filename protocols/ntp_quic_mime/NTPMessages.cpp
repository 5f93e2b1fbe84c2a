#include "protocols/ntp_quic_mime/NTPMessages.h"

#include "datatypes/model/MbrIdxCache.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/values/SubValues.h"

namespace {

constexpr DWORD kFillOptional = 0x10;
constexpr DWORD kRandomChoices = 0x40;
constexpr DWORD kNoOptional = 0x4;

// The member names that the regular message's decoding and rule look up on every message: each
// index is bound once per descriptor.
const CZuMbrIdxCache g_versionIdx;
const CZuMbrIdxCache g_extensionsIdx;
const CZuMbrIdxCache g_keyIdx;
const CZuMbrIdxCache g_digestIdx;

CZuDVStructured* StructuredOf(const CZuDV* val)
{
    // The kind code answers for the structured kinds; any other class asks the run-time type.
    if (CZuDVStructured* sv = ZuAsStructuredDV(const_cast<CZuDV*>(val))) return sv;
    return dynamic_cast<CZuDVStructured*>(const_cast<CZuDV*>(val));
}

// The member index that the value's FindMbrIdx gives for name, from the cache when the
// descriptor has a member of that name.
int32_t MbrIdx(const CZuDV* val, const CZuMbrIdxCache& cache, const char* name)
{
    if (const CZuDTDMembered* dtd = val->GetDTD()->AsMembered()) {
        const int32_t idx = cache.Lookup(dtd, name);
        if (idx >= 0) return idx;
    }
    return ZuFindMbrIdx(val, name);
}

// What the value's GetSubValByName gives for name (the same error for a name it does not have).
CZuDV* SubValByName(const CZuDV* val, const CZuMbrIdxCache& cache, const char* name)
{
    const int32_t idx = MbrIdx(val, cache, name);
    return idx < 0 ? ZuGetSubValByName(val, name) : ZuGetSubVal(val, idx);
}

int64_t Number(const CZuDV* val, const char* name)
{
    return CZuDVRef(val, 1).GetValByPath(CZuValPath(name), 0);
}

// Number(val, "Version Number"): a present integer member is read directly, anything else by its
// path.
int64_t VersionNumber(const CZuDV* val)
{
    const char* const name = "Version Number";
    if (const CZuDVStruct* st = ZuAsStructDV(val)) {
        const int32_t idx = g_versionIdx.Lookup(st->GetMemberedDTD(), name);
        if (idx >= 0 && idx < st->GetMemberedDTD()->GetMbrCount())
            if (const CZuDVInteger* n = ZuAsIntegerDV(st->CZuDVStructured::GetSubVal(idx))) return n->GetVal();
    }
    return Number(val, name);
}

int32_t SizeOf(const CZuDV* val)
{
    if (const CZuDVArray* arr = ZuAsArrayDV(val)) return arr->GetSize();
    auto* sized = dynamic_cast<const CZuDVSized*>(val);
    return sized ? sized->GetSize() : 0;
}

void Resize(CZuDV* val, int32_t size)
{
    if (CZuDVArray* arr = ZuAsArrayDV(val))
        arr->SetSize(size);
    else if (auto* sized = dynamic_cast<CZuDVSized*>(val))
        sized->SetSize(size);
}

void RemoveMbr(CZuDVStructured* sv, const CZuMbrIdxCache& cache, const char* name)
{
    const int32_t idx = MbrIdx(sv, cache, name);
    if (idx >= 0 && sv->GetSubVal(idx)) sv->DeleteSubVal(idx);
}

// Empties the extension fields and drops the MAC.
void ClearTail(CZuDVStructured* sv)
{
    const int32_t ext = MbrIdx(sv, g_extensionsIdx, "Extension Fields");
    if (ext >= 0) Resize(sv->GetOrCreateSubVal(ext, sv->GetFlags() & ZU_DV_CHILD_FLAGS), 0);
    RemoveMbr(sv, g_keyIdx, "Key Identifier");
    RemoveMbr(sv, g_digestIdx, "Message Digest");
}

// Creates "Key Identifier" and a "Message Digest" of the given octets.
void MakeMac(CZuDVStructured* sv, int32_t digestOctets)
{
    const DWORD flags = sv->GetFlags() & ZU_DV_CHILD_FLAGS;
    sv->GetOrCreateSubVal(MbrIdx(sv, g_keyIdx, "Key Identifier"), flags);
    Resize(sv->GetOrCreateSubVal(MbrIdx(sv, g_digestIdx, "Message Digest"), flags), digestOctets);
}

// Decodes the members first..end-1 that are present or mandatory, one by one, updating the members each controls.
void DecodeMbrRun(CZuDVStructured* sv, int32_t first, int32_t end, const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    for (int32_t i = first; i < end; ++i) {
        CZuDV* m = sv->GetSubVal(i);
        if (!m && !sv->IsSubValOptional(i) && !sv->IsSubValConditional(i))
            m = sv->GetOrCreateSubVal(i, sv->GetFlags() & ZU_DV_CHILD_FLAGS);
        if (!m) continue;
        CZuDVRef(m).DecodeSpecific(bits, pos, opts);
        sv->UpdateCondMbrs(i, sv->GetFlags() & ~DWORD{0x10});
    }
}

} // namespace

// Regular message rule.

BOOL CNTPRegularMsgExtensionsConstraint::Check(const CZuDV* val, DWORD) const
{
    CZuDVStructured* sv = StructuredOf(val);
    if (!sv) return FALSE;
    const bool hasKey = SubValByName(sv, g_keyIdx, "Key Identifier") != nullptr;
    const bool hasDigest = SubValByName(sv, g_digestIdx, "Message Digest") != nullptr;
    if (VersionNumber(val) != 4)
        return SizeOf(SubValByName(sv, g_extensionsIdx, "Extension Fields")) == 0 && !hasKey && !hasDigest;
    return hasKey == hasDigest;
}

BOOL CNTPRegularMsgExtensionsConstraint::Conform(CZuDV* val)
{
    CZuDVStructured* sv = StructuredOf(val);
    if (sv && VersionNumber(val) != 4) ClearTail(sv);
    return TRUE;
}

void CNTPRegularMsgExtensionsConstraint::Describe(CZuFormattedList& out) const
{
    out.Add(CZuFormatted("'Key Identifier' and 'Message Digest' must be either both present or both absent; if "
                         "'Extension fields' are not empty, then 'Key Identifier' and 'Message Digest' must be "
                         "present; and all of those must be absent unless 'Version Number' is 4"));
}

// Control message rule.

const char* CNTPControlMsgStatusWordConstraint::SelectStatusWord(const CZuDV* val)
{
    const int64_t op = Number(val, "Operation Code");
    if (Number(val, "Response Bit") == 0) return "Empty Status Word";
    if (Number(val, "Error Bit") != 0) return "Error Status Word";
    if (op == 4 || op == 5) return "Clock Status Word";
    if (Number(val, "Association ID") != 0) return op >= 1 && op <= 3 ? "Peer Status Word" : "Empty Status Word";
    return op >= 1 && op <= 2 ? "System Status Word" : "Empty Status Word";
}

BOOL CNTPControlMsgStatusWordConstraint::Check(const CZuDV* val, DWORD) const
{
    CZuDVStructured* sv = StructuredOf(val);
    CZuDV* status = sv ? sv->GetSubValByName("Status") : nullptr;
    auto* u = dynamic_cast<CZuDVMembered*>(status);
    if (!u) return FALSE;
    const int32_t want = u->GetMemberedDTD()->FindMbrIdx(SelectStatusWord(val));
    return u->GetChosenAltIdx() == want && u->GetSubValAt(want) != nullptr;
}

BOOL CNTPControlMsgStatusWordConstraint::Conform(CZuDV* val)
{
    CZuDVStructured* sv = StructuredOf(val);
    if (!sv) return TRUE;
    const int32_t idx = sv->FindMbrIdx("Status");
    if (idx < 0) return TRUE;
    auto* u = dynamic_cast<CZuDVMembered*>(sv->GetOrCreateSubVal(idx, sv->GetFlags() & ZU_DV_CHILD_FLAGS));
    if (!u) return TRUE;
    const int32_t want = u->GetMemberedDTD()->FindMbrIdx(SelectStatusWord(val));
    if (want >= 0 && (u->GetChosenAltIdx() != want || !u->GetSubValAt(want))) ZuCreateSubVal(u, want);
    return TRUE;
}

void CNTPControlMsgStatusWordConstraint::Describe(CZuFormattedList& out) const
{
    out.Add(
        CZuFormatted("'Status Word' alternative must correspond 'Operation Code', 'Association ID' and 'Error Bit'"));
}

// Regular message.

void CNTPRegularMsg::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CZuDVStructured* sv = StructuredOf(val);
    const int32_t total = static_cast<int32_t>(bits.GetLengthInBits());
    int32_t end = total;
    ClearTail(sv);
    const int32_t ext = g_extensionsIdx.Lookup(this, "Extension Fields");
    DecodeMbrRun(sv, 0, ext, bits, pos, opts);

    if (VersionNumber(val) == 4) {
        if (end == pos + 160) {
            MakeMac(sv, 16);
            end -= 160;
        }
        if (end == pos + 192) {
            MakeMac(sv, 20);
            end -= 192;
        }
        CZuDV* fields = sv->GetSubVal(ext);
        while (pos + 192 <= end) {
            const int32_t n = SizeOf(fields);
            Resize(fields, n + 1);
            const int32_t before = pos;
            CZuDVRef(fields).GetSubValByIdx(n).DecodeSpecific(bits, pos, opts);
            if (pos <= before) break; // a field that takes no room ends the run
        }
    }

    DecodeMbrRun(sv, ext + 1, GetMbrCount(), bits, pos, opts);

    if (pos < total && pos + 160 <= total) {
        MakeMac(sv, (total - pos - 32) / 8);
        DecodeMbrRun(sv, g_keyIdx.Lookup(this, "Key Identifier"), GetMbrCount(), bits, pos, opts);
    }
}

std::unique_ptr<CZuDV> CNTPRegularMsg::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDStruct::CreateDV(creationFlags, parent, idx);
    if ((creationFlags & kFillOptional) && (creationFlags & kRandomChoices) && !(creationFlags & kNoOptional)) {
        const_cast<CNTPRegularMsgExtensionsConstraint&>(m_rule).Conform(v.get());
        if (CZuDVStructured* sv = StructuredOf(v.get())) ClearTail(sv);
    }
    return v;
}

std::unique_ptr<CZuDTD> CNTPRegularMsg::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

// Control message.

void CNTPControlMsg::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CZuDVStructured* sv = StructuredOf(val);
    static const struct
    {
        const char* name;
        int32_t offset;
    } kAhead[] = {{"Response Bit", 8}, {"Error Bit", 9}, {"Operation Code", 11}, {"Association ID", 48}, {"Count", 80}};
    for (const auto& f : kAhead) {
        int32_t at = pos + f.offset;
        CZuDVRef(sv->GetOrCreateSubVal(FindMbrIdx(f.name), sv->GetFlags() & ZU_DV_CHILD_FLAGS))
            .DecodeSpecific(bits, at, opts);
    }
    const_cast<CNTPControlMsgStatusWordConstraint&>(m_rule).Conform(val);
    CZuDTDStruct::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDV> CNTPControlMsg::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDStruct::CreateDV(creationFlags, parent, idx);
    if ((creationFlags & kFillOptional) && (creationFlags & kRandomChoices) && !(creationFlags & kNoOptional))
        const_cast<CNTPControlMsgStatusWordConstraint&>(m_rule).Conform(v.get());
    return v;
}

std::unique_ptr<CZuDTD> CNTPControlMsg::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

// Extension field.

void CNTPExtensionField::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const int32_t lenIdx = GetLenMbrIdx();
    if (lenIdx >= 0 && pos + 32 <= static_cast<int32_t>(bits.GetLengthInBits())) {
        // The 16-bit length follows the 16 bits of flags, type and version.
        const int64_t length = static_cast<int64_t>(bits.GetBits(pos + 16, 16, 0));
        if (length < 4) {
            CZuDVStructured* sv = StructuredOf(val);
            DecodeMbrRun(sv, 0, lenIdx + 1, bits, pos, opts);
            CString text;
            text.Format("'Length'=%lld is less than the 4 octets of the field's own header",
                        static_cast<long long>(length));
            throw CZuExceptionDV(sv->GetSubVal(lenIdx), ZuErr::genericEncoding, text);
        }
    }
    CWrapInLen<CZuDTDStruct>::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CNTPExtensionField::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

// Private message.

void CNTPPrivateMsg::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CZuDVStructured* sv = StructuredOf(val);
    const int32_t sizeIdx = FindMbrIdx("Size of data item");
    const int32_t itemsIdx = FindMbrIdx("Number of data items");
    const int32_t dataIdx = FindMbrIdx("Data");
    if (!sv || sizeIdx < 0 || itemsIdx < 0 || dataIdx != sizeIdx + 1) {
        CWrapInLen<CZuDTDStruct>::DecodeValSpecific(val, bits, pos, opts);
        return;
    }
    DecodeMbrRun(sv, 0, sizeIdx + 1, bits, pos, opts);
    const int64_t octets = Number(val, "Number of data items") * Number(val, "Size of data item");
    const UINT total = bits.GetLengthInBits();
    const int64_t end = static_cast<int64_t>(pos) + octets * 8;
    if (end > static_cast<int64_t>(total)) {
        CString name("Number of data items' * 'Size of data item");
        CZuExceptionBitOctStr e = fieldtypes::LengthBeyondData(val, name, octets, false, pos, end, total);
        pos = static_cast<int32_t>(total);
        throw e;
    }
    // "Data" ends where the items end; the members after it read on in the whole data.
    CZuBitString view(const_cast<CZuBitString*>(&bits), 0);
    view.SetBitLength(static_cast<UINT>(end));
    DecodeMbrRun(sv, dataIdx, dataIdx + 1, view, pos, opts);
    DecodeMbrRun(sv, dataIdx + 1, GetMbrCount(), bits, pos, opts);
}

void CNTPPrivateMsg::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const
{
    CZuDVStructured* sv = StructuredOf(val);
    const CZuDV* data = sv ? sv->GetSubValByName("Data") : nullptr;
    const CZuDV* items = sv ? sv->GetSubValByName("Number of data items") : nullptr;
    const CZuDV* size = sv ? sv->GetSubValByName("Size of data item") : nullptr;
    if (data && items && size && !(flags & ZU_CODE_AS_IS)) {
        const int64_t n = Number(val, "Number of data items");
        const int64_t each = Number(val, "Size of data item");
        if (n * each == SizeOf(data)) {
            // The items fill "Data" exactly: both counts stay as they are.
            CZuDTDStruct::EncodeValSpecific(val, out, flags);
            return;
        }
    }
    CWrapInLen<CZuDTDStruct>::EncodeValSpecific(val, out, flags);
}

std::unique_ptr<CZuDTD> CNTPPrivateMsg::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}
