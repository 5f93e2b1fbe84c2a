#include "stack/capture/DecodedMessage.h"

#include "stack/model/Transformer.h"

#include <algorithm>
#include <functional>

namespace {

// Whether the value is in the sorted list of released values (null: none released).
bool IsReleased(const std::vector<CZuDV*>* released, CZuDV* v)
{
    return released && std::binary_search(released->begin(), released->end(), v, std::less<CZuDV*>());
}

// Deletes the values of the tree's nodes that the record still owns (all but the released ones)
// in pre-order, and every node below the root in the same walk; the root's value is cleared.
void DeleteOwnedValuesAndNodes(CZuPDUNode& root, const std::vector<CZuDV*>* released)
{
    auto release = [released](CZuDV* v) {
        if (v && !IsReleased(released, v)) delete v;
    };
    release(root.GetValue());
    root.SetValue(nullptr);
    root.RemoveChildren(release);
}

} // namespace

CZuProvider::CDecodedMessage::CDecodedMessage() : values(nullptr), pcos(nullptr), transformers(nullptr), errors(0)
{
    positions.SetValue(CZuEncPosRec{3, 0, 0});
    numbers.SetValue(0xFFFFFFFFu);
}

CZuProvider::CDecodedMessage::~CDecodedMessage()
{
    // The values the record owns go first, with the nodes of the value tree; the other trees
    // then free their nodes as members.
    DeleteOwnedValuesAndNodes(values, m_released.empty() ? nullptr : &m_released);
}

void CZuProvider::CDecodedMessage::Clear()
{
    DeleteOwnedValuesAndNodes(values, m_released.empty() ? nullptr : &m_released);
    m_released.clear();
    pcos.RemoveChildren();
    transformers.RemoveChildren();
    errors.RemoveChildren();
    texts.RemoveChildren();
    positions.RemoveChildren();
    numbers.RemoveChildren();
    bits.RemoveChildren();
    reass.RemoveChildren();
    events.RemoveChildren();
    eventLists.RemoveChildren();
    pduPositions.RemoveAll();
    nCacheFlag = 0;
    nNoPCO = 0;
}

std::unique_ptr<CZuDV> CZuProvider::CDecodedMessage::Release(CZuPDUNode* node)
{
    CZuDV* v = node ? node->GetValue() : nullptr;
    if (!v) return nullptr;
    const auto at = std::lower_bound(m_released.begin(), m_released.end(), v, std::less<CZuDV*>());
    if (at != m_released.end() && *at == v) return nullptr; // already given away
    m_released.insert(at, v);
    return std::unique_ptr<CZuDV>(v);
}

CZuDecodeNodes CZuProvider::CDecodedMessage::Roots()
{
    CZuDecodeNodes n;
    n.pValue = &values;
    n.pPCO = &pcos;
    n.pError = &errors;
    n.pText = &texts;
    n.pTransformer = &transformers;
    n.pPosition = &positions;
    n.pNumber = &numbers;
    n.pBits = &bits;
    n.pReass = &reass;
    n.pEvents = &events;
    n.pEventList = &eventLists;
    return n;
}

DWORD ZuCaptureDecodeFlags(DWORD captureFlags)
{
    DWORD f = 0x1 | 0x2 | 0x4;
    if (captureFlags & zu_capture::ambiguityAfterApplicability) f |= ZU_DECODE_ALL_APPLICABLE;
    if (captureFlags & zu_capture::textDumps) f |= ZU_DECODE_DETAILED;
    if (captureFlags & zu_capture::sequenced) f |= 0x40;
    if (captureFlags & zu_capture::compression) f |= ZU_DECODE_COMPRESSION;
    return f;
}

