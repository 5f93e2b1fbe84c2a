// Reassembly of segmented SDUs: the SDUs of one lower PDU become the SDUs handed to the upper
// PCO. Each host's SDU goes through the owner PCO's segmentation rule: its stream is identified,
// retransmitted, old and keep-alive pieces are recognised, the stream's state is kept across
// messages, pieces are collected (in arrival order, by sequence number, or placed by their
// offset) until an SDU completes, and byte streams are split by the length callback. Every
// piece's outcome is remembered per message and in the result record, so that decoding the same
// message again, or replaying it, gives the same SDUs without touching the stream states.
#include "stack/reassembly/Reassembly.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/paths/ScratchList.h"
#include "datatypes/values/Equality.h"
#include "foundation/trace/Trace.h"
#include "stack/provider/ValueCopies.h"
#include "stack/reassembly/PooledAllocator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <span>

namespace {
thread_local int32_t t_lengthProbes = 0;
} // namespace

bool ZuIsLengthProbe()
{
    return t_lengthProbes > 0;
}

CZuLengthProbeScope::CZuLengthProbeScope()
{
    ++t_lengthProbes;
}

CZuLengthProbeScope::~CZuLengthProbeScope()
{
    --t_lengthProbes;
}

namespace {

constexpr DWORD kFindId = ZU_FIND_NO_COND_CREATE | ZU_FIND_CACHE_PATTERNS | ZU_FIND_FIRST;

// Kind bits of a segmentation rule.
constexpr int32_t kSequenced = 0x01;
constexpr int32_t kKeepState = 0x02;
constexpr int32_t kDescending = 0x04;
constexpr int32_t kKeepAlive = 0x08;
constexpr int32_t kReorder = 0x10;
constexpr int32_t kGapRestart = 0x20;
constexpr int32_t kLastOnData = 0x40;
constexpr int32_t kEmptyInHistory = 0x80;

// Serial-number arithmetic: a - b modulo 2^width, as a signed number of the field's half range.
// Fields of 63 bits and more (and descending numbers) compare as plain numbers.
int64_t SeqDiff(int64_t a, int64_t b, int32_t width)
{
    if (width <= 0 || width >= 63) return a - b;
    const uint64_t mask = (uint64_t(1) << width) - 1;
    const uint64_t d = (static_cast<uint64_t>(a) - static_cast<uint64_t>(b)) & mask;
    return (d >> (width - 1)) ? static_cast<int64_t>(d) - static_cast<int64_t>(mask) - 1 : static_cast<int64_t>(d);
}

int64_t SeqAdd(int64_t a, int64_t n, int32_t width)
{
    if (width <= 0 || width >= 63) return a + n;
    return static_cast<int64_t>((static_cast<uint64_t>(a) + static_cast<uint64_t>(n)) & ((uint64_t(1) << width) - 1));
}

// The bits of an SDU part: characters at 8 bits each, bit strings as they are, other values in
// their encoding.
void AppendPartBits(const CZuDV* part, CZuBitString& out)
{
    if (auto* c = part->GetDTD()->AsCharStr() ? dynamic_cast<const CZuDVCharStr*>(part) : nullptr) {
        const CZuCharString& chars = c->GetChars();
        for (int32_t i = 0; i < chars.GetLength(); ++i)
            out.AppendBits(static_cast<ULONGLONG>(chars.GetAt(i)) & 0xFF, 8, 0);
        return;
    }
    if (const CZuBitString* bits = CZuDVRef(part, 1).AsBitString()) {
        if (out.GetLengthInBits() == 0)
            out = *bits;
        else
            out.Append(*bits, 0);
        return;
    }
    CZuBitString enc;
    part->Encode(enc, 0);
    out.Append(enc, 0);
}

// The bits of an SDU part that goes up as it is: a bit or octet string holding its own bytes is
// looked into, not copied (the lower value stays in the tree, unchanged, while its SDUs are
// decoded, and whatever keeps an SDU longer copies it); other parts as above.
void ViewPartBits(const CZuDV* part, CZuBitString& out)
{
    if (!part->GetDTD()->AsCharStr())
        if (CZuBitString* bits = CZuDVRef(part, 1).AsBitString(); bits && !bits->GetParent()) {
            out.SetView(bits, 0);
            out.SetBitLength(bits->GetLengthInBits());
            return;
        }
    AppendPartBits(part, out);
}

// The encoding position of a part, with both bounds moved forward when the part holds fewer bits
// than its span.
CZuEncPosRec PartPosition(const CZuDV* part, UINT bitLength)
{
    CZuEncPosRec rec;
    if (!part->HasEncPos()) return rec;
    const CZuEncRange r = part->GetEncPos().valuePos;
    if (r.first < 0 || r.last < 0) return rec;
    rec.dwFlags = r.kind;
    rec.nStart = r.first;
    rec.nEnd = r.last;
    int64_t span = static_cast<int64_t>(r.last) - r.first;
    if (!(r.kind & 0x4)) span += 1;
    if (r.kind & 0x8) span -= 1;
    if (static_cast<int64_t>(bitLength) < span) {
        const int32_t move = static_cast<int32_t>(span - bitLength);
        rec.nStart += move;
        rec.nEnd += move;
    }
    return rec;
}

// ExtractBits into a string of its own (no view) that the source does not look into: on octet
// bounds, the octets are copied straight in, without the buffer ExtractBits copies through in
// case the two strings share their bytes; else ExtractBits itself.
void CopyBits(const CZuBitString& bits, UINT from, UINT count, CZuBitString& out)
{
    bool apart = &bits != &out && !out.GetParent();
    for (const CZuBitString* p = bits.GetParent(); apart && p; p = p->GetParent())
        apart = p != &out;
    if (!apart || from % 8 != 0 || count % 8 != 0 || bits.GetFirstBit() != 0 || out.GetBitOffset() % 8 != 0 ||
        uint64_t(from) + count > bits.GetLengthInBits()) {
        bits.ExtractBits(from, out, count);
        return;
    }
    out.SetBitLength(count, -1);
    if (count != 0) std::memcpy(out.GetData(), bits.GetData() + from / 8, count / 8);
}

// The most ranges a thread keeps room for between splits.
constexpr size_t kMaxKeptRanges = 4096;

CZuBitString Slice(const CZuBitString& bits, UINT from, UINT count)
{
    CZuBitString out;
    if (count) CopyBits(bits, from, count, out);
    return out;
}

// Splits a stream with the length callback from position 0. The SDU ranges go to ranges; answers
// where the bits left over start. skipped tells that the callback skipped bits.
UINT SplitStream(const CZuPCO::CTransformer* t, const CZuBitString& stream, std::vector<std::pair<UINT, UINT>>& ranges,
                 bool& skipped, const std::pair<int32_t, int32_t>* first = nullptr)
{
    const CZuPCO::CTransformer::CLengthCallback cb = t->GetLengthCallback();
    const UINT len = stream.GetLengthInBits();
    UINT pos = 0;
    while (pos < len) {
        int32_t next = static_cast<int32_t>(pos);
        // The answer for the start, when the caller has it already (the callback is asked once
        // for each unit: callbacks that note what they cut count it once).
        const int32_t answer = pos == 0 && first ? (next = first->second, first->first) : cb(t, stream, next);
        if (answer == 0) {
            if (next != static_cast<int32_t>(pos)) ZuTrace("WARNING: segMangler moved pos while returning smrNOTHING");
            break;
        }
        if (next <= static_cast<int32_t>(pos) || static_cast<UINT>(next) > len || (answer != 1 && answer != 2)) {
            ZuTrace("WARNING: segMangler answered %d with position %d at %u of %u bits; the rest is left", answer, next,
                    pos, len);
            break;
        }
        if (answer == 1)
            skipped = true;
        else
            ranges.emplace_back(pos, static_cast<UINT>(next));
        pos = static_cast<UINT>(next);
    }
    return pos;
}

// The shared bits of a piece, in a block of the thread's lists: a piece kept in a stream's history
// or pending list holds them across messages, the others drop them when the piece is done.
template <class... A> std::shared_ptr<CZuBitString> NewPieceBits(A&&... args)
{
    return std::allocate_shared<CZuBitString>(CZuPooledAllocator<CZuBitString>(), std::forward<A>(args)...);
}

// Everything known about one piece while it is worked on.
struct CPiece
{
    const CZuDV* pHost = nullptr;
    // The piece's bits, made for pieces that go through a segmentation rule (the others go up
    // as their parts).
    std::shared_ptr<CZuBitString> pBits;
    CZuEncPosRec pos;
    int32_t nNumber = -1;
    CZuSDUIdxInMsg idx;
    int64_t nSeq = -1;
    int32_t nSeqWidth = 0;
    bool bFirst = false;
    bool bLast = false;
};

// The scratch keys of the thread (their component lists keep their capacity between pieces);
// a nested reassembly takes the next one.
class CScratchStream
{
public:
    CScratchStream()
    {
        std::vector<std::unique_ptr<CZuSegStream>>& pool = Pool();
        if (pool.size() <= Depth()) pool.push_back(std::make_unique<CZuSegStream>());
        m_pStream = pool[Depth()++].get();
    }
    ~CScratchStream()
    {
        m_pStream->Reset(0);
        --Depth();
    }
    CScratchStream(const CScratchStream&) = delete;
    CScratchStream& operator=(const CScratchStream&) = delete;
    CZuSegStream& Get() { return *m_pStream; }

private:
    static size_t& Depth()
    {
        thread_local size_t depth = 0;
        return depth;
    }
    static std::vector<std::unique_ptr<CZuSegStream>>& Pool()
    {
        thread_local std::vector<std::unique_ptr<CZuSegStream>> pool;
        return pool;
    }
    CZuSegStream* m_pStream;
};

// The value a path reaches from a value, read-only. One-step paths that name a member of a
// structure take the member's index from a per-thread table of slots keyed by path and
// descriptor (the identity and sequence paths of a rule are looked up on every piece); a slot
// holds the last pair that fell on it.
const CZuDV* FindIdentityValue(const CZuDV* from, const CZuValPath& path)
{
    const CZuDTDStruct* st = path.GetSize() == 1 ? from->GetDTD()->AsStruct() : nullptr;
    if (!st) return CZuDVRef(from, 1).FindByPath(path, kFindId);
    struct CSlot
    {
        const CZuValPath* pPath = nullptr;
        const CZuDTDStruct* pStruct = nullptr;
        int32_t nIdx = -1;
    };
    constexpr size_t kSlots = 256;
    thread_local std::array<CSlot, kSlots> slots;
    const CString& step = path[0];
    const uintptr_t mix = (reinterpret_cast<uintptr_t>(&path) >> 3) * 31 + (reinterpret_cast<uintptr_t>(st) >> 3);
    CSlot& slot = slots[(mix ^ (mix >> 8)) % kSlots];
    // A slot is used only when the member there still has exactly that name.
    if (slot.pPath != &path || slot.pStruct != st || slot.nIdx >= st->GetMbrCount() ||
        std::strcmp(st->GetMbr(slot.nIdx).ident.GetIdText(), step) != 0) {
        // Only plain member names are kept (a step may also be a pattern).
        bool plain = !step.IsEmpty();
        for (const char* c = step; plain && *c; ++c)
            plain = std::isalnum(static_cast<unsigned char>(*c)) || *c == '_' || *c == ' ';
        const int32_t idx = plain ? st->GetMbrIdxByName(step) : -1;
        if (idx < 0 || idx >= st->GetMbrCount() || std::strcmp(st->GetMbr(idx).ident.GetIdText(), step) != 0)
            return CZuDVRef(from, 1).FindByPath(path, kFindId);
        slot = CSlot{&path, st, idx};
    }
    return from->GetSubValAt(slot.nIdx);
}

} // namespace

