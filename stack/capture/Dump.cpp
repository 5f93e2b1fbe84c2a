// The text dump of a decoded message: PCO rows, value rows, text-dump lines and error lines of the
// packet view, the one-line summary, the PCO name list, error and warning counts, event codes and
// the filtered copies of the record's trees.
#include "stack/capture/ViewRows.h"

#include "datatypes/datatypes.h"
#include "datatypes/encoding/DecodeDepth.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cstring>

namespace {

using CParseErrors = CArrayEx<CZuProvider::CParseError>;

struct CInNodes
{
    CZuPDUNode* v = nullptr;
    CZuTree<CZuPCO*>* p = nullptr;
    CZuTree<CZuPCO::CTransformer*>* t = nullptr;
    CZuTree<int32_t>* e = nullptr;
    CZuTree<CZuFormatted>* x = nullptr;
    CZuTree<CZuEncPosRec>* pos = nullptr;
    CZuTree<uint32_t>* num = nullptr;
    CZuTree<CZuReassInfo>* reass = nullptr;
    CZuTree<CZuProvider::CEvsAtPCO>* ev = nullptr;
    CZuTree<CEventList>* el = nullptr;

    template <class T> static CZuTree<T>* Child(CZuTree<T>* n, int64_t i)
    {
        return n && i < n->GetChildCount() ? n->GetChild(i) : nullptr;
    }
    CInNodes ChildAt(int64_t i) const
    {
        return CInNodes{Child(v, i),   Child(p, i),   Child(t, i),     Child(e, i),  Child(x, i),
                        Child(pos, i), Child(num, i), Child(reass, i), Child(ev, i), Child(el, i)};
    }
    // The children that the counting walk reads (value, PCO, error flag, text and reassembly):
    // the other trees are not looked into.
    CInNodes CountedChildAt(int64_t i) const
    {
        CInNodes c;
        c.v = Child(v, i);
        c.p = Child(p, i);
        c.e = Child(e, i);
        c.x = Child(x, i);
        c.reass = Child(reass, i);
        return c;
    }
};

struct COutNodes
{
    CZuPDUNode* values = nullptr;
    CZuTree<int32_t>* errors = nullptr;
    CZuTree<CZuReassInfo>* reass = nullptr;
    CZuTree<CString>* pcoTexts = nullptr;
    CZuTree<int32_t>* firstBits = nullptr;
    CZuTree<CZuEncPosRec>* positions = nullptr;
    CZuTree<CZuProvider::CTextDump>* textDumps = nullptr;
    CZuTree<CParseErrors>* errorLines = nullptr;
    CZuTree<CEventList>* eventLists = nullptr;
};

struct CDumpCall
{
    CZuProvider::CDecodedMessage* rec = nullptr;
    const CZuBitString* msg = nullptr;
    int32_t nOctetIndex = 0;
    const CZuDumpOptions* opt = nullptr;
    CZuDumpReceivers* r = nullptr;
    CArrayEx<CString> pcoNames;
    CArrayEx<CString> items;
    bool bFieldList = false;
};

template <class T> CZuTree<T>* AddChild(CZuTree<T>* parent, const T& value)
{
    if (!parent) return nullptr;
    auto* node = new CZuTree<T>(value);
    parent->InsertChild(node);
    return node;
}

CString JoinList(const CArrayEx<CString>& a, const char* sep)
{
    CString s;
    for (int64_t i = 0; i < a.GetSize(); ++i) {
        if (i) s += sep;
        s += a[i];
    }
    return s;
}

CString ShortName(const CString& id)
{
    if (id == "Ethernet II") return "Eth II";
    if (id == "Bluetooth ATT") return "ATT";
    if (id == "Bluetooth SDP") return "BT SDP";
    return id;
}

bool IsReassembled(const CZuTree<CZuReassInfo>* n)
{
    return n && n->GetValue().m_nReassembledOrPartial != 0;
}

// Cuts a text into lines at CR and LF: a CR LF or LF CR pair is one break; each line keeps the
// number of characters it consumed (its text and its break).
void CutLinesAt(const CString& text, std::vector<std::pair<CString, int32_t>>& out)
{
    const int len = static_cast<int>(text.GetLength());
    int at = 0;
    for (;;) {
        int end = at;
        while (end < len && text[end] != '\r' && text[end] != '\n')
            ++end;
        int next = end;
        if (end < len) {
            ++next;
            if (next < len && (text[next] == '\r' || text[next] == '\n') && text[next] != text[end]) ++next;
        }
        out.emplace_back(text.Mid(at, end - at), next - at);
        if (end >= len) break;
        at = next;
    }
}

// The summary item of a PDU; may switch the filter off for the PDU's subtree.
CString GetSummaryItem(const CZuProvider::CEvsAtPCO* ev, const CZuDV* value, const CZuPCO* pco, DWORD flags,
                       int32_t& filterMode, const CZuDumpOptions& opt, CArrayEx<CString>& pcoNames,
                       CArrayEx<CString>& items)
{
    if (!pco) return CString();
    const CString id = pco->GetIdText();
    if (filterMode == 1) return CString();
    if (filterMode == 2) {
        int64_t found = -1;
        for (int64_t i = 0; i < opt.filterNames.GetSize(); ++i)
            if (opt.filterNames[i] == id) {
                found = i;
                break;
            }
        if (found < 0) return CString();
        const BYTE mode = found < opt.filterModes.GetSize() ? opt.filterModes[found] : 0;
        if (mode == 1) {
            filterMode = 0;
            return CString();
        }
        if (mode == 0) filterMode = 0;
    }
    const CString name = (flags & zu_capture::shortNames) ? ShortName(id) : id;
    if (!value) {
        const CString item = name + " [UNRECOGNIZED]";
        if (flags & zu_capture::itemList) {
            items.Add(item);
            return CString();
        }
        return item;
    }
    bool known = false;
    for (const CString& n : pcoNames)
        if (n == name) known = true;
    if (!known) pcoNames.Add(name);
    static const CZuProvider::CEvsAtPCO kNone;
    const CZuProvider::CEvsAtPCO& e = ev ? *ev : kNone;
    if (!(flags & zu_capture::itemList)) {
        if (!(flags & zu_capture::namesFirst)) {
            CString item = JoinList(e.firstSetEvents, ", ");
            if (e.otherSetEvents.GetSize()) {
                if (item.IsEmpty()) item = name;
                item += " [" + JoinList(e.otherSetEvents, ", ") + "]";
            }
            if (pco->GetFlags() & CZuPCO::flagHooksForTrial) item += " [" + name + "]";
            return item;
        }
        CArrayEx<CString> names;
        if (!(e.firstSetEvents.GetSize() == 1 && e.firstSetEvents[0] == id)) names.Append(e.firstSetEvents);
        names.Append(e.otherSetEvents);
        CString item = name;
        if (names.GetSize()) item += " [" + JoinList(names, ", ") + "]";
        return item;
    }
    for (const CString& n : e.firstSetEvents) {
        CString it = ((flags & zu_capture::shortNames) && n == id) ? name : n;
        if ((flags & zu_capture::namesFirst) && n != e.strFirstSetId) it = e.strFirstSetId + "." + it;
        items.Add(it);
    }
    for (int64_t i = 0; i < e.otherSetEvents.GetSize(); ++i) {
        CString it = e.otherSetEvents[i];
        if ((flags & zu_capture::namesFirst) && i < e.otherSetIds.GetSize()) it = e.otherSetIds[i] + "." + it;
        items.Add(it);
    }
    return CString();
}

void DumpTextLines(const CString& text, const CZuEncPosRec& rel, CViewList* rows, CZuProvider::CTextDump* lines,
                   int32_t depth, int32_t bitBase, const CDumpCall& call, uint32_t sduNumber)
{
    std::vector<std::pair<CString, int32_t>> cut;
    CutLinesAt(text, cut);
    int64_t at = rel.nStart;
    for (const auto& [line, consumed] : cut) {
        CZuEncPosRec pos = ZU_NO_POS;
        if (!ZuIsNoPos(rel) && rel.nStart != -1) {
            const int64_t last = at + 8 * static_cast<int64_t>(consumed) - 1;
            if (last <= rel.nEnd && consumed > 0)
                pos = CZuEncPosRec{3, static_cast<int32_t>(at), static_cast<int32_t>(last)};
            else if (consumed == 0 && at <= rel.nEnd + 1)
                pos = ZU_NO_POS;
        }
        at += 8 * static_cast<int64_t>(consumed);
        if (rows) {
            view_data& row = rows->NewNode(view_data::kindTextDump, static_cast<WORD>(depth + 1), line);
            DVEncPos2ViewData(row, pos, call.nOctetIndex, bitBase, sduNumber, call.msg, 0);
        }
        if (lines) {
            CZuProvider::CTextDumpLine l;
            l.line = line;
            l.pos = pos;
            lines->Add(l);
        }
    }
}

void AddErrorRows(CViewList& rows, const CString& line, int32_t depth, bool isError, DWORD flags)
{
    const WORD first = isError ? view_data::flagError : view_data::flagWarning;
    if (flags & zu_capture::noWrap) {
        rows.NewNode(view_data::kindError, static_cast<WORD>(depth + 1), line, first);
        return;
    }
    CString rest = line;
    bool firstRow = true;
    for (;;) {
        CString piece;
        const bool more = ZuCutLine(rest, 100, 33, piece, " .");
        rows.NewNode(view_data::kindError, static_cast<WORD>(depth + 1), piece,
                     firstRow ? first : static_cast<WORD>(view_data::flagContinuation));
        firstRow = false;
        if (!more || rest.IsEmpty()) break;
    }
}

// Whether the dump's trees keep a PDU: the drop flags leave out erroneous PDUs (those with no
// value or with an intolerable error) and reassembled ones with everything above them.
bool KeepsPDU(DWORD flags, bool hasValue, bool allTolerable, bool reassembled)
{
    if ((flags & zu_capture::dropErroneous) && (!hasValue || !allTolerable)) return false;
    return !((flags & zu_capture::dropReassembled) && (reassembled || (flags & zu_capture::belowReassembled)));
}

// The error lines of one PDU and what they decide.
struct CNodeErrors
{
    bool allTolerable = true;
    bool hasError = false;
    CParseErrors lines;
};

// The errors of one PDU: each of its decode texts (skipPairs: but its text-dump pairs, a piece
// "*" and the text after it) and then, when asked and none of them was an error, the content
// check of its value. Counted into the receivers, kept as lines (keepLines) and shown as rows.
void GatherNodeErrors(const CZuDumpReceivers& r, const CZuFormatted* texts, bool skipPairs, const CZuDV* value,
                      const CZuPCO* pco, int32_t errorFlag, DWORD flags, bool check, bool keepLines, CViewList* rows,
                      int32_t depth, CNodeErrors& out)
{
    auto show = [&](const CString& text, BOOL contentPass) {
        int32_t isError = 0, tolerable = 0;
        const CString line = CZuProvider::ClassifyParseError(text, contentPass, FALSE, pco, flags, keepLines || rows,
                                                             isError, tolerable);
        if (line.IsEmpty()) return;
        if (!contentPass && !(errorFlag == 0 || tolerable)) out.allTolerable = false;
        if (isError) out.hasError = true;
        if (isError && r.pErrorCount) ++*r.pErrorCount;
        if (!isError && r.pWarningCount) ++*r.pWarningCount;
        if (keepLines) out.lines.Add(CZuProvider::CParseError(line, isError ? 1 : 0));
        if (rows) AddErrorRows(*rows, line, depth, isError != 0, flags);
    };
    bool decodeError = false;
    const int32_t count = texts ? texts->GetSubItemCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (skipPairs && texts->GetSubItem(i).GetText() == "*" && i + 1 < count) {
            ++i;
            continue;
        }
        const bool before = out.hasError;
        show(texts->GetSubItem(i).GetText(), FALSE);
        if (out.hasError && !before) decodeError = true;
    }
    if (!(flags & zu_capture::noContentCheck) && check && value && !decodeError) {
        try {
            value->Validate(4);
        } catch (const CExceptionEx& e) {
            show(e.GetErrorMessage(), TRUE);
        }
    }
}

