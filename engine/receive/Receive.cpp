// Reception at run time: the receiving transceivers of a run, the decoding of a received datum
// for the PCOs at which instances wait, the matching of the decoded tree against one Receive
// block, the outcome line at each verbosity, the waiting line and the choice of the sending
// transceiver.
#include "datatypes/model/DV.h"
#include "datatypes/paths/ValRef.h"
#include "engine/core/Engine.h"
#include "engine/receive/ReceiveRules.h"
#include "stack/provider/Provider.h"

#include <algorithm>

bool ZuVerbosityLogsReceives(int32_t v)
{
    return v > 0 && v != 7;
}
bool ZuVerbosityShowsContents(int32_t v)
{
    return (v >= 2 && v <= 6) || v > 8;
}

CString ZuJoinTransceiverNames(const CArrayEx<CZuPCO::CTransceiver*>& list)
{
    CString out;
    const int64_t n = list.GetSize();
    for (int64_t i = 0; i < n; ++i) {
        if (i > 0) out += i == n - 1 ? " or " : ", ";
        out += list[i]->GetIdText();
    }
    return out;
}

namespace {

CZuPCO::CTransceiver::CStateMap& StatesOf(CZuEngine& engine)
{
    static thread_local CZuPCO::CTransceiver::CStateMap empty;
    return engine.GetRunStates() ? *engine.GetRunStates() : empty;
}

bool Contains(const CArrayEx<CZuPCO*>& list, const CZuPCO* pco)
{
    for (int64_t i = 0; i < list.GetSize(); ++i)
        if (list[i] == pco) return true;
    return false;
}

// Cuts a text into lines at CR/LF.
std::vector<CString> Lines(const CString& text)
{
    std::vector<CString> out;
    std::string cur;
    const std::string s = text.GetString();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out.emplace_back(cur.c_str());
            cur.clear();
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            cur += s[i];
        }
    }
    if (!cur.empty() || out.empty()) out.emplace_back(cur.c_str());
    return out;
}

// Processes the error items of one place (see DecodeForReceive).
void TakeErrorItems(CZuFormatted& place, const CZuPCO* pco, CZuFormatted& log)
{
    int32_t i = 0;
    while (i < place.GetSubItemCount()) {
        CZuFormatted& item = place.GetSubItem(i);
        if (item.GetText() == "*" && i + 1 < place.GetSubItemCount()) {
            const CString following = place.GetSubItem(i + 1).GetText();
            place.RemoveAt(i, 2);
            const std::vector<CString> lines = Lines(following);
            for (size_t l = 0; l < lines.size(); ++l)
                place.InsertAt(CZuFormatted(lines[l]), i + static_cast<int32_t>(l));
            i += static_cast<int32_t>(lines.size());
            continue;
        }
        CZuFormatted moved = item;
        place.RemoveAt(i);
        moved.SetText(CString("Error: ") + (pco ? pco->GetIdText() : "") + ": " + moved.GetText());
        log.Add(moved);
    }
}

struct CWalkState
{
    const CArrayEx<CZuPCO*>* waitPCOs;
    bool reachedWait = false;
    DWORD errorWords = 0;
    CZuFormatted* log;
};

void WalkDecoded(CZuTree<CZuPCO*>* pcoNode, CZuTree<DWORD>* wordNode, CZuTree<CZuFormatted>* errNode, CWalkState& st)
{
    if (!pcoNode) return;
    CZuPCO* pco = pcoNode->GetValue();
    if (pco && Contains(*st.waitPCOs, pco)) st.reachedWait = true;
    if (wordNode) st.errorWords |= wordNode->GetValue();
    if (errNode) TakeErrorItems(errNode->GetValue(), pco, *st.log);
    for (int64_t c = 0; c < pcoNode->GetChildCount(); ++c) {
        CZuTree<DWORD>* w = wordNode && c < wordNode->GetChildCount() ? wordNode->GetChild(c) : nullptr;
        CZuTree<CZuFormatted>* e = errNode && c < errNode->GetChildCount() ? errNode->GetChild(c) : nullptr;
        WalkDecoded(pcoNode->GetChild(c), w, e, st);
    }
}

