// The send encoder: completes a PDU tree downwards, chooses the transformer between every pair of
// adjacent PDUs and encodes each upper PDU into the SDU parts of the PDU below it, upper layers
// first.
#include "datatypes/encoding/ContextReads.h"
#include "foundation/trace/Trace.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/Encoco.h"
#include "stack/provider/Provider.h"
#include "stack/provider/ProviderState.h"
#include "stack/provider/ValueCopies.h"
#include "stack/send/SendPDUTree.h"

namespace {

using CTransformer = CZuPCO::CTransformer;
using CUsedHosts = CTransformer::CUsedHosts;

struct CSendInputs
{
    CZuDataTypeRegistry* reg = nullptr;
    DWORD callFlags = 0;
    CArrayEx<CZuDV*>* created = nullptr;
    DWORD opts = 0;
    CZuDV* sendCtx = nullptr;
    CZuDV* altCtx = nullptr;
    int32_t ctxReallyRX = 0;
    const CZuPCO::CEncocoSplit* split = nullptr;
    const CArrayEx<CZuPDUNode*>* changed = nullptr;
};

CZuPCO* PCOOf(const CSendInputs& in, const CZuDV* val)
{
    CZuDataTypeRegistry::CPCOAndRegTypeInd where;
    if (!val || !in.reg->LookupType(val->GetDTD(), where)) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    return where.pPCO;
}

// Makes the lower (or upper) context and the PDU node current for a scope.
class CSendScope
{
public:
    CSendScope(CZuDV* ctx, CZuPDUNode* node) : m_encoco(ctx, 1), m_node(node) {}

private:
    CZuCurrentEncocoScope m_encoco;
    CZuCurrentPDUNodeScope m_node;
};

CZuDV* ContextOf(const CSendInputs& in, const CZuPCO* pco, const CZuPDUNode* node)
{
    if (!pco->GetEncocoGroupDescr()) return nullptr;
    return ChooseEncocoGroup4TX(in.sendCtx, in.ctxReallyRX, in.altCtx, pco, nullptr, 1, in.split,
                                ZuGetSamePCOIndex(node, pco));
}

bool IsDescendant(const CZuPDUNode* node, const CZuPDUNode* ancestor)
{
    for (const CZuPDUNode* p = node ? node->GetParent() : nullptr; p; p = p->GetParent())
        if (p == ancestor) return true;
    return false;
}

// A new node below the node takes its value and children; the node keeps its place.
template <class T> CZuTree<T>* PushDown(CZuTree<T>* node)
{
    return node->InsertLevel(node->GetValue());
}

// The error when no lower layer can be found or inserted below a PDU of PU.
[[noreturn]] void ThrowNoLayer(const CZuPCO* PU, bool hasLower)
{
    CArrayEx<const CTransformer*> list;
    CArrayEx<const CZuPCO*> names;
    for (const CTransformer* t : PU->GetTransformersDown())
        list.Add(t);
    bool withTransceiver = !PU->GetTransceivers().IsEmpty();
    for (int64_t i = 0; i < list.GetSize(); ++i) {
        const CTransformer* t = list[i];
        const CZuPCO* owner = t->GetOwner();
        bool known = false;
        for (const CZuPCO* n : names)
            known = known || n == owner;
        if (!known) names.Add(owner);
        if ((owner->GetFlags() | t->GetFlags()) & 0x10) {
            for (const CTransformer* d : owner->GetTransformersDown()) {
                bool listed = false;
                for (const CTransformer* x : list)
                    listed = listed || x == d;
                if (!listed) list.Add(d);
            }
            if (!owner->GetTransceivers().IsEmpty()) withTransceiver = true;
        }
    }
    const CString namesText = ZuFormatPCOList(names, FALSE);
    const CString id = PU->GetIdText();
    CString text;
    if (hasLower && !namesText.IsEmpty()) {
        CString tail;
        if (withTransceiver)
            tail.Format(", or it can be omitted at all, and thus %s PDU can be the bottommost",
                        static_cast<const char*>(id));
        text.Format("since it follows %s PDU, it must be %s PDU%s", static_cast<const char*>(id),
                    static_cast<const char*>(namesText), static_cast<const char*>(tail));
        throw CZuExceptionDV(nullptr, ZuErr::wrongPDUType, static_cast<const char*>(text));
    }
    if (hasLower) {
        text.Format("%s PDU must be the bottommost", static_cast<const char*>(id));
        throw CZuExceptionDV(nullptr, ZuErr::wrongPDUType, static_cast<const char*>(text));
    }
    if (!namesText.IsEmpty())
        throw CZuExceptionDV(nullptr, ZuErr::wrongBottomPDUType, static_cast<const char*>(id),
                             static_cast<const char*>(namesText));
    text.Format("%s PDU must not participate in a packet", static_cast<const char*>(id));
    throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, static_cast<const char*>(text));
}

