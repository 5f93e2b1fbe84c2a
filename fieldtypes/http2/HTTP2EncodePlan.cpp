#include "fieldtypes/http2/HTTP2EncodePlan.h"

#include "datatypes/encoding/ContextReads.h"
#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/http2/HPACKPrefixInt.h"
#include "fieldtypes/http2/HPACKRenderedText.h"
#include "fieldtypes/http2/HTTP2BlockOrder.h"
#include "fieldtypes/http2/HTTP2Headers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>

namespace fieldtypes {

namespace {

std::atomic<bool> g_plans{true};

// The plan of a block, or the note that the block was encoded once with these options at this
// start (the plan is made at the next encoding of the unchanged block), or that no plan serves
// it. It is a wire cache whose start no bit string has, so that the general encoding never takes
// it for bits. A copy of the value does not take it (its values are others). The plan's entries,
// literals and texts follow the object in the same allocation: coding a block reads them from
// a few neighbouring cache lines.
class CBlockPlan final : public CZuEncCacheBitStr
{
public:
    using COp = CHTTP2PlanBuilder::COp;
    using CLiteral = CHTTP2PlanBuilder::CLiteral;
    enum class EState
    {
        seen,
        planned,
        none,
    };
    static std::unique_ptr<CBlockPlan> Make(DWORD opts, UINT start, const CHTTP2HeadersPDU* type, EState state,
                                            const CHTTP2PlanBuilder* plan = nullptr)
    {
        const size_t ops = plan ? plan->m_ops.size() : 0;
        const size_t literals = plan ? plan->m_literals.size() : 0;
        const size_t text = plan ? plan->m_text.size() : 0;
        void* at = ::operator new(sizeof(CBlockPlan) + ops * sizeof(COp) + literals * sizeof(CLiteral) + text);
        std::unique_ptr<CBlockPlan> made(new (at) CBlockPlan(opts, start, type, state, ops, literals, text));
        if (plan) {
            std::copy(plan->m_ops.begin(), plan->m_ops.end(), made->Ops());
            std::copy(plan->m_literals.begin(), plan->m_literals.end(), made->Literals());
            std::copy(plan->m_text.begin(), plan->m_text.end(), made->Text());
        }
        return made;
    }
    static void operator delete(void* p) { ::operator delete(p); }
    std::unique_ptr<CZuDV::CEncCache> Clone() const override { return nullptr; }
    bool Fits(DWORD opts, UINT start, const CHTTP2HeadersPDU* type) const
    {
        return m_dwOpts == opts && m_nStart == start && m_pType == type && m_nMbrStamp == type->GetMbrStamp();
    }
    EState State() const { return m_state; }
    const COp* Ops() const { return reinterpret_cast<const COp*>(this + 1); }
    const COp* OpsEnd() const { return Ops() + m_nOps; }
    const CLiteral* Literals() const { return reinterpret_cast<const CLiteral*>(OpsEnd()); }
    const CLiteral* LiteralsEnd() const { return Literals() + m_nLiterals; }
    const char* Text() const { return reinterpret_cast<const char*>(LiteralsEnd()); }

private:
    CBlockPlan(DWORD opts, UINT start, const CHTTP2HeadersPDU* type, EState state, size_t ops, size_t literals,
               size_t text)
        : CZuEncCacheBitStr(opts, -1), m_dwOpts(opts), m_nStart(start), m_pType(type), m_nMbrStamp(type->GetMbrStamp()),
          m_state(state), m_nOps(static_cast<uint32_t>(ops)), m_nLiterals(static_cast<uint32_t>(literals)),
          m_nText(static_cast<uint32_t>(text))
    {
    }
    COp* Ops() { return reinterpret_cast<COp*>(this + 1); }
    CLiteral* Literals() { return reinterpret_cast<CLiteral*>(Ops() + m_nOps); }
    char* Text() { return reinterpret_cast<char*>(Literals() + m_nLiterals); }

