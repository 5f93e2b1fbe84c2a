// The choice of the transformers above a decoded PDU and the recursive decode of a received
// message through the PCO stack.
#include "datatypes/paths/ScratchList.h"
#include "stack/decode/Decode.h"
#include "stack/model/RegistryGeneration.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/Encoco.h"
#include "stack/provider/ValueCopies.h"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_map>

namespace {

using CTransformer = CZuPCO::CTransformer;
using CCandidates = CArrayEx<CTransformer*>;
using CList = std::vector<CTransformer*>;

// Structurally the same: value check, type check, ancestor levels, host paths (member names in
// order, case-sensitive) and, when asked, the SDU data check.
bool Equivalent(const CTransformer* a, const CTransformer* b, bool withDataCheck)
{
    if (a->GetValueCheck() != b->GetValueCheck() || a->GetTypeCheck() != b->GetTypeCheck() ||
        a->GetAncestorLevels() != b->GetAncestorLevels())
        return false;
    if (withDataCheck && a->GetSDUDataCheck() != b->GetSDUDataCheck()) return false;
    const CArrayEx<CZuValPath>& pa = a->GetHostPaths();
    const CArrayEx<CZuValPath>& pb = b->GetHostPaths();
    if (pa.GetSize() != pb.GetSize()) return false;
    for (int64_t i = 0; i < pa.GetSize(); ++i) {
        if (pa[i].GetSize() != pb[i].GetSize()) return false;
        for (int64_t k = 0; k < pa[i].GetSize(); ++k)
            if (pa[i].GetAt(k).Compare(pb[i].GetAt(k)) != 0) return false;
    }
    return true;
}

bool Contains(const CArrayEx<CZuPCO*>* list, const CZuPCO* pco)
{
    if (!list) return false;
    for (CZuPCO* p : *list)
        if (p == pco) return true;
    return false;
}

bool ContainsT(const CList& list, const CTransformer* t)
{
    for (CTransformer* x : list)
        if (x == t) return true;
    return false;
}

// Y leads towards X: X is Y, or Y lies below X.
bool LeadsTowards(const CZuPCO* y, const CZuPCO* x)
{
    return x == y || x->GetRelation(y) > CZuPCO::relNotBelow;
}

bool LeadsTowardsSomeTarget(const CZuPCO* y, const CArrayEx<CZuPCO*>* targets)
{
    if (!targets) return false;
    for (CZuPCO* x : *targets)
        if (LeadsTowards(y, x)) return true;
    return false;
}

// Whether a hook is left out at the upper PCO of a transformer: its path starts with a member
// that one of the transformer's direction maps fills with a fresh value.
bool HookSkipped(const CZuPCO::CHook* hook, const CTransformer* t)
{
    if (!t || hook->GetPath().GetSize() == 0) return false;
    for (const CTransformer::CDirMap& d : t->GetDirMaps())
        if (d.sourcePath.GetSize() == 0 && d.targetPath.GetSize() > 0 &&
            hook->GetPath().GetAt(0).CompareNoCase(d.targetPath.GetAt(0)) == 0)
            return true;
    return false;
}

const CZuPCO::CHooks* HooksOf(const CZuDecodeRequest& req, const CZuPCO* pco)
{
    if (!req.pHooks) return nullptr;
    auto it = req.pHooks->find(pco);
    return it == req.pHooks->end() || it->second.IsEmpty() ? nullptr : &it->second;
}

// The events of a PDU at its PCO into the event list and the events-at-PCO record.
void EvaluateEvents(const CZuPCO* pco, const CZuDV* val, CEventList* list, CZuProvider::CEvsAtPCO* evs)
{
    // The sets append their event names straight to the record's lists (names are made only
    // for a record).
    const CArrayEx<CZuPCO::CEventSet*>& sets = pco->GetEventSets();
    for (int64_t i = 0; i < sets.GetSize(); ++i) {
        if (!evs) {
            sets[i]->EvaluateValue(val, list, nullptr);
            continue;
        }
        if (i == 0) {
            const int32_t n = sets[i]->EvaluateValue(val, list, &evs->firstSetEvents);
            if (n > 0) evs->strFirstSetId = sets[i]->GetIdText();
        } else {
            const int64_t before = evs->otherSetEvents.GetSize();
            sets[i]->EvaluateValue(val, list, &evs->otherSetEvents);
            for (int64_t k = before; k < evs->otherSetEvents.GetSize(); ++k)
                evs->otherSetIds.Add(CString(sets[i]->GetIdText()));
        }
    }
}

int64_t PreorderIndex(CZuPDUNode* node)
{
    return ZuGetPreorderIndex(node);
}

template <class T> CZuTree<T>* AddChild(CZuTree<T>* parent, const T& value)
{
    if (!parent) return nullptr;
    auto* child = new CZuTree<T>(value);
    parent->InsertChild(child);
    return child;
}

// The same for a value the caller gives up: it moves into the new node instead of being copied.
template <class T> CZuTree<T>* AddChildMoved(CZuTree<T>* parent, T&& value)
{
    if (!parent) return nullptr;
    auto* child = new CZuTree<T>();
    child->GetValue() = std::move(value);
    parent->InsertChild(child);
    return child;
}

// The reassembly record of a new PDU into a new node: made in place in the node (the flag set on
// the node's empty record) instead of being moved into it.
CZuTree<CZuReassInfo>* AddReassInfo(CZuTree<CZuReassInfo>* parent, int32_t reassembledOrPartial)
{
    if (!parent) return nullptr;
    auto* child = new CZuTree<CZuReassInfo>();
    child->GetValue().m_nReassembledOrPartial = reassembledOrPartial;
    parent->InsertChild(child);
    return child;
}

// A node made and filled by the caller into the tree (dropped without a parent).
template <class T> CZuTree<T>* AddChildNode(CZuTree<T>* parent, std::unique_ptr<CZuTree<T>> child)
{
    if (!parent) return nullptr;
    parent->InsertChild(child.get());
    return child.release();
}

// The bits kept of a PDU (the first of the list, none for an empty list) into a new node: copied
// once, straight from the list.
CZuTree<CZuBitString>* AddKeptBits(CZuTree<CZuBitString>* parent, const std::vector<CZuBitString>& kept)
{
    if (!parent) return nullptr;
    auto* child = kept.empty() ? new CZuTree<CZuBitString>() : new CZuTree<CZuBitString>(kept[0]);
    parent->InsertChild(child);
    return child;
}

// The thread's receive encoding context for a PCO, made current for the scope.
CZuDV* RxContextOf(const CZuDecodeRequest& req, const CZuPCO* pco, int32_t visit, int32_t& fromSplit)
{
    fromSplit = 0;
    return ChooseEncocoGroup4RX(req.pRxContext, req.pTxContext, pco, &fromSplit, 0, req.pSplit, visit);
}

int32_t EncocoVisit(const CZuDecodeRequest& req, const CZuPCO* pco)
{
    if (!req.pSplit || !req.pVisits) return 0;
    auto it = req.pVisits->encoco.find(pco);
    return it == req.pVisits->encoco.end() ? 0 : it->second;
}

// The pieces of a discrimination's text collected into the empty text of a new PDU, in place
// (the usual one piece without a text of its own is taken over whole: the discrimination's text is
// not read again).
void CollectTextInto(CZuFormatted& discr, bool furtherFollow, CZuFormatted& text)
{
    if (discr.GetSubItemCount() == 1 && discr.GetSubItem(0).GetText().IsEmpty()) {
        text = std::move(discr.GetSubItem(0));
        return;
    }
    for (int32_t i = 0; i < discr.GetSubItemCount(); ++i) {
        const CZuFormatted& piece = discr.GetSubItem(i);
        if (!piece.GetText().IsEmpty()) {
            text.Add(piece);
        } else {
            text.Append(piece);
            if (furtherFollow) break;
        }
    }
}

// The text node of a new PDU (not yet in its tree), its text collected in place.
std::unique_ptr<CZuTree<CZuFormatted>> CollectTextNode(CZuFormatted& discr, bool furtherFollow)
{
    auto node = std::make_unique<CZuTree<CZuFormatted>>();
    CollectTextInto(discr, furtherFollow, node->GetValue());
    return node;
}

// The positions of an SDU's parts: the SDU's position for part 0, none for the others (kept in
// place for the usual few parts).
class CPartPositions
{
public:
    std::span<const CZuEncPosRec> Of(const CZuReassembledSDU& sdu)
    {
        const size_t n = sdu.parts.size();
        CZuEncPosRec* p = m_buf;
        if (n > kInline) {
            m_heap.assign(n, ZU_NO_POS);
            p = m_heap.data();
        } else {
            std::fill(m_buf, m_buf + n, ZU_NO_POS);
        }
        if (n > 0) p[0] = sdu.pos;
        return std::span<const CZuEncPosRec>(p, n);
    }

private:
    static constexpr size_t kInline = 4;
    CZuEncPosRec m_buf[kInline];
    std::vector<CZuEncPosRec> m_heap;
};

} // namespace

