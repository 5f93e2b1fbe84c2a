// The normalisation of a Send action's PDU tree: unsendable and unlinkable PDUs go, and the bottom
// is completed from the PDU defaults.
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/provider/ProviderState.h"
#include "stack/provider/ValueCopies.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/send/SendPDUTree.h"

#include <set>

namespace {

CZuDataTypeRegistry::CPCOAndRegTypeInd Where(const CZuDV* v)
{
    CZuDataTypeRegistry::CPCOAndRegTypeInd w;
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    if (reg && v) reg->LookupType(v->GetDTD(), w);
    return w;
}

const CZuPCO* PCOOf(const CZuDV* v)
{
    return Where(v).pPCO;
}

bool CanBeBottom(const CZuPCO* pco, BOOL complete)
{
    if (!pco) return false;
    return complete ? !pco->GetTransceivers().IsEmpty() : (pco->GetFlags() & CZuPCO::flagBottom) != 0;
}

bool OwnsTransformerOf(const CZuPCO* owner, const CZuPCO* upper)
{
    if (!owner || !upper) return false;
    for (const CZuPCO::CTransformer* t : upper->GetTransformersDown())
        if (t->GetOwner() == owner) return true;
    return false;
}

void MakeRootDeleting(CZuPDUNode* node)
{
    CArrayEx<CZuDV*> removed;
    node->MakeRoot(&removed);
    for (CZuDV* v : removed)
        delete v;
}

// Step 2: the first PDU of a type that cannot be sent; true when one was handled.
bool DropUnsendable(CZuObjectPDUTree* tree, BOOL complete)
{
    CZuPDUNode* pos = tree->LeftmostLeaf();
    CZuPDUNode* S = nullptr;
    while (CZuPDUNode* x = CZuPDUNode::GetNext(pos, 1)) {
        if (!x->GetValue()) continue;
        const auto w = Where(x->GetValue());
        if (w.pPCO && !(w.pPCO->GetRegisteredType(w.nIndex)->GetFlags() & CZuPCO::CRegisteredType::flagSendable)) {
            S = x;
            break;
        }
    }
    if (!S) return false;
    CZuPDUNode* child = S->GetChildCount() == 1 ? S->GetChild(0) : nullptr;
    if (child && CanBeBottom(PCOOf(child->GetValue()), complete)) {
        CZuObjectPDUTree::DeleteNode(tree, S, FALSE, complete, 0);
        return true;
    }
    if ((S->GetParent() && S->GetParent()->GetChildCount() > 1) || !child) {
        ZuClearPDUTree(tree);
        return true;
    }
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    const CZuPCO* pcoS = PCOOf(S->GetValue());
    CZuPCO* service = reg ? reg->FindPCO(CString(pcoS->GetIdText()) + " Service") : nullptr;
    if (!service || service->GetTransceivers().IsEmpty() || !service->GetTransformersDown().IsEmpty()) {
        MakeRootDeleting(child);
        return true;
    }
    std::unique_ptr<CZuDV> kept;
    CArrayEx<CZuPDUNode*> children;
    for (int64_t i = 0; i < S->GetChildCount(); ++i)
        if (S->GetChild(i)) children.Add(S->GetChild(i));
    const CZuPCO* childPCO = PCOOf(child->GetValue());
    for (const CZuPCO::CTransformer* t :
         childPCO ? childPCO->GetTransformersDown() : CArrayEx<CZuPCO::CTransformer*>()) {
        if (kept) break;
        if (t->GetOwner() != service) continue;
        for (const CZuPCO::CRegisteredType* rt : service->GetRegisteredTypes()) {
            if (!(rt->GetFlags() & CZuPCO::CRegisteredType::flagSendable) || !rt->GetType()) continue;
            std::unique_ptr<CZuDV> v = ZuNewDV(rt->GetType(), 0);
            if (ZuPrepareSDUs(children, v.get(), TRUE)) {
                kept = std::move(v);
                break;
            }
        }
    }
    if (!kept) {
        ZuClearPDUTree(tree);
        return true;
    }
    delete S->GetValue();
    S->SetValue(kept.release());
    if (CanBeBottom(service, complete)) {
        if (S->GetParent()) CZuObjectPDUTree::DeleteNode(tree, S->GetParent(), FALSE, complete, 0);
    } else {
        ZuClearPDUTree(tree);
    }
    return true;
}

// Step 3: the first pair of PDUs that no transformer links.
void DropUnlinkable(CZuObjectPDUTree* tree)
{
    CZuPDUNode* pos = tree->LeftmostLeaf();
    while (CZuPDUNode* M = CZuPDUNode::GetNext(pos, 1)) {
        if (!M->GetParent() || !M->GetValue()) continue;
        const CZuPCO* pcoM = PCOOf(M->GetValue());
        for (int64_t i = 0; i < M->GetChildCount(); ++i) {
            CZuPDUNode* C = M->GetChild(i);
            if (!C || !C->GetValue()) continue;
            const CZuPCO* pcoC = PCOOf(C->GetValue());
            if (OwnsTransformerOf(pcoM, pcoC)) continue;
            CZuPDUNode* R = M->GetParent();
            while (R && !OwnsTransformerOf(PCOOf(R->GetValue()), pcoC))
                R = R->GetParent();
            if (!R) return;
            CZuPDUNode* walk = tree->LeftmostLeaf();
            while (CZuPDUNode* x = CZuPDUNode::GetNext(walk, 1)) {
                if (x == R) break;
                delete x->GetValue();
                x->SetValue(nullptr);
            }
            R->RemoveChildren();
            return;
        }
    }
}

} // namespace

void ZuAdjustSendPDUTree(CZuObjectPDUTree* tree, CZuPDUDefaults* defaults, BOOL& kept, BOOL complete)
{
    if (!tree || ZuIsSendable(tree, complete)) return;
    if (DropUnsendable(tree, complete)) kept = FALSE;
    DropUnlinkable(tree);
    if (kept) return;
    std::set<const CZuPCO*> added;
    // Each round adds a PDU of a PCO not added before, so the registry's PCO count bounds it.
    for (int round = 0; round < 1024; ++round) {
        CZuDV* root = tree->GetValue();
        if (root) {
            if (CanBeBottom(PCOOf(root), complete)) return;
            if (ZuGetCarrierTypes(root, TRUE, nullptr, defaults).IsEmpty()) return;
        }
        std::unique_ptr<CZuDV> lower{ZuMakeLowerPDU(root ? tree : nullptr, defaults, nullptr)};
        if (root && (!lower || added.count(PCOOf(lower.get())))) {
            const CArrayEx<CZuDTD*> candidates = ZuGetCarrierTypes(root, FALSE, nullptr, defaults);
            bool found = false;
            for (CZuDTD* t : candidates) {
                const CZuPCO* p = Where(nullptr).pPCO;
                CZuDataTypeRegistry::CPCOAndRegTypeInd w;
                if (ZuGetCurrentRegistry() && ZuGetCurrentRegistry()->LookupType(t, w)) p = w.pPCO;
                if (added.count(p)) continue;
                if (std::unique_ptr<CZuDV> v{ZuMakeLowerPDU(tree, defaults, t)}) {
                    lower = std::move(v);
                    found = true;
                }
                break;
            }
            // The default and every candidate lead to a PCO added already: the stack cannot be
            // completed.
            if (!found && (!lower || added.count(PCOOf(lower.get())))) return;
        }
        if (!lower) return;
        if (root) tree->InsertLevel(root);
        added.insert(PCOOf(lower.get()));
        tree->SetValue(lower.release());
    }
}