    DWORD m_dwOpts;
    UINT m_nStart;
    const CHTTP2HeadersPDU* m_pType;
    uint64_t m_nMbrStamp;
    EState m_state;
    uint32_t m_nOps, m_nLiterals, m_nText;
};
static_assert(sizeof(CBlockPlan) % alignof(CHTTP2PlanBuilder::COp) == 0 &&
              sizeof(CHTTP2PlanBuilder::COp) % alignof(CHTTP2PlanBuilder::CLiteral) == 0);

CBlockPlan* PlanOf(const CZuDV* val)
{
    CZuDV::CEncCache* cache = val->GetEncCache();
    return cache != nullptr && typeid(*cache) == typeid(CBlockPlan) ? static_cast<CBlockPlan*>(cache) : nullptr;
}

const CZuDV* MemberOf(const CZuDVStructured* sv, int32_t i)
{
    return i < sv->GetMbrPlaceCount() ? sv->GetMbrPlace(i) : sv->GetSubVal(i);
}

// The value of an item: the member, or its element; null when it is not there.
const CZuDV* ItemValue(const CZuDVStructured* sv, int32_t member, int32_t element)
{
    if (member < 0) return nullptr;
    const CZuDV* m = MemberOf(sv, member);
    if (m == nullptr || element < 0) return m;
    const CZuDVArray* av = ZuAsArrayDV(const_cast<CZuDV*>(m));
    return av != nullptr && element < av->GetSize() ? av->GetElement(element) : nullptr;
}

// Whether the value carries anything beside its own (raw data, stray data).
bool HoldsExtras(const CZuDV* v)
{
    return v->GetRawData() != nullptr || v->GetPseudoSubVal(ZU_IDX_STRAY) != nullptr ||
           v->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END) != nullptr;
}

// The octets a plan gathers before they go to the output string.
constexpr size_t kPlanRun = 512;

// Codes the block from the plan. False (the output back at its start) when a value that a string
// literal takes is no longer the one the plan was made from, or a literal cannot be coded.
bool CodeFromPlan(const CBlockPlan& plan, const CZuDVStruct* sv, CZuBitString& out, DWORD opts,
                  const CHTTP2Services& services)
{
    const UINT start = out.GetLengthInBits();
    // While the output ends on an octet, whole octets gather in a run that goes to it in one
    // append; the bits of an octet not yet whole wait in acc. Bits are bits: where the writes
    // are cut does not change them.
    uint8_t run[kPlanRun];
    size_t n = 0;
    uint64_t acc = 0;
    UINT nBits = 0;
    bool whole = start % 8 == 0;
    // What waits goes to the output (flush: the bits of an octet not whole too).
    auto spill = [&] {
        if (n == 0) return;
        AppendHPACKOctets(out, run, n, 8);
        n = 0;
    };
    auto flush = [&] {
        spill();
        if (nBits == 0) return;
        out.AppendBits(acc, nBits, 0);
        acc = 0;
        nBits = 0;
        whole = out.GetLengthInBits() % 8 == 0;
    };
    auto gather = [&](uint64_t value, UINT width) {
        if (!whole && nBits + width > 56) flush();
        acc = (acc << width) | value;
        nBits += width;
        if (!whole) return;
        if (n + 8 > kPlanRun) spill();
        for (; nBits >= 8; nBits -= 8)
            run[n++] = static_cast<uint8_t>(acc >> (nBits - 8));
        acc &= (uint64_t{1} << nBits) - 1;
    };
    auto fail = [&] {
        out.SetBitLength(start);
        return false;
    };
    std::vector<uint8_t> large;
    const char* text = plan.Text();
    const CHTTP2PlanBuilder::CLiteral* literals = plan.Literals();
    // The values that the literals are checked against, and their IEs, are asked for at once
    // (one of many stored blocks waits for them together, not one after the other).
    for (const CHTTP2PlanBuilder::CLiteral* l = literals; l != plan.LiteralsEnd(); ++l) {
        __builtin_prefetch(l->ie);
        __builtin_prefetch(l->value);
    }
    for (const CHTTP2PlanBuilder::COp* at = plan.Ops(); at != plan.OpsEnd(); ++at) {
        const CHTTP2PlanBuilder::COp& op = *at;
        switch (op.kind) {
        case CHTTP2PlanBuilder::EOp::bits: gather(op.value, op.width); break;
        case CHTTP2PlanBuilder::EOp::integer: {
            // The prefix integer (RFC 7541 section 5.1): the prefix, then 7-bit groups.
            const UINT prefix = op.width;
            const uint64_t max = (uint64_t{1} << prefix) - 1;
            if (op.value < max) {
                gather(op.value, prefix);
                break;
            }
            gather(max, prefix);
            uint64_t rest = op.value - max;
            for (; rest >= 0x80; rest >>= 7)
                gather((rest & 0x7F) | 0x80, 8);
            gather(rest, 8);
            break;
        }
        case CHTTP2PlanBuilder::EOp::literal: {
            const CHTTP2PlanBuilder::CLiteral& l = literals[op.a];
            const CZuDV* ie = ItemValue(sv, l.member, l.element);
            const CZuDVStructured* iv = ie ? ZuAsStructuredDV(const_cast<CZuDV*>(ie)) : nullptr;
            if (iv == nullptr || l.place >= iv->GetMbrPlaceCount()) return fail();
            const CZuDV* v = iv->GetMbrPlace(l.place);
            if (v != l.value || v->GetDTD() != l.valueType || v->GetSenderFlags() != l.sender || HoldsExtras(v))
                return fail();
            const auto* chars = reinterpret_cast<const uint8_t*>(text + l.textAt);
            const uint64_t need = 11 + 4 * uint64_t{l.textLength};
            // The literal's first octet holds its H bit and the prefix: it completes the bits
            // that wait when they are the 7 - prefix above them.
            const auto low = static_cast<UINT>(l.prefix) + 1;
            if (whole && nBits + low == 8) {
                if (n + need > kPlanRun) spill();
                uint8_t* to = run + n;
                uint64_t room = kPlanRun - n;
                if (need > room) {
                    large.resize(need);
                    to = large.data();
                    room = need;
                }
                const int64_t written = services.CodeLiteral(l.prefix, chars, l.textLength, l.options, to, room);
                if (written <= 0) return fail();
                to[0] = static_cast<uint8_t>((acc << low) | (to[0] & ((1u << low) - 1)));
                acc = 0;
                nBits = 0;
                if (to == run + n) {
                    n += static_cast<size_t>(written);
                } else {
                    spill();
                    AppendHPACKOctets(out, to, static_cast<uint64_t>(written), 8);
                }
                break;
            }
            flush();
            large.resize(need);
            const int64_t written = services.CodeLiteral(l.prefix, chars, l.textLength, l.options, large.data(), need);
            if (written <= 0) return fail();
            AppendHPACKOctets(out, large.data(), static_cast<uint64_t>(written), low);
            whole = out.GetLengthInBits() % 8 == 0;
            break;
        }
        case CHTTP2PlanBuilder::EOp::item: {
            flush();
            const CZuDV* v = ItemValue(sv, op.a, static_cast<int32_t>(static_cast<int64_t>(op.value)));
            if (v == nullptr) return fail();
            v->EncodeSpecific(out, opts);
            whole = out.GetLengthInBits() % 8 == 0;
            break;
        }
        }
    }
    flush();
    return true;
}

// Fills the plan from the items of the block's encoding; false when no IE could be planned.
bool MakePlan(const CHTTP2HeadersPDU& type, const CZuDVStruct* sv, const std::vector<CHTTP2BlockItem>& items,
              DWORD opts, CHTTP2PlanBuilder& plan)
{
    const int32_t first = type.GetFirstIEIdx();
    const int32_t last = type.GetLastIEIdx() == -1 ? type.GetMbrCount() - 1 : type.GetLastIEIdx();
    bool any = false;
    for (const CHTTP2BlockItem& item : items) {
        const CZuDV* v = ItemValue(sv, item.member, item.element);
        if (v == nullptr) return false;
        if (item.member >= first && item.member <= last) {
            const CZuDTD* dtd = v->GetDTD();
            const std::type_info& kind = typeid(*dtd);
            if (kind == typeid(CHTTP2Header) || kind == typeid(CHTTP2ArbitraryHeader) ||
                kind == typeid(CHTTP2TableUpdateHeader)) {
                plan.BeginIE(v, item.member, item.element);
                if (dynamic_cast<const CHTTP2Header*>(dtd)->AppendEncodePlan(v, opts, plan)) {
                    any = true;
                    continue;
                }
                plan.Rollback();
            }
        }
        plan.Item(item.member, item.element);
    }
    return any;
}

// Whether the last count bits of out equal the bits.
bool EndsWith(const CZuBitString& out, UINT from, const CZuBitString& bits)
{
    if (out.GetLengthInBits() - from != bits.GetLengthInBits()) return false;
    CZuBitString tail;
    out.ExtractBits(from, tail, bits.GetLengthInBits());
    const UINT octets = (bits.GetLengthInBits() + 7) / 8;
    return tail.GetFirstBit() == bits.GetFirstBit() && std::memcmp(tail.GetData(), bits.GetData(), octets) == 0;
}

} // namespace