// Post-order walk of the PDU and PCO trees together; skip nodes (and their subtrees) in skip.
template <class F>
bool WalkPostOrder(CZuPDUNode* pdu, CZuTree<CZuPCO*>* pco, const std::vector<const CZuPDUNode*>& skip, F& visit)
{
    if (!pdu) return false;
    if (std::find(skip.begin(), skip.end(), pdu) != skip.end()) return false;
    for (int64_t c = 0; c < pdu->GetChildCount(); ++c) {
        CZuTree<CZuPCO*>* pc = pco && c < pco->GetChildCount() ? pco->GetChild(c) : nullptr;
        if (WalkPostOrder(pdu->GetChild(c), pc, skip, visit)) return true;
    }
    if (!pdu->GetValue()) return false;
    return visit(pdu, pco ? pco->GetValue() : nullptr);
}

void ValidateTree(CZuPDUNode* pdu, CZuTree<CZuPCO*>* pco, int32_t verbosity, CZuFormatted& log, bool& failed,
                  CZuProvider* provider)
{
    if (!pdu) return;
    if (CZuDV* val = pdu->GetValue()) {
        std::unique_ptr<CZuExceptionDV> e = CZuDVRef(val, 1).Validate(0, FALSE);
        if (e) {
            if (e->GetCode() != 61220) e->Throw();
            if (!failed) {
                const CString own = log.GetText();
                log.SetText(CString("constraint check failed") + (own.IsEmpty() ? "" : ", ") + own);
                failed = true;
            }
            if (ZuVerbosityShowsContents(verbosity)) {
                const CZuPCO* where = pco ? pco->GetValue() : nullptr;
                if (provider) {
                    const CZuDV* bad = e->GetVal() ? e->GetVal()->GetRoot() : val;
                    if (CZuPCO::CRegisteredType* rt = provider->GetRegistry().FindRegisteredType(bad->GetDTD()))
                        where = rt->GetPCO();
                }
                log.Add(CZuFormatted(CString("Error: ") + (where ? where->GetIdText() : "") +
                                     ": constraint check failed: " + e->GetPlainMessage()));
            }
        }
    }
    for (int64_t c = 0; c < pdu->GetChildCount(); ++c) {
        CZuTree<CZuPCO*>* pc = pco && c < pco->GetChildCount() ? pco->GetChild(c) : nullptr;
        ValidateTree(pdu->GetChild(c), pc, verbosity, log, failed, provider);
    }
}

CZuPCO::CRegisteredType* RegisteredTypeOf(const CZuDV* val, const CZuPCO* pco, CZuProvider* provider)
{
    if (!val || !val->GetDTD()) return nullptr;
    if (pco)
        if (CZuPCO::CRegisteredType* rt = pco->FindRegisteredTypeOf(val->GetDTD())) return rt;
    return provider ? provider->GetRegistry().FindRegisteredType(val->GetDTD()) : nullptr;
}

} // namespace

