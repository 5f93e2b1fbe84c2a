// The resolution of a decoded QPACK field section (RFC 9204 section 4.5) against the static table
// and the direction's dynamic table: the Required Insert Count and the Base from the prefix, then
// each field line's name and value, the resolved text of lines that refer to the dynamic table,
// and the body-describing headers kept in the request stream's record.
#include "fieldtypes/fieldtypes.h"
#include "fieldtypes/http2/HPACKDynamicTable.h"
#include "fieldtypes/sizes/ConsistentTypes.h"
#include "foundation/script/ScriptIds.h"
#include "foundation/trace/Trace.h"
#include "protocols/http/HTTP3Streams.h"
#include "protocols/http/QPACKHeldSections.h"
#include "protocols/http/QPACKStaticTable.h"

#include <algorithm>
#include <mutex>

using namespace fieldtypes;

namespace http3streams {

namespace {

int64_t IntOf(const CZuDV* v, int64_t def)
{
    if (const auto* i = ZuAsIntegerDV(const_cast<CZuDV*>(v)))
        if (!i->IsUndefined()) return i->GetVal();
    return def;
}

CString CharsOf(const CZuDV* v)
{
    if (const auto* cs = ZuAsCharStrDV(const_cast<CZuDV*>(v))) return cs->GetChars().GetStr();
    return v ? v->GetText() : CString();
}

void SetMbrInt(CZuDVStructured* v, const char* name, int64_t value)
{
    if (auto* i = ZuAsIntegerDV(v->CreateSubValByName(name, MbrCreationFlags(v)))) i->SetVal(value);
}

// The value part of a static entry text ("name = value"); false for an index the table lacks.
bool StaticValue(int64_t index, CString& value)
{
    const char* text = QPACKStaticEntryText(index);
    if (*text == '\0') return false;
    const char* eq = strstr(text, " = ");
    value = eq ? CString(eq + 3) : CString();
    return true;
}

// The name of a dynamic table entry: its literal, or the static table's name for its index.
CString EntryNameText(const CHPACKTableEntry& entry)
{
    if (entry.kind == CHPACKTableEntry::NameKind::literal) return CString(entry.name);
    if (entry.kind == CHPACKTableEntry::NameKind::staticIndex) {
        const char* name = QPACKStaticName(entry.indexUndefined ? -1 : entry.staticIndex);
        if (*name != '\0') return name;
        ZuTrace("WARNING: invalid static index in dyn table");
        return "unknown static index";
    }
    ZuTrace("WARNING: invalid name in dyn table");
    return CString();
}

// The QUIC stream of a section: given, or read from the PDU tree on first use.
struct CStreamOf
{
    CZuPDUNode* node = nullptr;
    int64_t id = -1;
    bool known = false;
    int64_t Get()
    {
        if (!known) id = GetStreamID(node);
        known = true;
        return id;
    }
};

// Sets the request stream's body-describing header from a field's value text; a text that does
// not read as the member's type leaves the member as it was.
void KeepMIMEHeader(CZuDVStruct* conn, CStreamOf& stream, const CString& name, const CString& value, DWORD opts)
{
    const CHTTP2Services* text = ZuGetHTTP2Services();
    const CZuDTDStruct* mimeType = ZuGetHTTP2CurrentMIMEHeadersType();
    if (text == nullptr || mimeType == nullptr) return;
    int32_t k = -1;
    for (int32_t i = 0; i < mimeType->GetMbrCount() && k < 0; ++i)
        if (ZuVBizeIdEqual(mimeType->GetMbr(i).GetId(), name)) k = i;
    if (k < 0) return;
    const int64_t streamId = stream.Get();
    if (streamId == -1) {
        ZuTrace("CHTTP3StreamMessage::GetRequestStream(), streamID == -1");
        return;
    }
    CZuDVStruct* record = FindStream("Request Streams", conn, streamId, TRUE, nullptr);
    if (record == nullptr) return;
    CZuDV* list = record->GetParent();
    CZuChangeGuard guard(list ? list : record, FALSE);
    auto* mime = ZuAsStructuredDV(record->CreateSubValByName("Current MIME Headers", MbrCreationFlags(record)));
    if (mime == nullptr) return;
    std::unique_ptr<CZuDV> fresh = mimeType->GetMbr(k).pDTD->CreateDV(MbrCreationFlags(mime), nullptr, -1);
    bool ok = false;
    try {
        ok = text->DecodeText(fresh.get(), value, opts) != 0;
    } catch (const CExceptionEx&) {
        ok = false;
    }
    if (ok) mime->GetOrCreateSubVal(k, MbrCreationFlags(mime))->CopyFrom(fresh.get(), ZU_COPY_EXACT);
}

// The Required Insert Count and the Base of a section's prefix against the record (traced when
// the count cannot be read).
struct CSectionPrefix
{
    int64_t ric = 0;
    int64_t base = 0;
    bool ricKnown = false;
};

CSectionPrefix ReadPrefix(const CZuDVStruct* conn, const CZuDVStructured* section)
{
    // Without a table capacity the encoded count can only be taken as it stands (the count less
    // one).
    CSectionPrefix p;
    const uint64_t encoded = static_cast<uint64_t>(IntOf(FindSubVal(section, "Required Insert Count"), 0));
    const int64_t inserts = IntOf(FindSubVal(conn, "Insert Count"), 0);
    const int64_t maxCapacity = IntOf(FindSubVal(conn, "Max Dynamic Table Capacity"), -1);
    p.ricKnown = DecodeRequiredInsertCount(encoded, maxCapacity, inserts, p.ric);
    if (!p.ricKnown) {
        if (maxCapacity <= 0 && encoded <= static_cast<uint64_t>(INT64_MAX)) {
            ZuTrace("WARNING: Required Insert Count %llu without a dynamic table capacity",
                    static_cast<unsigned long long>(encoded));
            p.ric = static_cast<int64_t>(encoded) - 1;
            p.ricKnown = true;
        } else {
            ZuTrace("WARNING: invalid Required Insert Count %llu (max capacity %lld, %lld inserts)",
                    static_cast<unsigned long long>(encoded), static_cast<long long>(maxCapacity),
                    static_cast<long long>(inserts));
        }
    }
    if (p.ricKnown && p.ric > inserts)
        ZuTrace("WARNING: Required Insert Count %lld above the %lld inserts seen", static_cast<long long>(p.ric),
                static_cast<long long>(inserts));
    const int64_t delta = IntOf(FindSubVal(section, "Delta Base"), 0);
    p.base = IntOf(FindSubVal(section, "S"), 0) == 0 ? p.ric + delta : p.ric - delta - 1;
    return p;
}

// Resolves each field line against the static table and the record's dynamic table: the lines
// that refer to the dynamic table get their "name = value" text; with keepMIME the
// body-describing headers go to the stream's record.
void ResolveLines(CZuDVStruct* conn, CZuDVStructured* section, const CSectionPrefix& prefix, CStreamOf& stream,
                  bool keepMIME, DWORD opts)
{
    const int64_t ric = prefix.ric;
    const int64_t base = prefix.base;
    const int64_t size = DynamicTableSize(conn);
    const int64_t first = FirstAbsoluteIndex(conn);
    auto* lines = ZuAsArrayDV(FindSubVal(section, "Field Lines"));
    for (int32_t k = 0; lines && k < lines->GetSize(); ++k) {
        auto* hv = dynamic_cast<CHTTP3HeaderVal*>(lines->GetElement(k));
        const auto* line = hv ? ZuAsStructuredDV(hv->GetChosenVal()) : nullptr;
        if (line == nullptr) continue;
        const CZuDV* dynIndex = FindSubVal(line, "Dynamic Index");
        const CZuDV* postIndex = FindSubVal(line, "Index");
        const CZuDV* staticIndex = FindSubVal(line, "Static Index");
        const CZuDV* literalName = FindSubVal(line, "Name");
        const CZuDV* literalValue = FindSubVal(line, "Value");
        if (!dynIndex && !postIndex && !staticIndex && !literalName) {
            ZuTrace("WARNING: neither index nor literal name");
            ZuTrace("WARNING: invalid field line");
            continue;
        }
        CString name, value;
        if (literalName) name = CharsOf(literalName);
        if (staticIndex) {
            name = QPACKStaticName(IntOf(staticIndex, -1));
            if (name.IsEmpty()) ZuTrace("WARNING: invalid static index");
        }
        if (literalValue)
            value = CharsOf(literalValue);
        else if (staticIndex && !StaticValue(IntOf(staticIndex, -1), value))
            ZuTrace("WARNING: invalid static index");
        if (dynIndex || postIndex) {
            // Relative indexes count down from the Base, post-base ones up from it; a reference
            // must stay below the Required Insert Count and name an entry the table still holds.
            const int64_t abs = dynIndex ? base - 1 - IntOf(dynIndex, 0) : base + IntOf(postIndex, 0);
            const int64_t at = abs - first;
            if (!prefix.ricKnown || abs < 0 || abs >= ric || at < 0 || at >= size) {
                ZuTrace("index beyond dyn table size");
            } else {
                CHPACKTableEntry held;
                const CHPACKTableEntry& entry = *DynamicTableEntry(conn, at, held);
                name = EntryNameText(entry);
                if (!literalValue) value = CString(entry.value);
                hv->SetResolvedText(name + " = " + value);
            }
        }
        if (keepMIME && !name.IsEmpty()) KeepMIMEHeader(conn, stream, name, value, opts);
    }
}

// Holds a blocked section of the live record until its inserts come; the oldest held section is
// given up past the cap.
void HoldSection(CZuDVStruct* conn, const CZuDVStructured* section, const CSectionPrefix& prefix, int64_t streamId,
                 int64_t inserts, DWORD opts)
{
    auto* list = ZuAsArrayDV(conn->CreateSubValByName("Blocked Sections", MbrCreationFlags(conn)));
    if (list == nullptr) return;
    if (list->GetSize() >= kMaxHeldSections) {
        ZuTrace("WARNING: QPACK holds %d blocked field sections in one direction; the oldest stays blocked",
                static_cast<int>(list->GetSize()));
        list->RemoveAt(0, 1);
    }
    auto state = std::make_shared<CQPACKHeldState>();
    state->streamId = streamId;
    state->requiredInsertCount = prefix.ric;
    state->base = prefix.base;
    state->insertsReceived = inserts;
    state->opts = opts;
    state->section = section->Clone(0, ZU_COPY_EXACT);
    const int32_t n = list->GetSize();
    list->SetSize(n + 1);
    auto* held = dynamic_cast<CQPACKHeldSectionVal*>(list->GetElement(n));
    if (held == nullptr) {
        list->RemoveAt(n, 1);
        return;
    }
    SetMbrInt(held, "Stream Id", streamId);
    SetMbrInt(held, "Required Insert Count", prefix.ric);
    SetMbrInt(held, "Inserts Received", inserts);
    held->SetState(std::move(state));
}

// In a copy of a record: the state of the section of the stream held with that Required Insert
// Count (the last one held), and the inserts its members say were received; null without one.
std::shared_ptr<CQPACKHeldState> FindHeld(const CZuDVStructured* conn, int64_t streamId, int64_t ric, int64_t& inserts)
{
    const auto* list = ZuAsArrayDV(FindSubVal(conn, "Blocked Sections"));
    for (int32_t i = list ? list->GetSize() - 1 : -1; i >= 0; --i) {
        const auto* held = ZuAsStructuredDV(list->GetElement(i));
        if (held == nullptr || IntOf(FindSubVal(held, "Stream Id"), -2) != streamId ||
            IntOf(FindSubVal(held, "Required Insert Count"), -1) != ric)
            continue;
        inserts = IntOf(FindSubVal(held, "Inserts Received"), inserts);
        const auto* val = dynamic_cast<const CQPACKHeldSectionVal*>(held);
        return val && val->GetState() ? val->GetState() : std::make_shared<CQPACKHeldState>();
    }
    return nullptr;
}

} // namespace

bool DecodeRequiredInsertCount(uint64_t encoded, int64_t maxCapacity, int64_t totalInserts, int64_t& ric)
{
    ric = 0;
    if (encoded == 0) return true;
    const uint64_t maxEntries = maxCapacity > 0 ? static_cast<uint64_t>(maxCapacity) / 32 : 0;
    if (maxEntries == 0) return false;
    const uint64_t fullRange = 2 * maxEntries;
    if (encoded > fullRange) return false;
    const uint64_t inserts = totalInserts > 0 ? static_cast<uint64_t>(totalInserts) : 0;
    const uint64_t maxValue = inserts + maxEntries;
    const uint64_t maxWrapped = maxValue / fullRange * fullRange;
    uint64_t value = maxWrapped + encoded - 1;
    if (value > maxValue) {
        if (value <= fullRange) return false;
        value -= fullRange;
    }
    if (value == 0) return false;
    ric = static_cast<int64_t>(value);
    return true;
}

bool NeedsInserts(const CZuDVStructured* section)
{
    return IntOf(FindSubVal(section, "Required Insert Count"), 0) != 0;
}

CString ResolveFieldSection(CZuDVStruct* conn, CZuDVStructured* section, CZuPDUNode* node, bool live, DWORD opts)
{
    if (conn == nullptr || section == nullptr) return CString();
    CZuChangeGuard guard(conn->GetParent() ? conn->GetParent() : conn, FALSE);
    const CSectionPrefix prefix = ReadPrefix(conn, section);
    const int64_t inserts = IntOf(FindSubVal(conn, "Insert Count"), 0);
    if (prefix.ricKnown && prefix.ric > inserts) {
        // Blocked: the live record holds the section until its inserts come; a message's own
        // copy of the record shows what became of it.
        const int64_t streamId = GetStreamID(node);
        if (live) {
            HoldSection(conn, section, prefix, streamId, inserts, opts);
            return BlockedSectionText(prefix.ric, inserts);
        }
        int64_t received = inserts;
        const std::shared_ptr<CQPACKHeldState> state = FindHeld(conn, streamId, prefix.ric, received);
        if (state == nullptr) return BlockedSectionText(prefix.ric, received);
        std::lock_guard<std::mutex> lock(state->lock);
        if (!state->resolved) return BlockedSectionText(prefix.ric, std::max(received, state->insertsReceived));
        auto* lines = ZuAsArrayDV(FindSubVal(section, "Field Lines"));
        for (int32_t k = 0; lines && k < lines->GetSize() && k < static_cast<int32_t>(state->texts.size()); ++k)
            if (auto* hv = dynamic_cast<CHTTP3HeaderVal*>(lines->GetElement(k)); hv && !state->texts[k].IsEmpty())
                hv->SetResolvedText(state->texts[k]);
        return CString();
    }
    CStreamOf stream{node};
    ResolveLines(conn, section, prefix, stream, live, opts);
    return CString();
}

void ResolveHeldSections(CZuDVStruct* conn)
{
    auto* list = conn ? ZuAsArrayDV(FindSubVal(conn, "Blocked Sections")) : nullptr;
    if (list == nullptr || list->GetSize() == 0) return;
    CZuChangeGuard guard(conn->GetParent() ? conn->GetParent() : conn, FALSE);
    const int64_t inserts = IntOf(FindSubVal(conn, "Insert Count"), 0);
    for (int32_t i = 0; i < list->GetSize();) {
        auto* held = dynamic_cast<CQPACKHeldSectionVal*>(list->GetElement(i));
        const std::shared_ptr<CQPACKHeldState> state = held ? held->GetState() : nullptr;
        if (state == nullptr) {
            // A held section without its state (made by a script) cannot be resolved.
            ++i;
            continue;
        }
        std::lock_guard<std::mutex> lock(state->lock);
        if (state->requiredInsertCount > inserts || state->section == nullptr) {
            state->insertsReceived = inserts;
            SetMbrInt(held, "Inserts Received", inserts);
            ++i;
            continue;
        }
        // In the order the sections came, each against the table as it stands now.
        CSectionPrefix prefix;
        prefix.ric = state->requiredInsertCount;
        prefix.base = state->base;
        prefix.ricKnown = true;
        auto* section = ZuAsStructuredDV(state->section.get());
        CStreamOf stream{nullptr, state->streamId, true};
        if (section) ResolveLines(conn, section, prefix, stream, true, state->opts);
        const auto* lines = section ? ZuAsArrayDV(FindSubVal(section, "Field Lines")) : nullptr;
        state->texts.clear();
        for (int32_t k = 0; lines && k < lines->GetSize(); ++k) {
            const auto* hv = dynamic_cast<const CHTTP3HeaderVal*>(lines->GetElement(k));
            state->texts.push_back(hv ? hv->GetResolvedText() : CString());
        }
        state->insertsReceived = inserts;
        state->resolved = true;
        state->section.reset();
        list->RemoveAt(i, 1);
    }
}

} // namespace http3streams
