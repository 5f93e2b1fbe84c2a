#include "capture/parser/KeptSplits.h"

#include "datatypes/model/DVKinds.h"
#include "fieldtypes/sizes/ConsistentTypes.h"
#include "fieldtypes/tls/RecordLists.h"
#include "stack/provider/ValueCopies.h"

#include <typeinfo>

namespace {

bool HoldsPseudoVals(const CZuDV* v)
{
    return v->GetPseudoSubVal(ZU_IDX_RAW_DATA) || v->GetPseudoSubVal(ZU_IDX_STRAY) ||
           v->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END);
}

// The array classes whose elements are ordinary values held by the array itself (a view made on
// demand, as a header table's, is compared by nothing here).
bool IsPlainArray(const CZuDV* v)
{
    const std::type_info& t = typeid(*v);
    return t == typeid(CZuDVArray) || t == typeid(CConsistentArrayWithMapVal) ||
           t == typeid(fieldtypes::CTLSConnectionListVal) || t == typeid(fieldtypes::CTLSKeyListVal);
}

} // namespace

bool CKeptSplits::Compare(const CZuDV* a, const CZuDV* b, CNumber& at, std::vector<CNumber>& out)
{
    if (a == b) return true;
    if (!a || !b || a->GetDTD() != b->GetDTD() || typeid(*a) != typeid(*b)) return false;
    if (HoldsPseudoVals(a) || HoldsPseudoVals(b)) return false;
    const std::type_info& t = typeid(*a);
    const DWORD flagsA = a->GetFlags(), flagsB = b->GetFlags();
    if (t == typeid(CZuDVInteger) || t == typeid(CZuDVBoolean)) {
        if ((flagsA ^ flagsB) & ~ZU_DV_DEFINED) return false;
        const bool boolean = t == typeid(CZuDVBoolean);
        const bool defined = (flagsB & ZU_DV_DEFINED) != 0;
        const int64_t value = !defined  ? 0
                              : boolean ? static_cast<const CZuDVBoolean*>(b)->DoGetVal()
                                        : static_cast<const CZuDVInteger*>(b)->DoGetVal();
        const bool same = ((flagsA & ZU_DV_DEFINED) != 0) == defined &&
                          (!defined || value == (boolean ? static_cast<const CZuDVBoolean*>(a)->DoGetVal()
                                                         : static_cast<const CZuDVInteger*>(a)->DoGetVal()));
        if (same) return true;
        if (out.size() == kMaxNumbers) return false;
        CNumber n = at;
        n.defined = defined;
        n.boolean = boolean;
        n.value = value;
        out.push_back(n);
        return true;
    }
    if (flagsA != flagsB) return false;
    if (t == typeid(CZuDVStruct)) {
        const auto* sa = static_cast<const CZuDVStruct*>(a);
        const auto* sb = static_cast<const CZuDVStruct*>(b);
        if (sa->GetExtVal() || sb->GetExtVal() || sa->GetMbrPlaceCount() != sb->GetMbrPlaceCount()) return false;
        if (at.depth == kMaxDepth) return false;
        const int depth = at.depth++;
        for (int32_t i = 0; i < sa->GetMbrPlaceCount(); ++i) {
            at.steps[depth] = i;
            if (!Compare(sa->GetMbrPlace(i), sb->GetMbrPlace(i), at, out)) return false;
        }
        at.depth = static_cast<int8_t>(depth);
        return true;
    }
    if (IsPlainArray(a)) {
        const auto* xa = static_cast<const CZuDVArray*>(a);
        const auto* xb = static_cast<const CZuDVArray*>(b);
        if (xa->GetSize() != xb->GetSize() || at.depth == kMaxDepth) return false;
        const int depth = at.depth++;
        for (int32_t i = 0; i < xa->GetSize(); ++i) {
            at.steps[depth] = i;
            if (!Compare(xa->GetElement(i), xb->GetElement(i), at, out)) return false;
        }
        at.depth = static_cast<int8_t>(depth);
        return true;
    }
    // Strings and octets of any class, compared as values; every other kind differs.
    switch (a->Kind()) {
    case ZuDVKind::octetStr:
    case ZuDVKind::bitStr:
    case ZuDVKind::charStr: return a->IsEqualTo(b, 0) != FALSE;
    default: return false;
    }
}