int32_t CZuEngine::ChooseReceiveTransceivers(const CArrayEx<CZuPCO*>& pcos, CZuFormatted& log, int32_t verbosity,
                                             CArrayEx<CZuPCO::CTransceiver*>& transceivers, CArrayEx<CZuPCO*>& pcosOut)
{
    CArrayEx<CZuPCO::CTransceiver*> collected;
    CArrayEx<CZuPCO*> collectedPCOs;
    CArrayEx<CZuPCO*> seen;
    for (int64_t i = 0; i < pcos.GetSize(); ++i) {
        CZuPCO* x = pcos[i];
        const CArrayEx<CZuPCO*>& lower = x->GetPCOsWithTransceivers();
        if (lower.GetSize() == 0) {
            CString text;
            text.Format("%s packet reception is not supported", x->GetIdText());
            throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
        }
        for (int64_t j = 0; j < lower.GetSize(); ++j) {
            CZuPCO* p = lower[j];
            if (Contains(seen, p)) continue;
            seen.Add(p);
            const CArrayEx<CZuPCO::CTransceiver*>& ts = p->GetTransceivers();
            for (int64_t k = 0; k < ts.GetSize(); ++k) {
                bool known = false;
                for (int64_t m = 0; m < collected.GetSize() && !known; ++m)
                    known = collected[m] == ts[k];
                if (known) continue;
                collected.Add(ts[k]);
                collectedPCOs.Add(p);
            }
        }
    }
    CZuPCO::CTransceiver::CStateMap& states = StatesOf(*this);
    bool any = false;
    for (int64_t i = 0; i < collected.GetSize(); ++i) {
        if (collected[i]->IsReady(states)) {
            transceivers.Add(collected[i]);
            pcosOut.Add(collectedPCOs[i]);
            any = true;
        }
    }
    if (any) return 1;
    if (ZuVerbosityShowsContents(verbosity))
        log.Add(CZuFormatted(CString("No means available to receive a packet of this type. Please start ") +
                             ZuJoinTransceiverNames(collected)));
    return 0;
}

int32_t CZuEngine::DecodeForReceive(const CZuDV* datum, CZuPCO* arrivalPCO, void* datumCache, DWORD flags,
                                    int32_t verbosity, const CArrayEx<CZuPCO*>& waitPCOs,
                                    const CArrayEx<CZuPCO*>& secondPCOs, CZuObjectPDUTree& pduTree,
                                    CZuTree<CZuPCO*>& pcoTree, int32_t& decodingError, CZuFormatted& log,
                                    CZuTree<CZuFormatted>& errors)
{
    if (ZuVerbosityShowsContents(verbosity)) flags |= 0x10;
    CArrayEx<CZuPCO*> candidates;
    candidates.Copy(secondPCOs);
    for (int64_t i = 0; i < waitPCOs.GetSize(); ++i)
        candidates.Add(waitPCOs[i]);

    CDecodeRequest req;
    req.provider = m_pProvider;
    req.arrivalPCO = arrivalPCO;
    req.datum = datum;
    req.waitPCOs = &waitPCOs;
    req.candidatePCOs = &candidates;
    req.runCache = m_pRunTransceivers ? &m_pRunTransceivers->reassCache : nullptr;
    req.datumCache = datumCache;
    req.verbosity = verbosity;
    req.receiveSettings = GetReceiveEncodingContext();
    req.decodingState = GetReceiveEncodingState();
    req.flags = flags;
    CZuTree<DWORD> errorWords;
    CDecodeOutput out{&pduTree, &pcoTree, &errorWords, &errors};
    if (CDecodeFn fn = GetReceiveDecoder()) fn(req, out);

    CWalkState st{&waitPCOs, false, 0, &log};
    WalkDecoded(&pcoTree, &errorWords, &errors, st);
    if (st.reachedWait) {
        decodingError = (decodingError != 0 || st.errorWords != 0) ? 1 : 0;
        return 1;
    }
    pduTree.FreePDUTreeValues();
    pcoTree.RemoveChildren();
    pcoTree.SetValue(nullptr);
    log = CZuFormatted();
    errors = CZuTree<CZuFormatted>();
    return 0;
}

