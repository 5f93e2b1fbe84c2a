// Which conditional members of a header entry a pattern-bit member calls for, remembered per
// member and value. The pattern bits of a representation decide which of "Index", "Name" and
// "Value" follow; a block of a usual connection asks the same few questions for every field, and
// the answer of the general update (each linked member's condition checked against the bits) is
// taken once per member and value and applied directly afterwards.
//
// Only conditions whose answer is a function of the controlling integer alone are remembered:
// always, never, one of some plain integer values, and negations of these. A condition replaced
// since it was learnt, a member or value out of the memo's range, an undefined value or another
// kind of condition takes the general update.
#pragma once

#include "datatypes/datatypes.h"

#include <array>
#include <atomic>
#include <mutex>

namespace fieldtypes {

class CHPACKCondMemo
{
public:
    CHPACKCondMemo() = default;
    // A copy of a type learns its own answers.
    CHPACKCondMemo(const CHPACKCondMemo&) {}
    CHPACKCondMemo& operator=(const CHPACKCondMemo&) { return *this; }

    static constexpr int32_t kMaxControlling = 8; // members that may control others
    static constexpr int32_t kMaxValues = 16;     // values of a controlling member
    static constexpr int32_t kMaxControlled = 31; // members that may be controlled
    // The answers for an absent controlling member, and for a value that no condition names
    // (one answer for all such values while every named value is below kMaxValues).
    static constexpr int32_t kAbsent = kMaxValues, kUnnamed = kMaxValues + 1, kSlots = kMaxValues + 2;

    // Brings the members that member ctrl of sv controls in line with its value, as
    // ZuUpdateCondMbrs does.
    void Update(CZuDVStructured* sv, int32_t ctrl) const;
    // The same with sv's membered type given (dtd must be sv->GetMemberedDTD()); placed tells
    // that sv's class answers GetSubVal from its member places, which are then read directly.
    void Update(CZuDVStructured* sv, const CZuDTDMembered* dtd, int32_t ctrl, bool placed) const;
    // Whether the condition's answer depends on nothing but the integer value it is checked on
    // (the conditions that the memo remembers).
    static bool DependsOnValueAlone(const CZuDC* cond);

private:
    // A cell: bit 63 learnt, bit 62 not to be remembered, bits 31-61 the members controlled,
    // bits 0-30 those of them that are present for the value.
    static constexpr uint64_t kLearnt = 1ull << 63;
    static constexpr uint64_t kGeneral = 1ull << 62;
    void Learn(CZuDVStructured* sv, int32_t ctrl, int32_t slot) const;
    mutable std::mutex m_lock;
    // The member table's stamp the cells were learnt for (0: none yet).
    mutable std::atomic<uint64_t> m_stamp{0};
    mutable std::array<std::atomic<uint64_t>, kMaxControlling * kSlots> m_cells{};
    mutable std::array<std::atomic<const CZuDC*>, kMaxControlled> m_conds{};
};

} // namespace fieldtypes