CZuDataTypeRegistry* CZuDecodeRequest::GetRegistry() const
{
    if (pRegistry) return pRegistry;
    return pProvider ? &pProvider->GetRegistry() : nullptr;
}

CZuDecodeTrees::CZuDecodeTrees(bool capture) : values(std::make_unique<CZuObjectPDUTree>())
{
    if (!capture) return;
    transformers = std::make_unique<CZuTree<CZuPCO::CTransformer*>>(nullptr);
    positions = std::make_unique<CZuTree<CZuEncPosRec>>(ZU_NO_POS);
    numbers = std::make_unique<CZuTree<uint32_t>>(0u);
    bits = std::make_unique<CZuTree<CZuBitString>>();
    reass = std::make_unique<CZuTree<CZuReassInfo>>();
    events = std::make_unique<CZuTree<CZuProvider::CEvsAtPCO>>();
    eventLists = std::make_unique<CZuTree<CEventList>>();
}

CZuDecodeTrees::~CZuDecodeTrees() = default;

namespace {
template <class T> void ClearTree(CZuTree<T>* tree, const T& empty)
{
    if (!tree) return;
    tree->RemoveChildren();
    tree->SetValue(empty);
}

// The same with a value-initialised root, made only for a tree that is there.
template <class T> void ClearTree(CZuTree<T>* tree)
{
    if (!tree) return;
    tree->RemoveChildren();
    tree->SetValue(T());
}
} // namespace

void CZuDecodeTrees::Clear()
{
    values->FreePDUTreeValues();
    ClearTree<CZuPCO*>(&pcos, nullptr);
    ClearTree<int32_t>(&errors, 0);
    ClearTree<CZuFormatted>(&texts);
    ClearTree<CZuPCO::CTransformer*>(transformers.get(), nullptr);
    ClearTree<CZuEncPosRec>(positions.get(), ZU_NO_POS);
    ClearTree<uint32_t>(numbers.get(), 0u);
    ClearTree<CZuBitString>(bits.get());
    ClearTree<CZuReassInfo>(reass.get());
    ClearTree<CZuProvider::CEvsAtPCO>(events.get());
    ClearTree<CEventList>(eventLists.get());
}

CZuDecodeNodes CZuDecodeTrees::Roots()
{
    CZuDecodeNodes n;
    n.pValue = values.get();
    n.pPCO = &pcos;
    n.pError = &errors;
    n.pText = &texts;
    n.pTransformer = transformers.get();
    n.pPosition = positions.get();
    n.pNumber = numbers.get();
    n.pBits = bits.get();
    n.pReass = reass.get();
    n.pEvents = events.get();
    n.pEventList = eventLists.get();
    return n;
}

