// The encoding-context splits that a parser keeps in memory for the re-decode of its messages
// (for an owner that decodes them again while the parser lives).
//
// Consecutive records of one connection carry nearly the same context: its keys, randoms,
// addresses and suite stay, and only a few numbers move (the writer's sequence number, a flag).
// So a kept split value is a window onto a shared base, the whole value of an earlier message,
// with the numbers in which this message's value differs from it: a record costs its few numbers,
// not a copy of the connection. The bases never change (nothing writes through a window); the
// re-decode gets a value of its own, a copy of the base with the message's numbers written into
// it, so whatever it writes is seen by no other message. A value that differs from every recent
// base in more than numbers (a new connection, a key, a history that grew) becomes a base itself.
#pragma once

#include "stack/provider/Encoco.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

class CKeptSplits
{
public:
    // The most numbers a window holds; a value that differs in more becomes a base.
    static constexpr size_t kMaxNumbers = 8;
    // The bases of each PCO that a new value is compared with, most recent first.
    static constexpr size_t kRecentBases = 4;
    // The deepest place of a number (member and element steps from the value).
    static constexpr int kMaxDepth = 8;

    // Keeps the split of a message (its values are taken; the split is left empty); an empty
    // split drops what was kept for the message.
    void Keep(int32_t msgNum, CZuPCO::CEncocoSplit& split);
    // The split kept for the message, made anew into out (emptied first); false when none is.
    bool Restore(int32_t msgNum, CZuPCO::CEncocoSplit& out) const;
    size_t Count() const { return m_msgs.size(); }
    // The values kept (one per PCO and key of each message) and the bases they share.
    size_t ValueCount() const;
    size_t BaseCount() const;
    void Clear();

private:
    // A number of a window: the place of an integer or a boolean in the value and what it holds.
    struct CNumber
    {
        int8_t depth = 0;
        bool defined = false;
        bool boolean = false;
        int32_t steps[kMaxDepth] = {};
        int64_t value = 0;
    };
    struct CEntry
    {
        const CZuPCO* pco = nullptr;
        int32_t key = 0;
        std::shared_ptr<const CZuDV> base;
        std::vector<CNumber> numbers;
    };

    // The numbers in which the value differs from the base; false when it differs in more (its
    // shape, a text or octets, a member's presence, a value of a class not known here).
    static bool Differences(const CZuDV* base, const CZuDV* value, std::vector<CNumber>& out);
    static bool Compare(const CZuDV* a, const CZuDV* b, CNumber& at, std::vector<CNumber>& out);
    static void Apply(CZuDV* root, const CNumber& number);

    std::unordered_map<int32_t, std::vector<CEntry>> m_msgs;
    std::unordered_map<const CZuPCO*, std::deque<std::shared_ptr<const CZuDV>>> m_recent;
};