int32_t CZuEngine::MatchReceivedTree(const CZuGnrlzdPDUTypes& filter, int32_t verbosity, BOOL takeRoot,
                                     BOOL checkConstraints, CZuPDUNode* pduRoot, CZuTree<CZuPCO*>* pcoRoot,
                                     int32_t decodingError, CZuFormatted& log, CZuDV** matched,
                                     CZuPCO::CRegisteredType** matchedType, const CArrayEx<CArrayEx<int>>* topFilter,
                                     int32_t keptPath)
{
    CZuDV* candidate = nullptr;
    CZuPCO* candidatePCO = nullptr;
    bool accepted = false;
    if (takeRoot) {
        candidate = pduRoot ? pduRoot->GetValue() : nullptr;
        candidatePCO = pcoRoot ? pcoRoot->GetValue() : nullptr;
        accepted = candidate && filter.Accepts(candidate);
    } else {
        for (int64_t i = 0; i < filter.GetSize() && !accepted; ++i) {
            const CZuGnrlzdPDUType& entry = filter[i];
            std::vector<const CZuPDUNode*> skip;
            if (topFilter && pduRoot) {
                bool allFound = true;
                for (int64_t p = 0; p < topFilter->GetSize() && allFound; ++p) {
                    if (p == keptPath) continue;
                    const CZuPDUNode* node = pduRoot;
                    const CArrayEx<int>& path = (*topFilter)[p];
                    for (int64_t s = 0; s < path.GetSize() && node; ++s) {
                        const int idx = path[s];
                        node = idx >= 0 && idx < node->GetChildCount() ? node->GetChild(idx) : nullptr;
                    }
                    if (node)
                        skip.push_back(node);
                    else
                        allFound = false;
                }
                if (!allFound) {
                    skip.clear();
                    if (verbosity == 5 && m_analysisText.GetSubItemCount() > 0 &&
                        !m_analysisText.LastSubItem().IsLeaf())
                        m_analysisText.LastSubItem().LastSubItem().Add(
                            CZuFormatted("Receive top filter: not all skipped paths found, no PDU tree branches will "
                                         "be skipped in this Receive"));
                }
            }
            auto visit = [&](CZuPDUNode* node, CZuPCO* pco) {
                if (pco != entry.GetPCO()) return false;
                if (entry.Accepts(node->GetValue())) {
                    candidate = node->GetValue();
                    candidatePCO = pco;
                    accepted = true;
                    return true;
                }
                if (!candidate) {
                    candidate = node->GetValue();
                    candidatePCO = pco;
                }
                return false;
            };
            WalkPostOrder(pduRoot, pcoRoot, skip, visit);
        }
    }
    if (matched) *matched = candidate;
    if (matchedType) *matchedType = RegisteredTypeOf(candidate, candidatePCO, m_pProvider);
    if (decodingError) return candidate ? 4 : 5;
    bool violated = false;
    if (checkConstraints) ValidateTree(pduRoot, pcoRoot, verbosity, log, violated, m_pProvider);
    if (!candidate) return 1;
    if (!accepted) return 2;
    return violated ? 3 : 0;
}

void CZuEngine::LogReceiveOutcome(int32_t verbosity, const CZuGnrlzdPDUTypes& filter, int32_t further,
                                  const CZuScriptPos* pos, const CString& name, const CString& heading,
                                  const CString& suffix, int32_t waitingEvent, int32_t kind, CZuObjectPDUTree* pduTree,
                                  const CZuPCO::CRegisteredType* regType, const CZuFormatted& log,
                                  const CZuTree<CZuFormatted>& errors, BOOL dontCareLock)
{
    if (!m_pEventCallback) return;
    if (verbosity <= 0 || verbosity == 7) return;
    if ((verbosity == 3 || verbosity == 6 || verbosity == 8) && !regType) return;
    if (verbosity == 4 && kind != 0) return;

    CZuFormatted entry = log;
    if (verbosity == 5) {
        CZuFormatted analysis = m_analysisText;
        analysis.SetText("packet analysis by instances");
        entry.Add(analysis);
    }
    int32_t shown = kind;
    if (pos) {
        if (kind == 3 || kind == 4)
            shown = GetRejectPacketsWithErrors() ? 2 : 0;
        else if (kind != 0)
            shown = 2;
    }
    CString outcome;
    const CString q = regType ? regType->GetQualifiedName() : CString();
    const CString n = pos ? name : CString();
    switch (shown) {
    case 1: outcome = "timeout"; break;
    case 2: outcome.Format("unexpected packet received: %s", (n.IsEmpty() ? q : n).GetString()); break;
    case 4: outcome = "error during reception"; break;
    case 5: outcome = "error during reception, no data available"; break;
    default:
        if (!pos && filter.GetSize() == 1 && !filter[0].IsWholePCO() && !filter[0].IsEmpty())
            outcome = "received";
        else
            outcome.Format("received %s", q.GetString());
        break;
    }
    if (pos && !outcome.IsEmpty()) {
        char first = outcome[0];
        if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
        outcome = CString(std::string(1, first).c_str()) + outcome.Mid(1);
    }
    const CString own = log.GetText();
    entry.SetText(outcome + (own.IsEmpty() ? "" : ", ") + own + suffix);

    COutputLock lock(this, !dontCareLock);
    if (!lock.Got()) {
        if (!dontCareLock) AfxThrowOleException(E_FAIL);
        return;
    }
    int64_t mark = 1;
    if (!pos) {
        if (verbosity == 3 || verbosity == 4 || verbosity == 6 || verbosity == 8) {
            LogEvent(1, nullptr, CZuFormatted(heading), reinterpret_cast<int64_t>(&filter), -1, CString(), CString(),
                     -1, -1, -1, nullptr);
            mark = 0;
        } else if (static_cast<int32_t>(GetEventCount()) == waitingEvent) {
            mark = 0;
        } else {
            entry.SetText(CString("...") + heading + entry.GetText());
            mark = 1;
        }
    }
    CZuObjectPDUTree* shownTree = ZuVerbosityShowsContents(verbosity) ? pduTree : nullptr;
    LogEvent(2, pos, entry, kind, mark, CString(), CString(), further, reinterpret_cast<int64_t>(shownTree),
             reinterpret_cast<int64_t>(&filter), &errors);
}