namespace {

using CAmbiguity = CZuProvider::CAmbiguityException;

// The structural candidates into a list of the caller's (cleared first).
// An ambiguity found goes to the destination (bare: the empty marker, for a list that is not read).
void CollectCandidatesOf(const CZuPCO* pco, const CArrayEx<CZuPCO*>* targets, const CArrayEx<CZuPCO*>* allowed,
                         DWORD flags, std::unique_ptr<CAmbiguity>* ambiguity, CList& r, bool bare)
{
    const CArrayEx<CTransformer*>& ups = pco->GetTransformersUp();
    r.clear();
    const bool anyTarget = (flags & ZU_DECODE_ANY_TARGET) != 0;
    const bool hasTargets = targets && !targets->IsEmpty();
    // 1. Gate.
    if (anyTarget && hasTargets) {
        bool any = false;
        for (CTransformer* t : ups)
            if (LeadsTowardsSomeTarget(t->GetUpper(), targets)) any = true;
        if (!any) return;
    }
    // 2. Mutex transformers.
    int32_t seenFirstPass = 0;
    const bool hasMutex = std::any_of(
        ups.begin(), ups.end(), [](const CTransformer* t) { return (t->GetFlags() & CTransformer::flagMutex) != 0; });
    for (int pass = 1; pass <= 2 && hasMutex; ++pass) {
        for (CTransformer* t : ups) {
            if (!(t->GetFlags() & CTransformer::flagMutex)) continue;
            if ((pass == 1) != Contains(allowed, t->GetUpper())) continue;
            if (pass == 1) ++seenFirstPass;
            if (!anyTarget && !LeadsTowardsSomeTarget(t->GetUpper(), targets)) continue;
            if (pass == 2 && (seenFirstPass > 0 || !(flags & ZU_DECODE_ALL_APPLICABLE))) {
                bool equivalent = false;
                for (CTransformer* x : r)
                    if (Equivalent(t, x, true)) equivalent = true;
                if (equivalent) continue;
            }
            r.push_back(t);
        }
    }
    const int64_t e = static_cast<int64_t>(r.size());
    // 3. Named upper PCOs.
    if (allowed) {
        for (CZuPCO* u : *allowed) {
            if (!anyTarget && !LeadsTowardsSomeTarget(u, targets)) continue;
            for (CTransformer* t : u->GetTransformersDown())
                if (t->GetOwner() == pco && !(t->GetFlags() & CTransformer::flagMutex) && !ContainsT(r, t))
                    r.push_back(t);
        }
    }
    const int64_t named = static_cast<int64_t>(r.size()) - e;
    // 4. Implicit transformers.
    if (!(flags & ZU_DECODE_RESOLVED) && (!(flags & ZU_DECODE_MUTEX_CUT) || named == 0)) {
        CZuPCO* const noTarget[1] = {nullptr};
        const std::span<CZuPCO* const> xs = hasTargets
                                                ? std::span<CZuPCO* const>(targets->GetData(), targets->GetSize())
                                            : anyTarget ? std::span<CZuPCO* const>(noTarget, 1)
                                                        : std::span<CZuPCO* const>();
        for (CZuPCO* x : xs) {
            for (CTransformer* t : ups) {
                const CZuPCO* u = t->GetUpper();
                const DWORD tf = t->GetFlags();
                // The flags and the relation first: the list look-ups are the dearer tests.
                if (tf & (CTransformer::flagNeverImplicit | CTransformer::flagMutex)) continue;
                if (!anyTarget && ((tf & CTransformer::flagWeak) || (x->GetRelation(u) != CZuPCO::relBelow && u != x)))
                    continue;
                if (Contains(allowed, u) || ContainsT(r, t)) continue;
                if (!(flags & ZU_DECODE_MUTEX_CUT)) {
                    bool equivalent = false;
                    for (int64_t k = e; k < e + named; ++k)
                        if (Equivalent(t, r[static_cast<size_t>(k)], true)) equivalent = true;
                    if (equivalent) continue;
                }
                r.push_back(t);
            }
        }
    }
    // 5. Ambiguity.
    if (ambiguity && !*ambiguity && !(flags & ZU_DECODE_ALL_APPLICABLE)) {
        const int64_t start = (flags & ZU_DECODE_MUTEX_CUT) ? e : e + named;
        for (size_t i = static_cast<size_t>(start); i < r.size(); ++i) {
            size_t first = i + 1;
            while (first < r.size() && !Equivalent(r[i], r[first], true))
                ++first;
            if (first == r.size()) continue;
            if ((flags & ZU_DECODE_MUTEX_CUT) && e > 0) {
                r.resize(static_cast<size_t>(e));
            } else if (bare) {
                *ambiguity = std::make_unique<CAmbiguity>();
            } else {
                CArrayEx<CZuPCO*> uppers;
                uppers.Add(const_cast<CZuPCO*>(r[i]->GetUpper()));
                for (size_t j = first; j < r.size(); ++j)
                    if (Equivalent(r[i], r[j], true)) uppers.Add(const_cast<CZuPCO*>(r[j]->GetUpper()));
                *ambiguity = std::make_unique<CAmbiguity>(pco, uppers);
            }
            break;
        }
    }
    // 6. Mutex transformers go first when none was taken.
    if (hasMutex && e == 0 && !r.empty()) {
        size_t at = 0;
        for (CTransformer* t : ups)
            if (t->GetFlags() & CTransformer::flagMutex) r.insert(r.begin() + static_cast<std::ptrdiff_t>(at++), t);
    }
}

// Without allowed upper PCOs (none, or an empty list: the two collect the same) the candidates of
// a PCO depend only on its upward transformers (their order, flags and structure, which do not
// change once made), the decode flags, the targets and the stack relation of each target to the
// upper PCO of each upward transformer (the only relations the collection reads). They are worked
// out once per thread and kept with the lists and relations they came from, which each use
// compares with those as they are (and the registry generation). An ambiguity is kept as a fact:
// a bare marker is made from it, a full one is worked out afresh.
struct CCandidateMemo
{
    const CZuPCO* pPCO = nullptr;
    uint64_t generation = 0;
    DWORD flags = 0;
    bool withAmbiguity = false;
    bool ambiguous = false;
    std::vector<CTransformer*> ups;
    std::vector<CZuPCO*> targets;
    // Target by target, the relation to the upper PCO of each upward transformer in turn.
    std::vector<BYTE> relations;
    CList result;
};

// The kept lists of a thread: one slot per PCO, flags and ambiguity request, chosen by a hash of
// them; a list worked out for another key takes the slot over.
constexpr size_t kMemoSlotBits = 9;

CCandidateMemo& MemoSlot(const CZuPCO* pco, DWORD flags, bool withAmbiguity)
{
    thread_local std::vector<CCandidateMemo> slots(size_t(1) << kMemoSlotBits);
    const uint64_t key = reinterpret_cast<uintptr_t>(pco) + (static_cast<uint64_t>(flags) << 1) + withAmbiguity;
    return slots[static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kMemoSlotBits))];
}

