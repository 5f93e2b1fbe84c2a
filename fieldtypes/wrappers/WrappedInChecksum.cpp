#include "fieldtypes/wrappers/WrappedInChecksum.h"

#include "datatypes/encoding/DecodeErrors.h"
#include "foundation/containers/BlockPool.h"
#include "foundation/text/NumberHelpers.h"
#include "foundation/trace/Trace.h"
#include "stack/provider/DecodingContext.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

using namespace fieldtypes;

namespace {

int32_t MirrorBit(int32_t p)
{
    return p + 7 - 2 * (p % 8);
}

bool IsEmptyPos(const CZuEncRange& r)
{
    return r.first == -1 && r.last == -1;
}

// Writes the low bits of a number, most significant first, over bits [first, last] of octets.
void WriteBitsMsbFirst(BYTE* octets, int64_t first, int64_t last, uint64_t number)
{
    const int64_t width = last - first + 1;
    for (int64_t k = 0; k < width; ++k) {
        const int64_t bit = first + k;
        const int64_t shift = width - 1 - k;
        const bool set = shift < 64 && ((number >> shift) & 1);
        BYTE& o = octets[bit / 8];
        const BYTE mask = static_cast<BYTE>(0x80 >> (bit % 8));
        o = set ? static_cast<BYTE>(o | mask) : static_cast<BYTE>(o & ~mask);
    }
}

// Writes the placeholder over the bits [a, b] of the checksum member (bits [r.first, r.last] of
// the data) into the covered octets starting at bit first: whole octets at once where they are
// whole, else bit by bit.
void WritePlaceholder(BYTE* octets, int64_t first, const CZuEncRange& r, int64_t a, int64_t b, uint64_t placeholder)
{
    const int64_t width = static_cast<int64_t>(r.last) - r.first + 1;
    if (a == r.first && b == r.last && (a - first) % 8 == 0 && width % 8 == 0 && width <= 64) {
        BYTE* o = octets + (a - first) / 8;
        for (int64_t k = width - 8; k >= 0; k -= 8)
            *o++ = static_cast<BYTE>(placeholder >> k);
        return;
    }
    for (int64_t bit = a; bit <= b; ++bit) {
        const int64_t shift = width - 1 - (bit - r.first);
        const bool set = shift < 64 && ((placeholder >> shift) & 1);
        WriteBitsMsbFirst(octets, bit - first, bit - first, set ? 1 : 0);
    }
}

CZuIPChecksumTypes g_ipTypes;
ZuGetIPv6LastNextHeaderFn g_pfnLastNextHeader = nullptr;

} // namespace