// Whether a PDU of the PCO is a valid bottom: it has a transceiver and a sendable type.
bool IsSendableBottom(const CZuPCO* pco)
{
    if (pco->GetTransceivers().IsEmpty()) return false;
    for (const CZuPCO::CRegisteredType* rt : pco->GetRegisteredTypes())
        if (rt->GetFlags() & CZuPCO::CRegisteredType::flagSendable) return rt->GetType() != nullptr;
    return false;
}

// The state of the placement of the children of one node.
struct CChildren
{
    CZuPDUNode* N = nullptr;
    CUsedHosts hosts;
    bool several = false;
    const CTransformer* first = nullptr; // the transformer of child 0 into N
};

bool SameTransformerKind(const CTransformer* a, const CTransformer* b)
{
    if (a->GetLengthCallback()) return a->GetLengthCallback() == b->GetLengthCallback();
    return a->GetUpper() == b->GetUpper();
}

// One layer walk from U down to N (child pass: L is N's child's parent, i.e. N), or from the root
// down to a sendable bottom (root pass: L null).
void LayerWalk(const CSendInputs& in, CChildren& kids, CZuPDUNode* U, CZuPDUNode* L, CZuSendTextNode* text,
               int64_t childIndex)
{
    const bool rootPass = L == nullptr;
    for (int depth = 0;; ++depth) {
        if (depth > 256) ZuThrowDispError(DISP_E_TYPEMISMATCH); // a cycle of insertions
        const CZuPCO* PU = PCOOf(in, U->GetValue());
        const CZuPCO* PL = L ? PCOOf(in, L->GetValue()) : nullptr;
        const CTransformer* t = nullptr;
        bool tested = false;
        CZuDV* lowerCtx = nullptr;
        CUsedHosts* hosts = kids.several ? &kids.hosts : nullptr;
        if (L) {
            lowerCtx = ContextOf(in, PL, L);
            CSendScope scope(lowerCtx, L);
            int32_t candidates = 0;
            for (const CTransformer* x : PU->GetTransformersDown())
                if (x->GetOwner() == PL && candidates++ == 0) t = x;
            if (candidates > 1) {
                // Of several, the first that applies, else the first that fits as it is, else
                // the first that can be applied; that one gets no further test.
                CZuDV* l = L->GetValue();
                t = nullptr;
                for (int pass = 0; pass < 3 && !t; ++pass)
                    for (const CTransformer* x : PU->GetTransformersDown()) {
                        if (x->GetOwner() != PL) continue;
                        const bool ok = pass == 0   ? x->AppliesTo(l, hosts)
                                        : pass == 1 ? x->CanApplyToExisting(l, hosts)
                                                    : x->CanApplyTo(l, hosts, FALSE);
                        if (ok) {
                            t = x;
                            break;
                        }
                    }
                tested = t != nullptr;
            }
        } else {
            if (!(in.callFlags & CZuProvider::sendComplete)) return;
            if (IsSendableBottom(PU)) return;
        }
        if (!t) {
            // Insertion of a lower PDU through the one insertable transformer.
            CArrayEx<const CTransformer*> insertable;
            for (const CTransformer* x : PU->GetTransformersDown()) {
                const CZuPCO* owner = x->GetOwner();
                if (!((owner->GetFlags() | x->GetFlags()) & 0x10)) continue;
                if (PL && owner != PL && const_cast<CZuPCO*>(owner)->GetStackRelation(PL) <= CZuPCO::relNotBelow)
                    continue;
                insertable.Add(x);
            }
            if (!in.created || PU->GetTransformersDown().IsEmpty() || insertable.GetSize() != 1)
                ThrowNoLayer(PU, L != nullptr);
            t = insertable[0];
            const CZuPCO* owner = t->GetOwner();
            if (owner->GetRegisteredTypeCount() == 0 || !owner->GetRegisteredType(0)->GetType())
                ThrowNoLayer(PU, L != nullptr);
            std::unique_ptr<CZuDV> fresh = ZuNewDV(owner->GetRegisteredType(0)->GetType(), 16);
            CZuPDUNode* upper = PushDown(U);
            U->SetValue(fresh.get());
            in.created->Add(fresh.release());
            if (text) text = PushDown(text);
            L = U;
            U = upper;
            PL = owner;
            lowerCtx = ContextOf(in, PL, L);
            tested = false;
        }
        if (!tested) {
            CSendScope scope(lowerCtx, L);
            if (!t->CanApplyTo(L->GetValue(), hosts, (in.opts & 0x2000) ? TRUE : FALSE))
                ZuThrowDispError(DISP_E_TYPEMISMATCH);
        }
        CZuDV* upperCtx = ContextOf(in, t->GetUpper(), U);
        const size_t hostsBefore = kids.hosts.size();
        t->PutSDU(U->GetValue(), L->GetValue(), L, U, hosts, in.opts, text,
                  (in.callFlags & CZuProvider::sendNoEncode) ? FALSE : TRUE, upperCtx, lowerCtx);
        if (!rootPass && kids.several && L == kids.N) {
            if (!(PL->GetFlags() & CZuPCO::flagSeveralSDUs)) ZuThrowDispError(DISP_E_TYPEMISMATCH);
            if (childIndex == 0)
                kids.first = t;
            else if (kids.first && kids.hosts.size() == hostsBefore && !SameTransformerKind(kids.first, t))
                ZuThrowDispError(DISP_E_TYPEMISMATCH);
        }
        U = L;
        if (!rootPass && U == kids.N) return;
        L = U->GetParent();
    }
}