// Whether two lists of n pointers hold the same ones in the same order: a few compared one by
// one (a comparison of their bytes costs a library call), longer lists by their bytes.
template <class T> bool SamePointers(const T* const* a, const T* const* b, size_t n)
{
    if (n > 4) return std::equal(a, a + n, b);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Whether the kept list was worked out for these transformers, targets and relations.
bool MemoHolds(const CCandidateMemo& m, const CArrayEx<CTransformer*>& ups, std::span<CZuPCO* const> targets)
{
    const size_t n = static_cast<size_t>(ups.GetSize());
    if (m.ups.size() != n || m.targets.size() != targets.size() ||
        !SamePointers<CZuPCO>(targets.data(), m.targets.data(), targets.size()) ||
        !SamePointers<CTransformer>(m.ups.data(), ups.GetData(), n))
        return false;
    const BYTE* kept = m.relations.data();
    for (const CZuPCO* x : targets)
        for (size_t i = 0; i < n; ++i)
            if (x->GetRelation(m.ups[i]->GetUpper()) != *kept++) return false;
    return true;
}

void CollectCandidates(const CZuPCO* pco, const CArrayEx<CZuPCO*>* targets, const CArrayEx<CZuPCO*>* allowed,
                       DWORD flags, std::unique_ptr<CAmbiguity>* ambiguity, CList& r, bool bare = false)
{
    const bool withAmbiguity = ambiguity && !*ambiguity;
    if ((allowed && !allowed->IsEmpty()) || (ambiguity && *ambiguity)) {
        CollectCandidatesOf(pco, targets, allowed, flags, ambiguity, r, bare);
        return;
    }
    const std::span<CZuPCO* const> xs =
        targets ? std::span<CZuPCO* const>(targets->GetData(), targets->GetSize()) : std::span<CZuPCO* const>();
    const CArrayEx<CTransformer*>& ups = pco->GetTransformersUp();
    const uint64_t generation = ZuGetRegistryGeneration();
    CCandidateMemo& memo = MemoSlot(pco, flags, withAmbiguity);
    if (memo.pPCO == pco && memo.flags == flags && memo.withAmbiguity == withAmbiguity &&
        memo.generation == generation && (!memo.ambiguous || bare) && MemoHolds(memo, ups, xs)) {
        r.assign(memo.result.begin(), memo.result.end());
        if (memo.ambiguous) *ambiguity = std::make_unique<CAmbiguity>();
        return;
    }
    CollectCandidatesOf(pco, targets, allowed, flags, ambiguity, r, bare);
    memo.pPCO = pco;
    memo.generation = generation;
    memo.flags = flags;
    memo.withAmbiguity = withAmbiguity;
    memo.ambiguous = withAmbiguity && *ambiguity;
    memo.ups.assign(ups.GetData(), ups.GetData() + ups.GetSize());
    memo.targets.assign(xs.begin(), xs.end());
    memo.relations.clear();
    for (const CZuPCO* x : xs)
        for (const CTransformer* t : ups)
            memo.relations.push_back(x->GetRelation(t->GetUpper()));
    memo.result = r;
}

// The upper-PCO selector of a PCO (null when there is none); found tells whether the PCO has an
// entry at all.
CZuProvider::CUpperPCOSelector2* UpperSelectorOf(const CZuDecodeRequest& req, const CZuPCO* pco, bool& found)
{
    found = false;
    if (!req.pUpperSelectors) return nullptr;
    auto it = req.pUpperSelectors->find(pco);
    if (it == req.pUpperSelectors->end()) return nullptr;
    found = true;
    return it->second;
}

// The resolver selector of a PCO (null when there is none).
CZuProvider::CResolversSelector2* ResolverOf(const CZuDecodeRequest& req, const CZuPCO* pco)
{
    if (!req.pResolvers) return nullptr;
    auto it = req.pResolvers->find(pco);
    return it == req.pResolvers->end() ? nullptr : it->second;
}

// Whether a candidate, in turn, checks its SDU data or the host paths of the candidates up to it
// reach more than one host in the value (the lists in the thread's scratch room).
[[gnu::noinline]] bool DataCheckOrSeveralHosts(const CList& cands, const CZuDV* value)
{
    CZuScratchList hostsRoom;
    CZuScratchList foundRoom;
    std::vector<CZuDV*>& hosts = *hostsRoom;
    std::vector<CZuDV*>& found = *foundRoom;
    for (const CTransformer* t : cands) {
        if (t->GetSDUDataCheck()) return true;
        for (const CZuValPath& path : t->GetHostPaths()) {
            found.clear();
            CZuDVRef(value, 1).FindAllByPath(found, path);
            for (CZuDV* h : found)
                if (std::find(hosts.begin(), hosts.end(), h) == hosts.end()) hosts.push_back(h);
        }
        if (hosts.size() > 1) return true;
    }
    return false;
}

// The chosen transformers into a list of the caller's (cleared first), with the PCO's upper-PCO
// selector as the caller found it.
void ChooseWith(const CZuDecodeRequest& req, CZuProvider::CUpperPCOSelector2* upperSel, CZuPCO* pco, const CZuDV* value,
                CZuPDUNode* node, CZuTree<CEventList>* eventNode, DWORD flags, int32_t startPos, int32_t sduNumber,
                std::unique_ptr<CAmbiguity>* ambiguity, std::vector<const CTransformer*>* applicable, CList& accepted)
{
    accepted.clear();
    CZuProvider::CResolversSelector2* resolver = ResolverOf(req, pco);
    // 1. Resolver selector (an event tree of its own made only for a selector that reads one).
    std::optional<CZuTree<CEventList>> freshEvents;
    if (!eventNode && (upperSel || resolver)) eventNode = &freshEvents.emplace();
    const CArrayEx<CZuPCO*>* allowed = req.pAllowed;
    std::optional<CArrayEx<CZuPCO*>> resolved;
    if (resolver && resolver->Select(req.pSelectorContext, pco, node, eventNode, resolved.emplace())) {
        allowed = &*resolved;
        flags |= ZU_DECODE_RESOLVED;
    }
    // 2. Candidates: in the answer's room, unless an upper-PCO selector needs the full list.
    std::optional<CZuScratchVector<CTransformer*>> selectorRoom;
    CList& cands = upperSel ? *selectorRoom.emplace() : accepted;
    CollectCandidates(pco, req.pTargets, allowed, flags, ambiguity, cands, req.bAmbiguitiesUnread);
    if (ambiguity && *ambiguity) {
        accepted.clear();
        return;
    }
    // 3. Keep every applicable candidate?
    bool keepAll = (flags & ZU_DECODE_ALL_APPLICABLE) != 0;
    // The hosts are counted only for a value of a PCO whose PDUs may carry several SDUs.
    const bool countHosts = (pco->GetFlags() & CZuPCO::flagSeveralSDUs) && value;
    if (!keepAll)
        keepAll = countHosts ? DataCheckOrSeveralHosts(cands, value)
                             : std::any_of(cands.begin(), cands.end(),
                                           [](const CTransformer* t) { return t->GetSDUDataCheck() != nullptr; });
    // 4. Applicability. Without an upper-PCO selector the candidates are not needed afterwards:
    // the accepted ones are kept in their room, in their order.
    if (!cands.empty()) {
        CZuCurrentPDUNodeScope nodeScope(node);
        int32_t fromSplit = 0;
        CZuDV* ctx = RxContextOf(req, pco, EncocoVisit(req, pco), fromSplit);
        CZuCurrentEncocoScope ctxScope(ctx, fromSplit);
        size_t kept = 0;
        for (size_t i = 0; i < cands.size(); ++i) {
            CTransformer* t = cands[i];
            if (upperSel && !(t->GetFlags() & CTransformer::flagMutex)) continue;
            if (!t->AppliesTo(value, nullptr)) continue;
            if (upperSel)
                accepted.push_back(t);
            else
                cands[kept++] = t;
            if (applicable) applicable->push_back(t);
            if (!keepAll) break;
        }
        if (!upperSel) cands.erase(cands.begin() + static_cast<std::ptrdiff_t>(kept), cands.end());
    }
    // 5. Ambiguity among the applicable ones.
    if ((flags & ZU_DECODE_ALL_APPLICABLE) && ambiguity) {
        bool equivalent = false;
        for (size_t i = 0; i < accepted.size() && !equivalent; ++i)
            for (size_t j = i + 1; j < accepted.size() && !equivalent; ++j)
                equivalent = Equivalent(accepted[i], accepted[j], false);
        if (equivalent && req.bAmbiguitiesUnread) {
            *ambiguity = std::make_unique<CAmbiguity>();
            accepted.clear();
            return;
        }
        if (equivalent) {
            CArrayEx<CZuPCO*> uppers;
            for (CTransformer* t : accepted)
                CZuPCO::AddUnique(uppers, const_cast<CZuPCO*>(t->GetUpper()));
            *ambiguity = std::make_unique<CAmbiguity>(pco, uppers);
            accepted.clear();
            return;
        }
    }
    // 6. Upper-PCO selector with a trial decode.
    if (upperSel && accepted.empty()) {
        CTransformer* chosen = nullptr;
        CTransformer* lastApplicable = nullptr;
        {
            CZuCurrentPDUNodeScope nodeScope(node);
            int32_t fromSplit = 0;
            CZuDV* ctx = RxContextOf(req, pco, EncocoVisit(req, pco), fromSplit);
            CZuCurrentEncocoScope ctxScope(ctx, fromSplit);
            for (CTransformer* t : cands) {
                if (!t->AppliesTo(value, nullptr)) continue;
                if (applicable) applicable->push_back(t);
                lastApplicable = t;
                if (!chosen || t->GetProbe()) chosen = t;
            }
        }
        if (chosen) {
            const CTransformer* trialT = chosen->GetProbe() ? chosen->GetProbe() : chosen;
            CZuVisitCounters visits;
            if (req.pVisits) visits = *req.pVisits;
            CZuPCO::CEncocoSplit split;
            if (req.pSplit)
                for (const auto& [p, perKey] : req.pSplit->GetMap())
                    for (const auto& [k, v] : perKey)
                        split.Set(p, k, ZuCloneDV(v.get(), 0));
            CZuReassembleIn rin;
            rin.pLower = value;
            rin.pNode = node;
            rin.dwDecodeFlags = flags;
            rin.pRegistry = req.GetRegistry();
            rin.nStartOffset = startPos;
            rin.nSDUNumber = sduNumber;
            rin.pCache = req.pCache;
            rin.pHandle = req.pHandle;
            rin.nStreamKey = req.nStream;
            rin.nMsgNum = req.nMsgNum;
            rin.p1MsgCache = req.p1MsgCache;
            rin.pResult = req.pResult;
            rin.pVisits = req.pVisits ? &visits.entries : nullptr;
            CZuDiscrIn ctxIn;
            ctxIn.pLower = value;
            ctxIn.pNode = node;
            ctxIn.dwFlags = flags;
            ctxIn.pRxContext = req.pRxContext;
            ctxIn.pTxContext = req.pTxContext;
            ctxIn.pSplit = req.pSplit ? &split : nullptr;
            ctxIn.pVisits = req.pVisits ? &visits : nullptr;
            std::vector<CZuReassembledSDU> trialSDUs;
            std::vector<std::unique_ptr<CZuDV>> trial = trialT->ReassembleAndDecode(rin, ctxIn, &trialSDUs);
            const CZuDV* trialVal = trial.empty() ? nullptr : trial[0].get();
            CEventList trialEvents;
            const CZuSubPDUIdx key{static_cast<int32_t>(node ? node->GetRoot()->GetNodeCount() : 0), -1};
            std::vector<const CZuPCO::CHook*> applied;
            if (trialVal) {
                const CZuPCO::CHooks* hooks = HooksOf(req, chosen->GetUpper());
                if (!hooks)
                    for (CTransformer* t : cands)
                        if ((t->GetUpper()->GetFlags() & CZuPCO::flagHooksForTrial) &&
                            (hooks = HooksOf(req, t->GetUpper())))
                            break;
                if (hooks)
                    for (const CZuPCO::CHook* h : *hooks) {
                        if (HookSkipped(h, lastApplicable)) continue;
                        h->Apply(trialVal, key.Pack(), 0);
                        applied.push_back(h);
                    }
                if (!chosen->GetUpper()->GetEventSets().IsEmpty() && !trialT->GetUpper()->GetEventSets().IsEmpty())
                    trialT->GetUpper()->GetEventSets()[0]->EvaluateValue(trialVal, &trialEvents, nullptr);
            }
            CArrayEx<const CZuPCO*> uppers;
            for (CTransformer* t : cands)
                uppers.Add(t->GetUpper());
            CZuTree<CEventList> evCopy;
            if (eventNode) evCopy = *eventNode;
            CArrayEx<CZuSubPDUIdx> keyPath;
            keyPath.Add(key);
            for (CZuPDUNode* n = node; n; n = n->GetParent())
                keyPath.Add(CZuSubPDUIdx{static_cast<int32_t>(PreorderIndex(n)), -1});
            const CZuPCO* pick = upperSel->Select(req.pSelectorContext, pco, uppers, trialSDUs, trialVal, trialEvents,
                                                  node, &evCopy, keyPath);
            for (CTransformer* t : cands)
                if (t->GetUpper() == pick) {
                    accepted.push_back(t);
                    break;
                }
            trial.clear();
            for (const CZuPCO::CHook* h : applied)
                h->Undo(key.Pack());
        }
    }
    // 7. Final filter.
    if (!(flags & ZU_DECODE_ANY_TARGET))
        accepted.erase(
            std::remove_if(accepted.begin(), accepted.end(),
                           [&](const CTransformer* t) { return !LeadsTowardsSomeTarget(t->GetUpper(), req.pTargets); }),
            accepted.end());
}

// The same with the PCO's upper-PCO selector looked up here.
void Choose(const CZuDecodeRequest& req, CZuPCO* pco, const CZuDV* value, CZuPDUNode* node,
            CZuTree<CEventList>* eventNode, DWORD flags, int32_t startPos, int32_t sduNumber,
            std::unique_ptr<CAmbiguity>* ambiguity, std::vector<const CTransformer*>* applicable, CList& accepted)
{
    bool found = false;
    CZuProvider::CUpperPCOSelector2* upperSel = UpperSelectorOf(req, pco, found);
    ChooseWith(req, upperSel, pco, value, node, eventNode, flags, startPos, sduNumber, ambiguity, applicable, accepted);
}

CArrayEx<CZuPCO::CTransformer*> ToArray(const CList& list)
{
    CCandidates r;
    r.SetSize(0, static_cast<int64_t>(list.size()));
    for (CTransformer* t : list)
        r.Add(t);
    return r;
}

} // namespace

