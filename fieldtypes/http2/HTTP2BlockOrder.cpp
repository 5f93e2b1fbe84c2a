#include "fieldtypes/http2/HTTP2BlockOrder.h"

#include "datatypes/model/ValueCasts.h"

#include <algorithm>
#include <vector>

namespace fieldtypes {

namespace {

// One IE and its sort key: without a place first, then by place (the first bit of its place, or
// for an IE without one its index in its parent).
struct CPlaced
{
    const CZuDV* v;
    int64_t key;
    int32_t member;
    int32_t element;
};

int64_t PlaceKey(const CZuDV* v)
{
    int32_t first = -1, last = -1;
    bool placed;
    int32_t key;
    if (v->GetPackedEncPos(first, last)) {
        placed = first != -1 || last != -1;
        key = first;
    } else {
        placed = v->HasEncPos() != 0;
        key = placed ? v->GetEncPos().valuePos.first : -1;
    }
    if (!placed) key = v->GetIdxInParent();
    return (placed ? int64_t{1} << 32 : 0) + static_cast<int64_t>(key) + (int64_t{1} << 31);
}

// Asks for a value object (it spans up to three cache lines) to be fetched.
void FetchObject(const CZuDV* v)
{
    const auto* p = reinterpret_cast<const char*>(v);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    __builtin_prefetch(p + 128);
}

// Asks for the members of the IE (and the IE's kept encoding) to be fetched.
void FetchMembers(const CZuDV* v)
{
    __builtin_prefetch(v->GetEncCache());
    const CZuDVStructured* sv = ZuAsStructuredDV(const_cast<CZuDV*>(v));
    if (sv == nullptr) return;
    for (int32_t k = 0; k < sv->GetMbrPlaceCount(); ++k)
        if (const auto* m = reinterpret_cast<const char*>(sv->GetMbrPlace(k))) {
            __builtin_prefetch(m);
            __builtin_prefetch(m + 64);
        }
}

} // namespace

void EncodeHTTP2BlockInReceivedOrder(const CTLVPDU& type, const CZuDVStruct* sv, CZuBitString& out, DWORD opts,
                                     std::vector<CHTTP2BlockItem>* items)
{
    const int32_t count = type.GetMbrCount();
    const int32_t first = type.GetFirstIEIdx();
    const int32_t last = type.GetLastIEIdx() == -1 ? count - 1 : type.GetLastIEIdx();
    auto member = [sv](int32_t i) { return i < sv->GetMbrPlaceCount() ? sv->GetMbrPlace(i) : sv->GetSubVal(i); };
    for (int32_t i = 0; i < first && i < count; ++i)
        if (const CZuDV* m = member(i)) {
            m->EncodeSpecific(out, opts);
            if (items) items->push_back({i, -1});
        }
    const bool split = (type.GetFlags() & ZU_TLV_INTERLEAVED) != 0;
    // A block has a handful of IEs, as a rule: they are kept and sorted on the stack.
    constexpr size_t kRoom = 48;
    CPlaced room[kRoom];
    std::vector<CPlaced> more;
    size_t n = 0;
    // The IEs are gathered first and fetched all at once, then their places and members read:
    // each level of the values is waited for once for the whole block.
    auto add = [&](const CZuDV* v, int32_t j, int32_t k) {
        FetchObject(v);
        const CPlaced p{v, 0, j, k};
        if (n < kRoom) {
            room[n++] = p;
            return;
        }
        if (more.empty()) more.assign(room, room + kRoom);
        more.push_back(p);
        ++n;
    };
    for (int32_t j = first; j <= last; ++j) {
        const CZuDV* m = member(j);
        if (!m) continue;
        if (split && type.GetMbr(j).pDTD->AsArray() && !m->HoldsRawData()) {
            const auto* av = static_cast<const CZuDVArray*>(m);
            for (int32_t k = 0; k < av->GetSize(); ++k)
                add(av->GetElement(k), j, k);
        } else {
            add(m, j, -1);
        }
    }
    CPlaced* begin = more.empty() ? room : more.data();
    CPlaced* end = begin + n;
    for (CPlaced* p = begin; p < end; ++p) {
        p->key = PlaceKey(p->v);
        FetchMembers(p->v);
    }
    // Equal keys keep the order in which they were gathered.
    if (n <= kRoom) {
        for (CPlaced* i = begin + 1; i < end; ++i) {
            const CPlaced p = *i;
            CPlaced* j = i;
            for (; j > begin && (j - 1)->key > p.key; --j)
                *j = *(j - 1);
            *j = p;
        }
    } else {
        std::stable_sort(begin, end, [](const CPlaced& a, const CPlaced& b) { return a.key < b.key; });
    }
    for (const CPlaced* p = begin; p < end; ++p) {
        p->v->EncodeSpecific(out, opts);
        if (items) items->push_back({p->member, p->element});
    }
    for (int32_t j = last + 1; j < count; ++j)
        if (const CZuDV* m = member(j)) {
            m->EncodeSpecific(out, opts);
            if (items) items->push_back({j, -1});
        }
}

} // namespace fieldtypes