void SetHTTP2EncodePlans(bool on)
{
    g_plans.store(on);
}

bool HTTP2EncodePlans()
{
    return g_plans.load();
}

bool HasHTTP2EncodePlan(const CZuDV* val)
{
    const CBlockPlan* p = PlanOf(val);
    return p != nullptr && p->State() == CBlockPlan::EState::planned;
}

void CHTTP2PlanBuilder::BeginIE(const CZuDV* ie, int32_t member, int32_t element)
{
    m_pIE = ie;
    m_nMember = member;
    m_nElement = element;
    m_nOpsAtIE = m_ops.size();
    m_nLiteralsAtIE = m_literals.size();
    m_nTextAtIE = m_text.size();
}

void CHTTP2PlanBuilder::Rollback()
{
    m_ops.resize(m_nOpsAtIE);
    m_literals.resize(m_nLiteralsAtIE);
    m_text.resize(m_nTextAtIE);
}

void CHTTP2PlanBuilder::Bits(uint64_t value, uint32_t width)
{
    // Pattern bits that follow each other make one entry.
    if (!m_ops.empty() && m_ops.size() > m_nOpsAtIE && m_ops.back().kind == EOp::bits &&
        m_ops.back().width + width <= 32) {
        m_ops.back().value = (m_ops.back().value << width) | value;
        m_ops.back().width = static_cast<uint8_t>(m_ops.back().width + width);
        return;
    }
    m_ops.push_back({EOp::bits, static_cast<uint8_t>(width), 0, value});
}

