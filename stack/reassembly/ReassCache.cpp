#include "stack/reassembly/ReassCache.h"

#include "datatypes/values/Equality.h"
#include "foundation/trace/Trace.h"
#include "stack/provider/ValueCopies.h"

#include <algorithm>
#include <cstring>

// ---- positions ------------------------------------------------------------------------------

void ClipSegPositions(const CZuSegPositions& positions, int32_t from, int32_t to, CZuSegPositions& out)
{
    for (const CZuSegPos& p : positions) {
        const int64_t start = p.nOffsetInSDU;
        const int64_t end = start + p.nLength;
        if (to >= 0 && start >= to) break;
        if (end <= from) continue;
        CZuSegPos c = p;
        const int64_t cutFront = start < from ? from - start : 0;
        const int64_t cutBack = to >= 0 && end > to ? end - to : 0;
        c.nOffsetInSDU = static_cast<int32_t>(start < from ? 0 : start - from);
        c.nLength = static_cast<int32_t>(p.nLength - cutFront - cutBack);
        c.nEndOffset = static_cast<int32_t>(p.nEndOffset + cutBack);
        out.push_back(c);
    }
}

// ---- stream keys ----------------------------------------------------------------------------

CZuSegStream::CClones::~CClones()
{
    for (const CZuDV* v : values)
        delete v;
}

CZuSegStream::CZuSegStream(const CZuSegStream& src)
    : m_nKey(src.m_nKey), m_bOwns(src.m_bOwns), m_bHashed(src.m_bOwns && src.m_bHashed),
      m_nHash(m_bHashed ? src.m_nHash : 0), m_pClones(src.m_bOwns ? src.m_pClones : nullptr),
      m_components(src.m_components)
{
}

CZuSegStream::CZuSegStream(CZuSegStream&& src) noexcept
    : m_nKey(src.m_nKey), m_bOwns(src.m_bOwns), m_bHashed(src.m_bHashed), m_nHash(src.m_nHash),
      m_pClones(std::move(src.m_pClones)), m_components(std::move(src.m_components))
{
    src.m_bOwns = false;
    src.m_bHashed = false;
    src.m_components.clear();
}

CZuSegStream::~CZuSegStream()
{
    Reset(0);
}

CZuSegStream CZuSegStream::OwnedCopy(const CZuSegStream& src)
{
    if (src.m_bOwns) return CZuSegStream(src);
    CZuSegStream owned;
    owned.m_nKey = src.m_nKey;
    owned.m_components = OwnedComponents(src.m_components, owned.m_pClones);
    owned.m_bOwns = true;
    return owned;
}

CZuSegStream::CComponents CZuSegStream::OwnedComponents(const CComponents& from, std::shared_ptr<const CClones>& clones)
{
    CComponents owned;
    owned.reserve(from.size());
    std::shared_ptr<CClones> made;
    for (const CComponent& c : from) {
        if (c.pVal && c.pVal->GetDTD()->AsInteger()) {
            owned.push_back(CComponent{nullptr, static_cast<const CZuDVInteger*>(c.pVal)->GetVal(), true});
            continue;
        }
        if (!made) {
            made = std::make_shared<CClones>();
            made->values.reserve(from.size());
        }
        // The clone belongs to the list as soon as it is made (a later clone may throw).
        made->values.push_back(nullptr);
        made->values.back() = ZuCloneDV(c.pVal, 0).release();
        // The clone is compared on its octets only when it is a plain octet string of the same
        // type as its source.
        const CZuDV* clone = made->values.back();
        owned.push_back(ComponentOf(clone, c.pOctets && clone->GetDTD() == c.pOctetsDTD ? c.pOctetsDTD : nullptr));
    }
    clones = std::move(made);
    return owned;
}