void EncodeNode(const CSendInputs& in, CZuPDUNode* N, CZuSendTextNode* T)
{
    if (in.changed) {
        bool below = false;
        for (const CZuPDUNode* c : *in.changed)
            below = below || IsDescendant(c, N);
        if (!below) return;
    }
    const int64_t n = N->GetChildCount();
    if (T)
        for (int64_t i = 0; i < n; ++i)
            T->InsertChild(new CZuSendTextNode());
    const int64_t textBase = T ? T->GetChildCount() - n : 0;
    for (int64_t i = n; i-- > 0;)
        if (CZuPDUNode* c = N->GetChild(i)) EncodeNode(in, c, T ? T->GetChild(textBase + i) : nullptr);
    CChildren kids;
    kids.N = N;
    kids.several = n > 1;
    for (int64_t i = 0; i < n; ++i) {
        CZuPDUNode* c = N->GetChild(i);
        if (!c || !c->GetValue()) continue;
        LayerWalk(in, kids, c, N, T ? T->GetChild(textBase + i) : nullptr, i);
    }
    if (!N->GetParent() && N->GetValue()) {
        CChildren root;
        root.N = N;
        LayerWalk(in, root, N, nullptr, T, 0);
    }
}

} // namespace

int32_t ZuGetSamePCOIndex(const CZuPDUNode* node, const CZuPCO* pco)
{
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    if (!reg || !node) return 0;
    CZuPDUNode* pos = const_cast<CZuPDUNode*>(node)->GetRoot();
    int32_t count = 0;
    while (CZuPDUNode* x = CZuPDUNode::GetNext(pos, 0)) {
        if (x == node) break;
        CZuDataTypeRegistry::CPCOAndRegTypeInd where;
        if (x->GetValue() && reg->LookupType(x->GetValue()->GetDTD(), where) && where.pPCO == pco) ++count;
    }
    return count;
}

void CZuProvider::EncodeForSend(CZuPDUNode* node, DWORD callFlags, CArrayEx<CZuDV*>* created, DWORD encOpts,
                                CZuDV* sendCtx, CZuDV* altCtx, const CZuPCO::CEncocoSplit* perPCOCtx,
                                CZuTree<CZuFormatted>* textNode, const CArrayEx<CZuPDUNode*>* changedNodes)
{
    CSendInputs in;
    in.reg = ZuGetCurrentRegistry();
    if (!in.reg || !node) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    in.callFlags = callFlags;
    in.created = created;
    in.opts = encOpts;
    in.sendCtx = sendCtx;
    in.altCtx = altCtx;
    in.split = perPCOCtx;
    in.changed = changedNodes;
    if (sendCtx && in.reg->GetReceiveSideStruct() && sendCtx->GetDTD() == in.reg->GetReceiveSideStruct())
        in.ctxReallyRX = 1;
    EncodeNode(in, node, textNode);
}
