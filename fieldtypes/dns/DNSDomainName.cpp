#include "fieldtypes/dns/DNSDomainName.h"

#include "datatypes/definition/ConstraintBuilding.h"
#include "datatypes/encoding/GenericItems.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/MbrIdxCache.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/SubValuePlaces.h"
#include "foundation/script/VariantConv.h"
#include "foundation/trace/Trace.h"

namespace {

constexpr DWORD kPreserve = 0x2000;
// The longest label a length octet can announce (0x40 and up are pointers and reserved forms).
constexpr int32_t kMaxLabelOctets = 63;

CZuDVArray* AsArrayVal(CZuDV* val)
{
    if (!val || !val->IsArrayKind()) AfxThrowInvalidArgException();
    return static_cast<CZuDVArray*>(val);
}

const CZuDVArray* AsArrayVal(const CZuDV* val)
{
    return AsArrayVal(const_cast<CZuDV*>(val));
}

// Bits [first, first + n) of the octets from data (n at most 16), most significant first: what
// CZuBitString::GetBits answers for bits that lie inside the string, data and first being the
// string's data and its bit offset within the first octet added to the position.
uint32_t ReadMsbFirst(const BYTE* data, uint64_t first, uint32_t n)
{
    const BYTE* p = data + first / 8;
    const uint32_t skip = static_cast<uint32_t>(first % 8);
    const uint32_t octets = (skip + n + 7) / 8;
    uint32_t raw = 0;
    for (uint32_t k = 0; k < octets; ++k)
        raw = raw << 8 | p[k];
    return (raw >> (octets * 8 - skip - n)) & ((1u << n) - 1);
}

// A label of the plain character-string descriptor (8 bits a character) whose octets lie in the
// data on an octet bound: its text is set from those octets as the descriptor's decoding sets it,
// without the descriptor's dispatch. Answers false, having changed nothing, for any other label.
// plainDTD keeps the last descriptor found plain, so that the labels of one name ask once.
bool DecodePlainLabel(CZuDV* label, CZuDVCharStr* chars, const BYTE* data, int64_t length, uint32_t bitOffset,
                      int32_t& pos, const CZuDTD*& plainDTD)
{
    const CZuDTD* dtd = label->GetDTD();
    if (dtd != plainDTD) {
        if (typeid(*dtd) != typeid(CZuDTDCharStr) || dtd->Kind() != ZuDTDKind::charStr ||
            dtd->AsCharStr()->GetBitsPerChar() != 8)
            return false;
        plainDTD = dtd;
    }
    const int32_t n = chars->GetSize();
    const uint64_t first = static_cast<uint64_t>(pos) + bitOffset;
    if (pos < 0 || n <= 0 || static_cast<int64_t>(pos) + int64_t{8} * n > length || first % 8 != 0) return false;
    pos += 8 * n;
    chars->SetChars(CZuCharString(CString(reinterpret_cast<const char*>(data + first / 8), n)));
    return true;
}

CString LabelText(const CZuDV* label)
{
    if (!label || !label->IsCharStrKind()) return CString();
    const CZuCharString& chars = static_cast<const CZuDVCharStr*>(label)->GetChars();
    if (!chars.IsWide()) return chars.GetStr();
    CString text;
    for (int32_t i = 0; i < chars.GetLength(); ++i)
        text += static_cast<char>(chars.GetAt(i));
    return text;
}

} // namespace

// Sender options.

void CDNSDomainName::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    ZuWriteGenericLen(bits, static_cast<uint64_t>(static_cast<int64_t>(TailLabelIdx)));
    ZuWriteGenericLen(bits, TailOffset);
}

void CDNSDomainName::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version)
{
    TailLabelIdx = static_cast<int32_t>(static_cast<int64_t>(ZuReadGenericLen(bits, pos)));
    TailOffset = static_cast<uint32_t>(ZuReadGenericLenOfVersion(bits, pos, version));
}

std::unique_ptr<CZuDTD::CXSenderOpts> CDNSDomainName::CXSenderOpts::Clone() const
{
    return std::make_unique<CXSenderOpts>(*this);
}

// The descriptor.