void CZuSegStream::CloneComponents()
{
    if (m_bOwns) return;
    std::shared_ptr<const CClones> clones;
    CComponents owned = OwnedComponents(m_components, clones);
    m_components.swap(owned);
    m_pClones = std::move(clones);
    m_bOwns = true;
    m_bHashed = false;
}

void CZuSegStream::Reset(int32_t key)
{
    m_pClones.reset();
    m_bOwns = false;
    m_components.clear();
    m_nKey = key;
    m_bHashed = false;
}

bool CZuSegStream::NumberOf(const CComponent& c, int64_t& n)
{
    if (c.bNumber) {
        n = c.nNumber;
        return true;
    }
    if (c.pVal && c.pVal->GetDTD()->AsInteger()) {
        n = static_cast<const CZuDVInteger*>(c.pVal)->GetVal();
        return true;
    }
    return false;
}

uint32_t CZuSegStream::HashOf(const CComponent& c)
{
    // The value model's hash of an octet string: FNV-1 over about ten sampled octets and the
    // last one.
    if (c.pOctets) {
        uint32_t hash = 2166136261u;
        const UINT n = c.pOctets->GetLengthInBytes();
        if (n == 0) return hash;
        const BYTE* octets = c.pOctets->GetData();
        const UINT step = n / 10 + 1;
        for (UINT i = 0; i < n; i += step)
            hash = (hash * 16777619u) ^ octets[i];
        return (hash * 16777619u) ^ octets[n - 1];
    }
    int64_t n = 0;
    if (NumberOf(c, n)) return static_cast<uint32_t>(static_cast<uint64_t>(n) ^ (static_cast<uint64_t>(n) >> 32));
    return static_cast<uint32_t>(c.pVal->GetHash());
}

namespace {

// CZuBitString::IsEqual with each string's data and length read once: strings that start on an
// octet bound compare their whole octets, then the bits of a last partial octet.
bool SameBits(const CZuBitString& a, const CZuBitString& b)
{
    if (a.GetFirstBit() != 0 || b.GetFirstBit() != 0) return a.IsEqual(b);
    UINT bitsA = 0, bitsB = 0;
    const BYTE* x = a.GetDataAndLength(bitsA);
    const BYTE* y = b.GetDataAndLength(bitsB);
    if (bitsA != bitsB) return false;
    const UINT whole = bitsA / 8;
    if (whole != 0 && std::memcmp(x, y, whole) != 0) return false;
    const UINT rest = bitsA % 8;
    if (rest == 0) return true;
    const BYTE mask = static_cast<BYTE>(0xFF << (8 - rest));
    return (x[whole] & mask) == (y[whole] & mask);
}

} // namespace

bool CZuSegStream::operator==(const CZuSegStream& other) const
{
    if (m_nKey != other.m_nKey || m_components.size() != other.m_components.size()) return false;
    for (size_t i = 0; i < m_components.size(); ++i) {
        const CComponent& a = m_components[i];
        const CComponent& b = other.m_components[i];
        // Plain octet strings of one type are equal values exactly when their octets are equal.
        if (a.pOctets && b.pOctets && a.pOctetsDTD == b.pOctetsDTD) {
            if (!SameBits(*a.pOctets, *b.pOctets)) return false;
            continue;
        }
        int64_t na = 0, nb = 0;
        const bool numA = NumberOf(a, na), numB = NumberOf(b, nb);
        if (numA || numB) {
            if (numA != numB || na != nb) return false;
            continue;
        }
        if (!ZuEqualsNoThrow(a.pVal, b.pVal)) return false;
    }
    return true;
}

uint32_t CZuSegStream::ComputeHash() const
{
    uint32_t hash = 2166136261u;
    const size_t n = m_components.size();
    if (n == 0) return hash;
    const size_t step = n / 10 + 1;
    for (size_t i = 0; i < n; i += step)
        hash = (hash * 16777619u) ^ HashOf(m_components[i]);
    return (hash * 16777619u) ^ HashOf(m_components[n - 1]);
}