CArrayEx<CZuPCO::CTransformer*>
CZuProvider::CollectCandidateTransformers(const CZuPCO* pco, const CArrayEx<CZuPCO*>* targets,
                                          const CArrayEx<CZuPCO*>* allowed, DWORD flags,
                                          std::unique_ptr<CAmbiguityException>* ambiguity)
{
    CZuScratchVector<CTransformer*> r;
    CollectCandidatesOf(pco, targets, allowed, flags, ambiguity, *r, false);
    return ToArray(*r);
}

CArrayEx<CZuPCO::CTransformer*> CZuProvider::ChooseTransformers(const CZuDecodeRequest& req, CZuPCO* pco,
                                                                const CZuDV* value, CZuPDUNode* node,
                                                                CZuTree<CEventList>* eventNode, DWORD flags,
                                                                int32_t startPos, int32_t sduNumber,
                                                                std::unique_ptr<CAmbiguityException>* ambiguity,
                                                                std::vector<const CTransformer*>* applicable)
{
    CZuScratchVector<CTransformer*> r;
    Choose(req, pco, value, node, eventNode, flags, startPos, sduNumber, ambiguity, applicable, *r);
    return ToArray(*r);
}

std::unique_ptr<CZuProvider::CAmbiguityException>
CZuProvider::FindAmbiguityAbove(const CZuPCO* pco, CArrayEx<const CZuPCO*>& visited, const CArrayEx<CZuPCO*>* targets)
{
    if (!pco) {
        if (targets)
            for (CZuPCO* t : *targets)
                if (auto a = FindAmbiguityAbove(t, visited, targets)) return a;
        return nullptr;
    }
    for (const CZuPCO* v : visited)
        if (v == pco) return nullptr;
    visited.Add(pco);
    std::unique_ptr<CAmbiguityException> found;
    const CCandidates cands = CollectCandidateTransformers(pco, targets, nullptr, 0, &found);
    if (found) return found;
    for (CTransformer* t : cands)
        if (auto a = FindAmbiguityAbove(t->GetUpper(), visited, targets)) return a;
    return nullptr;
}

std::vector<std::unique_ptr<CZuDV>>
CZuPCO::CTransformer::ReassembleAndDecode(const CZuReassembleIn& in, const CZuDiscrIn& ctx,
                                          std::vector<CZuReassembledSDU>* sdus) const
{
    CZuReassembleIn rin = in;
    rin.bWantSDUNumbers = false;
    CZuReassembleOut out;
    Reassemble(rin, out);
    if (sdus) *sdus = out.sdus;
    std::vector<std::unique_ptr<CZuDV>> values;
    const bool record = in.pResult && (in.dwDecodeFlags & ZU_DECODE_RECORD_SEGPOS) &&
                        (out.nReassembledOrPartial || !out.retrans.IsEmpty());
    int32_t visit = 0;
    if (in.pVisits) {
        auto it = in.pVisits->find(m_pOwner);
        if (it != in.pVisits->end()) visit = it->second;
    }
    for (const CZuReassembledSDU& sdu : out.sdus) {
        CPartPositions positions;
        CZuDiscrIn din = ctx;
        din.parts = sdu.parts;
        din.positions = positions.Of(sdu);
        din.nSDUNumber = sdu.nNumber;
        din.pLower = in.pLower;
        din.pNode = in.pNode;
        din.dwFlags = in.dwDecodeFlags | (sdu.nAnomaly ? ZU_DECODE_ANOMALOUS : 0);
        CZuDiscrOut dout;
        DiscriminateAndDecode(din, dout, nullptr);
        for (auto& v : dout.values) {
            if (record) in.pResult->m_segPositions[CZuPDUPosInMsg{m_pOwner, visit}].push_back(sdu.segPositions);
            values.push_back(std::move(v));
        }
    }
    return values;
}

