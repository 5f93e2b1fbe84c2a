#include "fieldtypes/http2/HPACKCondMemo.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/ValueCasts.h"

#include <typeinfo>

using namespace fieldtypes;

namespace {

// Whether the condition's answer depends on nothing but the integer value it is checked on.
bool OnValueAlone(const CZuDC* cond)
{
    if (cond == nullptr) return false;
    const std::type_info& kind = typeid(*cond);
    if (kind == typeid(CZuDCTrue) || kind == typeid(CZuDCFalse) || kind == typeid(CZuDCDontCare)) return true;
    if (kind == typeid(CZuDCNot)) return OnValueAlone(static_cast<const CZuDCNot*>(cond)->GetOperand());
    if (kind != typeid(CZuDCSingleVal)) return false;
    const auto* single = const_cast<CZuDC*>(cond)->AsSingleVal();
    for (int32_t i = 0; i < single->GetValCount(); ++i)
        if (const CZuDV* p = single->GetValAt(i); p && typeid(*p) != typeid(CZuDVInteger)) return false;
    return true;
}

DWORD CondCreationFlags(const CZuDVStructured* sv)
{
    return sv->GetFlags() & ~ZU_DV_SAMPLE & ZU_DV_CHILD_FLAGS;
}

// Whether every value that the condition names is a number in [0, limit).
bool NamesOnlyBelow(const CZuDC* cond, int64_t limit)
{
    if (cond == nullptr) return false;
    if (typeid(*cond) == typeid(CZuDCNot))
        return NamesOnlyBelow(static_cast<const CZuDCNot*>(cond)->GetOperand(), limit);
    if (typeid(*cond) != typeid(CZuDCSingleVal)) return true;
    const auto* single = const_cast<CZuDC*>(cond)->AsSingleVal();
    for (int32_t i = 0; i < single->GetValCount(); ++i) {
        const auto* p = static_cast<const CZuDVInteger*>(single->GetValAt(i));
        if (p == nullptr || p->CZuDVInteger::IsUndefined()) continue;
        const int64_t v = p->CZuDVInteger::DoGetVal();
        if (v < 0 || v >= limit) return false;
    }
    return true;
}

// The memo's slot for the value of a controlling member, else -1.
int32_t SlotOf(const CZuDV* ctrl)
{
    if (ctrl == nullptr) return CHPACKCondMemo::kAbsent;
    if (ctrl->Kind() != ZuDVKind::integer && ctrl->Kind() != ZuDVKind::size) return -1;
    const CZuDVInteger* iv = ZuAsIntegerDV(const_cast<CZuDV*>(ctrl));
    if (iv == nullptr) return -1;
    // The integer class itself is read without the virtual calls.
    const bool plain = typeid(*iv) == typeid(CZuDVInteger);
    if (plain ? iv->CZuDVInteger::IsUndefined() : iv->IsUndefined()) return -1;
    const int64_t v = plain ? iv->CZuDVInteger::DoGetVal() : iv->DoGetVal();
    return v >= 0 && v < CHPACKCondMemo::kMaxValues ? static_cast<int32_t>(v) : CHPACKCondMemo::kUnnamed;
}

} // namespace

bool CHPACKCondMemo::DependsOnValueAlone(const CZuDC* cond)
{
    return OnValueAlone(cond);
}

