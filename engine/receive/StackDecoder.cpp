#include "engine/receive/StackDecoder.h"

#include "datatypes/model/DV.h"
#include "foundation/errors/ExceptionEx.h"
#include "stack/decode/Decode.h"
#include "stack/reassembly/ReassCache.h"

namespace {

// The error words take the shape of the error tree the decode filled.
void CopyErrorWords(const CZuTree<int32_t>& from, CZuTree<DWORD>& to)
{
    to.SetValue(static_cast<DWORD>(from.GetValue()));
    for (int64_t i = 0; i < from.GetChildCount(); ++i) {
        auto* child = new CZuTree<DWORD>(0);
        to.InsertChild(child);
        CopyErrorWords(*from.GetChild(i), *child);
    }
}

} // namespace

void ZuDecodeReceivedThroughStack(const CZuEngine::CDecodeRequest& r, CZuEngine::CDecodeOutput& out)
{
    if (!r.provider || !r.arrivalPCO || !r.datum || !out.pduTree || !out.pcoTree) return;
    CZuTree<CZuFormatted> ownTexts;
    CZuTree<CZuFormatted>* texts = out.errors ? out.errors : &ownTexts;
    CZuExceptions ambiguities;
    CZu1MsgReassCache oneMessage;
    CZuVisitCounters visits;
    CZuDecodeRequest req;
    req.pProvider = r.provider;
    req.pTargets = r.waitPCOs;
    req.pAllowed = r.candidatePCOs;
    req.pCache = static_cast<CZuReassCache*>(r.runCache);
    req.p1MsgCache = r.datumCache ? static_cast<CZu1MsgReassCache*>(r.datumCache) : &oneMessage;
    req.pRxContext = r.decodingState;
    req.pAmbiguities = &ambiguities;
    req.pVisits = &visits;

    CZuTree<int32_t> errors(0);
    CZuDecodeLevel level;
    level.pPCO = r.arrivalPCO;
    level.pValue = r.datum->Clone(CZuObjectPDUTree::kDefaultCreationFlags, 0).release();
    level.nodes.pValue = out.pduTree;
    level.nodes.pPCO = out.pcoTree;
    level.nodes.pError = &errors;
    level.nodes.pText = texts;
    level.dwFlags = r.flags & ZU_DECODE_DETAILED;
    try {
        CZuProvider::DecodeAtPCO(req, level);
    } catch (const CException& e) {
        errors.SetValue(1);
        texts->GetValue().Add(CZuFormatted(ZuGetExceptionText(e)));
    }
    for (int64_t i = 0; i < ambiguities.GetSize(); ++i) {
        errors.SetValue(1);
        texts->GetValue().Add(CZuFormatted(ZuGetExceptionText(*ambiguities[i])));
    }
    if (out.errorWords) {
        out.errorWords->RemoveChildren();
        CopyErrorWords(errors, *out.errorWords);
    }
}