namespace {

// The lists that a decode outside the capture trees reads in place of the PDUs' positions,
// numbers and kept bits: always empty.
const std::vector<CZuEncPosRec> kNoPositions;
const std::vector<int32_t> kNoNumbers;
const std::vector<CZuBitString> kNoKept;

struct CCandSDUs
{
    CTransformer* pT = nullptr;
    CZuReassembleOut out;
};

// The SDU lists of several candidates, taken from the thread's rooms while they live: swapped in
// at construction, handed back empty at the end (the rooms keep their capacity), so that the
// candidates' lists cost no allocation message after message. Nested decode levels take the
// rooms after those in use.
class CBorrowedSDULists
{
public:
    explicit CBorrowedSDULists(std::span<CCandSDUs> cands) : m_cands(cands), m_nFirst(Used())
    {
        std::vector<std::unique_ptr<std::vector<CZuReassembledSDU>>>& rooms = Rooms();
        while (rooms.size() < m_nFirst + cands.size())
            rooms.push_back(std::make_unique<std::vector<CZuReassembledSDU>>());
        for (size_t i = 0; i < cands.size(); ++i)
            cands[i].out.sdus.swap(*rooms[m_nFirst + i]);
        Used() = m_nFirst + cands.size();
    }
    ~CBorrowedSDULists()
    {
        std::vector<std::unique_ptr<std::vector<CZuReassembledSDU>>>& rooms = Rooms();
        for (size_t i = 0; i < m_cands.size(); ++i) {
            m_cands[i].out.sdus.clear();
            m_cands[i].out.sdus.swap(*rooms[m_nFirst + i]);
        }
        Used() = m_nFirst;
    }
    CBorrowedSDULists(const CBorrowedSDULists&) = delete;
    CBorrowedSDULists& operator=(const CBorrowedSDULists&) = delete;

private:
    static size_t& Used()
    {
        thread_local size_t used = 0;
        return used;
    }
    static std::vector<std::unique_ptr<std::vector<CZuReassembledSDU>>>& Rooms()
    {
        thread_local std::vector<std::unique_ptr<std::vector<CZuReassembledSDU>>> rooms;
        return rooms;
    }
    std::span<CCandSDUs> m_cands;
    size_t m_nFirst;
};

struct CMerged
{
    size_t cand = 0;
    size_t sdu = 0;
    int32_t key = -1;
};

// The working lists of one decode level: the candidates and the applicable ones, the SDUs of a
// single candidate, the hosts a candidate used, and per PDU the decoded values, positions, numbers
// and kept bits. They are kept per thread and nesting depth, so that a level takes all of them in
// one step (a level one above takes the next room) and allocates no list once they have grown.
struct CLevelRoom
{
    CList cands;
    std::vector<const CTransformer*> applicable;
    std::vector<CZuReassembledSDU> sdus;
    std::vector<CZuDV*> used;
    std::vector<std::unique_ptr<CZuDV>> values;
    std::vector<CZuEncPosRec> positions;
    std::vector<int32_t> numbers;
    std::vector<CZuBitString> kept;

    void Clear()
    {
        cands.clear();
        applicable.clear();
        sdus.clear();
        used.clear();
        values.clear();
        positions.clear();
        numbers.clear();
        kept.clear();
    }
};

// The room of the current nesting depth while it lives; handed back empty.
class CLevelRoomLease
{
public:
    CLevelRoomLease() : m_rooms(Rooms())
    {
        if (m_rooms.pool.size() <= m_rooms.depth) m_rooms.pool.push_back(std::make_unique<CLevelRoom>());
        m_room = m_rooms.pool[m_rooms.depth++].get();
        m_room->Clear();
    }
    ~CLevelRoomLease()
    {
        m_room->Clear();
        --m_rooms.depth;
    }
    CLevelRoomLease(const CLevelRoomLease&) = delete;
    CLevelRoomLease& operator=(const CLevelRoomLease&) = delete;
    CLevelRoom& operator*() { return *m_room; }
    CLevelRoom* operator->() { return m_room; }

private:
    struct CRooms
    {
        std::vector<std::unique_ptr<CLevelRoom>> pool;
        size_t depth = 0;
    };
    static CRooms& Rooms()
    {
        thread_local CRooms rooms;
        return rooms;
    }
    CRooms& m_rooms;
    CLevelRoom* m_room = nullptr;
};

// A list of the caller's that takes a list of a level room while it lives: swapped in at
// construction, handed back empty at the end.
template <class T> class CLentList
{
public:
    CLentList(std::vector<T>& list, std::vector<T>& room) : m_list(list), m_room(room) { m_list.swap(m_room); }
    ~CLentList()
    {
        m_list.clear();
        m_list.swap(m_room);
    }
    CLentList(const CLentList&) = delete;
    CLentList& operator=(const CLentList&) = delete;

private:
    std::vector<T>& m_list;
    std::vector<T>& m_room;
};

} // namespace

namespace {

// The decoding error row below a layer whose data is left undecoded (the layer limit).
void AddTooDeepRow(const CZuDecodeNodes& n, CZuPCO* pco, CZuPCO::CTransformer* t, const CZuEncPosRec& pos)
{
    AddChild<CZuDV*>(n.pValue, nullptr);
    AddChild<CZuPCO*>(n.pPCO, pco);
    AddChild<int32_t>(n.pError, 1);
    CZuFormatted text;
    text.Add(CZuFormatted(CString(ZU_DECODE_TOO_DEEP_TEXT)));
    AddChild<CZuFormatted>(n.pText, text);
    if (!n.IsCapture()) return;
    AddChild<CZuPCO::CTransformer*>(n.pTransformer, t);
    AddChild<CZuEncPosRec>(n.pPosition, pos);
    AddChild<uint32_t>(n.pNumber, 0u);
    AddChild<CZuReassInfo>(n.pReass, CZuReassInfo());
    AddChild<CZuProvider::CEvsAtPCO>(n.pEvents, CZuProvider::CEvsAtPCO());
    AddChild<CEventList>(n.pEventList, CEventList());
    AddChild<CZuBitString>(n.pBits, CZuBitString());
}

} // namespace

void ZuDecodeAtPCO(const CZuDecodeRequest& req, const CZuDecodeLevel& level)
{
    CZuProvider::DecodeAtPCO(req, level);
}