void DumpPDUNode(CDumpCall& call, const CInNodes& in, int32_t depth, int32_t filterMode, DWORD flags,
                 const COutNodes& out, CString* parentSlot)
{
    if (depth > kZuMaxDecodeDepth) return;
    CZuDumpReceivers& r = *call.r;
    const CZuDumpOutputs* o = r.pOutputs;
    CZuDV* value = in.v ? in.v->GetValue() : nullptr;
    CZuPCO* pco = in.p ? in.p->GetValue() : nullptr;
    CZuPCO::CTransformer* transformer = in.t ? in.t->GetValue() : nullptr;
    const int32_t errorFlag = in.e ? in.e->GetValue() : 0;
    const CZuEncPosRec msgPos = in.pos ? in.pos->GetValue() : CZuEncPosRec{3, 0, 0};
    const uint32_t sduNumber = in.num ? in.num->GetValue() : 0;
    const int32_t bitBase = msgPos.nStart;
    CViewList* rows = r.pRows;

    const bool gather = rows || (o && (o->pErrorLines || o->pErrors)) || r.pErrorCount || r.pWarningCount ||
                        (flags & zu_capture::dropErroneous);
    const bool wantTextDump = o && o->pTextDumps;
    CZuFormatted work;
    if ((gather || wantTextDump) && in.x) work = in.x->GetValue();

    // The PDU's position relative to its first bit in the message.
    CZuEncPosRec rel = ZU_NO_POS;
    if (rows || wantTextDump || (o && o->pPositions)) {
        if (value && value->HasEncPos() && value->GetEncPos().valuePos.first != -1) {
            const CZuDV::EncPos ep = value->GetEncPos();
            rel = CZuEncPosRec{ep.valuePos.kind, ep.valuePos.first, ep.valuePos.last};
        } else if (msgPos.nStart >= 0 && static_cast<uint32_t>(msgPos.nStart) < call.msg->GetLengthInBits()) {
            const int32_t lastBit =
                std::min<int32_t>(msgPos.nEnd, static_cast<int32_t>(call.msg->GetLengthInBits()) - 1);
            rel = CZuEncPosRec{3, 0, lastBit - msgPos.nStart};
        } else {
            rel = CZuEncPosRec{3, 0, 0};
        }
    }
    static const CZuProvider::CEvsAtPCO kNoEvents;
    const CZuProvider::CEvsAtPCO* ev = in.ev ? &in.ev->GetValue() : &kNoEvents;
    CString rowText;
    if (rows || (o && o->pPCOTexts)) rowText = CZuProvider::GetPCORowText(ev, pco, value, flags);
    size_t pcoRow = static_cast<size_t>(-1);
    if (rows) {
        view_data& row = rows->NewNode(view_data::kindPCO, static_cast<WORD>(depth), rowText);
        if (rel.nStart != -1 && rel.nEnd != -1 && rel.nStart <= rel.nEnd) {
            if (flags & zu_capture::relativePositions) {
                row.nFirstBit = rel.nStart;
                row.nLastBit = rel.nEnd;
            } else if (static_cast<uint32_t>(rel.nStart) >= sduNumber) {
                const int32_t off = bitBase + 8 * call.nOctetIndex;
                row.nFirstBit = rel.nStart + off;
                row.nLastBit = rel.nEnd + off;
            }
        }
        pcoRow = rows->size() - 1;
    }
    CZuProvider::CTextDump textDump;
    if (value) {
        // Text-dump pairs: a piece "*" followed by the text to show.
        for (int32_t i = 0; i < work.GetSubItemCount();) {
            if (work.GetSubItem(i).GetText() == "*" && i + 1 < work.GetSubItemCount()) {
                work.RemoveAt(i);
                const CString text = work.GetSubItem(i).GetText();
                if (rows || wantTextDump)
                    DumpTextLines(text, rel, rows, wantTextDump ? &textDump : nullptr, depth, bitBase, call, sduNumber);
                work.RemoveAt(i);
                continue;
            }
            ++i;
        }
        if (call.bFieldList && o && o->pFieldList) {
            int32_t occurrence = 0;
            // Nodes of the PCO tree before this one in pre-order holding the same PCO.
            std::vector<const CZuTree<CZuPCO*>*> stack{&call.rec->pcos};
            while (!stack.empty()) {
                const CZuTree<CZuPCO*>* n = stack.back();
                stack.pop_back();
                if (n == in.p) break;
                if (n->GetValue() == pco && n != &call.rec->pcos) ++occurrence;
                for (int64_t i = n->GetChildCount() - 1; i >= 0; --i)
                    stack.push_back(n->GetChild(i));
            }
            CString idx;
            idx.Format("%d", occurrence);
            DV2FieldList(*o->pFieldList, value, CZuValPath(pco ? pco->GetIdText() : "", idx.GetString()), call.opt);
        }
        if (rows) {
            CZuViewListArgs args;
            args.dwFlags = flags;
            args.pOptions = call.opt;
            args.pMessage = call.msg;
            args.nOctetIndex = call.nOctetIndex;
            args.nBitBase = bitBase;
            args.bWithPositions = !(flags & zu_capture::noPositions);
            args.nSDUNumber = sduNumber;
            const bool hasSubs = value->GetSubValCount() > 0;
            DV2ViewList(*rows, hasSubs && pco ? CString(pco->GetIdText()) : CString(), value, args, depth + 1,
                        hasSubs && !value->GetDTD()->AsArray(), transformer);
        }
    }
    // Errors.
    CNodeErrors errors;
    if (gather) {
        GatherNodeErrors(r, &work, false, value, pco, errorFlag, flags,
                         rows || (o && o->pErrorLines) || r.pErrorCount || r.pWarningCount, true, rows, depth, errors);
        if (errors.hasError && rows) {
            if (!rows->empty()) rows->front().flags |= view_data::flagError;
            if (pcoRow != static_cast<size_t>(-1)) (*rows)[pcoRow].flags |= view_data::flagError;
        }
    }
    const bool allTolerable = errors.allTolerable;
    // Keep decision.
    const bool reassembled = IsReassembled(in.reass);
    const bool keep = KeepsPDU(flags, value != nullptr, allTolerable, reassembled);
    COutNodes childOut = out;
    if (keep && o) {
        if (out.values) {
            childOut.values = AddChild<CZuDV*>(out.values, value);
            if (value && o->pValueOwner)
                if (std::unique_ptr<CZuDV> owned = call.rec->Release(in.v)) o->pValueOwner->push_back(std::move(owned));
        }
        childOut.reass = AddChild(out.reass, in.reass ? in.reass->GetValue() : CZuReassInfo());
        childOut.errors = AddChild<int32_t>(out.errors, allTolerable ? 0 : 1);
        childOut.pcoTexts = AddChild(out.pcoTexts, rowText);
        childOut.firstBits = AddChild<int32_t>(out.firstBits, msgPos.nStart);
        childOut.positions = AddChild(out.positions, rel);
        childOut.textDumps = AddChild(out.textDumps, textDump);
        childOut.errorLines = AddChild(out.errorLines, errors.lines);
        childOut.eventLists = AddChild(out.eventLists, in.el ? in.el->GetValue() : CEventList());
    }
    if (reassembled) flags |= zu_capture::belowReassembled;
    if (rows && (flags & zu_capture::markers) && pcoRow != static_cast<size_t>(-1)) {
        if (reassembled) (*rows)[pcoRow].text += " [REASSEMBLED/PARTIAL]";
        if (in.reass && in.reass->GetValue().m_retrans.GetSize()) (*rows)[pcoRow].text += " [RETR]";
    }
    // Summary.
    const bool summary = !(flags & zu_capture::noSummary);
    const bool listMode = (flags & zu_capture::itemList) != 0;
    const int64_t childCount = in.v ? in.v->GetChildCount() : 0;
    CArrayEx<CString> slots;
    int64_t itemsBefore = call.items.GetSize();
    CString own;
    const bool filterActive = filterMode == 1 || filterMode == 2;
    const int32_t filterIn = filterMode;
    if (summary) {
        if (!listMode) slots.SetSize(childCount);
        own = GetSummaryItem(ev, value, pco, flags, filterMode, *call.opt, call.pcoNames, call.items);
    }
    for (int64_t i = 0; i < childCount; ++i) {
        const int32_t childDepth = childCount < 2 && depth == 0 ? 0 : depth + 1;
        DumpPDUNode(call, in.ChildAt(i), childDepth, filterMode, flags, childOut,
                    summary && !listMode ? &slots[i] : nullptr);
    }
    if (summary) {
        if (filterActive) {
            bool nothing = listMode ? call.items.GetSize() == itemsBefore : own.IsEmpty();
            if (!listMode)
                for (const CString& s : slots)
                    if (!s.IsEmpty()) nothing = false;
            if (nothing) {
                int32_t off = 0;
                own = GetSummaryItem(ev, value, pco, flags, off, *call.opt, call.pcoNames, call.items);
            }
        }
        (void)filterIn;
        if (!listMode && parentSlot) *parentSlot += CZuProvider::JoinSummary(own, slots, nullptr, flags);
    }
}

