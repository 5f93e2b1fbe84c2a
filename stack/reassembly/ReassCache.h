// The state of reassembly: segment-stream keys, segment lists, the cross-message cache of
// per-stream states (with named caps on the memory it may hold), the per-message cache that
// makes a second decoding of the same message give the same SDUs, the result record that a
// replay decoding uses, and what the decoding keeps per PDU of a reassembly.
#pragma once

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValPath.h"
#include "foundation/bits/BitString.h"
#include "foundation/sync/CriticalSection.h"
#include "platform/Exceptions.h"
#include "stack/model/Transformer.h"
#include "stack/reassembly/PooledAllocator.h"
#include "stack/reassembly/SegCallbackState.h"
#include "stack/reassembly/SegPositions.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The identity of a segment stream: an integer of the decoding's caller and the identifying
// values (components). A key made for a look-up borrows the values; a key stored in a map owns
// its components: integer values are kept as their numbers, other values as clones. The clones
// never change: copies of an owning key share them (and its hash) instead of cloning again.
class CZuSegStream
{
public:
    CZuSegStream() = default;
    CZuSegStream(const CZuSegStream& src);
    CZuSegStream(CZuSegStream&& src) noexcept;
    CZuSegStream& operator=(const CZuSegStream&) = delete;
    ~CZuSegStream();

    // Makes the key own its components (numbers, or clones of the other values).
    void CloneComponents();
    bool OwnsComponents() const { return m_bOwns; }
    // A key that owns its components, made from any key (a copy of it, then CloneComponents,
    // without the copy's own list).
    static CZuSegStream OwnedCopy(const CZuSegStream& src);
    void Reset(int32_t key);
    // plainOctets tells that the value, when an octet string, holds no raw data and its type is
    // compatible with itself: it is then hashed and compared on its octets, as the value model
    // would hash and compare it.
    void AddComponent(const CZuDV* val, bool plainOctets = false)
    {
        AddComponentOfType(val, plainOctets ? val->GetDTD() : nullptr);
    }
    // The same with the value's type given (null: not known to be plain).
    void AddComponentOfType(const CZuDV* val, const CZuDTD* plainType)
    {
        m_components.push_back(ComponentOf(val, plainType));
        m_bHashed = false;
    }

    int32_t GetKey() const { return m_nKey; }
    size_t GetComponentCount() const { return m_components.size(); }
    // Equal integers, equal counts and pairwise equal components (value equality).
    bool operator==(const CZuSegStream& other) const;
    // FNV-1 over about ten sampled components and the last one. A key works it out once and
    // keeps it until its components change (a look-up key is hashed by several maps in turn).
    uint32_t GetHash() const
    {
        if (!m_bHashed) {
            m_nHash = ComputeHash();
            m_bHashed = true;
        }
        return m_nHash;
    }

private:
    struct CComponent
    {
        const CZuDV* pVal = nullptr; // borrowed, or owned when not a number
        int64_t nNumber = 0;
        bool bNumber = false; // the component is kept as its number
        // The octets of a plain octet string value and its type: two components of the same
        // type compare as their octets, and the hash is worked out from them.
        const CZuBitString* pOctets = nullptr;
        const CZuDTD* pOctetsDTD = nullptr;
    };
    // A component of a value: with its octets and type when it is an octet string without raw
    // data and a plain type is given.
    static CComponent ComponentOf(const CZuDV* val, const CZuDTD* plainType)
    {
        CComponent c{val, 0, false};
        if (plainType && val->Kind() == ZuDVKind::octetStr && !val->HoldsRawData()) {
            c.pOctets = ZuAsOctetStrDV(val);
            c.pOctetsDTD = plainType;
        }
        return c;
    }
    // The number of an integer component (kept or read from its value).
    static bool NumberOf(const CComponent& c, int64_t& n);
    static uint32_t HashOf(const CComponent& c);
    // Owned forms of components: integers as their numbers, other values cloned.
    // The component list, in a block of the thread's lists (keys are made and dropped with the
    // stream states and per-message records).
    using CComponents = std::vector<CComponent, CZuPooledAllocator<CComponent>>;
    // The clones of an owning key's components, deleted with the last key that shares them.
    struct CClones
    {
        std::vector<const CZuDV*> values;
        CClones() = default;
        CClones(const CClones&) = delete;
        CClones& operator=(const CClones&) = delete;
        ~CClones();
    };
    static CComponents OwnedComponents(const CComponents& from, std::shared_ptr<const CClones>& clones);
    uint32_t ComputeHash() const;

