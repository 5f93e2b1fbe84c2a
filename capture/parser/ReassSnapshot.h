// The reassembly snapshot of the messages of a sequential pass. The result of a message is often
// the one of the message before (the same prefixes of the same stream): the snapshot written for
// the last result is kept with a copy of that result, and a result equal to it in every part that
// its stored form reads takes the kept bytes instead of being written again.
#pragma once

#include "stack/reassembly/ReassCache.h"

#include <cstdint>
#include <vector>

class CReassSnapshots
{
public:
    // The snapshot of the result, as ZuSaveReassResult writes it, into blob. The result may be
    // taken over (left empty or with an earlier result).
    void Save(CReassResult& result, std::vector<BYTE>& blob);
    // Forgets the kept snapshot.
    void Clear();

    // Whether the two results give the same stored form: the same keys, the same root bit
    // strings (bits, octets and the bits past the last one), the same positions, sources, marks
    // and notes of the length callback.
    static bool SameStoredForm(const CReassResult& a, const CReassResult& b);

private:
    CReassResult m_last;
    std::vector<BYTE> m_lastBlob;
    uint64_t m_generation = 0;
    bool m_hasLast = false;
};