// ---- segment lists --------------------------------------------------------------------------

void CZuSegList::InsertAt(int32_t i, CZuSegment seg)
{
    m_segs.insert(m_segs.begin() + i, std::move(seg));
}

void CZuSegList::RemoveAt(int32_t i)
{
    m_segs.erase(m_segs.begin() + i);
}

int32_t CZuSegList::Find(int64_t seq) const
{
    for (size_t i = 0; i < m_segs.size(); ++i)
        if (m_segs[i].nSeq == seq) return static_cast<int32_t>(i);
    return -1;
}

uint64_t CZuSegList::GetTotalBits() const
{
    uint64_t n = 0;
    for (const CZuSegment& s : m_segs)
        n += s.Data().GetLengthInBits();
    return n;
}

// ---- stream states --------------------------------------------------------------------------

void CZuReassCache::CSDUCache::Set(const CSDUCache& src)
{
    pending = src.pending;
    positions = src.positions;
    pendingSegs = src.pendingSegs;
    history = src.history;
    nLastSeq = src.nLastSeq;
    nNextSeq = src.nNextSeq;
    bStarted = src.bStarted;
    bLastSeen = src.bLastSeen;
    bEnded = src.bEnded;
    pGap = src.pGap ? std::make_unique<CGap>(*src.pGap) : nullptr;
    callbackState.reset();
}

void CZuReassCache::CSDUCache::AddToHistory(CZuSegment&& piece)
{
    history.Add(std::move(piece));
    if (history.GetSize() > kHistorySize) history.RemoveAt(0);
}

void CZuReassCache::CSDUCache::MarkDelivered(CZuSegment&& piece, bool sequenced, bool emptyInHistory,
                                             const CZuSegPos* pos)
{
    if (sequenced) {
        nLastSeq = piece.nSeq;
        if (piece.nSeq != -1 && (piece.Data().GetLengthInBits() > 0 || emptyInHistory)) AddToHistory(std::move(piece));
    }
    if (pos) positions.push_back(*pos);
}

uint64_t CZuReassCache::CSDUCache::GetFootprintBits() const
{
    return pending.GetLengthInBits() + pendingSegs.GetTotalBits() + history.GetTotalBits() +
           (pGap ? pGap->GetFootprintBits() : 0);
}

// ---- the cross-message cache ------------------------------------------------------------------

CZuReassCache::CZuReassCache() = default;

CZuReassCache::~CZuReassCache() = default;

CZuReassCache::CStreams* CZuReassCache::FindStreams(const CZuPCO::CTransformer::CSDUCacheKey& key)
{
    const bool locked = m_lock.IsEnabled();
    if (locked) m_lock.Enter();
    const auto it = m_map.find(key);
    CStreams* streams = it == m_map.end() ? nullptr : &it->second;
    if (locked) m_lock.Leave();
    return streams;
}

CZuReassCache::CSDUCache* CZuReassCache::Find(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream)
{
    CStreams* streams = FindStreams(key);
    if (!streams) return nullptr;
    const auto it = streams->find(stream);
    return it == streams->end() ? nullptr : it->second.get();
}

CZuReassCache::CSDUCache* CZuReassCache::FindOrAdd(const CZuPCO::CTransformer::CSDUCacheKey& key,
                                                   const CZuSegStream& stream)
{
    if (CSDUCache* found = Find(key, stream)) return found;
    return Add(key, stream, std::make_unique<CSDUCache>());
}

CZuReassCache::CSDUCache* CZuReassCache::Add(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream,
                                             std::unique_ptr<CSDUCache> made)
{
    const bool locked = m_lock.IsEnabled();
    if (locked) m_lock.Enter();
    CStreams& streams = m_map[key];
    if (locked) m_lock.Leave();
    if (streams.size() > 5 * streams.bucket_count()) streams.rehash(streams.size());
    CZuSegStream owned = CZuSegStream::OwnedCopy(stream);
    auto [it, inserted] = streams.emplace(std::move(owned), std::move(made));
    CSDUCache* state = it->second.get();
    state->m_pKey = &it->first;
    state->m_pMap = &streams;
    LinkFront(state);
    PlaceInEndedList(state);
    ++m_nStreams;
    if (m_nStreams > m_nCapStreams) DropOldest(state);
    return state;
}