    int32_t m_nKey = 0;
    bool m_bOwns = false;
    // The kept hash; a moved key and a copy of an owning key (which shares its clones) take it, a
    // clone works out its own, from its own components.
    mutable bool m_bHashed = false;
    mutable uint32_t m_nHash = 0;
    std::shared_ptr<const CClones> m_pClones;
    CComponents m_components;
};

struct CZuSegStreamHash
{
    size_t operator()(const CZuSegStream& s) const { return s.GetHash(); }
};
struct CZuSDUCacheKeyHash
{
    size_t operator()(const CZuPCO::CTransformer::CSDUCacheKey& k) const { return k.GetHash(); }
};

// One piece of a segment stream. Its data are shared, never changed, by the lists that hold it.
struct CZuSegment
{
    std::shared_ptr<const CZuBitString> pData;
    int64_t nSeq = -1;
    CZuSDUIdxInMsg idx;
    int32_t nMsgNum = -1;

    const CZuBitString& Data() const
    {
        static const CZuBitString empty;
        return pData ? *pData : empty;
    }
};

// Segment records in order, with a look-up by sequence number.
class CZuSegList
{
public:
    int32_t GetSize() const { return static_cast<int32_t>(m_segs.size()); }
    bool IsEmpty() const { return m_segs.empty(); }
    CZuSegment& operator[](int32_t i) { return m_segs[static_cast<size_t>(i)]; }
    const CZuSegment& operator[](int32_t i) const { return m_segs[static_cast<size_t>(i)]; }
    void InsertAt(int32_t i, CZuSegment seg);
    void Add(CZuSegment seg) { InsertAt(GetSize(), std::move(seg)); }
    void RemoveAt(int32_t i);
    void RemoveAll() { m_segs.clear(); }
    // The index of the first segment with the sequence number, or -1.
    int32_t Find(int64_t seq) const;
    // The bits all segments hold.
    uint64_t GetTotalBits() const;

private:
    std::vector<CZuSegment, CZuPooledAllocator<CZuSegment>> m_segs;
};

class CZuReassCache
{
public:
    // Named caps on what the cache may hold. A stream whose pending data would pass its cap is
    // dropped (trace line, reassembled-or-partial flag); when the whole cache passes its cap or
    // its stream count, the streams used least recently are dropped first.
    static constexpr uint64_t kMaxPendingBitsPerStream = uint64_t(64) << 23; // 64 MiB
    static constexpr uint64_t kMaxPendingBitsPerCache = uint64_t(256) << 23; // 256 MiB
    static constexpr size_t kMaxStreamsPerCache = 262144;
    // The history of delivered segments per stream.
    static constexpr int32_t kHistorySize = 10;
    // How long, in seconds of capture time without a piece, the cache keeps the state of a stream
    // that ended (its last segment came), for retransmissions after the end; and that of a stream
    // that waits for no data (nothing pending) but never ended. A stream with data pending stays
    // until the caps drop it.
    static constexpr double kEndedStreamSeconds = 60;
    static constexpr double kIdleStreamSeconds = 300;

    // The state of one stream.
    class CSDUCache
    {
    public:
        // States are made in blocks of their thread's lists: a stream that completes its SDUs
        // within a message is made and dropped in it.
        static void* operator new(size_t size) { return ZuAllocPooledBlock(size); }
        static void operator delete(void* p, size_t size) noexcept { ZuFreePooledBlock(p, size); }

        CZuBitString pending;
        CZuSegPositions positions;
        CZuSegList pendingSegs;
        CZuSegList history;
        int64_t nLastSeq = -1;
        // The sequence number the stream expects next (rules whose sequence numbers count data;
        // -1 unknown).
        int64_t nNextSeq = -1;
        bool bStarted = false;
        bool bLastSeen = false;
        // The stream's last segment came (TCP: FIN or RST) and no new data since: what the state
        // still serves is telling retransmissions of its data, for a while.
        bool bEnded = false;
        // What the length callback keeps of the pending data between its calls
        // (SegCallbackState.h); emptied whenever the pending data start anew, never copied.
        CZuSegCallbackSlot callbackState;