namespace {

// The longest number form: 20 characters of a negative decimal, " (0x", 16 digits, ")".
constexpr size_t kNumberTextMax = 20 + 4 + 16 + 1;

// Writes the number form of ChecksumNumberText at p; returns its end.
char* WriteChecksumNumber(char* p, uint64_t n)
{
    p = std::to_chars(p, p + 20, static_cast<long long>(n)).ptr;
    *p++ = ' ';
    *p++ = '(';
    *p++ = '0';
    *p++ = 'x';
    p = std::to_chars(p, p + 16, n, 16).ptr;
    *p++ = ')';
    return p;
}

// The mismatch error's format cut at its two text arguments: the texts before, between and
// after them, taken from the format itself at compile time.
struct CMismatchFormat
{
    std::string_view head, middle, tail;
};

constexpr CMismatchFormat SplitMismatchFormat()
{
    const std::string_view f = ZuErrorFormatOf(ZU_ERR_INCORRECT_CHECKSUM);
    const size_t a = f.find("%s");
    const size_t b = f.find("%s", a + 2);
    return {f.substr(0, a), f.substr(a + 2, b - a - 2), f.substr(b + 2)};
}

constexpr CMismatchFormat kMismatch = SplitMismatchFormat();
// Nothing but the two arguments is formatted: the pieces hold no other conversion.
static_assert(kMismatch.head.find('%') == std::string_view::npos &&
              kMismatch.middle.find('%') == std::string_view::npos &&
              kMismatch.tail.find('%') == std::string_view::npos);

char* WritePiece(char* p, std::string_view piece)
{
    return std::copy(piece.begin(), piece.end(), p);
}

// The text buffers that kept mismatches released on this thread left behind, for the texts of
// the next ones: a frame with a wrong checksum after another writes its message and description
// into them instead of allocating both anew. Buffers past the bound go back to the heap.
struct CSpareTexts
{
    static constexpr size_t kMax = 8;
    std::string texts[kMax];
    size_t count = 0;
    ~CSpareTexts();
};

// Buffers released after the thread's spares are gone (by later destructors of the same thread)
// go straight to the heap.
thread_local bool t_spareTextsGone = false;

CSpareTexts::~CSpareTexts()
{
    t_spareTextsGone = true;
}

CSpareTexts* SpareTexts()
{
    if (t_spareTextsGone) return nullptr;
    thread_local CSpareTexts spares;
    return &spares;
}

// The mismatch kept in a decode entry's list: a plain value error in every respect that reads
// (its runtime class is its base's, a Clone or a thrown copy of it is a plain one). Its block
// comes from the thread's block lists, and its message and description start in spare buffers
// and give theirs back when the list releases it.
class CKeptChecksumMismatch final : public CZuExceptionDV
{
public:
    CKeptChecksumMismatch()
    {
        TakeSpare(PlainText());
        TakeSpare(m_strDescription.str());
    }
    ~CKeptChecksumMismatch() override
    {
        GiveSpare(PlainText());
        GiveSpare(m_strDescription.str());
    }
    CKeptChecksumMismatch(const CKeptChecksumMismatch&) = delete;
    CKeptChecksumMismatch& operator=(const CKeptChecksumMismatch&) = delete;

    static void* operator new(size_t size) { return ZuAllocPooledBlock(size); }
    static void operator delete(void* p, size_t size) noexcept { ZuFreePooledBlock(p, size); }

private:
    // The object is never const: its own message text may hand over its buffer.
    std::string& PlainText() { return const_cast<CString&>(GetPlainMessage()).str(); }

    static void TakeSpare(std::string& text)
    {
        CSpareTexts* s = SpareTexts();
        if (s && s->count > 0) text = std::move(s->texts[--s->count]);
    }
    static void GiveSpare(std::string& text) noexcept
    {
        // Only a buffer of its own is worth keeping (a short text lives inside the string).
        if (text.capacity() <= std::string().capacity()) return;
        CSpareTexts* s = SpareTexts();
        if (!s || s->count == CSpareTexts::kMax) return;
        text.clear();
        s->texts[s->count++] = std::move(text);
    }
};

} // namespace

std::string fieldtypes::ChecksumNumberText(uint64_t n)
{
    char text[kNumberTextMax];
    return std::string(text, WriteChecksumNumber(text, n));
}

void fieldtypes::SetChecksumMismatch(CZuExceptionDV& e, const CZuDV* val, uint64_t received, uint64_t computed)
{
    // The message as the code's format gives it with both number forms, written in one buffer.
    char text[kMismatch.head.size() + kMismatch.middle.size() + kMismatch.tail.size() + 2 * kNumberTextMax + 1];
    char* p = WritePiece(text, kMismatch.head);
    p = WriteChecksumNumber(p, received);
    p = WritePiece(p, kMismatch.middle);
    p = WriteChecksumNumber(p, computed);
    p = WritePiece(p, kMismatch.tail);
    *p = '\0';
    // The code with an empty message, then the text as both the message and the description.
    e.SetCodedMessage(ZU_ERR_INCORRECT_CHECKSUM, CString());
    e.SetMessageText(text);
    e.SetVal(val);
}