void CZuReassCache::Store(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream,
                          const CSDUCache& state)
{
    CSDUCache* target = FindOrAdd(key, stream);
    if (target != &state) target->Set(state);
    Account(target);
}

void CZuReassCache::Remove(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream)
{
    if (CSDUCache* state = Find(key, stream)) Erase(state, false);
}

void CZuReassCache::Touch(CSDUCache* state)
{
    state->m_dLastUse = m_dClock;
    PlaceInEndedList(state);
    if (m_pHead == state) return;
    Unlink(state);
    LinkFront(state);
}

bool CZuReassCache::Account(CSDUCache* state)
{
    const uint64_t now = state->GetFootprintBits();
    m_nTotalBits = m_nTotalBits - state->m_nAccounted + now;
    state->m_nAccounted = now;
    Touch(state);
    if (now > m_nCapStream) {
        ZuTrace("WARNING: CZuReassCache, stream dropped: it holds %llu octets, more than its cap of %llu",
                static_cast<unsigned long long>(now / 8), static_cast<unsigned long long>(m_nCapStream / 8));
        Erase(state, true);
        return false;
    }
    if (m_nTotalBits > m_nCapCache) DropOldest(state);
    return true;
}

void CZuReassCache::DropOldest(const CSDUCache* keep)
{
    uint64_t dropped = 0;
    while ((m_nTotalBits > m_nCapCache || m_nStreams > m_nCapStreams) && m_pTail && m_pTail != keep) {
        Erase(m_pTail, true);
        ++dropped;
    }
    if (dropped)
        ZuTrace("WARNING: CZuReassCache, %llu least recently used stream(s) dropped: the cache holds %llu streams "
                "and %llu octets",
                static_cast<unsigned long long>(dropped), static_cast<unsigned long long>(m_nStreams),
                static_cast<unsigned long long>(m_nTotalBits / 8));
}

void CZuReassCache::AdvanceClock(double seconds)
{
    if (!(seconds > m_dClock)) return;
    m_dClock = seconds;
    if (m_dClock - m_dLastExpiry < 1) return;
    m_dLastExpiry = m_dClock;
    // Least recently used first: the walks stop at the first state used within the bound. What
    // stays behind that point in the open streams' order waits for data.
    const auto expire = [this](CSDUCache* state) {
        Erase(state, false);
        ++m_nExpired;
    };
    while (m_pEndedTail && m_dClock - m_pEndedTail->m_dLastUse > m_dEndedSeconds)
        expire(m_pEndedTail);
    for (CSDUCache* state = m_pTail; state && m_dClock - state->m_dLastUse > m_dIdleSeconds;) {
        CSDUCache* newer = state->m_pPrev;
        if (state->bEnded || !state->HoldsPendingData()) expire(state);
        state = newer;
    }
}

void CZuReassCache::PlaceInEndedList(CSDUCache* state)
{
    if (state->m_bInEndedList) {
        if (state->bEnded && m_pEndedHead == state) return;
        UnlinkEnded(state);
    }
    if (!state->bEnded) return;
    state->m_pEndedNext = m_pEndedHead;
    state->m_pEndedPrev = nullptr;
    if (m_pEndedHead) m_pEndedHead->m_pEndedPrev = state;
    m_pEndedHead = state;
    if (!m_pEndedTail) m_pEndedTail = state;
    state->m_bInEndedList = true;
}