        // A byte stream (sequence numbers that count data, split by a length callback) that lost
        // data: a segment missing from a capture, or one that comes later than those after it.
        // The message in progress before the gap is kept, with the pieces that arrive late into
        // the gap and the data after it up to where the stream went on, until the gap is filled
        // or another one follows; the stream's own pending data are those after the gap.
        struct CGap
        {
            CZuBitString before;
            CZuSegPositions positions;
            // The first missing sequence number and the first one after the gap.
            int64_t nFrom = -1;
            int64_t nTo = -1;
            // Where the stream went on after the gap: where the message in progress ends, or
            // where the data after the gap begin; -1 while the data after the gap still belong
            // to the message in progress.
            int64_t nResume = -1;
            // Where the message in progress ends, when its length callback tells it; -1 when not.
            int64_t nMsgEnd = -1;
            // Where the data that a filled gap completes begin: the gap's start, or the end of a
            // message that began before an earlier gap that was given up.
            int64_t nStartAt = -1;
            // Data after the resumption point went up (or were skipped): a filled gap then
            // completes only the messages before that point.
            bool bAhead = false;
            // The pieces that arrived late into the gap, by sequence number, and those from the
            // first sequence number after it on (whole, also where the stream went on inside one).
            CZuSegList fill;
            CZuSegList after;

            uint64_t GetFootprintBits() const
            {
                return before.GetLengthInBits() + fill.GetTotalBits() + after.GetTotalBits();
            }
        };
        std::unique_ptr<CGap> pGap;

        // Sets the state from another (the callback's state is not copied).
        void Set(const CSDUCache& src);
        // Records a delivered piece: its number becomes the last one and it enters the history
        // (when sequenced); its position is appended when given.
        void MarkDelivered(CZuSegment&& piece, bool sequenced, bool emptyInHistory, const CZuSegPos* pos);
        // Appends to the history, dropping the oldest beyond its size.
        void AddToHistory(CZuSegment&& piece);
        // The bits the state holds (pending data, pending segments, history).
        uint64_t GetFootprintBits() const;
        // Whether data wait in the state for what comes next (pending data or segments, a gap).
        bool HoldsPendingData() const
        {
            return pending.GetLengthInBits() > 0 || !pendingSegs.IsEmpty() || pGap || !positions.empty();
        }
        // The key the cache holds the state under (it owns its components); null for a state
        // that is not in a cache.
        const CZuSegStream* GetKey() const { return m_pKey; }

    private:
        friend class CZuReassCache;
        // Least-recently-used order of the whole cache.
        CSDUCache* m_pPrev = nullptr;
        CSDUCache* m_pNext = nullptr;
        // The order of last use among the states of ended streams (while the state is in it).
        CSDUCache* m_pEndedPrev = nullptr;
        CSDUCache* m_pEndedNext = nullptr;
        bool m_bInEndedList = false;
        const CZuSegStream* m_pKey = nullptr;
        // The cache's clock when the state was last used (seconds of capture time).
        double m_dLastUse = 0;
        std::unordered_map<CZuSegStream, std::unique_ptr<CSDUCache>, CZuSegStreamHash, std::equal_to<CZuSegStream>,
                           CZuPooledAllocator<std::pair<const CZuSegStream, std::unique_ptr<CSDUCache>>>>* m_pMap =
            nullptr;
        uint64_t m_nAccounted = 0;
    };
    using CStreams =
        std::unordered_map<CZuSegStream, std::unique_ptr<CSDUCache>, CZuSegStreamHash, std::equal_to<CZuSegStream>,
                           CZuPooledAllocator<std::pair<const CZuSegStream, std::unique_ptr<CSDUCache>>>>;

    CZuReassCache();
    CZuReassCache(const CZuReassCache&) = delete;
    CZuReassCache& operator=(const CZuReassCache&) = delete;
    ~CZuReassCache();