void CWrappedInChecksum::SetChecksumMember(const CZuValPath& path, ChecksumFn fn, const char* firstCovered,
                                           const char* lastCovered, int32_t verify, uint64_t placeholder,
                                           ChecksumAppliesFn applies, int32_t octStrOrder, int64_t alternative)
{
    m_pfnChecksum = fn;
    m_pfnApplies = applies;
    m_nOctStrOrder = octStrOrder;
    m_nPlaceholder = placeholder;
    m_nVerify = verify;
    m_path = path;
    m_firstCovered.Set(firstCovered ? firstCovered : "");
    m_lastCovered.Set(lastCovered ? lastCovered : "");
    m_nAlternativePresent = alternative == -1 ? 0 : 1;
    m_nAlternative = alternative == -1 ? 0 : static_cast<uint64_t>(alternative);
    // The member's descriptor: the path's steps lead through structures to it.
    m_pathIdx.clear();
    CZuDTDMembered* holder = GetChecksumStruct();
    CZuDTDMembered::CMbr* mbr = nullptr;
    for (int64_t i = 0; i < path.GetSize(); ++i) {
        const int32_t idx = holder ? holder->GetMbrIdxByName(path[i]) : -1;
        if (idx < 0) AfxThrowInvalidArgException();
        m_pathIdx.push_back(idx);
        mbr = &holder->GetMbr(idx);
        holder = mbr->pDTD ? mbr->pDTD->AsMembered() : nullptr;
    }
    if (!mbr) AfxThrowInvalidArgException();
    m_nIsOctStr = mbr->pDTD->AsOctetStr() ? 1 : 0;
    mbr->GetOrMakeAttrs().dwAttrs |= ZU_MBR_AUTOCALC | ZU_MBR_ATTR20;
}

CZuDV* CWrappedInChecksum::FindChecksumVal(CZuDV* val, bool create) const
{
    CZuDV* v = val;
    for (int32_t idx : m_pathIdx) {
        auto* sv = AsStructuredDV(v);
        if (!sv) return nullptr;
        v = create ? sv->GetOrCreateSubVal(idx, MbrCreationFlags(sv)) : sv->GetSubVal(idx);
        if (!v) return nullptr;
    }
    return v == val ? nullptr : v;
}

void CWrappedInChecksum::SetChecksumVal(CZuDV* cs, uint64_t number) const
{
    if (!m_nIsOctStr) {
        if (auto* iv = AsIntegerDV(cs)) iv->SetVal(static_cast<int64_t>(number));
        return;
    }
    auto* bits = AsBitsDV(cs);
    if (!bits) return;
    const UINT len = bits->GetLengthInBits();
    if (len > 64)
        ZuTrace("WARNING: CWrappedInChecksum::EncodeValSpecific(), csOctStr.GetLengthInBits()=%d",
                static_cast<int32_t>(len));
    const UINT n = len > 64 ? 64 : len;
    if (n > 0) bits->SetBits(0, number, n, m_nOctStrOrder);
}

int32_t CWrappedInChecksum::IsKeptAsDecoded(const CZuDV* val)
{
    const auto* opts = dynamic_cast<const CXSenderOptsWrappedInChecksum*>(val->GetXSenderOpts());
    return opts ? opts->m_nKeepAsDecoded : 0;
}

void CWrappedInChecksum::MarkKeptAsDecoded(CZuDV* val)
{
    if (!val->GetXSenderOpts()) val->SetXSenderOpts(val->GetDTD()->NewXSenderOpts());
    if (auto* opts = dynamic_cast<CXSenderOptsWrappedInChecksum*>(val->GetXSenderOpts())) opts->m_nKeepAsDecoded = 1;
}