void CZuEngine::FormatWaitingText(int32_t verbosity, const CZuGnrlzdPDUTypes& filter, int32_t timeoutMs, CString& text,
                                  int32_t& eventNumber)
{
    if (verbosity <= 0 || verbosity == 7) return;
    text = "Waiting ";
    for (int64_t i = 0; i < filter.GetSize(); ++i) {
        if (i) text += ", ";
        const CZuGnrlzdPDUType& e = filter[i];
        if (e.IsWholePCO())
            text += CString("any ") + e.GetPCO()->GetIdText() + " message";
        else
            text += e.GetName();
    }
    if (timeoutMs >= 0) text.AppendFormat(" for %d ms", timeoutMs);
    text += "...";
    if (verbosity == 3 || verbosity == 4 || verbosity == 6 || verbosity == 8) return;
    COutputLock lock(this, TRUE);
    eventNumber = static_cast<int32_t>(LogEvent(1, nullptr, CZuFormatted(text), reinterpret_cast<int64_t>(&filter),
                                                timeoutMs, CString(), CString(), -1, -1, -1, nullptr));
}

CZuPCO::CTransceiver* CZuEngine::ChooseSendTransceiver(const CZuDV* pdu)
{
    if (!pdu || !pdu->GetDTD()) return nullptr;
    CZuPCO::CRegisteredType* rt = m_pProvider ? m_pProvider->GetRegistry().FindRegisteredType(pdu->GetDTD()) : nullptr;
    return ZuChooseSendTransceiverOf(rt ? rt->GetPCO() : nullptr, pdu, StatesOf(*this));
}

CZuPCO::CTransceiver* ZuChooseSendTransceiverOf(CZuPCO* pco, const CZuDV* pdu, CZuPCO::CTransceiver::CStateMap& states)
{
    if (!pco) return nullptr;
    const CArrayEx<CZuPCO::CTransceiver*>& ts = pco->GetTransceivers();
    if ((pco->GetFlags() & CZuPCO::flagFirstWantingTX) && ts.GetSize() > 1) {
        CArrayEx<CZuPCO::CTransceiver*> ready;
        for (int64_t i = 0; i < ts.GetSize(); ++i)
            if (ts[i]->IsReady2(states)) ready.Add(ts[i]);
        if (ready.GetSize() > 1)
            for (int64_t i = 0; i < ready.GetSize(); ++i)
                if (ready[i]->WantsTX(states, pdu)) return ready[i];
    }
    for (int64_t i = 0; i < ts.GetSize(); ++i)
        if (ts[i]->IsReady2(states)) return ts[i];
    return nullptr;
}
