#include "fieldtypes/http2/HPACKValueMemo.h"

#include "fieldtypes/http2/HPACKPrefixInt.h"

#include <cstring>
#include <unordered_set>

namespace fieldtypes {

namespace {

std::atomic<size_t> g_limit{512};
std::atomic<uint64_t> g_recalled{0};
// The literals kept in all memos.
std::atomic<size_t> g_total{0};

// Every memo that exists, for ForgetAll. Never destroyed: memos in objects destroyed at exit
// still leave the set.
std::mutex& MemosLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}
std::unordered_set<const CHPACKValueMemo*>& Memos()
{
    static auto* memos = new std::unordered_set<const CHPACKValueMemo*>;
    return *memos;
}

// Positions up to here fit every value's packed position record, wherever the literal stands.
constexpr int32_t kMaxPos = 0xFF00;

// The end of the positions that a reading of the literal between start and end can give: text
// positions count the characters of the decoded text, up to 8/5 of the octets with Huffman coding.
int32_t PositionsEnd(int32_t start, int32_t end)
{
    return start + 2 * (end - start) + 8;
}

// Whether every position in the value tree lies in [first, end) and no value holds raw data or
// stray data.
bool Qualifies(const CZuDV* v, int32_t first, int32_t end)
{
    if (v->GetPseudoSubVal(ZU_IDX_RAW_DATA) || v->GetPseudoSubVal(ZU_IDX_STRAY) ||
        v->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END))
        return false;
    if (v->HasEncPos()) {
        const CZuDV::EncPos p = v->GetEncPos();
        if (p.extraOffset != -1) return false;
        auto inside = [first, end](const CZuEncRange& r) {
            return (r.first == -1 || (r.first >= first && r.first < end)) &&
                   (r.last == -1 || (r.last >= first && r.last < end));
        };
        if (!inside(p.valuePos)) return false;
        for (const CZuEncRange& r : p.tagPos)
            if (!inside(r)) return false;
        for (const CZuEncRange& r : p.lenPos)
            if (!inside(r)) return false;
    }
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (const CZuDV* s = v->GetSubValAt(i))
            if (!Qualifies(s, first, end)) return false;
    return true;
}

void Shift(CZuDV* v, int32_t delta)
{
    if (v->HasEncPos()) {
        CZuDV::EncPos p = v->GetEncPos();
        auto move = [delta](CZuEncRange& r) {
            if (r.first != -1) r.first += delta;
            if (r.last != -1) r.last += delta;
        };
        move(p.valuePos);
        for (CZuEncRange& r : p.tagPos)
            move(r);
        for (CZuEncRange& r : p.lenPos)
            move(r);
        v->StoreEncPos(p);
    }
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (CZuDV* s = v->GetSubValAt(i)) Shift(s, delta);
}

// A string literal kept by the memo: octet-aligned at start, inside the data, with positions and
// a length the memo keeps; after is where its octets start, end where they end.
bool LiteralAt(const CZuBitString& in, int32_t start, int32_t& after, int32_t& end)
{
    // The keys copy the literal's octets from the data: it must start on an octet of the data.
    if (start < 0 || start % 8 != 0 || in.GetFirstBit() != 0) return false;
    uint64_t length = 0;
    if (!PeekHPACKPrefixInt(7, in, start, length, &after)) return false;
    const uint64_t last = static_cast<uint64_t>(after) + 8 * length;
    if (last > in.GetLengthInBits() || last > static_cast<uint64_t>(kMaxPos)) return false;
    end = static_cast<int32_t>(last);
    return PositionsEnd(start, end) <= kMaxPos && end - start <= 8 * CHPACKValueMemo::kMaxLiteralOctets;
}

} // namespace

CHPACKValueMemo::CHPACKValueMemo()
{
    std::lock_guard<std::mutex> hold(MemosLock());
    Memos().insert(this);
}

CHPACKValueMemo::~CHPACKValueMemo()
{
    {
        std::lock_guard<std::mutex> hold(MemosLock());
        Memos().erase(this);
    }
    g_total.fetch_sub(m_entries.size(), std::memory_order_relaxed);
}

void CHPACKValueMemo::ForgetAll()
{
    std::lock_guard<std::mutex> all(MemosLock());
    for (const CHPACKValueMemo* memo : Memos()) {
        std::lock_guard<std::mutex> hold(memo->m_lock);
        g_total.fetch_sub(memo->m_entries.size(), std::memory_order_relaxed);
        memo->m_entries.clear();
        memo->m_numbers.clear();
        memo->m_lookUps = memo->m_found = 0;
    }
}

size_t CHPACKValueMemo::Limit()
{
    return g_limit.load(std::memory_order_relaxed);
}

void CHPACKValueMemo::SetLimit(size_t limit)
{
    g_limit.store(limit, std::memory_order_relaxed);
}

uint64_t CHPACKValueMemo::Recalled()
{
    return g_recalled.load(std::memory_order_relaxed);
}

bool CHPACKValueMemo::KeyOf(const CZuBitString& in, int32_t start, DWORD opts, const CZuDTD* type, std::string& key,
                            int32_t& end)
{
    int32_t after = 0;
    if (!LiteralAt(in, start, after, end)) return false;
    const size_t octets = static_cast<size_t>(end - start) / 8;
    key.resize(sizeof type + sizeof opts + octets);
    std::memcpy(key.data(), &type, sizeof type);
    std::memcpy(key.data() + sizeof type, &opts, sizeof opts);
    std::memcpy(key.data() + sizeof type + sizeof opts, in.GetData() + start / 8, octets);
    return true;
}