// The walk for a dump that asks for no rows, texts, summary or trees but the error lines: the
// error and warning counts, the error lines and the keep decision of every PDU, in the order and
// with the results of DumpPDUNode, without copying the decode texts or making any row text.
void CountPDUNode(CDumpCall& call, const CInNodes& in, int32_t depth, DWORD flags, CZuTree<CParseErrors>* outLines)
{
    if (depth > kZuMaxDecodeDepth) return;
    CZuDumpReceivers& r = *call.r;
    const bool wantLines = outLines != nullptr;
    CZuDV* value = in.v ? in.v->GetValue() : nullptr;
    const CZuPCO* pco = in.p ? in.p->GetValue() : nullptr;
    const int32_t errorFlag = in.e ? in.e->GetValue() : 0;
    const bool gather = wantLines || r.pErrorCount || r.pWarningCount || (flags & zu_capture::dropErroneous);
    CNodeErrors errors;
    if (gather)
        GatherNodeErrors(r, in.x ? &in.x->GetValue() : nullptr, value != nullptr, value, pco, errorFlag, flags,
                         wantLines || r.pErrorCount || r.pWarningCount, wantLines, nullptr, depth, errors);
    const bool allTolerable = errors.allTolerable;
    const bool reassembled = IsReassembled(in.reass);
    const bool keep = KeepsPDU(flags, value != nullptr, allTolerable, reassembled);
    CZuTree<CParseErrors>* childLines = keep ? AddChild(outLines, errors.lines) : outLines;
    if (reassembled) flags |= zu_capture::belowReassembled;
    const int64_t childCount = in.v ? in.v->GetChildCount() : 0;
    for (int64_t i = 0; i < childCount; ++i) {
        const int32_t childDepth = childCount < 2 && depth == 0 ? 0 : depth + 1;
        CountPDUNode(call, in.CountedChildAt(i), childDepth, flags, childLines);
    }
}