bool CKeptSplits::Differences(const CZuDV* base, const CZuDV* value, std::vector<CNumber>& out)
{
    out.clear();
    CNumber at;
    return Compare(base, value, at, out);
}

void CKeptSplits::Apply(CZuDV* root, const CNumber& number)
{
    CZuDV* v = root;
    for (int i = 0; v && i < number.depth; ++i) {
        const int32_t step = number.steps[i];
        if (v->Kind() == ZuDVKind::array)
            v = static_cast<CZuDVArray*>(v)->GetElement(step);
        else
            v = static_cast<CZuDVStructured*>(v)->GetMbrPlace(step);
    }
    if (!v) return;
    if (!number.defined)
        v->ClearFlags(ZU_DV_DEFINED);
    else if (number.boolean)
        static_cast<CZuDVBoolean*>(v)->CZuDVBoolean::DoSetVal(number.value);
    else
        static_cast<CZuDVInteger*>(v)->StorePlainVal(number.value);
    v->DropEncCachesToRoot();
}

void CKeptSplits::Keep(int32_t msgNum, CZuPCO::CEncocoSplit& split)
{
    if (split.IsEmpty()) {
        m_msgs.erase(msgNum);
        return;
    }
    std::vector<CEntry> entries;
    std::vector<CNumber> numbers;
    for (const auto& [pco, perKey] : split.GetMap()) {
        std::deque<std::shared_ptr<const CZuDV>>& recent = m_recent[pco];
        for (const auto& [key, value] : perKey) {
            CEntry e;
            e.pco = pco;
            e.key = key;
            for (size_t i = 0; i < recent.size(); ++i) {
                if (!Differences(recent[i].get(), value.get(), numbers)) continue;
                e.base = recent[i];
                e.numbers = numbers;
                // The base found goes to the front: the next record of the connection tries it
                // first.
                if (i != 0) {
                    recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(i));
                    recent.push_front(e.base);
                }
                break;
            }
            entries.push_back(std::move(e));
        }
    }
    // The values that no recent base serves become bases themselves.
    size_t at = 0;
    for (auto& [pco, perKey] : split.GetMap())
        for (auto& [key, value] : const_cast<CZuPCO::CEncocoSplit::CPerKey&>(perKey)) {
            CEntry& e = entries[at++];
            if (e.base) continue;
            e.base = std::shared_ptr<const CZuDV>(value.release());
            std::deque<std::shared_ptr<const CZuDV>>& recent = m_recent[pco];
            recent.push_front(e.base);
            if (recent.size() > kRecentBases) recent.pop_back();
        }
    split.RemoveAll();
    m_msgs[msgNum] = std::move(entries);
}

bool CKeptSplits::Restore(int32_t msgNum, CZuPCO::CEncocoSplit& out) const
{
    out.RemoveAll();
    const auto it = m_msgs.find(msgNum);
    if (it == m_msgs.end()) return false;
    for (const CEntry& e : it->second) {
        std::unique_ptr<CZuDV> v = ZuCloneDV(e.base.get(), 0);
        for (const CNumber& n : e.numbers)
            Apply(v.get(), n);
        out.Set(e.pco, e.key, std::move(v));
    }
    return true;
}

size_t CKeptSplits::ValueCount() const
{
    size_t n = 0;
    for (const auto& [_, entries] : m_msgs)
        n += entries.size();
    return n;
}

size_t CKeptSplits::BaseCount() const
{
    // Every base is held by the messages that use it; counted once each.
    std::unordered_map<const CZuDV*, bool> seen;
    for (const auto& [_, entries] : m_msgs)
        for (const CEntry& e : entries)
            seen.emplace(e.base.get(), true);
    return seen.size();
}

void CKeptSplits::Clear()
{
    m_msgs.clear();
    m_recent.clear();
}