void CWrappedInChecksum::EncodeValSpecific(const CZuDV* value, CZuBitString& out, DWORD flags) const
{
    const UINT start = out.GetLengthInBits();
    CZuDV* val = const_cast<CZuDV*>(value);
    CZuDV* cs = FindChecksumVal(val, true);
    bool compute = cs != nullptr && m_pfnChecksum != nullptr;
    if (compute && (flags & ZU_CS_NO_CHECKSUM)) compute = false;
    if (compute && (flags & ZU_CS_KEEP_ZERO) && !m_nIsOctStr) {
        const auto* iv = AsIntegerDV(cs);
        if (iv && !iv->IsUndefined() && iv->GetVal() == 0) compute = false;
    }
    if (compute && cs->GetRawData()) compute = false;
    if (compute && m_pfnApplies && !m_pfnApplies(val)) compute = false;
    if (compute && (flags & ZU_CS_PRESERVE) && (flags & ZU_CS_HONOUR_KEPT) && IsKeptAsDecoded(val)) compute = false;
    if (compute) SetChecksumVal(cs, m_nPlaceholder);

    EncodeInnerVal(val, out, flags);
    if (!compute) return;

    const CZuDTDStruct* st = GetChecksumStruct();
    const auto* sv = static_cast<const CZuDVStructured*>(val);
    int64_t first = start;
    int64_t last = out.GetLengthInBits();
    if (!m_firstCovered.IsEmpty()) {
        const int32_t mi = m_firstCovered.Resolve(st);
        const CZuDV* m = mi >= 0 ? sv->GetSubVal(mi) : nullptr;
        if (!m || IsEmptyPos(m->GetEncPos().valuePos)) return;
        first = m->GetEncPos().valuePos.first;
    }
    if (!m_lastCovered.IsEmpty()) {
        const int32_t mi = m_lastCovered.Resolve(st);
        const CZuDV* m = mi >= 0 ? sv->GetSubVal(mi) : nullptr;
        if (!m || IsEmptyPos(m->GetEncPos().valuePos)) return;
        last = static_cast<int64_t>(m->GetEncPos().valuePos.last) + 1;
    }
    first /= 8;
    last /= 8;
    if (last < first) return;
    const uint64_t c = m_pfnChecksum(out.GetData() + first, static_cast<int32_t>(last - first), val);
    SetChecksumVal(cs, c);
    const CZuEncRange r = cs->GetEncPos().valuePos;
    if (IsEmptyPos(r) || r.first < 0 || r.last < r.first) return;
    int32_t a = r.first;
    int32_t b = r.last;
    const int32_t order = m_nIsOctStr ? m_nOctStrOrder : (cs->GetDTD()->GetOrderCode() == 1 ? 1 : 0);
    if (order == 1) {
        const bool whole = a % 8 == 0 && (b + 1) % 8 == 0 && b / 8 > a / 8;
        if (!whole) {
            a = MirrorBit(a);
            b = MirrorBit(b);
            if (a > b) std::swap(a, b);
        }
    }
    const int32_t width = std::min(b - a + 1, 64);
    if (width > 0) out.SetBits(static_cast<UINT>(a), c, static_cast<UINT>(width), order);
}