void CZuReassCache::UnlinkEnded(CSDUCache* state)
{
    if (!state->m_bInEndedList) return;
    if (state->m_pEndedPrev) state->m_pEndedPrev->m_pEndedNext = state->m_pEndedNext;
    if (state->m_pEndedNext) state->m_pEndedNext->m_pEndedPrev = state->m_pEndedPrev;
    if (m_pEndedHead == state) m_pEndedHead = state->m_pEndedNext;
    if (m_pEndedTail == state) m_pEndedTail = state->m_pEndedPrev;
    state->m_pEndedPrev = state->m_pEndedNext = nullptr;
    state->m_bInEndedList = false;
}

void CZuReassCache::Unlink(CSDUCache* state)
{
    if (state->m_pPrev) state->m_pPrev->m_pNext = state->m_pNext;
    if (state->m_pNext) state->m_pNext->m_pPrev = state->m_pPrev;
    if (m_pHead == state) m_pHead = state->m_pNext;
    if (m_pTail == state) m_pTail = state->m_pPrev;
    state->m_pPrev = state->m_pNext = nullptr;
}

void CZuReassCache::LinkFront(CSDUCache* state)
{
    state->m_dLastUse = m_dClock;
    state->m_pNext = m_pHead;
    state->m_pPrev = nullptr;
    if (m_pHead) m_pHead->m_pPrev = state;
    m_pHead = state;
    if (!m_pTail) m_pTail = state;
}

void CZuReassCache::Erase(CSDUCache* state, bool dropped)
{
    Unlink(state);
    UnlinkEnded(state);
    m_nTotalBits -= state->m_nAccounted;
    --m_nStreams;
    if (dropped) ++m_nDropped;
    CStreams* map = state->m_pMap;
    const CZuSegStream* key = state->m_pKey;
    const auto it = map->find(*key);
    if (it != map->end()) map->erase(it);
}

// ---- the per-message cache --------------------------------------------------------------------

CZu1MsgReassCache::CPerSegSDUCache* CZu1MsgReassCache::Find(const CZuPCO::CTransformer::CSDUCacheKey& key,
                                                            const CZuSegStream& stream)
{
    // As a map finds: equal hashes first, then the look-up key compared with the stored one.
    if (m_first && m_first->key == key && m_first->nHash == CZuSegStreamHash()(stream) && stream == m_first->stream)
        return &m_first->cache;
    if (m_map.empty()) return nullptr;
    const auto it = m_map.find(key);
    if (it == m_map.end()) return nullptr;
    const auto s = it->second.find(stream);
    return s == it->second.end() ? nullptr : &s->second;
}

CZu1MsgReassCache::CPerSegSDUCache& CZu1MsgReassCache::FindOrAdd(const CZuPCO::CTransformer::CSDUCacheKey& key,
                                                                 const CZuSegStream& stream,
                                                                 const CZuSegStream* ownedEqual)
{
    if (CPerSegSDUCache* found = Find(key, stream)) return *found;
    CZuSegStream owned = CZuSegStream::OwnedCopy(ownedEqual && ownedEqual->OwnsComponents() ? *ownedEqual : stream);
    if (!m_first) {
        CFirst& first = m_first.emplace(CFirst{key, std::move(owned), 0, CPerSegSDUCache{}});
        first.nHash = CZuSegStreamHash()(first.stream);
        return first.cache;
    }
    return m_map[key].emplace(std::move(owned), CPerSegSDUCache{}).first->second;
}

void CZu1MsgReassCache::Store(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream,
                              const CZuSDUIdxInMsg& idx, CPerSegSDUCache1 record, const CZuSegStream* owned)
{
    FindOrAdd(key, stream, owned).data[idx] = std::move(record);
}

void CZu1MsgReassCache::AddPDUPos(const CZuPDUPosInMsg& pos)
{
    for (const CZuPDUPosInMsg& p : m_pduPositions)
        if (p == pos) return;
    m_pduPositions.Add(pos);
}