    // The streams of a transformer key, or null.
    CStreams* FindStreams(const CZuPCO::CTransformer::CSDUCacheKey& key);
    // The state of a stream, or null.
    CSDUCache* Find(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream);
    // The state of a stream, made empty when absent (the key's components are cloned).
    CSDUCache* FindOrAdd(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream);
    // Adds a state made apart for a stream that has none (the key's components are cloned);
    // answers it.
    CSDUCache* Add(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream,
                   std::unique_ptr<CSDUCache> state);
    // Whether one more stream fits without dropping any.
    bool HasRoomForStream() const { return m_nStreams < m_nCapStreams; }
    // Stores a state (copied) for the stream.
    void Store(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream, const CSDUCache& state);
    // Removes the state of a stream.
    void Remove(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream);
    void Remove(CSDUCache* state) { Erase(state, false); }
    // Accounts a state's changed footprint and enforces the caps; answers false when the state
    // itself had to be dropped (it is then gone).
    bool Account(CSDUCache* state);
    void Touch(CSDUCache* state);

    // Moves the cache's clock on to the time given (seconds of capture time; a time before the
    // clock leaves it) and lets the states of streams that ended or stayed idle past their bounds
    // go. A cache whose clock never moves keeps every state (a decoding without time stamps).
    void AdvanceClock(double seconds);
    double GetClock() const { return m_dClock; }
    // Other bounds for this cache (tests); the named bounds are the defaults.
    void SetStreamBounds(double endedSeconds, double idleSeconds)
    {
        m_dEndedSeconds = endedSeconds;
        m_dIdleSeconds = idleSeconds;
    }
    // Number of stream states let go by their bounds so far.
    uint64_t GetExpiredCount() const { return m_nExpired; }

    // Lower caps for this cache (tests, small tools); the named caps are the defaults.
    void SetCaps(uint64_t bitsPerStream, uint64_t bitsPerCache, size_t streams)
    {
        m_nCapStream = bitsPerStream;
        m_nCapCache = bitsPerCache;
        m_nCapStreams = streams;
    }

    size_t GetStreamCount() const { return m_nStreams; }
    uint64_t GetPendingBits() const { return m_nTotalBits; }
    // Number of streams dropped by the caps so far.
    uint64_t GetDroppedCount() const { return m_nDropped; }
    CZuCriticalSection& GetLock() { return m_lock; }
    CArrayEx<CZuPDUPosInMsg>& GetPDUPositions() { return m_pduPositions; }
    // What the length callbacks keep for this cache's pass (SegCallbackState.h).
    CZuSegPassState& GetPassState() { return m_passState; }

private:
    void Unlink(CSDUCache* state);
    void LinkFront(CSDUCache* state);
    void Erase(CSDUCache* state, bool dropped);
    // Puts the state first among the ended streams' states when it ended, takes it out when not.
    void PlaceInEndedList(CSDUCache* state);
    void UnlinkEnded(CSDUCache* state);
    void DropOldest(const CSDUCache* keep);

    std::unordered_map<CZuPCO::CTransformer::CSDUCacheKey, CStreams, CZuSDUCacheKeyHash> m_map;
    CArrayEx<CZuPDUPosInMsg> m_pduPositions;
    CZuCriticalSection m_lock{FALSE};
    CSDUCache* m_pHead = nullptr; // most recently used
    CSDUCache* m_pTail = nullptr;
    // The states of ended streams, most recently used first, apart from the others: their bound
    // is looked at without passing the open streams' states.
    CSDUCache* m_pEndedHead = nullptr;
    CSDUCache* m_pEndedTail = nullptr;
    uint64_t m_nCapStream = kMaxPendingBitsPerStream;
    uint64_t m_nCapCache = kMaxPendingBitsPerCache;
    size_t m_nCapStreams = kMaxStreamsPerCache;
    size_t m_nStreams = 0;
    uint64_t m_nTotalBits = 0;
    uint64_t m_nDropped = 0;
    CZuSegPassState m_passState;
    double m_dClock = 0;
    // The clock at the last look for states past their bounds (done at most once a second).
    double m_dLastExpiry = 0;
    double m_dEndedSeconds = kEndedStreamSeconds;
    double m_dIdleSeconds = kIdleStreamSeconds;
    uint64_t m_nExpired = 0;
};