bool CHPACKValueMemo::NumberKeyOf(const CZuBitString& in, int32_t start, DWORD opts, const CZuDTD* type,
                                  const CString& text, std::string& key, int32_t& end, int64_t& number)
{
    const int32_t digits = text.GetLength();
    if (digits < 1 || digits > kMaxNumberDigits || start < 0 || start % 8 != 0) return false;
    const char* p = text.GetString();
    if (p[0] == '0') return false;
    number = 0;
    for (int32_t i = 0; i < digits; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        number = number * 10 + (p[i] - '0');
    }
    int32_t after = 0;
    if (!LiteralAt(in, start, after, end)) return false;
    // The shape: the type, the options, the length prefix octets (Huffman flag and length) and
    // the digit count.
    const size_t prefixOctets = static_cast<size_t>(after - start) / 8;
    key.resize(sizeof type + sizeof opts + 1 + prefixOctets);
    std::memcpy(key.data(), &type, sizeof type);
    std::memcpy(key.data() + sizeof type, &opts, sizeof opts);
    key[sizeof type + sizeof opts] = static_cast<char>(digits);
    std::memcpy(key.data() + sizeof type + sizeof opts + 1, in.GetData() + start / 8, prefixOctets);
    return true;
}

int32_t CHPACKValueMemo::RecallNumber(const CZuBitString& in, int32_t start, DWORD opts, CZuDV* val,
                                      const CString& text) const
{
    if (Limit() == 0) return -1;
    thread_local std::string key;
    int32_t end = -1;
    int64_t number = 0;
    if (!NumberKeyOf(in, start, opts, val->GetDTD(), text, key, end, number)) return -1;
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = m_numbers.find(key);
    if (it == m_numbers.end()) return -1;
    const CNumberEntry& e = it->second;
    val->CopyFrom(e.value.get(), ZU_COPY_EXACT);
    if (start != e.base) Shift(val, start - e.base);
    static_cast<CZuDVInteger*>(val)->SetVal(number);
    g_recalled.fetch_add(1, std::memory_order_relaxed);
    return end;
}

int32_t CHPACKValueMemo::Recall(const CZuBitString& in, int32_t start, DWORD opts, CZuDV* val, CString& received,
                                bool& hasReceived) const
{
    if (Limit() == 0) return -1;
    // The key's buffer is kept: a look-up allocates nothing.
    thread_local std::string key;
    int32_t end = -1;
    if (!KeyOf(in, start, opts, val->GetDTD(), key, end)) return -1;
    std::lock_guard<std::mutex> hold(m_lock);
    if (++m_lookUps > kRetryLookUps) {
        m_lookUps = 1;
        m_found = 0;
    }
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return -1;
    ++m_found;
    const CEntry& e = it->second;
    val->CopyFrom(e.value.get(), ZU_COPY_EXACT);
    if (start != e.base) Shift(val, start - e.base);
    hasReceived = e.hasReceived;
    if (hasReceived) received = e.received;
    g_recalled.fetch_add(1, std::memory_order_relaxed);
    return end;
}

void CHPACKValueMemo::Remember(const CZuBitString& in, int32_t start, int32_t end, DWORD opts, const CZuDV* val,
                               const CString* received, bool readsNumbers) const
{
    const size_t limit = Limit();
    if (limit == 0) return;
    if (readsNumbers && received) RememberNumber(in, start, end, opts, val, *received);
    {
        // A full memo that finds too few of its literals takes no new ones.
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_entries.size() >= limit && m_found * kUsefulMisses < m_lookUps) return;
    }
    std::string key;
    int32_t literalEnd = -1;
    if (!KeyOf(in, start, opts, val->GetDTD(), key, literalEnd) || literalEnd != end) return;
    if (!Qualifies(val, start, PositionsEnd(start, end))) return;
    CEntry e;
    e.value = val->Clone(val->GetFlags() & ZU_DV_CHILD_FLAGS, ZU_COPY_EXACT);
    e.base = start;
    if (received) {
        e.hasReceived = true;
        e.received = *received;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_entries.count(key)) return;
    auto letOneGo = [this] {
        m_entries.erase(m_entries.begin());
        g_total.fetch_sub(1, std::memory_order_relaxed);
    };
    while (!m_entries.empty() && m_entries.size() >= limit)
        letOneGo();
    // When all memos together are full, a memo makes room from its own literals only.
    if (g_total.load(std::memory_order_relaxed) >= kMaxTotalEntries) {
        if (m_entries.empty()) return;
        letOneGo();
    }
    m_entries.emplace(std::move(key), std::move(e));
    g_total.fetch_add(1, std::memory_order_relaxed);
}

void CHPACKValueMemo::RememberNumber(const CZuBitString& in, int32_t start, int32_t end, DWORD opts, const CZuDV* val,
                                     const CString& text) const
{
    std::string key;
    int32_t literalEnd = -1;
    int64_t number = 0;
    if (!NumberKeyOf(in, start, opts, val->GetDTD(), text, key, literalEnd, number) || literalEnd != end) return;
    // The reading is the integer alone, holding the number, with no form of its own kept.
    const auto* iv = ZuAsIntegerDV(const_cast<CZuDV*>(val));
    if (iv == nullptr || iv->IsUndefined() || iv->GetVal() != number || val->GetSubValCount() != 0 ||
        val->GetXSenderOpts() != nullptr)
        return;
    if (!Qualifies(val, start, PositionsEnd(start, end))) return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_numbers.count(key) || m_numbers.size() >= kMaxNumberShapes) return;
    }
    CNumberEntry e;
    e.value = val->Clone(val->GetFlags() & ZU_DV_CHILD_FLAGS, ZU_COPY_EXACT);
    e.base = start;
    std::lock_guard<std::mutex> hold(m_lock);
    m_numbers.emplace(std::move(key), std::move(e));
}

} // namespace fieldtypes