bool CZuPCO::CTransformer::ComputeSegStream(int32_t ruleIdx, int32_t key, const CZuDV* host, const CZuDV* lower,
                                            CZuPDUNode* chain, CZuSegStream& stream, int64_t& seq,
                                            int32_t& seqWidth) const
{
    const CZuSegRules& rule = m_pOwner->GetSegRules()[ruleIdx];
    stream.Reset(key);
    seq = -1;
    seqWidth = 0;
    auto addComponents = [&stream](const CZuSegStreamIdPaths& paths, const CZuDV* from) {
        for (const CZuValPath& p : paths) {
            const CZuDV* v = FindIdentityValue(from, p);
            if (!v) continue;
            const CZuDTD* dtd = v->GetDTD();
            const CZuDTD* plainType = nullptr;
            try {
                // Numbers tell their undefined state by their flag; other kinds by comparing. A bit
                // or octet string without raw data, of a type compatible with itself, compares as
                // its bits, which raises nothing: it needs no comparison.
                if (dtd->AsInteger()) {
                    if (!(v->GetFlags() & ZU_DV_DEFINED)) throw CZuExceptionDV(v, ZU_ERR_UNDEFINED_VALUE);
                } else if (!v->IsFieldedKind() || v->HoldsRawData() || !dtd->IsCompatibleWith(dtd)) {
                    ZuIsEqual(v, v, 0);
                } else {
                    plainType = dtd;
                }
            } catch (const CZuExceptionDV& e) {
                if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
                ZuTrace("WARNING: AddSegmentationStreamComponents(), component '%s' exception, must be undefined",
                        static_cast<const char*>(p.ToStr()));
                return false;
            }
            stream.AddComponentOfType(v, plainType);
        }
        return true;
    };
    if (!addComponents(rule.m_pduIdPaths, lower) || !addComponents(rule.m_hostIdPaths, host)) return false;
    if (!rule.m_seqPath.IsEmpty()) {
        const CZuDV* s = FindIdentityValue(host, rule.m_seqPath);
        const CZuDTDInteger* intDTD = s ? s->GetDTD()->AsInteger() : nullptr;
        if (s && (!intDTD || (s->GetFlags() & ZU_DV_DEFINED))) {
            seq = intDTD ? static_cast<const CZuDVInteger*>(s)->GetVal() : CZuDVRef(s, 1).GetVal64();
            if (intDTD) seqWidth = intDTD->GetBitWidth();
            if (rule.m_nKind & kDescending) {
                seq = INT64_MAX - seq;
                seqWidth = 64;
            }
        }
    }
    for (CZuPDUNode* node = chain; node; node = node->GetParent()) {
        const CZuDV* v = node->GetValue();
        if (!v) continue;
        const CZuDTD* dtd = v->GetDTD();
        for (const CZuSegStreamIdExtender& ext : m_pOwner->GetSegStreamIdExtenders())
            if (ext.GetPCO() && ext.GetPCO()->FindRegisteredTypeOf(dtd) && ext.AppliesToType(dtd))
                if (!addComponents(ext.GetPaths(), v)) return false;
    }
    return true;
}

namespace {

// The work on the SDUs of one lower PDU.
class CReassembler
{
public:
    CReassembler(const CZuPCO::CTransformer* t, const CZuReassembleIn& in, CZuReassembleOut& out)
        : m_t(t), m_in(in), m_out(out), m_owner(t->GetOwner()), m_key(t->GetSDUCacheKey()),
          m_bRecord((in.dwDecodeFlags & ZU_DECODE_RECORD_SEGPOS) != 0)
    {
    }

    // One host's SDU through its rule.
    void Piece(CPiece& piece, const CZuSegRules* rule, int32_t ruleIdx);

private:
    // A new SDU for the upper PCO; answers its bits to fill.
    CZuBitString& NewSDU(const CZuEncPosRec& pos, int32_t number, CZuSegPositions segPos, int32_t anomaly)
    {
        CZuReassembledSDU& sdu = m_out.sdus.emplace_back();
        sdu.pos = pos;
        sdu.nNumber = number;
        sdu.nAnomaly = anomaly;
        if (m_bRecord) sdu.segPositions = std::move(segPos);
        ++m_nEmitted;
        return sdu.parts.emplace_back();
    }
    void Emit(const CZuBitString& bits, const CZuEncPosRec& pos, int32_t number, CZuSegPositions segPos,
              int32_t anomaly)
    {
        NewSDU(pos, number, std::move(segPos), anomaly) = bits;
    }
    int32_t NumberAfter(int64_t prefixBits, int64_t consumed) const
    {
        if (m_p->nNumber < 0) return -1;
        return static_cast<int32_t>(std::max<int64_t>(m_p->nNumber + prefixBits - consumed, 0));
    }
    CZuSegPos PiecePos(int32_t offsetInSDU) const
    {
        return CZuSegPos{m_p->idx.nVisit, m_p->idx.nSDU,
                         m_in.nMsgNum,    0,
                         offsetInSDU,     static_cast<int32_t>((*m_p->pBits).GetLengthInBits())};
    }
    // Splits a stream (prefix + piece) with the length callback and emits its SDUs; answers where
    // the bits left over start.
    // first: the callback's answer and position for the start, when known.
    UINT SplitAndEmit(const CZuBitString& stream, UINT prefixBits, const CZuSegPositions& positions, int32_t anomaly,
                      const std::pair<int32_t, int32_t>* first = nullptr);
    // Emits prefix + piece + suffix as the SDU(s) of a piece seen before.
    void EmitStored(const CZuBitString& prefix, const CZuBitString* suffix, const CZuSegPositions& positions);
    // Whether the data before a piece are remembered (for the per-message cache or the result).
    bool KeepsPrefixes() const { return m_in.p1MsgCache || m_in.pResult; }
    // Steps 6 and 7: the piece against the stream's state.
    void Live(const CZuSegRules& rule);
    void Anomalous(const CZuSegRules& rule);
    void CollectPlain(const CZuSegRules& rule, CZuReassCache::CSDUCache& st, bool restart);
    // suffix: data after the piece that join the stream with it (pieces that waited for it).
    void CollectByCallback(const CZuSegRules& rule, CZuReassCache::CSDUCache& st, bool restart,
                           const CZuBitString* suffix = nullptr);
    void CollectByOffset(const CZuSegRules& rule, CZuReassCache::CSDUCache& st);
    void CollectReordered(const CZuSegRules& rule, CZuReassCache::CSDUCache& st);
    void CollectPlaced(const CZuSegRules& rule, CZuReassCache::CSDUCache& st);
    // Byte streams split by the length callback that lose data: the piece after a gap, a piece
    // that belongs to the message in progress before it, a late piece into the gap.
    void OpenGap(const CZuSegRules& rule, CZuReassCache::CSDUCache& st);
    void GapTail(const CZuSegRules& rule, CZuReassCache::CSDUCache& st);
    void FillGap(const CZuSegRules& rule, CZuReassCache::CSDUCache& st);
    void JoinGap(const CZuSegRules& rule, CZuReassCache::CSDUCache& st);
    // The piece goes on where the message in progress ends (toEnd units into it), or waits with
    // the gap's data when that lies beyond it.
    void ResumeOrWait(const CZuSegRules& rule, CZuReassCache::CSDUCache& st, int64_t toEnd);
    // Where the message in progress ends (a sequence number), or -1.
    int64_t MessageEnd(const CZuBitString& before, int64_t from, int64_t unit) const;
    // The mark for data lost before the piece's SDUs, or joined after them.
    void MarkPartial() { m_bPartial = m_bMarkedPartial = true; }
    // A piece kept for later: no SDU, the state changed.
    void KeptForLater()
    {
        m_bKeptInPlace = true;
        if (m_in.p1MsgCache && m_p->pBits->GetLengthInBits())
            m_in.p1MsgCache->AddPDUPos(CZuPDUPosInMsg{m_owner, m_p->idx.nVisit});
    }
    int64_t Units(const CZuSegRules& rule, UINT bits) const
    {
        return (static_cast<int64_t>(bits) + rule.m_nSeqUnitBits - 1) / rule.m_nSeqUnitBits;
    }
    // Drops the piece's leading bits that the stream has already: its data and position start
    // after them.
    void DropOverlap(UINT cut)
    {
        const UINT bits = m_p->pBits->GetLengthInBits();
        m_p->pBits = NewPieceBits(Slice(*m_p->pBits, cut, bits - cut));
        if (m_p->pos.nStart >= 0) m_p->pos.nStart += static_cast<int32_t>(cut);
        m_nOverlapBits = cut;
    }
    // Equal bits: a retransmission of the earlier copy; else traced and anomalous.
    bool IsRetransmissionOf(const CZuSegment& earlier);
    void Bookkeeping(bool sequenced);

