// Header values of text types as their grammar read them, remembered per string literal: the
// literal's octets as received (Huffman flag and length prefix included), the value's type and
// the decoding options. A literal seen again is copied from the value read first, its positions
// moved to where the literal now stands, instead of being read by the grammar again (in a
// connection the same values come back all the time: paths, authorities, content types).
//
// Only clean readings are kept: no error, no raw fallback, no stray data, every position inside
// the literal, at most kMaxLiteralOctets octets. At most Limit() literals per memo and
// kMaxTotalEntries in all memos together; a full memo lets one of its own go for each new one,
// while it finds at least one literal in kUsefulMisses of those it looks up (the count starts
// again every kRetryLookUps look-ups), so that values that do not come back are not copied.
#pragma once

#include "datatypes/datatypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace fieldtypes {

class CHPACKValueMemo
{
public:
    CHPACKValueMemo() = default;
    // A copy of a type starts with an empty memo.
    CHPACKValueMemo(const CHPACKValueMemo&) {}
    CHPACKValueMemo& operator=(const CHPACKValueMemo&) { return *this; }
    ~CHPACKValueMemo();

    static constexpr int32_t kMaxLiteralOctets = 128;
    static constexpr size_t kMaxTotalEntries = 4096;
    static constexpr uint32_t kUsefulMisses = 8;
    static constexpr uint32_t kRetryLookUps = 4096;

    // Copies the value remembered for the string literal at start (an octet boundary) into val
    // and gives the position after the literal; received gets the literal's text when it was
    // kept with it. -1 (val untouched) when the literal is not remembered.
    int32_t Recall(const CZuBitString& in, int32_t start, DWORD opts, CZuDV* val, CString& received,
                   bool& hasReceived) const;
    // Remembers the value read from the literal between start and end (with the text the
    // literal carried, when there is one), if the reading qualifies.
    void Remember(const CZuBitString& in, int32_t start, int32_t end, DWORD opts, const CZuDV* val,
                  const CString* received) const;

    // The number of literals a memo keeps; 0 switches memos off (every literal read afresh).
    static size_t Limit();
    static void SetLimit(size_t limit);
    // The literals copied from memos so far (all memos, all threads).
    static uint64_t Recalled();

private:
    struct CEntry
    {
        std::unique_ptr<CZuDV> value;
        int32_t base = 0;
        bool hasReceived = false;
        CString received;
    };
    // The key of the literal at start, false when there is no whole literal there.
    static bool KeyOf(const CZuBitString& in, int32_t start, DWORD opts, const CZuDTD* type, std::string& key,
                      int32_t& end);

    mutable std::mutex m_lock;
    mutable std::unordered_map<std::string, CEntry> m_entries;
    // The look-ups since the count started again, and those that found their literal.
    mutable uint32_t m_lookUps = 0;
    mutable uint32_t m_found = 0;
};

} // namespace fieldtypes