void CHTTP2PlanBuilder::Integer(uint64_t value, int32_t prefix)
{
    m_ops.push_back({EOp::integer, static_cast<uint8_t>(prefix), 0, value});
}

bool CHTTP2PlanBuilder::Literal(const CZuDV* value, int32_t place, const CZuCharString* text, DWORD opts)
{
    const CHTTP2Services* services = ZuGetHTTP2Services();
    if (services == nullptr || HoldsExtras(value)) return false;
    DWORD options = 0;
    CZuCharString chars;
    int32_t prefix = 0;
    if (text != nullptr) {
        prefix = services->TextLiteralOf(value, *text, opts, options);
    } else {
        if (value->GetEncCache() != nullptr) return false;
        prefix = services->PlainLiteralOf(value, opts, options, chars);
        text = &chars;
    }
    if (prefix < 1 || prefix > 7) return false;
    const auto length = static_cast<uint32_t>(text->GetLength());
    const char* narrow = reinterpret_cast<const char*>(text->GetNarrowData());
    if (length > 0 && narrow == nullptr) return false;
    m_literals.push_back({prefix, m_pIE, value, value->GetDTD(), m_nMember, m_nElement, place,
                          static_cast<uint32_t>(m_text.size()), length, options, value->GetSenderFlags()});
    if (length > 0) m_text.append(narrow, length);
    m_ops.push_back({EOp::literal, 0, static_cast<int32_t>(m_literals.size() - 1), 0});
    return true;
}