CDNSDomainName::CDNSDomainName(int32_t rootTerm, int32_t keep, int32_t maxLabelLen, int32_t prefixBase,
                               int32_t restrictAlphabet)
    : CZuDTDArray(nullptr), rootTerminated(rootTerm), keepTail(keep), lengthPrefixBase(prefixBase)
{
    auto* label = Adopt(std::make_unique<CZuDTDCharStr>(8, FALSE, 0, FALSE));
    if (restrictAlphabet) {
        CZuDCAlphabetAlt alt;
        alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, '0', '9'});
        alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'A', 'Z'});
        alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'a', 'z'});
        alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, '-', '-'});
        alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, '_', '_'});
        // A set of its own: the parts of one set hold when any of them does, the sets all together.
        ZuAddAlphabet(label->GetNewSetTyped()->GetPart2(), alt);
    }
    // The label size in a set of its own: beside the alphabet in one set it would hold whenever
    // the alphabet does (the parts of a set are alternatives; the sets of a list must all hold).
    if (maxLabelLen > 0)
        label->GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, static_cast<uint32_t>(maxLabelLen)));
    m_pElementDTD = label;
}

CDNSDomainName::CDNSDomainName(const CDNSDomainName& src)
    : CZuDTD(src), CZuDTDArray(src), rootTerminated(src.rootTerminated), keepTail(src.keepTail),
      lengthPrefixBase(src.lengthPrefixBase)
{
}

CDNSDomainName::~CDNSDomainName() = default;

std::unique_ptr<CZuDTD> CDNSDomainName::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

std::unique_ptr<CZuDTD::CXSenderOpts> CDNSDomainName::NewXSenderOpts() const
{
    return std::make_unique<CXSenderOpts>();
}

std::unique_ptr<CZuDV> CDNSDomainName::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CDNSDomainNameVal>(const_cast<CDNSDomainName*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CDNSDomainName::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                                  CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CDNSDomainNameFieldVal>(const_cast<CDNSDomainName*>(this), creationFlags, parent, idx,
                                                    storage, bitOffset);
}

CString CDNSDomainName::GetKindDescr() const
{
    return CZuDTDArray::GetKindDescr() +
           ".\nThis particalar array type also has an editable overall value: a domain name.\n";
}

CString CDNSDomainName::GetSyntaxDescr() const
{
    return "string of 'A'..'Z', 'a'..'z', '0'..'9', '-' with dot ('.') delimiters";
}

CDNSDomainName* CDNSDomainName::GetShared()
{
    static CDNSDomainName s_shared(1, 1, 63, 0, 1);
    return &s_shared;
}

int32_t CDNSDomainName::GetPointerBase(const CZuDV* val) const
{
    if (!lengthPrefixBase || !val) return 0;
    const CZuDV* root = val->GetRoot();
    if (!root) root = val;
    // A plain structure answers the name from its descriptor's member table: the index is kept
    // per descriptor (every name of a message asks it of the same root).
    static const CZuMbrIdxCache s_lengthIdx;
    const int32_t idx = typeid(*root) == typeid(CZuDVStruct) && !root->HoldsRawData()
                            ? s_lengthIdx.Lookup(static_cast<const CZuDVStruct*>(root)->GetMemberedDTD(), "Length")
                            : root->GetSubValIdxByName("Length");
    if (idx < 0 || idx >= root->GetSubValCount()) return 0;
    return root->GetSubValAt(idx) ? 16 : 0;
}