CZuPCO::CTransformer* CZuProvider::FindTransformer(CZuPCO* lower, CZuPCO*& upper, CZuPCO::CTransformer* own)
{
    if (!lower && !upper) return nullptr;
    if (!upper) {
        // A lower PCO without exactly one way up gives no entry at all.
        if (lower->GetTransformersUp().GetSize() != 1) return nullptr;
        upper = const_cast<CZuPCO*>(lower->GetTransformersUp()[0]->GetUpper());
        if (!upper) return nullptr;
    }
    const CArrayEx<CZuPCO::CTransformer*>& down = upper->GetTransformersDown();
    CZuPCO::CTransformer* found = nullptr;
    if (lower || down.GetSize() != 1) {
        for (CZuPCO::CTransformer* t : down)
            if (t && t->GetOwner() == lower) {
                found = t;
                break;
            }
    } else {
        found = down[0];
    }
    if (found || !own) return found;
    if (own->GetUpper()) upper = const_cast<CZuPCO*>(own->GetUpper());
    return own;
}

void CZuProvider::DecodeMessage(CZuProvider* provider, const CZuBitString& frame, int32_t bitOffset,
                                const CZuDumpOptions* options, DWORD captureFlags, CZuPCO* lower, CZuPCO* pco,
                                const CZuCaptureDecodeIn& in, CZuDumpReceivers& receivers, CDecodedMessage* record)
{
    std::unique_ptr<CDecodedMessage> local;
    if (!record) {
        local = std::make_unique<CDecodedMessage>();
        record = local.get();
    }
    CZuExceptions ambiguities;
    CZu1MsgReassCache oneMsg;
    CZuVisitCounters visits;
    CZuPCO* upper = pco;
    CZuPCO::CTransformer* entry = nullptr;
    if (!lower && !pco) {
        record->nNoPCO = 1;
    } else {
        entry = FindTransformer(lower, upper, nullptr);
        if (!entry && pco) {
            // No registered transformer fits: the record's own one serves. It takes the entry
            // PCO's decoding mode as its flags; the PCO itself stays as it is. The PCO keeps one
            // per mode, so a frame makes none.
            record->ownTransformer = pco->GetEntryTransformer();
            upper = pco;
            entry = FindTransformer(lower, upper, record->ownTransformer.get());
        }
        if (!entry || !upper) record->nNoPCO = 1;
    }
    if (!record->nNoPCO) {
        CArrayEx<CZuPCO*> targets;
        if (in.pTargets) targets = *in.pTargets;
        CZuDecodeRequest req;
        req.pProvider = provider;
        req.pRegistry = in.pRegistry;
        req.pTargets = &targets;
        req.pAllowed = in.pAllowed;
        req.pCache = in.pCache;
        req.p1MsgCache = &oneMsg;
        req.pHandle = in.pHandle;
        req.nStream = in.nStream;
        req.nMsgNum = in.nMsgNum;
        req.pRxContext = in.pRxContext;
        req.pHooks = in.pHooks;
        req.pUpperSelectors = in.pUpperSelectors;
        req.pResolvers = in.pResolvers;
        req.pSelectorContext = in.pSelectorContext;
        req.pAmbiguities =
            receivers.pOutputs && receivers.pOutputs->pAmbiguities ? receivers.pOutputs->pAmbiguities : &ambiguities;
        req.bAmbiguitiesUnread = req.pAmbiguities == &ambiguities;
        req.pResult = in.pResult;
        req.pSplit = in.pSplit;
        req.pVisits = &visits;
        CZuDecodeLevel level;
        level.pPCO = upper;
        level.pGiven = entry;
        level.pRawBits = &frame;
        level.nStartPos = 0;
        level.nSDUNumber = 0;
        level.nodes = record->Roots();
        level.dwFlags = ZuCaptureDecodeFlags(captureFlags);
        DecodeAtPCO(req, level);
        record->pduPositions = oneMsg.m_pduPositions;
        record->nCacheFlag = oneMsg.m_nSeqStreamDeliveredComplete;
    }
    CZuDumpOptions none;
    DumpMessage(provider, *record, frame, bitOffset, options ? *options : none, captureFlags, receivers);
}