// What one message's decoding remembers per piece, so that decoding the same lower PDU again
// (a trial decode) gives the same SDUs and leaves the cross-message state alone.
class CZu1MsgReassCache
{
public:
    struct CPerSegSDUCache1
    {
        CZuBitString prefix;
        CZuBitString suffix;
        CZuSegPositions positions;
        // The leading bits of the piece that the stream had already (a segment overlapping the
        // stream's end): they are not part of its SDU.
        UINT nOverlapBits = 0;
        // The piece's SDUs are reassembled or partial for a reason their data do not show (see
        // CReassResult::m_partialMarks).
        bool bMarkedPartial = false;
        // What the length callback noted while it cut the piece's stream (CZuSegCallbackNotes).
        std::string callbackNotes{};
    };
    // Records by piece: the first one kept in place (a message usually brings one piece per
    // stream), the others in a map.
    template <class V> class CPieceRecords
    {
    public:
        V* Find(const CZuSDUIdxInMsg& idx)
        {
            if (m_first && m_first->first == idx) return &m_first->second;
            const auto it = m_more.find(idx);
            return it == m_more.end() ? nullptr : &it->second;
        }
        // The record of a piece, made empty when absent.
        V& operator[](const CZuSDUIdxInMsg& idx)
        {
            if (V* found = Find(idx)) return *found;
            if (!m_first) return m_first.emplace(idx, V{}).second;
            return m_more[idx];
        }

    private:
        std::optional<std::pair<CZuSDUIdxInMsg, V>> m_first;
        std::map<CZuSDUIdxInMsg, V> m_more;
    };
    struct CPerSegSDUCache
    {
        CPieceRecords<int32_t> retransFlags;
        CPieceRecords<CPerSegSDUCache1> data;
    };
    using CStreams = std::unordered_map<CZuSegStream, CPerSegSDUCache, CZuSegStreamHash, std::equal_to<CZuSegStream>,
                                        CZuPooledAllocator<std::pair<const CZuSegStream, CPerSegSDUCache>>>;

    CPerSegSDUCache* Find(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream);
    // owned, when given, is a key equal to stream that owns its components: a stream added is
    // stored under a copy of it (which shares its clones) instead of new clones.
    CPerSegSDUCache& FindOrAdd(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream,
                               const CZuSegStream* owned = nullptr);
    void Store(const CZuPCO::CTransformer::CSDUCacheKey& key, const CZuSegStream& stream, const CZuSDUIdxInMsg& idx,
               CPerSegSDUCache1 record, const CZuSegStream* owned = nullptr);
    void AddPDUPos(const CZuPDUPosInMsg& pos);

    // A sequenced stream delivered a complete SDU in this message.
    int32_t m_nSeqStreamDeliveredComplete = 0;
    // The lower PDUs whose pieces were retransmissions, gave reassembled or partial SDUs, or
    // were kept for later (no duplicates).
    CArrayEx<CZuPDUPosInMsg> m_pduPositions;

private:
    // The first stream of the message, kept in place (its key owns its components; the hash is
    // the one the key had when stored); the others in maps.
    struct CFirst
    {
        CZuPCO::CTransformer::CSDUCacheKey key;
        CZuSegStream stream;
        size_t nHash = 0;
        CPerSegSDUCache cache;
    };
    std::optional<CFirst> m_first;
    std::unordered_map<CZuPCO::CTransformer::CSDUCacheKey, CStreams, CZuSDUCacheKeyHash> m_map;
};

