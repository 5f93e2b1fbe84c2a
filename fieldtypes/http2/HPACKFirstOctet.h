// The first octet of an HPACK header representation on encoding: the pattern bits (plain integer
// members of one to a few bits) and the prefix of the integer after them go to the bit string in
// one write instead of one per member. Each gathered member ends as its own encoding would leave
// it: its field position, its encoding count and, once the count reaches the threshold of the
// options, its kept encoding.
#pragma once

#include "datatypes/datatypes.h"

namespace fieldtypes {

class CHPACKFirstOctetWriter
{
public:
    // opts: the encoding options of the representation.
    CHPACKFirstOctetWriter(CZuBitString& out, DWORD opts);
    ~CHPACKFirstOctetWriter() = default;
    CHPACKFirstOctetWriter(const CHPACKFirstOctetWriter&) = delete;
    CHPACKFirstOctetWriter& operator=(const CHPACKFirstOctetWriter&) = delete;

    // Gathers a member that encodes as a plain integer (most significant bit first, no derived
    // coding, no raw data, no kept encoding); false (nothing done) for any other member, which
    // the caller encodes itself after Flush.
    bool AddPatternBits(const CZuDV* member);
    // Gathers the prefix integer when it fits in its prefix; false (nothing done) otherwise.
    bool AddPrefixInt(uint64_t value, int32_t prefix);
    // Appends what was gathered.
    void Flush();

private:
    struct CPending
    {
        const CZuDV* value;
        UINT start;
        UINT width;
    };
    bool Room(UINT width);

    CZuBitString& m_out;
    DWORD m_opts;
    uint64_t m_acc = 0;
    UINT m_nBits = 0;
    UINT m_nStart = 0;
    CPending m_pending[8];
    int32_t m_nPending = 0;
};

} // namespace fieldtypes