// Whether a dump asks for nothing but counts, event codes, the decoded length and error lines.
bool AsksCountsOnly(const CZuDumpReceivers& r, DWORD flags)
{
    if (r.bFullWalk || r.pRows || !(flags & zu_capture::noSummary)) return false;
    const CZuDumpOutputs* o = r.pOutputs;
    return !o || (!o->pValues && !o->pErrors && !o->pReass && !o->pPCOTexts && !o->pFirstBits && !o->pPositions &&
                  !o->pTextDumps && !o->pEventLists && !o->pFieldList);
}

} // namespace

CString CZuProvider::GetPCORowText(const CEvsAtPCO* ev, const CZuPCO* pco, const CZuDV* value, DWORD)
{
    const CString id = pco ? CString(pco->GetIdText()) : CString();
    if (!value) return id + " [UNRECOGNIZED]";
    CString events;
    if (ev) {
        if (!(ev->firstSetEvents.GetSize() == 1 && ev->firstSetEvents[0] == id))
            events = JoinList(ev->firstSetEvents, ", ");
        if (ev->otherSetEvents.GetSize()) {
            if (!events.IsEmpty()) events += " ";
            events += "[" + JoinList(ev->otherSetEvents, ", ") + "]";
        }
    }
    if (events.IsEmpty() && pco && pco->GetRegisteredTypeCount() > 1)
        if (const CZuPCO::CRegisteredType* rt = pco->FindRegisteredTypeOf(value->GetDTD())) {
            const CZuIdentified* held = rt->GetIdentified();
            events = held ? held->GetIdText() : rt->GetIdText();
        }
    return events.IsEmpty() ? id : id + ":  " + events;
}