void CZuProvider::DecodeAtPCO(const CZuDecodeRequest& req, const CZuDecodeLevel& level)
{
    CZuPCO* pco = level.pPCO;
    CZuDV* value = level.pValue;
    const CZuDecodeNodes& n = level.nodes;
    const bool capture = n.IsCapture();
    CZuDataTypeRegistry* reg = req.GetRegistry();
    // 1. The PCO of the value.
    if (!pco && value && reg) {
        CZuDataTypeRegistry::CPCOAndRegTypeInd at;
        if (reg->LookupType(value->GetDTD(), at)) pco = at.pPCO;
    }
    if (!pco) return; // nothing to decode at: neither a PCO nor a registered value
    if (!value && !level.pRawBits) return;
    // 2. Root set-up.
    if (value && !n.pValue->GetParent()) {
        n.pValue->SetValue(value);
        n.pPCO->SetValue(pco);
        n.pError->SetValue(0);
        n.pText->SetValue(CZuFormatted());
        if (capture) {
            if (n.pTransformer) n.pTransformer->SetValue(level.pGiven);
            CZuEncPosRec pos = ZU_NO_POS;
            if (value->HasEncPos()) {
                const CZuDV::EncPos ep = value->GetEncPos();
                pos = CZuEncPosRec{ep.valuePos.kind, ep.valuePos.first, ep.valuePos.last};
            }
            n.pPosition->SetValue(pos);
            if (n.pNumber) n.pNumber->SetValue(0);
            if (const CZuPCO::CHooks* hooks = HooksOf(req, pco)) {
                const CZuSubPDUIdx key{static_cast<int32_t>(PreorderIndex(n.pValue)), -1};
                for (const CZuPCO::CHook* h : *hooks)
                    h->Apply(value, key.Pack(), 0);
            }
            EvaluateEvents(pco, value, n.pEventList ? &n.pEventList->GetValue() : nullptr,
                           n.pEvents ? &n.pEvents->GetValue() : nullptr);
        }
    }
    // 3. Candidates, and those of them found applicable to the value.
    int32_t visitP = 0;
    const auto countEntry = [&] {
        if (req.pVisits) visitP = req.pVisits->entries.CountVisit(pco);
    };
    // The top of the stack: without upward transformers only allowed upper PCOs (the request's or
    // a resolver selector's) could name candidates. With neither, the choice finds none and is
    // left out, the entry counted as it counts one.
    if (!level.pGiven && pco->GetTransformersUp().IsEmpty() && (!req.pAllowed || req.pAllowed->IsEmpty()) &&
        !ResolverOf(req, pco)) {
        countEntry();
        return;
    }
    CLevelRoomLease room;
    CList& cands = room->cands;
    std::vector<const CTransformer*>& applicable = room->applicable;
    if (level.pGiven) {
        cands.push_back(level.pGiven);
    } else {
        countEntry();
        bool hasUpperSel = false;
        CUpperPCOSelector2* upperSel = UpperSelectorOf(req, pco, hasUpperSel);
        std::unique_ptr<CAmbiguityException> ambiguity;
        ChooseWith(req, upperSel, pco, value, n.pValue, n.pEventList, level.dwFlags, level.nStartPos, level.nSDUNumber,
                   hasUpperSel ? nullptr : &ambiguity, &applicable, cands);
        if (ambiguity) {
            if (!req.pAmbiguities) throw *ambiguity;
            req.pAmbiguities->Add(ambiguity.release());
            return;
        }
    }
    if (req.pVisits && level.pGiven) {
        auto it = req.pVisits->entries.find(pco);
        if (it != req.pVisits->entries.end()) visitP = it->second;
    }
    // The top of the stack: no SDUs to take up.
    if (cands.empty()) return;
    // 4. The SDUs of each candidate.
    CCandSDUs single;
    const CLentList<CZuReassembledSDU> singleRoom(single.out.sdus, room->sdus);
    // A list of records (in the thread's scratch room) only for several candidates.
    std::optional<CZuScratchVector<CCandSDUs>> several;
    if (cands.size() > 1) several.emplace()->resize(cands.size());
    const std::span<CCandSDUs> sdus = cands.size() > 1    ? std::span<CCandSDUs>(**several)
                                      : cands.size() == 1 ? std::span<CCandSDUs>(&single, 1)
                                                          : std::span<CCandSDUs>();
    std::optional<CBorrowedSDULists> severalRooms;
    if (cands.size() > 1) severalRooms.emplace(sdus);
    CTransformer::CUsedHosts sharedUsed;
    const bool trackPositions = capture || cands.size() > 1 || (level.dwFlags & ZU_DECODE_RECORD_SEGPOS);
    for (size_t c = 0; c < cands.size(); ++c) {
        CTransformer* t = cands[c];
        CCandSDUs& cs = sdus[c];
        cs.pT = t;
        if (!value) {
            CZuReassembledSDU sdu;
            sdu.parts.push_back(*level.pRawBits);
            sdu.pos = CZuEncPosRec{3, level.nStartPos, level.nStartPos - 1};
            sdu.nNumber = level.nSDUNumber;
            cs.out.sdus.push_back(std::move(sdu));
            continue;
        }
        CZuDV* ctx = nullptr;
        int32_t fromSplit = 0;
        const CZuPCO* u = t->GetUpper();
        const CZuPCO::CEncocoGroupDescr* g = u->GetEncocoGroupDescr();
        if (g && (g->GetFlags() & CZuPCO::CEncocoGroupDescr::flagCurrentWhileDecoding)) {
            int32_t visitU = 0;
            if (req.pVisits) {
                auto it = req.pVisits->encoco.find(u);
                visitU = (it == req.pVisits->encoco.end() ? 0 : it->second) + 1;
            }
            // A live receive-side context gets the group on first use already here: the
            // reassembly of the first SDU of a connection reads it (an HTTP/3 stream's type octet
            // is cut off by what the group records).
            ctx = ChooseEncocoGroup4RX(req.pRxContext, req.pTxContext, u, &fromSplit, req.pRxContext ? 1 : 0,
                                       req.pSplit, visitU);
        }
        CZuCurrentEncocoScope ctxScope(ctx, fromSplit);
        CZuCurrentPDUNodeScope nodeScope(n.pValue);
        std::vector<CZuDV*>& ownUsed = room->used;
        ownUsed.clear();
        CZuReassembleIn rin;
        rin.pLower = value;
        rin.pNode = n.pValue;
        rin.dwDecodeFlags = level.dwFlags;
        rin.pRegistry = reg;
        rin.nStartOffset = level.nStartPos;
        rin.nSDUNumber = level.nSDUNumber;
        rin.pCache = req.pCache;
        rin.pHandle = req.pHandle;
        rin.nStreamKey = req.nStream;
        rin.nMsgNum = req.nMsgNum;
        rin.p1MsgCache = req.p1MsgCache;
        rin.pResult = trackPositions ? req.pResult : nullptr;
        rin.pVisits = req.pVisits ? &req.pVisits->entries : nullptr;
        rin.pUsed = cands.size() > 1 && !t->GetSDUDataCheck() ? &sharedUsed : &ownUsed;
        rin.bWantSDUNumbers = capture;
        rin.bApplicable = std::find(applicable.begin(), applicable.end(), t) != applicable.end();
        t->Reassemble(rin, cs.out);
        if (capture && n.pReass)
            for (const CZuReassInfo::CRetrans& r : cs.out.retrans)
                n.pReass->GetValue().m_retrans.Add(r);
    }
    // 5. Merge by the last bit of each SDU.
    size_t total = 0;
    for (const CCandSDUs& cs : sdus)
        total += cs.out.sdus.size();
    // The merged order of several SDUs, in the thread's scratch room.
    std::optional<CZuScratchVector<CMerged>> mergedRoom;
    if (total > 1) mergedRoom.emplace()->reserve(total);
    CMerged only;
    for (size_t c = 0; c < sdus.size() && total > 1; ++c) {
        std::vector<CMerged>& merged = **mergedRoom;
        for (size_t s = 0; s < sdus[c].out.sdus.size(); ++s) {
            const CZuEncPosRec& pos = sdus[c].out.sdus[s].pos;
            const CMerged m{c, s, ZuIsNoPos(pos) ? -1 : pos.nEnd};
            auto at = merged.end();
            if (m.key >= 0)
                at = std::find_if(merged.begin(), merged.end(),
                                  [&](const CMerged& o) { return o.key >= 0 && o.key > m.key; });
            merged.insert(at, m);
        }
    }
    // 6. Each SDU, one PDU after the other.
    if (total == 1)
        for (size_t c = 0; c < sdus.size(); ++c)
            if (!sdus[c].out.sdus.empty()) only = CMerged{c, 0, -1};
    const std::span<const CMerged> order = total == 1  ? std::span<const CMerged>(&only, 1)
                                           : total > 1 ? std::span<const CMerged>(**mergedRoom)
                                                       : std::span<const CMerged>();
    for (const CMerged& m : order) {
        CCandSDUs& cs = sdus[m.cand];
        CTransformer* t = cs.pT;
        CZuPCO* u = const_cast<CZuPCO*>(t->GetUpper());
        const CZuReassembledSDU& sdu = cs.out.sdus[m.sdu];
        CPartPositions partPositions;
        const std::span<const CZuEncPosRec> sduPositions = partPositions.Of(sdu);
        const DWORD sduFlags = level.dwFlags | (sdu.nAnomaly ? ZU_DECODE_ANOMALOUS : 0);
        int32_t offset = 0;
        bool first = true;
        while (offset >= 0) {
            const int32_t prevOffset = offset;
            CZuFormatted discrText;
            // The PDUs' positions, numbers and kept bits are asked for in the capture trees only
            // (in the level's room, emptied for each PDU); otherwise the shared empty lists are
            // read in their place.
            if (capture) {
                room->positions.clear();
                room->numbers.clear();
                room->kept.clear();
            }
            const std::vector<CZuEncPosRec>& pduPositions = capture ? room->positions : kNoPositions;
            const std::vector<int32_t>& numbers = capture ? room->numbers : kNoNumbers;
            const std::vector<CZuBitString>& kept = capture ? room->kept : kNoKept;
            CZuDiscrIn din;
            din.parts = sdu.parts;
            din.positions = sduPositions;
            din.nSDUNumber = sdu.nNumber;
            din.pLower = value;
            din.pNode = n.pValue;
            din.dwFlags = sduFlags;
            din.pRxContext = req.pRxContext;
            din.pTxContext = req.pTxContext;
            din.pSplit = req.pSplit;
            din.pVisits = req.pVisits;
            CZuDiscrOut dout;
            const CLentList<std::unique_ptr<CZuDV>> doutRoom(dout.values, room->values);
            dout.pText = &discrText;
            if (capture) {
                dout.pPositions = &room->positions;
                dout.pNumbers = &room->numbers;
                dout.pKeptBits = &room->kept;
            }
            t->DiscriminateAndDecode(din, dout, &offset);
            if (dout.values.empty()) {
                if (first && dout.nError) {
                    std::unique_ptr<CZuTree<CZuFormatted>> textNode = CollectTextNode(discrText, false);
                    AddChild<CZuDV*>(n.pValue, nullptr);
                    AddChild<CZuPCO*>(n.pPCO, u);
                    AddChild<int32_t>(n.pError, dout.nError);
                    AddChildNode(n.pText, std::move(textNode));
                    if (capture) {
                        AddChild<CZuPCO::CTransformer*>(n.pTransformer, t);
                        AddChild<CZuEncPosRec>(n.pPosition, sdu.pos);
                        AddChild<uint32_t>(n.pNumber, static_cast<uint32_t>(sdu.nNumber));
                        AddReassInfo(n.pReass, 0);
                        AddChildMoved<CZuProvider::CEvsAtPCO>(n.pEvents, CZuProvider::CEvsAtPCO());
                        AddChildMoved<CEventList>(n.pEventList, CEventList());
                        AddKeptBits(n.pBits, kept);
                    }
                }
                break;
            }
            first = false;
            std::unique_ptr<CZuDV> upper = std::move(dout.values[0]);
            std::unique_ptr<CZuTree<CZuFormatted>> textNode = CollectTextNode(discrText, offset >= 0);
            // The events of the PDU, for the capture trees: evaluated straight into the nodes that
            // take them (placed in their trees below).
            std::unique_ptr<CZuTree<CEventList>> evListNode;
            std::unique_ptr<CZuTree<CZuProvider::CEvsAtPCO>> evsNode;
            const CZuEncPosRec pduPos = pduPositions.empty() ? ZU_NO_POS : pduPositions[0];
            if (capture) {
                evListNode = std::make_unique<CZuTree<CEventList>>();
                evsNode = std::make_unique<CZuTree<CZuProvider::CEvsAtPCO>>();
                EvaluateEvents(u, upper.get(), &evListNode->GetValue(), &evsNode->GetValue());
            }
            if ((level.dwFlags & ZU_DECODE_RECORD_SEGPOS) && req.pCache && req.pResult &&
                (cs.out.nReassembledOrPartial || !cs.out.retrans.IsEmpty())) {
                CZuSegPositions segs;
                if (t->GetFlags() & CTransformer::flagSharedHost)
                    ClipSegPositions(sdu.segPositions, prevOffset, offset, segs);
                else
                    segs = sdu.segPositions;
                req.pResult->m_segPositions[CZuPDUPosInMsg{t->GetOwner(), visitP}].push_back(std::move(segs));
            }
            CZuDV* upperVal = upper.get();
            CZuDecodeNodes child;
            child.pValue = AddChild<CZuDV*>(n.pValue, upper.release());
            if (capture) {
                if (const CZuPCO::CHooks* hooks = HooksOf(req, u)) {
                    const CZuSubPDUIdx key{static_cast<int32_t>(PreorderIndex(child.pValue)), -1};
                    for (const CZuPCO::CHook* h : *hooks)
                        if (!HookSkipped(h, t)) h->Apply(upperVal, key.Pack(), 0);
                }
                child.pReass = AddReassInfo(n.pReass, cs.out.nReassembledOrPartial);
                child.pBits = AddKeptBits(n.pBits, kept);
                child.pNumber = AddChild<uint32_t>(n.pNumber, numbers.empty() ? 0u : static_cast<uint32_t>(numbers[0]));
                child.pPosition = AddChild<CZuEncPosRec>(n.pPosition, pduPos);
                child.pEventList = AddChildNode(n.pEventList, std::move(evListNode));
                child.pTransformer = AddChild<CZuPCO::CTransformer*>(n.pTransformer, t);
                child.pEvents = AddChildNode(n.pEvents, std::move(evsNode));
            }
            child.pText = AddChildNode(n.pText, std::move(textNode));
            child.pError = AddChild<int32_t>(n.pError, dout.nError);
            child.pPCO = AddChild<CZuPCO*>(n.pPCO, u);
            // 8. Recursion, up to the layer limit.
            const int32_t layer = (level.nDepth > 0 ? level.nDepth : value ? 1 : 0) + 1;
            if (layer >= ZU_DECODE_MAX_LAYERS) {
                AddTooDeepRow(child, u, t, pduPos);
                continue;
            }
            CZuDecodeLevel up;
            up.pPCO = u;
            up.pValue = upperVal;
            up.nodes = child;
            up.dwFlags = sduFlags & ~ZU_DECODE_BOTTOM;
            up.nStartPos = capture ? pduPos.nStart : level.nStartPos;
            up.nSDUNumber = capture ? (numbers.empty() ? -1 : numbers[0]) : level.nSDUNumber;
            up.nDepth = layer;
            DecodeAtPCO(req, up);
        }
    }
}