void CWrappedInChecksum::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
{
    const int32_t start = pos;
    try {
        DecodeInnerVal(val, in, pos, flags);
    } catch (const CException&) {
        if (flags & ZU_CS_PRESERVE) MarkKeptAsDecoded(val);
        throw;
    }
    if (!m_nVerify || !m_pfnChecksum) return;
    if (m_pfnApplies && !m_pfnApplies(val)) {
        ZuTrace("WARNING: CWrappedInChecksum::DecodeValSpecific(), '%s' not calculated and not checked",
                static_cast<const char*>(m_path.ToStr()));
        return;
    }
    const CZuDV* cs = FindChecksumVal(val, false);
    if (!cs || IsEmptyPos(cs->GetEncPos().valuePos)) {
        ZuTrace("CWrappedInChecksum::DecodeValSpecific(): encpos.IsEmpty()-1");
        return;
    }
    uint64_t received = 0;
    if (m_nIsOctStr) {
        const auto* bits = AsBitsDV(cs);
        const UINT len = bits ? bits->GetLengthInBits() : 0;
        if (len > 64)
            ZuTrace("WARNING: CWrappedInChecksum::DecodeValSpecific(), csOctStr.GetLengthInBits()=%d",
                    static_cast<int32_t>(len));
        if (len > 0) received = bits->GetBits(0, len > 64 ? 64 : len, m_nOctStrOrder);
    } else if (const auto* iv = AsIntegerDV(cs)) {
        received = static_cast<uint64_t>(iv->GetVal());
    }

    const CZuDTDStruct* st = GetChecksumStruct();
    const auto* sv = static_cast<const CZuDVStructured*>(val);
    int64_t first = start;
    int64_t last = pos;
    if (!m_firstCovered.IsEmpty()) {
        const int32_t mi = m_firstCovered.Resolve(st);
        const CZuDV* m = mi >= 0 ? sv->GetSubVal(mi) : nullptr;
        if (!m || IsEmptyPos(m->GetEncPos().valuePos)) {
            ZuTrace("CWrappedInChecksum::DecodeValSpecific(): encpos.IsEmpty()-2");
            return;
        }
        first = m->GetEncPos().valuePos.first;
    }
    if (!m_lastCovered.IsEmpty()) {
        const int32_t mi = m_lastCovered.Resolve(st);
        const CZuDV* m = mi >= 0 ? sv->GetSubVal(mi) : nullptr;
        if (!m || IsEmptyPos(m->GetEncPos().valuePos)) {
            ZuTrace("CWrappedInChecksum::DecodeValSpecific(): encpos.IsEmpty()-3");
            return;
        }
        last = static_cast<int64_t>(m->GetEncPos().valuePos.last) + 1;
    }
    if (first % 8 || last % 8) {
        ZuTrace("CWrappedInChecksum::DecodeValSpecific(): pos0=%d, pos1=%d", static_cast<int32_t>(first),
                static_cast<int32_t>(last));
        return;
    }
    if (last / 8 < first / 8) {
        ZuTrace("CWrappedInChecksum::DecodeValSpecific(): pos1=%d < pos0=%d", static_cast<int32_t>(last / 8),
                static_cast<int32_t>(first / 8));
        return;
    }
    // The covered octets with the placeholder over the checksum member; the received bits stay
    // untouched.
    const int64_t o0 = first / 8;
    const int64_t count = last / 8 - o0;
    if (o0 + count > static_cast<int64_t>(in.GetLengthInBytes())) return;
    thread_local std::vector<BYTE> scratch;
    scratch.assign(in.GetData() + o0, in.GetData() + o0 + count);
    const CZuEncRange r = cs->GetEncPos().valuePos;
    const int64_t a = std::max<int64_t>(r.first, first);
    const int64_t b = std::min<int64_t>(r.last, last - 1);
    // The placeholder's bits that fall inside the covered stretch, in bit order 0.
    if (a <= b) WritePlaceholder(scratch.data(), first, r, a, b, m_nPlaceholder);
    const uint64_t computed = m_pfnChecksum(scratch.data(), static_cast<int32_t>(count), val);
    if (computed == received) return;
    if (flags & ZU_CS_PRESERVE) MarkKeptAsDecoded(val);
    if (m_nAlternativePresent && (received == m_nAlternative || computed == m_nAlternative)) return;
    // A frame decoded on its own keeps the mismatch in its decoding's error list without the cost
    // of unwinding (made where the list keeps it, not copied there); a nested one throws it to the
    // level that decides.
    if (ZuCanDeferEntryValueError(val, ZuErr::badChecksum)) {
        auto kept = std::make_unique<CKeptChecksumMismatch>();
        fieldtypes::SetChecksumMismatch(*kept, val, received, computed);
        return ZuKeepEntryValueError(val, std::move(kept));
    }
    CZuExceptionDV mismatch;
    fieldtypes::SetChecksumMismatch(mismatch, val, received, computed);
    throw mismatch;
}

// The IP family's checksum functions.

void ZuSetIPChecksumTypes(const CZuIPChecksumTypes& types)
{
    g_ipTypes = types;
}

const CZuIPChecksumTypes& ZuGetIPChecksumTypes()
{
    return g_ipTypes;
}

void ZuSetGetIPv6LastNextHeaderHook(ZuGetIPv6LastNextHeaderFn fn)
{
    g_pfnLastNextHeader = fn;
}

