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
//
// Numbers (a text of decimal digits, such as a content length) rarely come back, but a grammar reads
// every number of the same digit count, in a literal of the same length prefix, to the same values
// but for the one integer that holds the number. Such a reading is also kept by its shape (type,
// options, the literal's length prefix octets and the digit count): a number of that shape is copied
// from it and given its own number. Only readings qualify whose tree, besides what every kept
// reading must be, holds exactly one integer (set to the number) and no other value of its own text:
// no character strings, no sender flags; the digits have no leading zero and at most kMaxNumberDigits.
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
    CHPACKValueMemo();
    // A copy of a type starts with an empty memo.
    CHPACKValueMemo(const CHPACKValueMemo&) : CHPACKValueMemo() {}
    CHPACKValueMemo& operator=(const CHPACKValueMemo&) { return *this; }
    ~CHPACKValueMemo();

    static constexpr int32_t kMaxLiteralOctets = 128;
    static constexpr size_t kMaxTotalEntries = 4096;
    static constexpr uint32_t kUsefulMisses = 8;
    static constexpr uint32_t kRetryLookUps = 4096;
    static constexpr int32_t kMaxNumberDigits = 18;
    // The number shapes a memo keeps (few: one per digit count and literal form).
    static constexpr size_t kMaxNumberShapes = 64;

    // Copies the value remembered for the string literal at start (an octet boundary) into val
    // and gives the position after the literal; received gets the literal's text when it was
    // kept with it. -1 (val untouched) when the literal is not remembered.
    int32_t Recall(const CZuBitString& in, int32_t start, DWORD opts, CZuDV* val, CString& received,
                   bool& hasReceived) const;
    // Copies the value remembered for a number of the same shape as the literal at start, whose
    // text is text (the literal's characters), into val with its own number; gives the position
    // after the literal. -1 (val untouched) when the text is no number or no reading of its shape
    // is remembered.
    int32_t RecallNumber(const CZuBitString& in, int32_t start, DWORD opts, CZuDV* val, const CString& text) const;
    // Remembers the value read from the literal between start and end (with the text the
    // literal carried, when there is one), if the reading qualifies.
    // readsNumbers: the value's type reads every number of the received text's digit count
    // alike but for its number (the reading is then also kept by its shape).
    void Remember(const CZuBitString& in, int32_t start, int32_t end, DWORD opts, const CZuDV* val,
                  const CString* received, bool readsNumbers = false) const;

    // The number of literals a memo keeps; 0 switches memos off (every literal read afresh).
    static size_t Limit();
    static void SetLimit(size_t limit);
    // The literals copied from memos so far (all memos, all threads).
    static uint64_t Recalled();
    // Empties every memo, as if new (a benchmark that decodes the same corpus again and again
    // starts each pass from empty memos this way).
    static void ForgetAll();

private:
    struct CEntry
    {
        std::unique_ptr<CZuDV> value;
        int32_t base = 0;
        bool hasReceived = false;
        CString received;
    };
    // A reading of a number: the integer value and where its literal stood.
    struct CNumberEntry
    {
        std::unique_ptr<CZuDV> value;
        int32_t base = 0;
    };
    void RememberNumber(const CZuBitString& in, int32_t start, int32_t end, DWORD opts, const CZuDV* val,
                        const CString& text) const;
    // The key of a number's shape, false when the literal at start holds no number that qualifies
    // (number receives it).
    static bool NumberKeyOf(const CZuBitString& in, int32_t start, DWORD opts, const CZuDTD* type, const CString& text,
                            std::string& key, int32_t& end, int64_t& number);
    // The key of the literal at start, false when there is no whole literal there.
    static bool KeyOf(const CZuBitString& in, int32_t start, DWORD opts, const CZuDTD* type, std::string& key,
                      int32_t& end);

    mutable std::mutex m_lock;
    mutable std::unordered_map<std::string, CEntry> m_entries;
    mutable std::unordered_map<std::string, CNumberEntry> m_numbers;
    // The look-ups since the count started again, and those that found their literal.
    mutable uint32_t m_lookUps = 0;
    mutable uint32_t m_found = 0;
};

} // namespace fieldtypes