void CHTTP2PlanBuilder::Item(int32_t member, int32_t element)
{
    m_ops.push_back({EOp::item, 0, member, static_cast<uint64_t>(static_cast<int64_t>(element))});
}

void EncodeHTTP2BlockWithPlan(const CHTTP2HeadersPDU& type, const CZuDVStruct* sv, CZuBitString& out, DWORD opts)
{
    const DWORD top = opts >> 24;
    const CHTTP2Services* services = ZuGetHTTP2Services();
    const UINT start = out.GetLengthInBits();
    // Only where no value keeps a wire encoding (nothing counts encodings), on a plain output
    // string at an octet start, outside decodings (which keep no caches).
    const bool plannable = services != nullptr && g_plans.load(std::memory_order_relaxed) && top != 0xFE &&
                           (top == 0xFF || (opts & ZU_ENC_SENDER_BITS)) &&
                           (opts & ZU_ENC_METHOD_MASK) != ZU_ENC_GENERIC && start % 8 == 0 &&
                           typeid(out) == typeid(CZuBitString) && out.GetParent() == nullptr &&
                           !CZuMarkedDecodeScope::AnyRunning();
    CBlockPlan* kept = PlanOf(sv);
    if (!plannable) {
        // An encoding that may keep wire bits finds the value's cache free for them.
        if (kept != nullptr) sv->DropEncCache();
        EncodeHTTP2BlockInReceivedOrder(type, sv, out, opts);
        return;
    }
    // A kept wire encoding of another encoding stays as it is.
    if (sv->GetEncCache() != nullptr && kept == nullptr) {
        EncodeHTTP2BlockInReceivedOrder(type, sv, out, opts);
        return;
    }
    bool fits = kept != nullptr && kept->Fits(opts, start, &type);
    if (fits && kept->State() == CBlockPlan::EState::planned) {
        if (CodeFromPlan(*kept, sv, out, opts, *services)) return;
        // A value under it is another now: encoded from the tree, the plan made anew next time.
        fits = false;
    }
    if (fits && kept->State() == CBlockPlan::EState::none) {
        EncodeHTTP2BlockInReceivedOrder(type, sv, out, opts);
        return;
    }
    const uint32_t reads = ZuGetEncodingContextReads();
    std::vector<CHTTP2BlockItem> items;
    EncodeHTTP2BlockInReceivedOrder(type, sv, out, opts, fits ? &items : nullptr);
    if (ZuGetEncodingContextReads() != reads) {
        // The bits depend on the encoding context: no plan.
        if (kept != nullptr) sv->DropEncCache();
        return;
    }
    if (!fits) {
        sv->SetEncCache(CBlockPlan::Make(opts, start, &type, CBlockPlan::EState::seen));
        return;
    }
    // The second encoding of the unchanged block: the plan, kept when coding from it gives the
    // octets just encoded.
    CHTTP2PlanBuilder builder;
    std::unique_ptr<CBlockPlan> plan;
    if (MakePlan(type, sv, items, opts, builder)) {
        plan = CBlockPlan::Make(opts, start, &type, CBlockPlan::EState::planned, &builder);
        CZuBitString encoded;
        out.ExtractBits(start, encoded, out.GetLengthInBits() - start);
        out.SetBitLength(start);
        if (!CodeFromPlan(*plan, sv, out, opts, *services) || !EndsWith(out, start, encoded)) {
            out.SetBitLength(start);
            EncodeHTTP2BlockInReceivedOrder(type, sv, out, opts);
            plan.reset();
        }
    }
    if (!plan) plan = CBlockPlan::Make(opts, start, &type, CBlockPlan::EState::none);
    sv->SetEncCache(std::move(plan));
}

} // namespace fieldtypes

// ---- the header IE's part of a plan

