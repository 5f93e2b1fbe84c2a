// Fixed-layout records: a structure whose type has a fixed layout (CZuFixedLayout,
// datatypes/model/DTDKinds.h: mandatory plain integers of fixed width, nothing that acts while
// it decodes) decodes without making its member values. It keeps the bits of its span in a
// deferral (datatypes/model/DeferredMbrs.h), its own position and change marking as the member
// decoding would have left them, and its members are made from those bits, each with the number,
// position and flags that decoding would have given it, when anything first reaches a member
// place.
//
// A structure is decoded this way only when the whole span lies within the data (else the member
// decoding runs and reports what is missing), when the value is of the plain structure class,
// suspended by its decoding, without member defaults to give, and when nesting leaves room for
// its members; its members would all have taken the direct path of plain integers there.
#pragma once

#include "datatypes/model/DVKinds.h"

class CZuBitString;

// Whether structures of a fixed layout decode as fixed-layout records (on from the start); off,
// every structure makes its member values as it decodes. Process-wide, for comparing both forms.
void ZuSetFixedLayoutRecords(bool on);
bool ZuAreFixedLayoutRecordsOn();
// How many structures this thread has decoded as fixed-layout records so far, and how many of
// those records (or of records decoded on other threads) it has made the members of since.
uint64_t ZuFixedLayoutRecordsTaken();
uint64_t ZuFixedLayoutRecordsMade();

// The member decoding of ZuDecodeStruct for a fixed-layout record: answers whether it took the
// value (then pos is past its span). A deferral the value held from its last decoding is dropped
// either way.
bool ZuDecodeFixedLayout(const CZuDTDStruct* dtd, CZuDVStruct* sv, const CZuBitString& bits, int32_t& pos);

// The deferral of a fixed-layout record: the bits of its span, where the span started and the
// creation flags its members get.
class CZuFixedLayoutMbrs : public CZuDeferredMbrs
{
public:
    static constexpr int32_t kMaxOctets = CZuFixedLayout::kMaxBits / 8;
    void MakeMbrs(CZuDVStructured& val) override;
    // Every member is a plain integer: its number from the kept bits, while the member table of
    // val's type is the one the layout describes.
    bool ReadMbrNumber(const CZuDVStructured& val, int32_t idx, int64_t& number) const override;

    const CZuFixedLayout* GetLayout() const { return m_pLayout; }
    int32_t GetStart() const { return m_nStart; }
    // Keeps the span of the layout that starts at pos of the data (of length bits, its first bit
    // at bitOffset of the first octet), which holds it whole.
    void Keep(const CZuFixedLayout* layout, const BYTE* data, UINT length, UINT bitOffset, int32_t pos,
              DWORD creationFlags);
    // The number field idx holds, as the plain integer decoding reads it (before sign extension).
    uint64_t ReadRawField(int32_t idx) const;

private:
    const CZuFixedLayout* m_pLayout = nullptr;
    int32_t m_nStart = 0;
    DWORD m_dwCreationFlags = 0;
    BYTE m_octets[kMaxOctets] = {};
};