// Decoding: labels and pointers until the root label (or, without root termination, the end of
// the data). Every pointer must lead before its own tag and before the previous pointer's
// target, so the walk ends after at most one pass over the data before the name.
void CDNSDomainName::DecodeName(CZuDVArray* val, const CZuBitString& bits, int32_t& pos, DWORD opts, int32_t base) const
{
    UINT lengthInBits = 0;
    UINT bitOffset = 0;
    const BYTE* data = bits.GetDataAndLength(lengthInBits, bitOffset);
    const auto length = static_cast<int64_t>(lengthInBits);
    // The tags, lengths and offsets inside the data are read from its octets; a read past the end
    // goes to the bit string, which fails it as ever.
    auto read = [&](int32_t at, uint32_t n) -> uint32_t {
        if (at >= 0 && static_cast<int64_t>(at) + n <= length) return ReadMsbFirst(data, uint64_t(at) + bitOffset, n);
        return static_cast<uint32_t>(bits.GetBits(static_cast<UINT>(at), n, 0));
    };
    const CZuDTD* plainDTD = nullptr;
    int32_t cur = pos;
    int32_t labels = 0;
    bool followed = false;
    int64_t lastTarget = -1;
    for (;;) {
        if (!rootTerminated && length - cur < 2) break;
        const int32_t tagPos = cur;
        const uint32_t tag = read(cur, 2);
        cur += 2;
        if (tag == 0) {
            const auto len = static_cast<int32_t>(read(cur, 6));
            cur += 6;
            if (len > 0) {
                if (val->GetSize() <= labels) val->SetSize(labels + 1);
                CZuDV* label = val->GetElement(labels);
                CZuDVCharStr* chars = ZuAsCharStrDV(label);
                if (!chars) AfxThrowInvalidArgException();
                chars->SetSize(len);
                if (!DecodePlainLabel(label, chars, data, length, bitOffset, cur, plainDTD))
                    label->GetDTD()->DecodeValSpecific(label, bits, cur, opts);
                ++labels;
            } else if (rootTerminated) {
                break;
            }
        } else if (tag == 3) {
            const uint32_t offset = read(cur, 14);
            cur += 14;
            const int64_t target = static_cast<int64_t>(base) + static_cast<int64_t>(offset) * 8;
            if (target >= tagPos || (lastTarget >= 0 && target >= lastTarget))
                throw CZuExceptionDV(val, ZuErr::genericEncoding, "recursive pointer in compressed name");
            if (!followed) {
                if (keepTail && (opts & kPreserve)) {
                    if (auto* xso = dynamic_cast<CXSenderOpts*>(ZuGetOrMakeXSenderOpts(val))) {
                        xso->TailLabelIdx = labels;
                        xso->TailOffset = offset;
                    }
                }
                pos = cur;
                followed = true;
            }
            lastTarget = target;
            cur = static_cast<int32_t>(target);
        } else {
            cur = tagPos + 8;
        }
        if (!followed) pos = cur;
    }
    if (!followed) pos = cur;
    if (val->GetSize() > labels) val->SetSize(labels);
}

void CDNSDomainName::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    DecodeName(AsArrayVal(val), bits, pos, opts, GetPointerBase(val));
}

void CDNSDomainName::EncodeLabels(const CZuDVArray* val, int32_t count, CZuBitString& bits, DWORD opts) const
{
    for (int32_t i = 0; i < count; ++i) {
        const CZuDV* label = val->GetElement(i);
        const CZuDVCharStr* chars = ZuAsCharStrDV(label);
        // A length octet above 63 would read back as a pointer (0xC0) or a reserved form: such a
        // label is refused, also when constraints are not checked.
        const int64_t size = chars ? chars->GetSize() : 0;
        if (size > kMaxLabelOctets)
            throw CZuExceptionDV(label, ZuErr::tooBigSize, static_cast<int32_t>(size), kMaxLabelOctets);
        bits.AppendBits(static_cast<ULONGLONG>(size), 8, 0);
        label->EncodeInto(bits, opts);
    }
}

bool CDNSDomainName::TryCompression(const CZuDVArray* val, const CXSenderOpts& xso, CZuBitString& bits,
                                    DWORD opts) const
{
    const int32_t n = val->GetSize();
    const int32_t base = GetPointerBase(val);
    const int64_t pos = static_cast<int64_t>(base) + static_cast<int64_t>(xso.TailOffset) * 8;
    const auto length = static_cast<int64_t>(bits.GetLengthInBits());
    if (pos >= length) {
        ZuTrace("WARNING: CDNSDomainName::EncodeValSpecific(), pos(=%d) >= bs.GetLengthInBits()(=%d), "
                "xso->TailOffset=%d",
                static_cast<int32_t>(pos), static_cast<int32_t>(length), static_cast<int32_t>(xso.TailOffset));
        return false;
    }
    std::unique_ptr<CZuDV> scratch = CreateDV(0, nullptr, -1);
    auto* tail = static_cast<CZuDVArray*>(scratch.get());
    int32_t end = static_cast<int32_t>(pos);
    try {
        DecodeName(tail, bits, end, 0, base);
    } catch (CExceptionEx& e) {
        ZuTrace("WARNING: CDNSDomainName::EncodeValSpecific(), failed to decode proposedly offset-residing tail, "
                "exc=%s",
                static_cast<const char*>(e.GetErrorText()));
        return false;
    }
    if (end > length) {
        ZuTrace("WARNING: CDNSDomainName::EncodeValSpecific(), pos(=%d) > bs.GetLengthInBits()(=%d), "
                "xso->TailOffset=%d",
                end, static_cast<int32_t>(length), static_cast<int32_t>(xso.TailOffset));
        return false;
    }
    const int32_t first = xso.TailLabelIdx;
    if (tail->GetSize() != n - first) return false;
    for (int32_t i = 0; i < tail->GetSize(); ++i)
        if (!tail->GetElement(i)->IsEqualTo(val->GetElement(first + i), 0)) return false;
    EncodeLabels(val, first, bits, opts);
    bits.AppendBits(0xC000u | (xso.TailOffset & 0x3FFFu), 16, 0);
    return true;
}