    const CZuPCO::CTransformer* m_t;
    const CZuReassembleIn& m_in;
    CZuReassembleOut& m_out;
    const CZuPCO* m_owner;
    CZuPCO::CTransformer::CSDUCacheKey m_key;
    bool m_bRecord;

    // The piece at work.
    CPiece* m_p = nullptr;
    CZuSegStream* m_stream = nullptr;
    // The key of the piece's stream state in the cross-message cache (owning its components),
    // while the state is there.
    const CZuSegStream* m_pStateKey = nullptr;
    int32_t m_nEmitted = 0;
    bool m_bPartial = false;
    // The reassembled-or-partial mark was set for a reason the piece's SDUs do not show (data lost
    // before them, or data of later pieces joined after them): the piece's records keep it.
    bool m_bMarkedPartial = false;
    bool m_bRetrans = false;
    bool m_bKeptInPlace = false;
    UINT m_nOverlapBits = 0;
    CZuSDUPos m_retransSource;
    CZuBitString m_prefix; // data before the piece in its SDU
    CZuBitString m_suffix; // data after the piece (pieces placed by offset)
    bool m_bHasSuffix = false;
    // What the length callback noted while it cut the piece's stream (empty: nothing).
    std::string m_callbackNotes;
    CZuSegPositions m_sduPositions;
};

UINT CReassembler::SplitAndEmit(const CZuBitString& stream, UINT prefixBits, const CZuSegPositions& positions,
                                int32_t anomaly, const std::pair<int32_t, int32_t>* first)
{
    // The ranges go to a list of the thread's, given back when it has grown large.
    CZuScratchVector<std::pair<UINT, UINT>> scratch;
    std::vector<std::pair<UINT, UINT>>& ranges = *scratch;
    struct CBound
    {
        std::vector<std::pair<UINT, UINT>>& list;
        ~CBound()
        {
            if (list.capacity() > kMaxKeptRanges) std::vector<std::pair<UINT, UINT>>().swap(list);
        }
    } bound{ranges};
    bool skipped = false;
    const UINT left = SplitStream(m_t, stream, ranges, skipped, first);
    for (const auto& [from, to] : ranges) {
        CZuEncPosRec pos = m_p->pos;
        if (pos.nStart >= 0) {
            pos.nStart = m_p->pos.nStart - static_cast<int32_t>(prefixBits) + static_cast<int32_t>(from);
            pos.nEnd = pos.nStart + static_cast<int32_t>(to - from) - 1;
        }
        CZuSegPositions clipped;
        if (m_bRecord) ClipSegPositions(positions, static_cast<int32_t>(from), static_cast<int32_t>(to), clipped);
        CZuBitString& slot = NewSDU(pos, NumberAfter(prefixBits, from), std::move(clipped), anomaly);
        if (to > from) CopyBits(stream, from, to - from, slot);
    }
    if (skipped || left < stream.GetLengthInBits() || (!ranges.empty() && ranges.front().first < prefixBits))
        m_bPartial = true;
    return left;
}

void CReassembler::EmitStored(const CZuBitString& prefix, const CZuBitString* suffix, const CZuSegPositions& positions)
{
    // A piece that was its SDU's data alone goes up from its own bits.
    if (prefix.GetLengthInBits() == 0 && (!suffix || suffix->GetLengthInBits() == 0)) {
        if (m_t->GetLengthCallback())
            SplitAndEmit(*m_p->pBits, 0, positions, 0);
        else
            Emit(*m_p->pBits, m_p->pos, NumberAfter(0, 0), positions, 0);
        return;
    }
    CZuBitString whole = prefix;
    whole.Append((*m_p->pBits), 0);
    if (suffix) whole.Append(*suffix, 0);
    const UINT prefixBits = prefix.GetLengthInBits();
    if (m_t->GetLengthCallback()) {
        SplitAndEmit(whole, prefixBits, positions, 0);
        return;
    }
    if (prefixBits || whole.GetLengthInBits() != (*m_p->pBits).GetLengthInBits()) m_bPartial = true;
    Emit(std::move(whole), m_p->pos, NumberAfter(prefixBits, 0), positions, 0);
}

void CReassembler::Piece(CPiece& piece, const CZuSegRules* rule, int32_t ruleIdx)
{
    m_p = &piece;
    m_nEmitted = 0;
    m_bPartial = m_bMarkedPartial = m_bRetrans = m_bKeptInPlace = m_bHasSuffix = false;
    m_nOverlapBits = 0;
    m_pStateKey = nullptr;
    m_prefix.Empty();
    m_suffix.Empty();
    m_callbackNotes.clear();
    m_sduPositions.clear();
    const int32_t kind = rule->m_nKind;
    // 3. First and last segment.
    piece.bFirst = rule->m_pFirstCond && rule->m_pFirstCond->Check(piece.pHost, 0);
    piece.bLast = rule->m_pLastCond && !(kind & kLastOnData) && rule->m_pLastCond->Check(piece.pHost, 0);

    // 4. Live or replay.
    CScratchStream scratch;
    CZuSegStream& stream = scratch.Get();
    m_stream = &stream;
    const bool live = m_in.pCache && m_t->ComputeSegStream(ruleIdx, m_in.nStreamKey, piece.pHost, m_in.pLower,
                                                           m_in.pNode, stream, piece.nSeq, piece.nSeqWidth);
    if (!live) {
        if (!m_in.pResult) {
            Emit(*piece.pBits, piece.pos, piece.nNumber, {}, 0);
            m_out.sdus.back().pHost = piece.pHost;
            return;
        }
        const CZuSDUPosInMsg where{piece.idx, m_owner};
        const auto p = m_in.pResult->m_prefixes.find(where);
        if (p != m_in.pResult->m_prefixes.end()) {
            // As the live decoding: without the data the stream had already (a stored count that
            // does not leave any bits of the piece is not one the live decoding made).
            const UINT overlap = m_in.pResult->GetOverlap(where);
            if (overlap > 0 && overlap < piece.pBits->GetLengthInBits()) DropOverlap(overlap);
            const auto s = m_in.pResult->m_suffixes.find(where);
            const auto positions = m_in.pResult->m_segPositions.find(CZuPDUPosInMsg{m_owner, piece.idx.nVisit});
            const CZuSegPositions none;
            // The length callback cuts the piece as it did live, from what it noted then.
            const auto n = m_in.pResult->m_callbackNotes.find(where);
            const std::string& noted = n != m_in.pResult->m_callbackNotes.end() ? n->second : m_callbackNotes;
            CZuSegCallbackNotes kept{nullptr, &noted};
            const CZuSegCallbackNotesScope notes(&kept);
            EmitStored(p->second, s != m_in.pResult->m_suffixes.end() ? &s->second : nullptr,
                       positions != m_in.pResult->m_segPositions.end() && !positions->second.empty()
                           ? positions->second.front()
                           : none);
            if (m_in.pResult->IsMarkedPartial(where)) m_bPartial = true;
        }
        m_bRetrans = m_in.pResult->m_retransSources.count(where) != 0;
    } else {
        // 5. A piece this message's decoding has met before.
        CZu1MsgReassCache::CPerSegSDUCache* seen = m_in.p1MsgCache ? m_in.p1MsgCache->Find(m_key, stream) : nullptr;
        bool done = false;
        if (seen) {
            if (const int32_t* f = seen->retransFlags.Find(piece.idx)) {
                m_bRetrans = *f != 0;
                done = true;
            } else if (CZu1MsgReassCache::CPerSegSDUCache1* d = seen->data.Find(piece.idx)) {
                // As the first decoding: without the data the stream had already.
                if (d->nOverlapBits) DropOverlap(d->nOverlapBits);
                CZuSegCallbackNotes kept{nullptr, &d->callbackNotes};
                const CZuSegCallbackNotesScope notes(&kept);
                EmitStored(d->prefix, &d->suffix, d->positions);
                if (d->bMarkedPartial) m_bPartial = true;
                done = true;
            }
        }
        if (!done) {
            // What the length callback notes goes with the piece's records, when they are kept.
            CZuSegCallbackNotes recording{&m_callbackNotes, nullptr};
            const CZuSegCallbackNotesScope notes(KeepsPrefixes() ? &recording : nullptr);
            Live(*rule);
            Bookkeeping((kind & kSequenced) != 0);
        }
    }
    if (m_bRetrans) {
        CZuReassInfo::CRetrans r;
        CZuDVRef(piece.pHost, 1).GetAbsPath(r.path);
        m_out.retrans.Add(std::move(r));
    }
    if (m_bPartial) m_out.nReassembledOrPartial = 1;
}

bool CReassembler::IsRetransmissionOf(const CZuSegment& earlier)
{
    if (earlier.Data().IsEqual((*m_p->pBits))) {
        m_bRetrans = true;
        m_retransSource = CZuSDUPos{earlier.idx, m_owner, earlier.nMsgNum};
        return true;
    }
    ZuTrace("WARNING: candidate segment for retransmission with seqN=%lld, msgNum=%d (len=%u), has different data "
            "from original segment in msgNum=%d (len=%u)",
            static_cast<long long>(m_p->nSeq), m_in.nMsgNum, (*m_p->pBits).GetLengthInBits(), earlier.nMsgNum,
            earlier.Data().GetLengthInBits());
    return false;
}

void CReassembler::Anomalous(const CZuSegRules& rule)
{
    // The piece alone; its SDUs carry the anomaly flag; the stream state stays.
    if (m_t->GetLengthCallback()) {
        CZuSegPositions positions{PiecePos(0)};
        SplitAndEmit((*m_p->pBits), 0, positions, 1);
        return;
    }
    if ((m_p->bFirst || !rule.m_pFirstCond) && m_p->bLast)
        Emit((*m_p->pBits), m_p->pos, m_p->nNumber, {PiecePos(0)}, 1);
}

void CReassembler::Live(const CZuSegRules& rule)
{
    const int32_t kind = rule.m_nKind;
    // 6. The lower PDU is itself anomalous: the stream state is not used.
    if (m_in.dwDecodeFlags & ZU_DECODE_ANOMALOUS) {
        Anomalous(rule);
        return;
    }
    CZuReassCache& cache = *m_in.pCache;
    CZuReassCache::CSDUCache* found = cache.Find(m_key, *m_stream);
    if (found) cache.Touch(found);
    m_pStateKey = found ? found->GetKey() : nullptr;
    const bool sequenced = (kind & kSequenced) && m_p->nSeq != -1;
    const bool placed = rule.m_bPlaceByOffset && rule.m_nSeqUnitBits > 0 && m_p->nSeq != -1;
    const bool byOffset = (m_t->GetFlags() & CZuPCO::CTransformer::flagPlaceByOffset) && m_t->GetLengthCallback() &&
                          rule.m_nSeqUnitBits > 0;
    // A byte stream split by the length callback keeps what a gap leaves behind (pieces without
    // data tell nothing about it).
    const bool byStream = !byOffset && sequenced && !placed && !(kind & kReorder) && rule.m_nSeqUnitBits > 0 &&
                          m_t->GetLengthCallback() && m_p->nSeqWidth > 0 && m_p->pBits->GetLengthInBits() > 0;

    // 7a. Retransmissions, keep-alives, old segments and gaps.
    bool restart = false;
    enum class CStreamStep
    {
        inOrder,
        openGap,
        gapTail,
        fillGap
    } step = CStreamStep::inOrder;
    if (byOffset) {
        // Placed by CollectByOffset.
    } else if (placed || (kind & kReorder)) {
        if (found) {
            int32_t h = found->history.Find(m_p->nSeq);
            if (h >= 0 && m_p->nSeq != -1) {
                if (!IsRetransmissionOf(found->history[h])) Anomalous(rule);
                return;
            }
            h = found->pendingSegs.Find(m_p->nSeq);
            if (h >= 0 && m_p->nSeq != -1) {
                if (!IsRetransmissionOf(found->pendingSegs[h])) Anomalous(rule);
                return;
            }
        }
    } else if (sequenced && found) {
        const int32_t h = found->history.Find(m_p->nSeq);
        const int32_t w = m_p->nSeqWidth;
        const UINT bits = (*m_p->pBits).GetLengthInBits();
        if (h >= 0) {
            if (!IsRetransmissionOf(found->history[h])) Anomalous(rule);
            return;
        }
        if (rule.m_nSeqUnitBits > 0 && found->nNextSeq != -1) {
            // Sequence numbers that count data: compared with the next expected number.
            const int64_t d = SeqDiff(m_p->nSeq, found->nNextSeq, w);
            const int64_t units = (bits + rule.m_nSeqUnitBits - 1) / rule.m_nSeqUnitBits;
            const CZuReassCache::CSDUCache::CGap* gap = byStream ? found->pGap.get() : nullptr;
            // A piece the stream keeps for an open gap, sent again.
            for (const CZuSegList* kept : {gap ? &gap->fill : nullptr, gap ? &gap->after : nullptr})
                if (const int32_t k = kept ? kept->Find(m_p->nSeq) : -1;
                    k >= 0 && (*kept)[k].Data().GetLengthInBits()) {
                    if (!IsRetransmissionOf((*kept)[k])) Anomalous(rule);
                    return;
                }
            if (d > 0) {
                ZuTrace("WARNING: gap in segment stream before seqN=%lld (expected %lld), msgNum=%d: the data "
                        "collected so far end as partial",
                        static_cast<long long>(m_p->nSeq), static_cast<long long>(found->nNextSeq), m_in.nMsgNum);
                if (byStream)
                    step = CStreamStep::openGap;
                else
                    restart = true;
            } else if (d == 0 && gap && gap->nResume == -1) {
                step = CStreamStep::gapTail;
            } else if (d < 0) {
                if ((kind & kKeepAlive) && d == -1 && bits <= 8) return; // keep-alive
                if (gap && SeqDiff(m_p->nSeq, gap->nTo, w) < 0 &&
                    SeqDiff(SeqAdd(m_p->nSeq, units, w), gap->nFrom, w) > 0) {
                    step = CStreamStep::fillGap; // late into the gap
                } else if (SeqDiff(SeqAdd(m_p->nSeq, units, w), found->nNextSeq, w) > 0) {
                    // Overlaps the stream's end: only the new data join.
                    DropOverlap(static_cast<UINT>(-d * rule.m_nSeqUnitBits));
                    m_p->nSeq = found->nNextSeq;
                } else {
                    Anomalous(rule); // old segment
                    return;
                }
            }
        } else if (found->nLastSeq != -1) {
            const int64_t d = SeqDiff(m_p->nSeq, found->nLastSeq, w);
            if (d >= 0) {
                if ((kind & kGapRestart) && d != 1) restart = true;
            } else if ((kind & kKeepAlive) && d == -1 && (bits == 0 || bits == 8)) {
                return; // keep-alive
            } else {
                Anomalous(rule); // old segment
                return;
            }
        }
    }

    // 7b to 8. Collecting. A stream without a state collects into one made apart, which joins
    // the cache only when it is kept (a stream whose piece completes its SDUs leaves nothing).
    // When the cache is full, the state joins at once: adding it drops other streams first.
    CZuReassCache::CSDUCache* st = found;
    std::unique_ptr<CZuReassCache::CSDUCache> apart;
    if (!st) {
        if (cache.HasRoomForStream()) {
            apart = std::make_unique<CZuReassCache::CSDUCache>();
            st = apart.get();
        } else {
            st = cache.FindOrAdd(m_key, *m_stream);
        }
    }
    try {
        if (byOffset)
            CollectByOffset(rule, *st);
        else if (step == CStreamStep::openGap)
            OpenGap(rule, *st);
        else if (step == CStreamStep::gapTail)
            GapTail(rule, *st);
        else if (step == CStreamStep::fillGap)
            FillGap(rule, *st);
        else if (placed)
            CollectPlaced(rule, *st);
        else if (kind & kReorder)
            CollectReordered(rule, *st);
        else if (m_t->GetLengthCallback())
            CollectByCallback(rule, *st, restart);
        else
            CollectPlain(rule, *st, restart);
    } catch (...) {
        // As if the state had joined before collecting: it stays with what it has.
        if (apart) cache.Add(m_key, *m_stream, std::move(apart));
        throw;
    }

    // A byte stream (sequence numbers that count data) ends with its last segment; new data after
    // it open it again.
    if (sequenced && rule.m_nSeqUnitBits > 0 && !placed) {
        if (m_p->bLast)
            st->bEnded = true;
        else if (m_p->pBits->GetLengthInBits() > 0)
            st->bEnded = false;
    }

    // 11c. Store or remove the state. Streams whose sequence numbers count data keep it, so that
    // they know the next number; so do streams with data left over.
    if (m_bKeptInPlace || m_nEmitted == 0 || byOffset || (kind & kKeepState) ||
        (sequenced && rule.m_nSeqUnitBits > 0 && !placed) || st->pending.GetLengthInBits() > 0 ||
        !st->pendingSegs.IsEmpty()) {
        if (apart) st = cache.Add(m_key, *m_stream, std::move(apart));
        if (cache.Account(st) == false) {
            MarkPartial();
            st = nullptr;
        }
        m_pStateKey = st ? st->GetKey() : nullptr;
    } else {
        if (!apart) cache.Remove(st);
        m_pStateKey = nullptr;
    }
}

void CReassembler::CollectPlain(const CZuSegRules& rule, CZuReassCache::CSDUCache& st, bool restart)
{
    const int32_t kind = rule.m_nKind;
    if ((m_p->bFirst || restart) && (st.pending.GetLengthInBits() || !st.positions.empty())) {
        if (restart && st.pending.GetLengthInBits()) MarkPartial();
        st.pending.Empty();
        st.positions.clear();
    }
    const UINT before = st.pending.GetLengthInBits();
    bool complete = m_p->bLast;
    if (!complete && (kind & kLastOnData) && rule.m_pLastCond) {
        std::unique_ptr<CZuDV> probe = ZuNewDV(CZuDTDBitStr::Default(), 0);
        CZuBitString* pb = CZuDVRef(probe.get(), 0).AsBitString();
        *pb = st.pending;
        pb->Append((*m_p->pBits), 0);
        complete = rule.m_pLastCond->Check(probe.get(), 0) != FALSE;
    }
    const CZuSegPos pos = PiecePos(static_cast<int32_t>(before));
    if (!complete) {
        st.pending.Append((*m_p->pBits), 0);
        if (m_bRecord) st.positions.push_back(pos);
    } else {
        if (KeepsPrefixes()) m_prefix = st.pending;
        m_sduPositions = std::move(st.positions);
        st.positions.clear();
        m_sduPositions.push_back(pos);
        if (before) m_bPartial = true;
        CZuBitString& sdu = NewSDU(m_p->pos, NumberAfter(before, 0), m_sduPositions, 0);
        if (before) {
            sdu = st.pending;
            sdu.Append((*m_p->pBits), 0);
        } else {
            sdu = (*m_p->pBits);
        }
        st.pending.Empty();
    }
    // Pieces without data (connection set-up, acknowledgements) do not move the stream on.
    const UINT pieceBits = (*m_p->pBits).GetLengthInBits();
    if (rule.m_nSeqUnitBits > 0 && m_p->nSeq != -1 && pieceBits > 0)
        st.nNextSeq = SeqAdd(m_p->nSeq, (pieceBits + rule.m_nSeqUnitBits - 1) / rule.m_nSeqUnitBits, m_p->nSeqWidth);
    st.MarkDelivered(CZuSegment{m_p->pBits, m_p->nSeq, m_p->idx, m_in.nMsgNum}, (kind & kSequenced) != 0,
                     (kind & kEmptyInHistory) != 0, nullptr);
}

void CReassembler::CollectByCallback(const CZuSegRules& rule, CZuReassCache::CSDUCache& st, bool restart,
                                     const CZuBitString* suffix)
{
    const int32_t kind = rule.m_nKind;
    if (restart && st.pending.GetLengthInBits()) {
        MarkPartial();
        st.pending.Empty();
        st.positions.clear();
    }
    // The callback's state is that of the pending data: it holds only while they grow.
    if (st.pending.GetLengthInBits() == 0) st.callbackState.reset();
    const UINT before = st.pending.GetLengthInBits();
    const UINT pieceBits = (*m_p->pBits).GetLengthInBits();
    // The callback's answer for the start of the data, once asked.
    std::optional<std::pair<int32_t, int32_t>> probed;
    // The piece's bits go into the history last (they are not read afterwards).
    auto delivered = [&] {
        if (rule.m_nSeqUnitBits > 0 && m_p->nSeq != -1 && pieceBits > 0)
            st.nNextSeq =
                SeqAdd(m_p->nSeq, (pieceBits + rule.m_nSeqUnitBits - 1) / rule.m_nSeqUnitBits, m_p->nSeqWidth);
        st.MarkDelivered(CZuSegment{m_p->pBits, m_p->nSeq, m_p->idx, m_in.nMsgNum}, (kind & kSequenced) != 0,
                         (kind & kEmptyInHistory) != 0, nullptr);
    };
    if (m_bRecord) st.positions.push_back(PiecePos(static_cast<int32_t>(before)));
    if (suffix) {
        // The piece and what follows it, as the stream's pending data.
        if (m_bRecord) st.positions.insert(st.positions.end(), m_sduPositions.begin(), m_sduPositions.end());
        m_sduPositions.clear();
        if (KeepsPrefixes()) m_prefix = st.pending;
        st.pending.Append((*m_p->pBits), 0);
        st.pending.Append(*suffix, 0);
    } else if (before) {
        if (KeepsPrefixes()) m_prefix = st.pending;
        if (before > 65536) st.pending.SetBitLength(before, static_cast<int32_t>(before));
        st.pending.Append((*m_p->pBits), 0);
        int32_t probe = 0;
        int32_t answer = 0;
        {
            CZuSegCallbackStateScope kept(&st.callbackState);
            answer = m_t->GetLengthCallback()(m_t, st.pending, probe);
        }
        if (answer == 0) {
            // Nothing complete yet: the data stay extended in place.
            if (probe != 0) ZuTrace("WARNING: segMangler moved pos while returning smrNOTHING");
            delivered();
            m_bKeptInPlace = true;
            if (m_in.p1MsgCache && pieceBits) m_in.p1MsgCache->AddPDUPos(CZuPDUPosInMsg{m_owner, m_p->idx.nVisit});
            return;
        }
        probed = {answer, probe};
    }
    const CZuBitString& streamBits = before || suffix ? st.pending : (*m_p->pBits);
    const CZuSegPositions positions = m_bRecord ? st.positions : CZuSegPositions{};
    UINT left = 0;
    {
        // Only the pending data are the stream's own; a piece's bits are scanned without it.
        CZuSegCallbackStateScope kept(before || suffix ? &st.callbackState : nullptr);
        left = SplitAndEmit(streamBits, before, positions, 0, probed ? &*probed : nullptr);
    }
    const UINT total = streamBits.GetLengthInBits();
    // Data cut off the front, or taken from the piece, start the pending data anew.
    if (left > 0 || before == 0) st.callbackState.reset();
    if (left < total) {
        CopyBits(streamBits, left, total - left, st.pending);
        if (m_bRecord) {
            CZuSegPositions clipped;
            ClipSegPositions(positions, static_cast<int32_t>(left), -1, clipped);
            st.positions = std::move(clipped);
        }
    } else {
        st.pending.Empty();
        st.positions.clear();
    }
    delivered();
    // After a gap: whether data after the point where the stream went on have gone up or were
    // skipped (the stream then holds fewer bits than it received from there).
    if (st.pGap && st.pGap->nResume != -1 && !st.pGap->bAhead) {
        const int64_t received = SeqDiff(st.nNextSeq, st.pGap->nResume, m_p->nSeqWidth) * rule.m_nSeqUnitBits;
        st.pGap->bAhead = m_nEmitted > 0 || received != static_cast<int64_t>(st.pending.GetLengthInBits());
    }
}

int64_t CReassembler::MessageEnd(const CZuBitString& before, int64_t from, int64_t unit) const
{
    // The callback is asked where the message ends with the missing data stood in for by two
    // fillers (all zero bits, all one bits) after what the stream holds; only an end that lies
    // beyond that data and does not depend on the filler is taken. Nothing of a filler ever goes
    // up: it only lets a callback that reads a length tell it.
    constexpr UINT kProbeOctets = 128 * 1024;
    const UINT held = before.GetLengthInBits();
    if (held == 0 || held % 8 != 0 || unit % 8 != 0) return -1;
    int32_t ends[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
        CZuBitString probe(before);
        probe.SetBitLength(held + kProbeOctets * 8);
        std::memset(probe.GetData() + held / 8, k == 0 ? 0x00 : 0xFF, kProbeOctets);
        int32_t pos = 0;
        const CZuLengthProbeScope scope;
        if (m_t->GetLengthCallback()(m_t, probe, pos) != 2) return -1;
        ends[k] = pos;
    }
    const int64_t beyond = static_cast<int64_t>(ends[0]) - held;
    if (ends[0] != ends[1] || beyond <= 0 || beyond % unit != 0) return -1;
    return SeqAdd(from, beyond / unit, m_p->nSeqWidth);
}

void CReassembler::OpenGap(const CZuSegRules& rule, CZuReassCache::CSDUCache& st)
{
    using CGap = CZuReassCache::CSDUCache::CGap;
    const int32_t w = m_p->nSeqWidth;
    int64_t msgEnd = -1;
    if (st.pGap) {
        // A gap that was not filled before the next one: what it kept is given up. A message in
        // progress whose end is known still tells where the stream goes on.
        ZuTrace("WARNING: gap in segment stream before seqN=%lld not filled before the next gap, msgNum=%d: the data "
                "kept for it are dropped",
                static_cast<long long>(st.pGap->nTo), m_in.nMsgNum);
        if (st.pGap->nResume == -1) msgEnd = st.pGap->nMsgEnd;
        st.pGap.reset();
    }
    auto gap = std::make_unique<CGap>();
    gap->nFrom = st.nNextSeq;
    gap->nTo = m_p->nSeq;
    if (st.pending.GetLengthInBits()) {
        MarkPartial();
        if (msgEnd == -1) msgEnd = MessageEnd(st.pending, st.nNextSeq, rule.m_nSeqUnitBits);
        gap->before = st.pending;
        gap->positions = std::move(st.positions);
        st.pending.Empty();
        st.positions.clear();
    }
    st.callbackState.reset(); // the pending data start anew after the gap
    gap->nMsgEnd = msgEnd;
    // A message that began before an earlier gap lost its start: what a filled gap completes
    // begins after its end.
    gap->nStartAt =
        msgEnd != -1 && gap->before.GetLengthInBits() == 0 && SeqDiff(msgEnd, gap->nFrom, w) > 0 ? msgEnd : gap->nFrom;
    st.pGap = std::move(gap);
    // The data after the gap start afresh unless the message in progress goes on into them.
    const int64_t toEnd = msgEnd == -1 ? 0 : std::max<int64_t>(SeqDiff(msgEnd, m_p->nSeq, w), 0);
    ResumeOrWait(rule, st, toEnd);
}

void CReassembler::GapTail(const CZuSegRules& rule, CZuReassCache::CSDUCache& st)
{
    const int64_t msgEnd = st.pGap->nMsgEnd;
    ResumeOrWait(rule, st, msgEnd == -1 ? 0 : std::max<int64_t>(SeqDiff(msgEnd, m_p->nSeq, m_p->nSeqWidth), 0));
}

void CReassembler::ResumeOrWait(const CZuSegRules& rule, CZuReassCache::CSDUCache& st, int64_t toEnd)
{
    CZuReassCache::CSDUCache::CGap& gap = *st.pGap;
    const int32_t kind = rule.m_nKind;
    const int64_t units = Units(rule, m_p->pBits->GetLengthInBits());
    if (toEnd == 0) {
        // The piece starts a message: the stream goes on with it.
        gap.nResume = m_p->nSeq;
        CollectByCallback(rule, st, false);
        return;
    }
    // The piece holds the end of the message in progress: it is kept whole for the gap.
    gap.after.Add(CZuSegment{m_p->pBits, m_p->nSeq, m_p->idx, m_in.nMsgNum});
    if (toEnd < units) {
        // The stream goes on inside the piece, where that message ends.
        gap.nResume = SeqAdd(m_p->nSeq, toEnd, m_p->nSeqWidth);
        DropOverlap(static_cast<UINT>(toEnd * rule.m_nSeqUnitBits));
        m_p->nSeq = gap.nResume;
        CollectByCallback(rule, st, false);
        return;
    }
    // All of it belongs to the message in progress: it waits with the gap's data.
    st.nNextSeq = SeqAdd(m_p->nSeq, units, m_p->nSeqWidth);
    st.MarkDelivered(CZuSegment{m_p->pBits, m_p->nSeq, m_p->idx, m_in.nMsgNum}, (kind & kSequenced) != 0,
                     (kind & kEmptyInHistory) != 0, nullptr);
    KeptForLater();
}

void CReassembler::FillGap(const CZuSegRules& rule, CZuReassCache::CSDUCache& st)
{
    CZuReassCache::CSDUCache::CGap& gap = *st.pGap;
    const int32_t w = m_p->nSeqWidth;
    // A piece that brings data again that went up after the gap: an old segment.
    const int64_t pieceEnd = SeqAdd(m_p->nSeq, Units(rule, m_p->pBits->GetLengthInBits()), w);
    if (gap.nResume != -1 && gap.bAhead && SeqDiff(pieceEnd, gap.nResume, w) > 0) {
        Anomalous(rule);
        return;
    }
    // Where the data the stream has already (or does not need) end at the piece's start: the
    // message in progress before the gap, and the late pieces that start before this one.
    int64_t covered = gap.nStartAt;
    for (int32_t i = 0; i < gap.fill.GetSize(); ++i) {
        const CZuSegment& f = gap.fill[i];
        if (SeqDiff(f.nSeq, m_p->nSeq, w) > 0) break;
        const int64_t end = SeqAdd(f.nSeq, Units(rule, f.Data().GetLengthInBits()), w);
        if (SeqDiff(end, covered, w) > 0) covered = end;
    }
    const int64_t cut = SeqDiff(covered, m_p->nSeq, w);
    if (cut >= Units(rule, m_p->pBits->GetLengthInBits())) {
        Anomalous(rule); // nothing new: an old segment
        return;
    }
    if (cut > 0) {
        DropOverlap(static_cast<UINT>(cut * rule.m_nSeqUnitBits));
        m_p->nSeq = covered;
    }
    int32_t at = 0;
    while (at < gap.fill.GetSize() && SeqDiff(gap.fill[at].nSeq, m_p->nSeq, w) <= 0)
        ++at;
    gap.fill.InsertAt(at, CZuSegment{m_p->pBits, m_p->nSeq, m_p->idx, m_in.nMsgNum});
    // Complete when the late pieces leave no hole from where the data they complete begin to the
    // gap's end.
    int64_t cursor = gap.nStartAt;
    for (int32_t i = 0; i < gap.fill.GetSize(); ++i) {
        const CZuSegment& f = gap.fill[i];
        if (SeqDiff(f.nSeq, cursor, w) > 0) break;
        const int64_t end = SeqAdd(f.nSeq, Units(rule, f.Data().GetLengthInBits()), w);
        if (SeqDiff(end, cursor, w) > 0) cursor = end;
    }
    if (SeqDiff(cursor, gap.nTo, w) < 0) {
        KeptForLater();
        return;
    }
    JoinGap(rule, st);
}

void CReassembler::JoinGap(const CZuSegRules& rule, CZuReassCache::CSDUCache& st)
{
    std::unique_ptr<CZuReassCache::CSDUCache::CGap> gap = std::move(st.pGap);
    const int32_t w = m_p->nSeqWidth;
    const int64_t unit = rule.m_nSeqUnitBits;
    // Where the stream went on after the gap bounds what the filled gap completes, when data
    // after that point have gone up already; otherwise the stream's pending data join too.
    const bool resumed = gap->nResume != -1;
    const bool bounded = resumed && gap->bAhead;
    CZuBitString joined = gap->before;
    CZuSegPositions positions = m_bRecord ? gap->positions : CZuSegPositions{};
    int64_t cursor = gap->nStartAt;
    UINT prefixBits = 0;
    // Each piece from where the data so far end; the late piece at work is laid whole (it was
    // cut at its start already), the others up to where the stream went on.
    auto lay = [&](const CZuSegment& s) {
        const UINT bits = s.Data().GetLengthInBits();
        const bool isPiece = s.idx == m_p->idx && s.nMsgNum == m_in.nMsgNum;
        int64_t to = Units(rule, bits);
        if (resumed && !isPiece) to = std::min<int64_t>(to, SeqDiff(gap->nResume, s.nSeq, w));
        const int64_t from = std::max<int64_t>(SeqDiff(cursor, s.nSeq, w), 0);
        if (to <= from) return;
        const UINT first = static_cast<UINT>(from * unit);
        const UINT last = static_cast<UINT>(std::min<int64_t>(to * unit, bits));
        if (isPiece) prefixBits = joined.GetLengthInBits();
        if (m_bRecord)
            positions.push_back(CZuSegPos{s.idx.nVisit, s.idx.nSDU, s.nMsgNum, static_cast<int32_t>(bits - last),
                                          static_cast<int32_t>(joined.GetLengthInBits()),
                                          static_cast<int32_t>(last - first)});
        if (first == 0 && last == bits)
            joined.Append(s.Data(), 0);
        else
            joined.Append(Slice(s.Data(), first, last - first), 0);
        cursor = SeqAdd(s.nSeq, to, w);
    };
    for (int32_t i = 0; i < gap->fill.GetSize(); ++i)
        lay(gap->fill[i]);
    for (int32_t i = 0; i < gap->after.GetSize(); ++i)
        lay(gap->after[i]);
    if (!bounded && resumed && st.pending.GetLengthInBits()) {
        // The stream's pending data begin where it went on; a late piece may reach into them.
        const int64_t skipUnits = std::max<int64_t>(SeqDiff(cursor, gap->nResume, w), 0);
        const UINT skip = static_cast<UINT>(std::min<int64_t>(skipUnits * unit, st.pending.GetLengthInBits()));
        const int32_t base = static_cast<int32_t>(joined.GetLengthInBits());
        if (m_bRecord) {
            CZuSegPositions rest;
            ClipSegPositions(st.positions, static_cast<int32_t>(skip), -1, rest);
            for (CZuSegPos p : rest) {
                p.nOffsetInSDU += base;
                positions.push_back(p);
            }
        }
        if (skip == 0)
            joined.Append(st.pending, 0);
        else if (skip < st.pending.GetLengthInBits())
            joined.Append(Slice(st.pending, skip, st.pending.GetLengthInBits() - skip), 0);
    }
    const UINT pieceEnd = prefixBits + m_p->pBits->GetLengthInBits();
    if (KeepsPrefixes()) {
        CopyBits(joined, 0, prefixBits, m_prefix);
        if (pieceEnd < joined.GetLengthInBits()) {
            CopyBits(joined, pieceEnd, joined.GetLengthInBits() - pieceEnd, m_suffix);
            m_bHasSuffix = true;
        }
    }
    const UINT left = SplitAndEmit(joined, prefixBits, positions, 0);
    // What stays pending is taken from the joined data: it starts anew.
    st.callbackState.reset();
    if (bounded) {
        if (left < joined.GetLengthInBits()) {
            ZuTrace("WARNING: the data that filled the gap before seqN=%lld, msgNum=%d, do not end where the stream "
                    "went on (seqN=%lld): the rest is dropped",
                    static_cast<long long>(gap->nTo), m_in.nMsgNum, static_cast<long long>(gap->nResume));
            MarkPartial();
        }
    } else if (left < joined.GetLengthInBits()) {
        CopyBits(joined, left, joined.GetLengthInBits() - left, st.pending);
        CZuSegPositions clipped;
        if (m_bRecord) ClipSegPositions(positions, static_cast<int32_t>(left), -1, clipped);
        st.positions = std::move(clipped);
    } else {
        st.pending.Empty();
        st.positions.clear();
    }
    for (int32_t i = 0; i < gap->fill.GetSize(); ++i)
        st.AddToHistory(std::move(gap->fill[i]));
}

void CReassembler::CollectByOffset(const CZuSegRules& rule, CZuReassCache::CSDUCache& st)
{
    const int64_t unit = rule.m_nSeqUnitBits;
    const UINT bits = (*m_p->pBits).GetLengthInBits();
    // A piece without its offset field starts the stream (QUIC leaves a zero offset out).
    const int64_t off = m_p->nSeq < 0 ? 0 : m_p->nSeq;
    const int64_t next = st.nNextSeq < 0 ? 0 : st.nNextSeq;
    const int64_t end = off + (static_cast<int64_t>(bits) + unit - 1) / unit;
    if (st.nNextSeq < 0) st.nNextSeq = 0;
    if (bits == 0) return;
    // Data the stream has already: sent again (whatever framing it came in).
    if (end <= next) {
        m_bRetrans = true;
        return;
    }
    // Beyond the data so far: the piece waits, in offset order, for the data before it.
    if (off > next) {
        int32_t at = 0;
        while (at < st.pendingSegs.GetSize() && st.pendingSegs[at].nSeq < off)
            ++at;
        if (at < st.pendingSegs.GetSize() && st.pendingSegs[at].nSeq == off &&
            st.pendingSegs[at].Data().GetLengthInBits() >= bits) {
            m_bRetrans = true;
            return;
        }
        if (at < st.pendingSegs.GetSize() && st.pendingSegs[at].nSeq == off) st.pendingSegs.RemoveAt(at);
        st.pendingSegs.InsertAt(at, CZuSegment{m_p->pBits, off, m_p->idx, m_in.nMsgNum});
        m_bKeptInPlace = true;
        m_bPartial = true;
        if (m_in.p1MsgCache) m_in.p1MsgCache->AddPDUPos(CZuPDUPosInMsg{m_owner, m_p->idx.nVisit});
        return;
    }
    // Its new data join the stream, followed by the waiting pieces that they reach.
    if (off < next) DropOverlap(static_cast<UINT>((next - off) * unit));
    int64_t reach = end;
    CZuBitString suffix;
    const int32_t pieceEnd = static_cast<int32_t>(st.pending.GetLengthInBits() + (*m_p->pBits).GetLengthInBits());
    while (!st.pendingSegs.IsEmpty() && st.pendingSegs[0].nSeq <= reach) {
        const CZuSegment& s = st.pendingSegs[0];
        const UINT len = s.Data().GetLengthInBits();
        const int64_t segEnd = s.nSeq + (static_cast<int64_t>(len) + unit - 1) / unit;
        if (segEnd > reach) {
            const UINT skip = static_cast<UINT>((reach - s.nSeq) * unit);
            if (m_bRecord)
                m_sduPositions.push_back(CZuSegPos{s.idx.nVisit, s.idx.nSDU, s.nMsgNum, 0,
                                                   pieceEnd + static_cast<int32_t>(suffix.GetLengthInBits()),
                                                   static_cast<int32_t>(len - skip)});
            suffix.Append(skip ? Slice(s.Data(), skip, len - skip) : s.Data(), 0);
            reach = segEnd;
        }
        st.pendingSegs.RemoveAt(0);
    }
    if (suffix.GetLengthInBits()) {
        m_suffix = suffix;
        m_bHasSuffix = true;
        MarkPartial();
        CollectByCallback(rule, st, false, &suffix);
    } else {
        m_sduPositions.clear();
        CollectByCallback(rule, st, false);
    }
    st.nNextSeq = reach;
}

void CReassembler::CollectReordered(const CZuSegRules& rule, CZuReassCache::CSDUCache& st)
{
    if (m_p->nSeq == -1) ZuTrace("WARNING: reorder with SeqN==-1");
    CZuSegList segs = st.pendingSegs;
    if ((*m_p->pBits).GetLengthInBits()) {
        if (st.bStarted && m_p->bFirst && segs.GetSize() == 1) segs.RemoveAll();
        int32_t at = 0;
        while (at < segs.GetSize() && segs[at].nSeq <= m_p->nSeq)
            ++at;
        segs.InsertAt(at, CZuSegment{m_p->pBits, m_p->nSeq, m_p->idx, m_in.nMsgNum});
    }
    bool complete = (st.bStarted || m_p->bFirst) && (st.bLastSeen || m_p->bLast);
    // Only when no segment between the first and the last is missing (the numbers follow each
    // other; with a data unit, each segment starts where the one before ends).
    for (int32_t i = 1; complete && i < segs.GetSize(); ++i) {
        const CZuSegment& a = segs[i - 1];
        const CZuSegment& b = segs[i];
        if (a.nSeq == -1 || b.nSeq == -1) continue;
        const int64_t step =
            rule.m_nSeqUnitBits > 0 ? (a.Data().GetLengthInBits() + rule.m_nSeqUnitBits - 1) / rule.m_nSeqUnitBits : 1;
        if (SeqDiff(b.nSeq, SeqAdd(a.nSeq, step, m_p->nSeqWidth), m_p->nSeqWidth) != 0) complete = false;
    }
    if (!complete) {
        st.pendingSegs = std::move(segs);
        st.bStarted = st.bStarted || m_p->bFirst;
        st.bLastSeen = st.bLastSeen || m_p->bLast;
        return;
    }
    // Every pending segment joins, in sequence order (the piece among them).
    CZuBitString sdu;
    bool inPrefix = true;
    for (int32_t i = 0; i < segs.GetSize(); ++i) {
        const CZuSegment& s = segs[i];
        const bool isPiece = s.idx == m_p->idx && s.nMsgNum == m_in.nMsgNum;
        if (isPiece) {
            inPrefix = false;
            m_prefix = sdu;
        } else if (!inPrefix) {
            m_suffix.Append(s.Data(), 0);
            m_bHasSuffix = true;
        }
        m_sduPositions.push_back(CZuSegPos{s.idx.nVisit, s.idx.nSDU, s.nMsgNum, 0,
                                           static_cast<int32_t>(sdu.GetLengthInBits()),
                                           static_cast<int32_t>(s.Data().GetLengthInBits())});
        sdu.Append(s.Data(), 0);
    }
    if (segs.GetSize() > 1) m_bPartial = true;
    st.pendingSegs.RemoveAll();
    st.bStarted = st.bLastSeen = false;
    st.MarkDelivered(CZuSegment{m_p->pBits, m_p->nSeq, m_p->idx, m_in.nMsgNum}, (rule.m_nKind & kSequenced) != 0,
                     (rule.m_nKind & kEmptyInHistory) != 0, nullptr);
    Emit(std::move(sdu), m_p->pos, NumberAfter(m_prefix.GetLengthInBits(), 0), m_sduPositions, 0);
}

void CReassembler::CollectPlaced(const CZuSegRules& rule, CZuReassCache::CSDUCache& st)
{
    const int64_t unit = rule.m_nSeqUnitBits;
    int32_t at = 0;
    while (at < st.pendingSegs.GetSize() && st.pendingSegs[at].nSeq <= m_p->nSeq)
        ++at;
    const UINT pieceLen = (*m_p->pBits).GetLengthInBits();
    st.pendingSegs.InsertAt(at, CZuSegment{m_p->pBits, m_p->nSeq, m_p->idx, m_in.nMsgNum});
    st.bStarted = st.bStarted || m_p->bFirst;
    if (m_p->bLast) {
        st.bLastSeen = true;
        st.nNextSeq = m_p->nSeq * unit + pieceLen; // the end of the whole SDU (bits)
    }
    if (!st.bStarted || !st.bLastSeen) return;
    // Complete when the pieces cover every bit from 0 to the end of the last one.
    int64_t cover = 0;
    for (int32_t i = 0; i < st.pendingSegs.GetSize(); ++i) {
        const int64_t off = st.pendingSegs[i].nSeq * unit;
        if (off > cover) return;
        cover = std::max<int64_t>(cover, off + st.pendingSegs[i].Data().GetLengthInBits());
    }
    if (cover < st.nNextSeq) return;
    CZuBitString& sdu = NewSDU(m_p->pos, -1, {}, 0);
    sdu.SetBitLength(0, static_cast<int32_t>(st.nNextSeq)); // one allocation for the whole SDU
    int64_t pieceOff = -1;
    for (int32_t i = 0; i < st.pendingSegs.GetSize(); ++i) {
        const CZuSegment& s = st.pendingSegs[i];
        const int64_t off = s.nSeq * unit;
        const int64_t end = std::min<int64_t>(off + s.Data().GetLengthInBits(), st.nNextSeq);
        const int64_t have = sdu.GetLengthInBits();
        if (s.idx == m_p->idx && s.nMsgNum == m_in.nMsgNum) pieceOff = off;
        if (end <= have) continue; // wholly overlapped by earlier data
        const UINT skip = static_cast<UINT>(have - off);
        const UINT take = static_cast<UINT>(end - have);
        m_sduPositions.push_back(CZuSegPos{s.idx.nVisit, s.idx.nSDU, s.nMsgNum,
                                           static_cast<int32_t>(s.Data().GetLengthInBits() - skip - take),
                                           static_cast<int32_t>(have), static_cast<int32_t>(take)});
        if (skip == 0 && take == s.Data().GetLengthInBits())
            sdu.Append(s.Data(), 0);
        else
            sdu.Append(Slice(s.Data(), skip, take), 0);
    }
    if (pieceOff >= 0) {
        if (KeepsPrefixes()) CopyBits(sdu, 0, static_cast<UINT>(pieceOff), m_prefix);
        const int64_t after = pieceOff + pieceLen;
        if (after < static_cast<int64_t>(sdu.GetLengthInBits())) {
            if (KeepsPrefixes())
                CopyBits(sdu, static_cast<UINT>(after), static_cast<UINT>(sdu.GetLengthInBits() - after), m_suffix);
            m_bHasSuffix = true;
        }
    }
    if (st.pendingSegs.GetSize() > 1) m_bPartial = true;
    for (int32_t i = 0; i < st.pendingSegs.GetSize(); ++i)
        if (st.pendingSegs[i].Data().GetLengthInBits() || (rule.m_nKind & kEmptyInHistory))
            st.AddToHistory(std::move(st.pendingSegs[i]));
    st.pendingSegs.RemoveAll();
    st.bStarted = st.bLastSeen = false;
    st.nNextSeq = -1;
    m_out.sdus.back().nNumber = NumberAfter(pieceOff > 0 ? pieceOff : 0, 0);
    if (m_bRecord) m_out.sdus.back().segPositions = m_sduPositions;
}

void CReassembler::Bookkeeping(bool sequenced)
{
    const CZuSDUPosInMsg where{m_p->idx, m_owner};
    // a. The result record.
    if (m_in.pResult) {
        if (m_nEmitted > 0) {
            m_in.pResult->m_prefixes[where] = m_prefix;
            if (m_bHasSuffix) m_in.pResult->m_suffixes[where] = m_suffix;
            if (m_nOverlapBits) m_in.pResult->SetOverlap(where, m_nOverlapBits);
            if (m_bMarkedPartial) m_in.pResult->MarkPartial(where);
            if (!m_callbackNotes.empty()) m_in.pResult->m_callbackNotes[where] = m_callbackNotes;
        }
        if (m_bRetrans) m_in.pResult->m_retransSources[where] = m_retransSource;
    }
    // b. The per-message cache.
    if (m_in.p1MsgCache) {
        if (m_nEmitted > 0) {
            CZu1MsgReassCache::CPerSegSDUCache1 rec{m_prefix, m_bHasSuffix ? m_suffix : CZuBitString(), m_sduPositions,
                                                    m_nOverlapBits};
            rec.bMarkedPartial = m_bMarkedPartial;
            rec.callbackNotes = m_callbackNotes;
            m_in.p1MsgCache->Store(m_key, *m_stream, m_p->idx, std::move(rec), m_pStateKey);
        } else {
            m_in.p1MsgCache->FindOrAdd(m_key, *m_stream, m_pStateKey).retransFlags[m_p->idx] = m_bRetrans ? 1 : 0;
        }
        if (m_bRetrans || m_bPartial) m_in.p1MsgCache->AddPDUPos(CZuPDUPosInMsg{m_owner, m_p->idx.nVisit});
        // 12. A sequenced stream delivered a complete SDU.
        if (m_nEmitted > 0 && sequenced && !m_bPartial && !m_bRetrans)
            m_in.p1MsgCache->m_nSeqStreamDeliveredComplete = 1;
    }
}

} // namespace