CZuDV* GetIPv6LastNextHeader(CZuDV* ipv6Header)
{
    if (g_pfnLastNextHeader) return g_pfnLastNextHeader(ipv6Header);
    auto* sv = AsStructuredDV(ipv6Header);
    if (sv == nullptr) return nullptr;
    // The last extension header's "Next Header" (none when its kind has none), else the header's own.
    const int32_t extIdx = sv->FindMbrIdx("Extension Headers");
    if (auto* ext = ZuAsArrayDV(extIdx >= 0 ? sv->GetSubVal(extIdx) : nullptr); ext && ext->GetSize() > 0) {
        CZuDV* last = ext->GetElement(ext->GetSize() - 1);
        CZuDV* chosen = last;
        if (auto* u = ZuAsUnionDV(last)) chosen = u->GetChosenVal();
        auto* cs = AsStructuredDV(chosen);
        const int32_t nh = cs ? cs->FindMbrIdx("Next Header") : -1;
        return nh >= 0 ? cs->GetSubVal(nh) : nullptr;
    }
    return sv->GetSubValByName("Next Header");
}

uint64_t InternetChecksumCallback(const BYTE* octets, int32_t count, const CZuDV* /*val*/)
{
    return ZuInetChecksum(octets, count, 0);
}

uint64_t TCPChecksumCallback(const BYTE* octets, int32_t count, const CZuDV* val)
{
    return CPr_IP::InternetChecksumWithPseudoHeader(octets, count, val, nullptr, 0);
}

uint64_t UDPChecksumCallback(const BYTE* octets, int32_t count, const CZuDV* val)
{
    return CPr_IP::InternetChecksumWithPseudoHeader(octets, count, val, "Length", 1);
}

namespace {

// Adds the big-endian 16-bit words of an address value to a sum.
void AddAddressWords(DWORD& sum, const CZuDV* addr)
{
    const auto* bits = AsBitsDV(addr);
    const BYTE* p = bits->GetData();
    const UINT n = bits->GetLengthInBytes();
    for (UINT i = 0; i + 1 < n; i += 2)
        sum += static_cast<DWORD>(p[i] << 8 | p[i + 1]);
}

// A member of a structured value by name; the index is kept per descriptor, slot and thread, for
// the last few descriptors of each slot (IPv4 and IPv6 headers come in turn).
CZuDV* MbrByName(const CZuDVStructured* v, const char* name, int slot)
{
    struct CEntry
    {
        const CZuDTDMembered* dtd = nullptr;
        int32_t count = -1;
        int32_t idx = -1;
    };
    constexpr int kWays = 4;
    thread_local CEntry cache[4][kWays];
    thread_local int next[4];
    if (!v) return nullptr;
    const CZuDTDMembered* dtd = v->GetMemberedDTD();
    if (!dtd) return nullptr;
    const int32_t count = dtd->GetMbrCount();
    CEntry* ways = cache[slot];
    for (int w = 0; w < kWays; ++w)
        if (ways[w].dtd == dtd && ways[w].count == count) return ways[w].idx >= 0 ? v->GetSubVal(ways[w].idx) : nullptr;
    CEntry& c = ways[next[slot]];
    next[slot] = (next[slot] + 1) % kWays;
    c = CEntry{dtd, count, dtd->GetMbrIdxByName(name)};
    return c.idx >= 0 ? v->GetSubVal(c.idx) : nullptr;
}

int32_t AddressSize(const CZuDV* addr)
{
    const auto* bits = AsBitsDV(addr);
    return bits ? static_cast<int32_t>(bits->GetLengthInBytes()) : 0;
}

int64_t IntOf(const CZuDV* v)
{
    const auto* iv = AsIntegerDV(v);
    if (!iv || iv->IsUndefined()) throw CZuExceptionDV(v, ZU_ERR_UNDEFINED_VALUE);
    return iv->GetVal();
}

} // namespace