void CDNSDomainName::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const CZuDVArray* arr = AsArrayVal(val);
    const int32_t n = arr->GetSize();
    if (keepTail && (opts & kPreserve)) {
        const auto* xso = dynamic_cast<const CXSenderOpts*>(arr->GetXSenderOpts());
        if (xso && xso->TailLabelIdx != -1 && xso->TailLabelIdx >= 0 && xso->TailLabelIdx <= n &&
            TryCompression(arr, *xso, bits, opts))
            return;
    }
    EncodeLabels(arr, n, bits, opts);
    if (rootTerminated) bits.AppendBits(0, 8, 0);
}

void CDNSDomainName::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    CZuDTDArray::FormatValDecorations(val, text, dispFlags);
    if (dispFlags & 0x10) return;
    const CString name = CDNSDomainNameValBase::GetNameText(AsArrayVal(val));
    if (dispFlags & 0x1000) {
        text = name;
        return;
    }
    if (name.IsEmpty()) return;
    if (!text.IsEmpty()) text += ": ";
    text += name;
}

// Values.

CString CDNSDomainNameValBase::GetNameText(const CZuDVArray* val)
{
    CString text;
    for (int32_t i = 0; i < val->GetSize(); ++i) {
        if (i > 0) text += ".";
        text += LabelText(val->GetElement(i));
    }
    return text;
}

void CDNSDomainNameValBase::SetNameText(CZuDVArray* val, const char* text)
{
    val->SetSize(0);
    if (!text) return;
    const std::string s(text);
    size_t start = 0;
    int32_t n = 0;
    for (;;) {
        const size_t dot = s.find('.', start);
        const bool last = dot == std::string::npos;
        const std::string piece = s.substr(start, last ? std::string::npos : dot - start);
        if (last && piece.empty()) break;
        val->SetSize(n + 1);
        CZuDV* label = val->GetElement(n++);
        if (label->IsCharStrKind()) static_cast<CZuDVCharStr*>(label)->SetChars(CZuCharString(piece.c_str()));
        if (last) break;
        start = dot + 1;
    }
}

namespace {

DWORD NameDisplayFlags(DWORD dispFlags)
{
    return (dispFlags & 0x1000) ? (dispFlags | 0x2000) : dispFlags;
}

} // namespace

CDNSDomainNameVal::CDNSDomainNameVal(CDNSDomainName* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVArray(dtd, creationFlags, parent, idx)
{
}

void CDNSDomainNameVal::FormatVal(CString& text, DWORD dispFlags) const
{
    CZuDVArray::FormatVal(text, NameDisplayFlags(dispFlags));
}

void CDNSDomainNameVal::ToVariant(VARIANT& var) const
{
    ZuSetVariantStr(GetNameText(), var);
}

BOOL CDNSDomainNameVal::FromStr(const char* text, CString*)
{
    SetNameText(this, text);
    return TRUE;
}

CString CDNSDomainNameVal::GetKindName() const
{
    return "domain name";
}

CDNSDomainNameFieldVal::CDNSDomainNameFieldVal(CDNSDomainName* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx,
                                               CZuBitString* storage, int32_t bitOffset)
    : CZuDVArrayField(dtd, creationFlags, parent, idx, storage, bitOffset)
{
}

void CDNSDomainNameFieldVal::FormatVal(CString& text, DWORD dispFlags) const
{
    CZuDVArrayField::FormatVal(text, NameDisplayFlags(dispFlags));
}

void CDNSDomainNameFieldVal::ToVariant(VARIANT& var) const
{
    ZuSetVariantStr(GetNameText(), var);
}

BOOL CDNSDomainNameFieldVal::FromStr(const char* text, CString*)
{
    SetNameText(this, text);
    return TRUE;
}

CString CDNSDomainNameFieldVal::GetKindName() const
{
    return "domain name";
}
