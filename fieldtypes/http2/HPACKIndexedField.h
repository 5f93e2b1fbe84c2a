// Indexed header fields (RFC 7541 section 6.1) held compactly: the IE of an indexed representation
// decodes to its index and the positions of its two members, and its member values ("Presentation"
// and "Index") are made from those when anything first reaches a member place (a deferral,
// datatypes/model/DeferredMbrs.h). The resolution reads the index from the deferral, so a block
// whose fields come from the tables makes no member values while it decodes and resolves.
//
// A header entry decodes a field this way only where the member decoding would have made exactly
// those two members with the plain integer paths: learnt per entry and index from a member
// decoding of the same index (the entry's conditional members answering on the pattern bits and
// the index alone), the value a fresh one of the header IE class whose decoding runs.
#pragma once

#include "datatypes/datatypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <typeinfo>

class CHTTP2Header;

namespace fieldtypes {

// Whether indexed header fields are held compactly (on from the start); off, every header IE
// makes its member values as it decodes. Process-wide, for comparing both forms.
void ZuSetHPACKCompactFields(bool on);
bool ZuAreHPACKCompactFieldsOn();
// How many header fields this thread has decoded compactly so far.
uint64_t ZuHPACKCompactFieldsTaken();
// Counts a field that a header entry decoded compactly.
void ZuCountHPACKCompactField();

class CHPACKIndexedField final : public CZuDeferredMbrs
{
public:
    CHPACKIndexedField(int32_t presentationIdx, int32_t indexIdx, int32_t start, int32_t end, int64_t index,
                       DWORD creationFlags)
        : m_nPresentationIdx(presentationIdx), m_nIndexIdx(indexIdx), m_nStart(start), m_nEnd(end), m_nIndex(index),
          m_dwCreationFlags(creationFlags)
    {
    }
    void MakeMbrs(CZuDVStructured& val) override;
    // The field's deferral when the IE holds one, else null.
    static const CHPACKIndexedField* Of(const CZuDVStructured* ie)
    {
        const CZuDeferredMbrs* d = ie->GetDeferredMbrs();
        return d && typeid(*d) == typeid(CHPACKIndexedField) ? static_cast<const CHPACKIndexedField*>(d) : nullptr;
    }
    int64_t GetIndex() const { return m_nIndex; }

private:
    int32_t m_nPresentationIdx;
    int32_t m_nIndexIdx;
    // The pattern bit's position; the position after the prefix integer.
    int32_t m_nStart;
    int32_t m_nEnd;
    int64_t m_nIndex;
    DWORD m_dwCreationFlags;
};

// What a header entry learnt of its indexed fields: for each index below kIndexes whether the
// member decoding makes exactly "Presentation" and "Index" of it, for the member table and the
// conditions it was learnt with.
class CHPACKIndexedMemo
{
public:
    CHPACKIndexedMemo() = default;
    // A copy of a type learns its own answers.
    CHPACKIndexedMemo(const CHPACKIndexedMemo&) {}
    CHPACKIndexedMemo& operator=(const CHPACKIndexedMemo&) { return *this; }

    static constexpr int64_t kIndexes = 256;
    static constexpr int32_t kMaxMbrs = 8;
    enum class Answer : uint8_t
    {
        unknown,
        compact,
        members,
    };
    // The answer for the index under the type's member table as it stands (unknown when the table
    // or a condition changed since it was learnt, or when the type's layout admits no compact
    // fields: then never compact, told by members).
    Answer Ask(const CHTTP2Header& type, int64_t index) const;
    // Records what a member decoding of a fresh value of the type made of an indexed field with
    // the index: whether it made exactly the two members, plain integers, with these numbers.
    void Learn(const CHTTP2Header& type, int64_t index, bool compact) const;

private:
    // Whether the type's layout admits compact fields: "Presentation" first, one bit wide, and
    // "Index" mandatory, every other member conditional on a condition of the controlling value
    // alone.
    static bool Admits(const CHTTP2Header& type);
    // Brings the cells in line with the type's member table and conditions; false when its layout
    // admits none.
    bool Current(const CHTTP2Header& type) const;
    mutable std::mutex m_lock;
    mutable std::atomic<uint64_t> m_stamp{0};
    mutable std::atomic<bool> m_admits{false};
    mutable std::array<std::atomic<const CZuDC*>, kMaxMbrs> m_conds{};
    mutable std::array<std::atomic<uint8_t>, kIndexes> m_cells{};
};

} // namespace fieldtypes