WORD CPr_IP::InternetChecksumWithPseudoHeader(const BYTE* octets, int32_t count, const CZuDV* val, const char* lenMbr,
                                              int32_t zeroAsOnes)
{
    CZuPDUNode* node = GetCurrentPDUNode();
    if (!node || !node->GetValue()) return 0;
    CZuDV* lower = node->GetValue();
    DWORD sum = 0;
    try {
        int64_t L = count;
        if (lenMbr && *lenMbr) {
            const auto* sv = AsStructuredDV(val);
            L = IntOf(MbrByName(sv, lenMbr, 3));
        }
        // Inside ESP (without encryption) the IP header further below gives the addresses and
        // the trailer's "Next Header" the protocol.
        // Below AH likewise, with AH's own "Next Header".
        int64_t espProtocol = -1;
        const bool inESP = g_ipTypes.pESPPacket && lower->GetDTD() == g_ipTypes.pESPPacket;
        const bool inAH = g_ipTypes.pAHPacket && lower->GetDTD() == g_ipTypes.pAHPacket;
        if (inESP || inAH) {
            const CZuDV* nh = nullptr;
            if (inAH)
                nh = AsStructuredDV(lower)->GetSubValByName("Next Header");
            else if (const auto* trailer = AsStructuredDV(AsStructuredDV(lower)->GetSubValByName("Trailer")))
                nh = trailer->GetSubValByName("Next Header");
            if (nh) {
                espProtocol = IntOf(nh);
                for (CZuPDUNode* n = node->GetParent(); n; n = n->GetParent()) {
                    CZuDV* v = n->GetValue();
                    if (v && (v->GetDTD() == g_ipTypes.pIPv4Header || v->GetDTD() == g_ipTypes.pIPv6Header)) {
                        lower = v;
                        break;
                    }
                }
            }
        }
        const CZuDTD* dtd = lower->GetDTD();
        auto* lv = AsStructuredDV(lower);
        if (lv && dtd == g_ipTypes.pIPv4Header) {
            const CZuDV* src = MbrByName(lv, "Source Address", 0);
            const CZuDV* dst = MbrByName(lv, "Destination Address", 1);
            if (AddressSize(src) == 4 && AddressSize(dst) == 4) {
                AddAddressWords(sum, src);
                AddAddressWords(sum, dst);
                sum +=
                    static_cast<DWORD>((espProtocol >= 0 ? espProtocol : IntOf(MbrByName(lv, "Protocol", 2))) & 0xFFFF);
                sum += static_cast<DWORD>(L & 0xFFFF);
            } else {
                ZuTrace("WARNING: CPr_IP::InternetChecksumWithPseudoHeader(), src.GetSize()=%d, dst.GetSize()=%d",
                        AddressSize(src), AddressSize(dst));
                sum = 0;
            }
        } else if (lv && dtd == g_ipTypes.pIPv6Header) {
            const CZuDV* src = MbrByName(lv, "Source Address", 0);
            const CZuDV* dst = MbrByName(lv, "Destination Address", 1);
            const CZuDV* lnh = espProtocol >= 0 ? nullptr : GetIPv6LastNextHeader(lower);
            if (AddressSize(src) == 16 && AddressSize(dst) == 16 && (lnh || espProtocol >= 0)) {
                AddAddressWords(sum, src);
                AddAddressWords(sum, dst);
                sum += static_cast<DWORD>(L & 0xFFFF);
                sum += static_cast<DWORD>((static_cast<uint64_t>(L) >> 16) & 0xFFFF);
                sum += static_cast<DWORD>((espProtocol >= 0 ? espProtocol : IntOf(lnh)) & 0xFF);
            } else {
                ZuTrace("WARNING: CPr_IP::InternetChecksumWithPseudoHeader(), src.GetSize()=%d, dst.GetSize()=%d, "
                        "lnh=%p",
                        AddressSize(src), AddressSize(dst), static_cast<const void*>(lnh));
            }
        } else if (dtd && (dtd == g_ipTypes.pDataRequest || dtd == g_ipTypes.pDataIndication)) {
            ZuTrace("WARNING: CPr_IP::InternetChecksumWithPseudoHeader(), not supported yet: extract IPv4/IPv6 "
                    "pseudo-header from TCP/IP Control primitives, needed for TCP, UDP and ICMPv6 checksum "
                    "calculation - e.g., in case of raw socket exchange");
        }
    } catch (const CExceptionEx& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
        ZuTrace("WARNING: CPr_IP::InternetChecksumWithPseudoHeader(), catch (CExceptionEx *e)=%s",
                static_cast<const char*>(e.GetDescription()));
        return 0;
    }
    const WORD c = ZuInetChecksum(octets, count, sum);
    if (zeroAsOnes && c == 0) return 0xFFFF;
    return c;
}