CString CZuProvider::JoinSummary(const CString& own, const CArrayEx<CString>& children, CArrayEx<CString>* items,
                                 DWORD flags)
{
    if ((flags & zu_capture::itemList) && items) {
        CArrayEx<CString> order;
        CArrayEx<int32_t> counts;
        for (const CString& it : *items) {
            int64_t k = 0;
            while (k < order.GetSize() && order[k] != it)
                ++k;
            if (k == order.GetSize()) {
                order.Add(it);
                counts.Add(0);
            }
            ++counts[k];
        }
        CString s;
        for (int64_t k = 0; k < order.GetSize(); ++k) {
            if (k) s += ", ";
            s += order[k];
            if (counts[k] > 1) s.AppendFormat(" (%d)", counts[k]);
        }
        return s;
    }
    CString kids;
    if (children.GetSize() == 1)
        kids = children[0];
    else if (children.GetSize() >= 2)
        kids = "{" + JoinList(children, ", ") + "}";
    if (own.IsEmpty()) return kids;
    if (kids.IsEmpty()) return own;
    return own + "." + kids;
}

CString CZuProvider::ClassifyParseError(const CString& text, BOOL contentPass, BOOL tolerableViolation,
                                        const CZuPCO* pco, DWORD flags, BOOL appendText, int32_t& isError,
                                        int32_t& tolerable)
{
    isError = 1;
    tolerable = 0;
    const CString id = pco ? CString(pco->GetIdText()) : CString();
    if (!contentPass) {
        if (text.Find("Incorrect checksum") >= 0) {
            struct CRow
            {
                const char* id;
                DWORD suppress;
            };
            static const CRow kRows[] = {{"Ethernet II", zu_capture::noChecksumEthernet},
                                         {"IPv4", zu_capture::noChecksumIp},
                                         {"IPv6", zu_capture::noChecksumIp},
                                         {"UDP", zu_capture::noChecksumUdp},
                                         {"TCP", zu_capture::noChecksumTcp},
                                         {"SCTP", zu_capture::noChecksumSctp},
                                         {"ICMPv4", 0},
                                         {"ICMPv6", 0},
                                         {"IGMP", 0},
                                         {"CIFS", 0},
                                         {"LTE NAS", 0},
                                         {"OSPF", 0}};
            tolerable = 1;
            isError = 1;
            for (const CRow& row : kRows)
                if (id == row.id) {
                    if (row.suppress & flags) return CString();
                    isError = 0;
                }
        } else if (text.Find("CRLF expected, but only") >= 0) {
            isError = 0;
            tolerable = 1;
        } else if (text.Find("trailing stray data past PDU end") >= 0 && !ZuIsLowercaseTextStyle()) {
            isError = 1;
            tolerable = 1;
        } else if (text.Find("trailing stray data") >= 0 ||
                   text.Find("insufficient data for padding (tolerable)") >= 0) {
            isError = 0;
            tolerable = 1;
        }
    } else {
        isError = tolerableViolation ? 0 : 1;
        tolerable = tolerableViolation ? 1 : 0;
    }
    CString line = "Warning";
    if (isError) {
        if (flags & zu_capture::discrepancyWording)
            line.AppendFormat(": discrepancy in %s", contentPass ? "contents" : "encoding");
        else
            line.Format("Error %s", contentPass ? "in contents" : "during decoding");
    }
    if (appendText) line += ": " + text;
    return line;
}