// The result of a message's reassembly, stored with the message for a replay decoding.
class CReassResult
{
public:
    // The data before a piece in its SDU (empty when it is the SDU's first). A result is made
    // and dropped message after message: the nodes come from the thread's block lists.
    std::map<CZuSDUPosInMsg, CZuBitString, std::less<CZuSDUPosInMsg>,
             CZuPooledAllocator<std::pair<const CZuSDUPosInMsg, CZuBitString>>>
        m_prefixes;
    // The data after a piece in its SDU, where the SDU does not end with the piece (pieces
    // placed by their offset); absent when it does.
    std::map<CZuSDUPosInMsg, CZuBitString> m_suffixes;
    // The leading bits of a piece that the stream had already (a segment overlapping the
    // stream's end), for pieces that gave SDUs: they are not part of its SDU. The map is made
    // with its first entry (most results have none).
    std::optional<std::map<CZuSDUPosInMsg, UINT>> m_overlaps;
    // The pieces whose SDUs the live decoding marked reassembled or partial for a reason that
    // their data do not show: data of the stream lost before them (a gap in a capture, a
    // restart, a stream dropped by its cap) or data of later pieces joined after them. A decoding
    // from the records marks them alike. The set is made with its first entry (most results have
    // none).
    std::optional<std::set<CZuSDUPosInMsg>> m_partialMarks;
    // What the length callback noted while it cut the stream of a piece that gave SDUs, where it
    // noted anything (CZuSegCallbackNotes): a replay cuts the piece as the live decoding did.
    std::map<CZuSDUPosInMsg, std::string> m_callbackNotes;
    // Per lower PDU, the positions of each upper PDU decoded from its SDUs.
    std::map<CZuPDUPosInMsg, std::vector<CZuSegPositions>> m_segPositions;
    // Retransmitted pieces and where their first copy was.
    std::map<CZuSDUPosInMsg, CZuSDUPos> m_retransSources;

    // The overlapping bits of a piece; 0 for none.
    UINT GetOverlap(const CZuSDUPosInMsg& where) const
    {
        if (!m_overlaps) return 0;
        const auto it = m_overlaps->find(where);
        return it == m_overlaps->end() ? 0 : it->second;
    }
    void SetOverlap(const CZuSDUPosInMsg& where, UINT bits)
    {
        if (!m_overlaps) m_overlaps.emplace();
        (*m_overlaps)[where] = bits;
    }
    bool HasOverlaps() const { return m_overlaps && !m_overlaps->empty(); }
    bool IsMarkedPartial(const CZuSDUPosInMsg& where) const { return m_partialMarks && m_partialMarks->count(where); }
    void MarkPartial(const CZuSDUPosInMsg& where)
    {
        if (!m_partialMarks) m_partialMarks.emplace();
        m_partialMarks->insert(where);
    }
    bool HasPartialMarks() const { return m_partialMarks && !m_partialMarks->empty(); }
};

// What the decoding keeps per decoded PDU of a reassembly.
class CZuReassInfo
{
public:
    // One retransmission: the absolute path of the host in the message, then three values the
    // decoding completes.
    struct CRetrans
    {
        CZuValPath path;
        int64_t n1 = -1;
        int64_t n2 = 0;
        int32_t n3 = -1;
    };
    // The retransmissions of a PDU, in the order they were added. Nearly every PDU has none: the
    // array is made with the first entry, so that an empty list is made, moved and dropped
    // without a call (a decode keeps one record per PDU and moves it into its tree).
    class CRetransList
    {
    public:
        int64_t GetSize() const { return m_items ? m_items->GetSize() : 0; }
        int64_t GetCount() const { return GetSize(); }
        bool IsEmpty() const { return GetSize() == 0; }
        int64_t Add(const CRetrans& r) { return Items().Add(r); }
        int64_t Add(CRetrans&& r) { return Items().Add(std::move(r)); }
        // An index outside 0..size-1 is an invalid argument.
        const CRetrans& operator[](int64_t i) const
        {
            if (!m_items) AfxThrowInvalidArgException();
            return (*m_items)[i];
        }
        const CRetrans* begin() const { return m_items ? m_items->begin() : nullptr; }
        const CRetrans* end() const { return m_items ? m_items->end() : nullptr; }

    private:
        CArrayEx<CRetrans>& Items()
        {
            if (!m_items) m_items.emplace();
            return *m_items;
        }

        std::optional<CArrayEx<CRetrans>> m_items;
    };
    explicit CZuReassInfo(int32_t flag = 0) : m_nReassembledOrPartial(flag) {}
    int32_t m_nReassembledOrPartial;
    CRetransList m_retrans;
};