namespace {

// A position moved by the start offset of the request, and the SDU number that goes with it.
void PlaceSDU(const CZuReassembleIn& in, CZuEncPosRec& pos, int32_t& number)
{
    if (pos.nStart >= 0) {
        pos.nStart += in.nStartOffset;
        pos.nEnd += in.nStartOffset;
    }
    if (in.bWantSDUNumbers && in.nSDUNumber != -1 && pos.nStart >= 0) number = std::max(in.nSDUNumber - pos.nStart, 0);
}

// An SDU that goes up unchanged, made in place at the end of the list: its parts' bits, its
// position and number, and its host.
void AddPlainSDU(const CZuReassembleIn& in, std::span<CZuDV* const> parts, const CZuDV* host, CZuReassembleOut& out)
{
    CZuReassembledSDU& plain = out.sdus.emplace_back();
    CZuSDUParts& partBits = plain.parts;
    try {
        partBits.resize(parts.size());
        for (size_t k = 0; k < parts.size(); ++k)
            ViewPartBits(parts[k], partBits[k]);
    } catch (...) {
        // A part that cannot be encoded leaves no SDU behind.
        out.sdus.pop_back();
        throw;
    }
    CZuEncPosRec pos;
    if (!parts.empty()) {
        pos = PartPosition(parts[0], partBits[0].GetLengthInBits());
        if (parts.size() > 1) {
            const CZuEncPosRec last = PartPosition(parts.back(), partBits.back().GetLengthInBits());
            if (pos.nStart >= 0 && last.nEnd >= 0) pos.nEnd = last.nEnd;
        }
    }
    int32_t number = -1;
    PlaceSDU(in, pos, number);
    plain.pos = pos;
    plain.nNumber = number;
    plain.pHost = host;
}

} // namespace