void CHPACKCondMemo::Learn(CZuDVStructured* sv, int32_t ctrl, int32_t slot) const
{
    const CZuDTDMembered* dtd = sv->GetMemberedDTD();
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_stamp.load(std::memory_order_relaxed) != dtd->GetMbrStamp()) {
        for (auto& c : m_cells)
            c.store(0, std::memory_order_relaxed);
        for (auto& c : m_conds)
            c.store(nullptr, std::memory_order_relaxed);
        m_stamp.store(dtd->GetMbrStamp(), std::memory_order_release);
    }
    uint64_t controlled = 0;
    bool general = false;
    for (int32_t j : dtd->GetMbr(ctrl).GetAttrs().linked) {
        if (j < 0 || j >= dtd->GetMbrCount()) continue;
        const CZuDTDMembered::CMbr& mj = dtd->GetMbr(j);
        if (mj.nKind != ZU_MBR_CONDITIONAL || mj.GetAttrs().nCtrlMbr != ctrl) continue;
        const CZuDC* cond = mj.GetAttrs().pCond;
        // A value that no condition names stands for all such values only while the named
        // ones have slots of their own.
        if (j >= kMaxControlled || !OnValueAlone(cond) || (slot == kUnnamed && !NamesOnlyBelow(cond, kMaxValues))) {
            general = true;
            break;
        }
        const CZuDC* known = m_conds[static_cast<size_t>(j)].load(std::memory_order_relaxed);
        if (known != nullptr && known != cond) {
            general = true;
            break;
        }
        m_conds[static_cast<size_t>(j)].store(cond, std::memory_order_relaxed);
        controlled |= 1ull << j;
    }
    ZuUpdateCondMbrsOf(dtd, sv, ctrl, CondCreationFlags(sv));
    uint64_t cell = kLearnt;
    if (general) {
        cell |= kGeneral;
    } else {
        uint64_t present = 0;
        for (int32_t j = 0; j < kMaxControlled; ++j)
            if ((controlled >> j & 1) && sv->GetSubVal(j) != nullptr) present |= 1ull << j;
        cell |= controlled << kMaxControlled | present;
    }
    m_cells[static_cast<size_t>(ctrl * kSlots + slot)].store(cell, std::memory_order_release);
}

void CHPACKCondMemo::Update(CZuDVStructured* sv, int32_t ctrl) const
{
    Update(sv, sv->GetMemberedDTD(), ctrl, false);
}

void CHPACKCondMemo::Update(CZuDVStructured* sv, const CZuDTDMembered* dtd, int32_t ctrl, bool placed) const
{
    const int32_t places = placed ? sv->GetMbrPlaceCount() : 0;
    auto member = [sv, places](int32_t idx) { return idx < places ? sv->GetMbrPlace(idx) : sv->GetSubVal(idx); };
    const int32_t slot = ctrl >= 0 && ctrl < kMaxControlling ? SlotOf(member(ctrl)) : -1;
    if (dtd == nullptr || slot < 0) {
        ZuUpdateCondMbrs(sv, ctrl, CondCreationFlags(sv));
        return;
    }
    const uint64_t cell = m_stamp.load(std::memory_order_acquire) == dtd->GetMbrStamp()
                              ? m_cells[static_cast<size_t>(ctrl * kSlots + slot)].load(std::memory_order_acquire)
                              : 0;
    if (!(cell & kLearnt)) {
        Learn(sv, ctrl, slot);
        return;
    }
    const uint64_t controlled = cell >> kMaxControlled & ((1ull << kMaxControlled) - 1);
    bool same = !(cell & kGeneral);
    for (uint64_t rest = controlled; same && rest != 0; rest &= rest - 1) {
        const int32_t j = __builtin_ctzll(rest);
        same = dtd->GetMbr(j).GetAttrs().pCond == m_conds[static_cast<size_t>(j)].load(std::memory_order_relaxed);
    }
    if (!same) {
        ZuUpdateCondMbrsOf(dtd, sv, ctrl, CondCreationFlags(sv));
        return;
    }
    for (uint64_t rest = controlled; rest != 0; rest &= rest - 1) {
        const int32_t j = __builtin_ctzll(rest);
        const bool required = cell >> j & 1;
        const bool present = member(j) != nullptr;
        if (required && !present)
            sv->GetOrCreateSubVal(j, CondCreationFlags(sv) & ~ZU_DV_SAMPLE);
        else if (!required && present)
            sv->DeleteSubVal(j);
    }
}
