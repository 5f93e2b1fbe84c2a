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
#include "protocols/http/QPACKStaticTable.h"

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

// Sets the request stream's body-describing header from a field's value text; a text that does
// not read as the member's type leaves the member as it was.
void KeepMIMEHeader(CZuDVStruct* conn, CZuPDUNode* node, const CString& name, const CString& value, DWORD opts)
{
    const CHTTP2Services* text = ZuGetHTTP2Services();
    const CZuDTDStruct* mimeType = ZuGetHTTP2CurrentMIMEHeadersType();
    if (text == nullptr || mimeType == nullptr) return;
    int32_t k = -1;
    for (int32_t i = 0; i < mimeType->GetMbrCount() && k < 0; ++i)
        if (ZuVBizeIdEqual(mimeType->GetMbr(i).GetId(), name)) k = i;
    if (k < 0) return;
    CZuDVStruct* stream = GetRequestStream(conn, node, TRUE, nullptr);
    if (stream == nullptr) return;
    CZuDV* list = stream->GetParent();
    CZuChangeGuard guard(list ? list : stream, FALSE);
    auto* mime = ZuAsStructuredDV(stream->CreateSubValByName("Current MIME Headers", MbrCreationFlags(stream)));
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

void ResolveFieldSection(CZuDVStruct* conn, CZuDVStructured* section, CZuPDUNode* node, bool keepMIME, DWORD opts)
{
    if (conn == nullptr || section == nullptr) return;
    CZuChangeGuard guard(conn->GetParent() ? conn->GetParent() : conn, FALSE);

    // The Required Insert Count and the Base. Without a table capacity the encoded count can only
    // be taken as it stands (the count less one).
    const uint64_t encoded = static_cast<uint64_t>(IntOf(FindSubVal(section, "Required Insert Count"), 0));
    const int64_t inserts = IntOf(FindSubVal(conn, "Insert Count"), 0);
    const int64_t maxCapacity = IntOf(FindSubVal(conn, "Max Dynamic Table Capacity"), -1);
    int64_t ric = 0;
    bool ricKnown = DecodeRequiredInsertCount(encoded, maxCapacity, inserts, ric);
    if (!ricKnown) {
        if (maxCapacity <= 0 && encoded <= static_cast<uint64_t>(INT64_MAX)) {
            ZuTrace("WARNING: Required Insert Count %llu without a dynamic table capacity",
                    static_cast<unsigned long long>(encoded));
            ric = static_cast<int64_t>(encoded) - 1;
            ricKnown = true;
        } else {
            ZuTrace("WARNING: invalid Required Insert Count %llu (max capacity %lld, %lld inserts)",
                    static_cast<unsigned long long>(encoded), static_cast<long long>(maxCapacity),
                    static_cast<long long>(inserts));
        }
    }
    if (ricKnown && ric > inserts)
        ZuTrace("WARNING: Required Insert Count %lld above the %lld inserts seen", static_cast<long long>(ric),
                static_cast<long long>(inserts));
    const int64_t delta = IntOf(FindSubVal(section, "Delta Base"), 0);
    const int64_t base = IntOf(FindSubVal(section, "S"), 0) == 0 ? ric + delta : ric - delta - 1;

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
            if (!ricKnown || abs < 0 || abs >= ric || at < 0 || at >= size) {
                ZuTrace("index beyond dyn table size");
            } else {
                CHPACKTableEntry held;
                const CHPACKTableEntry& entry = *DynamicTableEntry(conn, at, held);
                name = EntryNameText(entry);
                if (!literalValue) value = CString(entry.value);
                hv->SetResolvedText(name + " = " + value);
            }
        }
        if (keepMIME && !name.IsEmpty()) KeepMIMEHeader(conn, node, name, value, opts);
    }
}

} // namespace http3streams