void CZuProvider::DumpMessage(CZuProvider*, CDecodedMessage& rec, const CZuBitString& frame, int32_t bitOffset,
                              const CZuDumpOptions& options, DWORD flags, CZuDumpReceivers& r)
{
    CZuDumpOutputs* o = r.pOutputs;
    if (o) {
        if (o->pValues) o->pValues->SetValue(nullptr);
        if (o->pPCOs) o->pPCOs->SetValue(nullptr);
        if (o->pErrors) o->pErrors->SetValue(0);
        if (o->pFirstBits) o->pFirstBits->SetValue(-1);
        if (o->pNumbers) o->pNumbers->SetValue(0xFFFFFFFFu);
        if (o->pPDUPositions && o->pPDUPositions != &rec.pduPositions) *o->pPDUPositions = rec.pduPositions;
        if (o->pCacheFlag) *o->pCacheFlag = rec.nCacheFlag;
        if (rec.values.GetChildCount() == 1) {
            if (o->pNumbers) *o->pNumbers = rec.numbers;
            if (o->pBits) *o->pBits = rec.bits;
            if (o->pPCOs) *o->pPCOs = rec.pcos;
            if (o->pTransformers) {
                *o->pTransformers = rec.transformers;
                if (o->pTransformers->GetChildCount() && rec.ownTransformer &&
                    o->pTransformers->GetChild(0)->GetValue() == rec.ownTransformer.get())
                    o->pTransformers->GetChild(0)->SetValue(nullptr);
            }
        }
    }
    // Event codes, pre-order; a full array keeps overwriting its last slot. The walk recurses (no
    // heap stack): the event tree is as deep as the decoded stack.
    if (r.pEventCodes && r.nEventCodeCapacity > 0) {
        int32_t next = 0;
        const auto walk = [&](const auto& self, const CZuTree<CEventList>* n) -> void {
            for (uint32_t code : n->GetValue()) {
                r.pEventCodes[next] = static_cast<int32_t>(code);
                if (next < r.nEventCodeCapacity - 1) ++next;
            }
            for (int64_t i = 0; i < n->GetChildCount(); ++i)
                self(self, n->GetChild(i));
        };
        walk(walk, &rec.eventLists);
    }
    if (r.pDecodedLength)
        for (int64_t i = 0; i < rec.values.GetChildCount(); ++i)
            if (const CZuDV* v = rec.values.GetChild(i)->GetValue(); v && v->HasEncPos()) {
                const CZuDV::EncPos ep = v->GetEncPos();
                if (ep.valuePos.first != -1 && ep.valuePos.last != -1) *r.pDecodedLength = ep.valuePos.last + 1;
            }
    CDumpCall call;
    call.rec = &rec;
    call.msg = &frame;
    call.nOctetIndex = bitOffset / 8;
    call.opt = &options;
    call.r = &r;
    call.bFieldList = o && o->pFieldList;
    int32_t filterMode = 0;
    if (!r.pSummary && !r.pPCONames) {
        flags |= zu_capture::noSummary;
    } else {
        filterMode = options.nSummaryFilterMode;
        if (options.dwFlags & CZuDumpOptions::flagNamesFirst) flags |= zu_capture::namesFirst;
        if (options.dwFlags & CZuDumpOptions::flagItemList) flags |= zu_capture::itemList;
    }
    CInNodes root{&rec.values,    &rec.pcos,    &rec.transformers, &rec.errors, &rec.texts,
                  &rec.positions, &rec.numbers, &rec.reass,        &rec.events, &rec.eventLists};
    if (AsksCountsOnly(r, flags)) {
        // Without counts or error lines to fill, the walk has nothing to give.
        if (!r.pErrorCount && !r.pWarningCount && !(o && o->pErrorLines)) return;
        for (int64_t i = 0; i < rec.values.GetChildCount(); ++i)
            CountPDUNode(call, root.CountedChildAt(i), 0, flags, o ? o->pErrorLines : nullptr);
        return;
    }
    const bool summary = !(flags & zu_capture::noSummary);
    const bool listMode = (flags & zu_capture::itemList) != 0;
    CArrayEx<CString> slots;
    if (summary && !listMode) slots.SetSize(rec.values.GetChildCount());
    COutNodes out;
    if (o) {
        out.values = o->pValues;
        out.errors = o->pErrors;
        out.reass = o->pReass;
        out.pcoTexts = o->pPCOTexts;
        out.firstBits = o->pFirstBits;
        out.positions = o->pPositions;
        out.textDumps = o->pTextDumps;
        out.errorLines = o->pErrorLines;
        out.eventLists = o->pEventLists;
        if (out.values && !o->pValueOwner) out.values = nullptr; // a values receiver must say who owns
    }
    for (int64_t i = 0; i < rec.values.GetChildCount(); ++i)
        DumpPDUNode(call, root.ChildAt(i), 0, filterMode, flags, out, summary && !listMode ? &slots[i] : nullptr);
    if (!summary) return;
    if (rec.nNoPCO == 0) {
        if (r.pSummary) *r.pSummary += JoinSummary(CString(), listMode ? call.items : slots, &call.items, flags);
        if (r.pPCONames) *r.pPCONames = JoinList(call.pcoNames, ", ");
    } else if (r.pSummary) {
        *r.pSummary += "[UNRECOGNIZED]";
    }
}