void CZuPCO::CTransformer::Reassemble(const CZuReassembleIn& in, CZuReassembleOut& out) const
{
    // The length callbacks keep what outlives a stream with the cache's pass.
    const CZuSegPassStateScope pass(in.pCache ? &in.pCache->GetPassState() : nullptr);
    CUsedHosts localUsed;
    CUsedHosts* used = in.pUsed ? in.pUsed : &localUsed;
    const size_t usedBefore = used->size();
    CZuScratchList sduParts;
    const int32_t hosts = GetSDUParts(in.pLower, used, *sduParts, in.bApplicable);
    const size_t perHost = static_cast<size_t>(m_sduMaps.GetSize());
    auto partsOf = [&](int32_t j) {
        return std::span<CZuDV* const>(sduParts->data() + static_cast<size_t>(j) * perHost, perHost);
    };
    // Without segmentation rules at the owner PCO every SDU goes up unchanged.
    if (m_pOwner->GetSegRules().IsEmpty()) {
        for (int32_t j = 0; j < hosts; ++j)
            AddPlainSDU(in, partsOf(j), (*used)[usedBefore + static_cast<size_t>(j)], out);
        return;
    }
    int32_t visit = 0;
    if (in.pVisits) {
        const auto it = in.pVisits->find(m_pOwner);
        if (it != in.pVisits->end()) visit = it->second;
    }
    // The reassembler's state is made for the first SDU that goes through a rule.
    std::optional<CReassembler> work;
    for (int32_t j = 0; j < hosts; ++j) {
        const std::span<CZuDV* const> parts = partsOf(j);
        const CZuDV* host = (*used)[usedBefore + static_cast<size_t>(j)];
        // 2. One part and a rule that applies, or the SDU goes up unchanged.
        const CZuSegRules* rule = parts.size() == 1 ? SelectSegRule(host) : nullptr;
        if (!rule) {
            AddPlainSDU(in, parts, host, out);
            continue;
        }
        const int32_t ruleIdx = static_cast<int32_t>(rule - m_pOwner->GetSegRules().GetData());
        // 1. The piece's bits straight into its shared data, its position and the SDU number.
        CPiece piece;
        piece.pHost = host;
        piece.idx = CZuSDUIdxInMsg{visit, static_cast<int32_t>(j)};
        piece.pBits = NewPieceBits();
        AppendPartBits(parts[0], *piece.pBits);
        piece.pos = PartPosition(parts[0], piece.pBits->GetLengthInBits());
        PlaceSDU(in, piece.pos, piece.nNumber);
        if (!work) work.emplace(this, in, out);
        work->Piece(piece, rule, ruleIdx);
    }
}