namespace {

// The number of an integer value (0 when undefined), or of no value (0); false for another kind.
bool PlainNumber(const CZuDV* v, int64_t& n)
{
    n = 0;
    if (v == nullptr) return true;
    const auto* i = ZuAsIntegerDV(const_cast<CZuDV*>(v));
    if (i == nullptr) return false;
    n = i->IsUndefined() ? 0 : i->GetVal();
    return true;
}

// Pattern bits as the first-octet writer gathers them: a plain integer of 1 to 32 bits, most
// significant bit first, without raw data or a kept encoding.
bool PatternBits(const CZuDV* member, uint64_t& value, uint32_t& width)
{
    if (member->Kind() != ZuDVKind::integer || &typeid(*member) != &typeid(CZuDVInteger)) return false;
    const auto* iv = static_cast<const CZuDVInteger*>(member);
    const CZuDTDInteger* dtd = iv->GetIntegerDTD();
    if (dtd->Kind() != ZuDTDKind::integer || &typeid(*dtd) != &typeid(CZuDTDInteger) || dtd->GetOrderCode() == 1 ||
        member->GetRawData() != nullptr || member->GetEncCache() != nullptr)
        return false;
    const int32_t w = dtd->GetBitWidth();
    if (w < 1 || w > 32) return false;
    width = static_cast<uint32_t>(w);
    value = static_cast<uint64_t>(iv->DoGetVal()) & ((uint64_t{1} << w) - 1);
    return true;
}

} // namespace

bool CHTTP2Header::AppendEncodePlan(const CZuDV* val, DWORD opts, fieldtypes::CHTTP2PlanBuilder& plan) const
{
    // The IE as its encoding takes it: nothing standing for it, no kept encoding.
    if (val->GetRawData() != nullptr || val->GetEncCache() != nullptr) return false;
    const auto* sv = ZuAsStructuredDV(const_cast<CZuDV*>(val));
    if (sv == nullptr) return false;
    if (const auto* st = dynamic_cast<const CZuDVStruct*>(sv); st && st->GetExtVal() != nullptr) return false;
    const CPlaces& places = Places(sv);
    const int32_t indexIdx = places.index.load(std::memory_order_relaxed);
    const int32_t valueIdx = places.value.load(std::memory_order_relaxed);
    const int32_t intIdx = indexIdx >= 0 ? indexIdx : valueIdx;
    const int32_t placeCount = sv->GetMbrPlaceCount();
    auto member = [sv, placeCount](int32_t idx) -> const CZuDV* {
        if (idx < 0) return nullptr;
        return idx < placeCount ? sv->GetMbrPlace(idx) : sv->GetSubVal(idx);
    };
    int32_t prefix = 5;
    if (indexIdx >= 0) {
        int64_t presentation = 0, indexing = 0;
        if (!PlainNumber(member(places.presentation.load(std::memory_order_relaxed)), presentation) ||
            !PlainNumber(member(places.indexing.load(std::memory_order_relaxed)), indexing))
            return false;
        prefix = presentation != 0 ? 7 : indexing != 0 ? 6 : 4;
    }
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        const CZuDV* mv = member(i);
        if (mv == nullptr) continue;
        if (i == intIdx) {
            int64_t n = 0;
            if (!PlainNumber(mv, n)) return false;
            plan.Integer(static_cast<uint64_t>(n), prefix);
            continue;
        }
        uint64_t bits = 0;
        uint32_t width = 0;
        if (PatternBits(mv, bits, width)) {
            plan.Bits(bits, width);
            continue;
        }
        if (i == valueIdx) {
            bool applies = false;
            DWORD textFlags = 0;
            const CZuCharString* kept = fieldtypes::KeptHPACKText(mv, opts, applies, textFlags);
            if (applies) {
                // Only a kept rendering: a value rendered anew is not planned.
                if (kept == nullptr || !plan.Literal(mv, i, kept, textFlags)) return false;
                continue;
            }
        }
        if (!plan.Literal(mv, i, nullptr, opts)) return false;
    }
    return true;
}
