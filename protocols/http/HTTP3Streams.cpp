#include "protocols/http/HTTP3Streams.h"

#include "fieldtypes/http2/HPACKDynamicTable.h"
#include "fieldtypes/http2/HPACKResolution.h"
#include "fieldtypes/http3/HTTP3StreamSegments.h"
#include "fieldtypes/sizes/ConsistentTypes.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "foundation/trace/Trace.h"
#include "protocols/http/HTTP2MIMEBody.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/http/QPACKStaticTable.h"
#include "transport/tls/TLSConnections.h"

#include <atomic>

using namespace fieldtypes;

namespace http3streams {

namespace {

std::atomic<int32_t> g_streamCap{kMaxStreamsPerList};

int64_t IntOf(const CZuDV* v, int64_t def)
{
    if (const auto* i = ZuAsIntegerDV(const_cast<CZuDV*>(v)))
        if (!i->IsUndefined()) return i->GetVal();
    return def;
}

int64_t MbrInt(const CZuDVStructured* v, const char* name, int64_t def)
{
    return IntOf(FindSubVal(v, name), def);
}

void SetMbrInt(CZuDVStructured* v, const char* name, int64_t value)
{
    if (auto* i = ZuAsIntegerDV(v->CreateSubValByName(name, MbrCreationFlags(v)))) i->SetVal(value);
}

int32_t KeyOf(int64_t streamId)
{
    const uint64_t h = static_cast<uint64_t>(streamId) * 0x9E3779B97F4A7C15ull;
    return static_cast<int32_t>(static_cast<uint32_t>(h ^ (h >> 32)));
}

void Reindex(CConsistentArrayWithMapVal* list)
{
    auto& map = list->GetIndexMap();
    map.RemoveAll();
    if (static_cast<uint64_t>(map.GetHashTableSize()) * 2 < static_cast<uint64_t>(list->GetSize()))
        map.InitHashTable(static_cast<int64_t>(list->GetSize()) * 2 + 1);
    for (int32_t i = 0; i < list->GetSize(); ++i)
        map.SetAt(KeyOf(MbrInt(ZuAsStructuredDV(list->GetElement(i)), "Stream Id", -1)), i);
    list->SetIndexValid(TRUE);
}

bool IdIs(CZuDV* record, int64_t id)
{
    return MbrInt(ZuAsStructuredDV(record), "Stream Id", -1) == id;
}

CString CharsOf(const CZuDV* v)
{
    if (const auto* cs = ZuAsCharStrDV(const_cast<CZuDV*>(v))) return cs->GetChars().GetStr();
    return v ? v->GetText() : CString();
}

// The length of a QPACK static name, as RFC 9204 section 3.2.1 counts an entry.
int64_t StaticNameLen(int64_t index)
{
    return static_cast<int64_t>(strlen(QPACKStaticName(index)));
}

// The direction's table as a ring (null without a table, or for a table of another class).
CHPACKDynamicTableVal* RingOf(CZuDVStructured* record, bool make)
{
    auto* dyn = ZuAsArrayDV(FindSubVal(record, "Dynamic Table"));
    if (dyn == nullptr && make)
        dyn = ZuAsArrayDV(record->CreateSubValByName("Dynamic Table", MbrCreationFlags(record)));
    return CHPACKDynamicTableVal::Ring(dyn, StaticNameLen);
}

} // namespace

// The entries are read where they stand in a ring or a copy's window (a copy stays one); a table
// of another class is read through its entry values.
int64_t DynamicTableSize(const CZuDVStructured* record)
{
    return CHPACKDynamicTableVal::EntryCount(ZuAsArrayDV(FindSubVal(record, "Dynamic Table")));
}

const CHPACKTableEntry* DynamicTableEntry(const CZuDVStructured* record, int64_t i, CHPACKTableEntry& held)
{
    const CZuDVArray* dyn = ZuAsArrayDV(FindSubVal(record, "Dynamic Table"));
    if (dyn == nullptr || i < 0 || i >= CHPACKDynamicTableVal::EntryCount(dyn)) return nullptr;
    if (CHPACKDynamicTableVal::ReadsEntries(dyn)) return CHPACKDynamicTableVal::EntryAt(dyn, static_cast<int32_t>(i));
    held = CHPACKDynamicTableVal::ReadEntry(dyn->GetElement(static_cast<int32_t>(i)), StaticNameLen);
    return &held;
}

namespace {

int64_t TableSize(CZuDVStructured* record)
{
    return DynamicTableSize(record);
}
const CHPACKTableEntry* TableEntry(CZuDVStructured* record, int64_t i, CHPACKTableEntry& held)
{
    return DynamicTableEntry(record, i, held);
}

// Drops the oldest entries until the table with room for more octets fits the capacity (without
// a capacity: until it holds fewer entries than the cap).
void Evict(CZuDVStructured* record, int64_t more)
{
    const int64_t size = TableSize(record);
    if (size == 0) return;
    const int64_t capacity = MbrInt(record, "Dynamic Table Capacity", -1);
    int64_t drop = 0;
    if (capacity < 0) {
        if (size >= kMaxEntriesWithoutCapacity) {
            drop = size - (kMaxEntriesWithoutCapacity - 1);
            ZuTrace("WARNING: QPACK dynamic table without a capacity, the oldest entry dropped at %d entries",
                    static_cast<int>(size));
        }
    } else if (CHPACKDynamicTableVal* ring = RingOf(record, false)) {
        // The size in octets is kept as the ring goes: the oldest entries go until the rest fits.
        ring->EvictTo(capacity - more);
        return;
    } else {
        // Newest first: the entries that still fit stay.
        int64_t octets = more;
        int64_t keep = 0;
        CHPACKTableEntry held;
        for (int64_t i = size - 1; i >= 0; --i) {
            octets += TableEntry(record, i, held)->size;
            if (octets > capacity) break;
            ++keep;
        }
        drop = size - keep;
    }
    if (drop <= 0) return;
    if (CHPACKDynamicTableVal* ring = RingOf(record, false))
        ring->DropOldest(static_cast<int32_t>(drop));
    else if (auto* dyn = ZuAsArrayDV(FindSubVal(record, "Dynamic Table")))
        dyn->RemoveAt(0, static_cast<int32_t>(drop));
}

int64_t NewEntrySize(bool isStatic, int64_t index, const CString& name, const CString& value)
{
    return 32 + value.GetLength() + (isStatic ? StaticNameLen(index) : name.GetLength());
}

// Appends one entry after evicting for it; an entry larger than the whole capacity empties the
// table and is not kept (RFC 9204 section 3.2.2). Either way it counts as an insert.
void Insert(CZuDVStructured* record, bool isStatic, int64_t index, const CString& name, const CString& value)
{
    const int64_t size = NewEntrySize(isStatic, index, name, value);
    Evict(record, size);
    const int64_t capacity = MbrInt(record, "Dynamic Table Capacity", -1);
    SetMbrInt(record, "Insert Count", MbrInt(record, "Insert Count", 0) + 1);
    if (capacity >= 0 && size > capacity) {
        ZuTrace("WARNING: QPACK entry of %lld octets beyond the dynamic table capacity %lld",
                static_cast<long long>(size), static_cast<long long>(capacity));
        return;
    }
    if (CHPACKDynamicTableVal* ring = RingOf(record, true)) {
        CHPACKTableEntry e;
        e.kind = isStatic ? CHPACKTableEntry::NameKind::staticIndex : CHPACKTableEntry::NameKind::literal;
        e.staticIndex = index;
        if (!isStatic) e.name.assign(name.GetString(), static_cast<size_t>(name.GetLength()));
        e.value.assign(value.GetString(), static_cast<size_t>(value.GetLength()));
        e.size = size;
        ring->Push(std::move(e));
        return;
    }
    CHPACKResolution::Append(record, isStatic, index, isStatic ? CString(QPACKStaticName(index)) : name, value);
}

// The entry that relative index r names, or null (traced).
const CHPACKTableEntry* Relative(CZuDVStructured* record, int64_t r, CHPACKTableEntry& held)
{
    const int64_t n = TableSize(record);
    if (r < 0 || r >= n) {
        ZuTrace("index beyond dyn table size");
        return nullptr;
    }
    return TableEntry(record, n - 1 - r, held);
}

// The name of an entry as (static, index, literal); false when it has neither (traced).
bool EntryName(const CHPACKTableEntry& entry, bool& isStatic, int64_t& index, CString& literal)
{
    if (entry.kind == CHPACKTableEntry::NameKind::literal) {
        isStatic = false;
        literal = CString(entry.name);
        return true;
    }
    if (entry.kind == CHPACKTableEntry::NameKind::staticIndex) {
        isStatic = true;
        index = entry.indexUndefined ? -1 : entry.staticIndex;
        return true;
    }
    ZuTrace("WARNING: invalid name in dyn table");
    return false;
}

} // namespace

int32_t SetStreamCap(int32_t cap)
{
    return g_streamCap.exchange(cap < 1 ? 1 : cap);
}

int64_t GetStreamID(CZuPDUNode* node)
{
    const CZuDTD* stream =
        CZuDataTypeRef(static_cast<CZuDataTypeRegistry*>(nullptr)).Child("QUIC Frame").Child("STREAM").GetType();
    if (stream == nullptr) return -1;
    for (CZuPDUNode* n = node; n != nullptr; n = n->GetParent()) {
        const CZuDV* v = n->GetValue();
        if (v == nullptr || v->GetDTD() != stream) continue;
        return IntOf(FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(v)), "Stream ID"), -1);
    }
    return -1;
}

CZuDVStruct* FindStream(const char* listName, CZuDVStruct* connection, int64_t streamId, BOOL create, BOOL* created)
{
    if (connection == nullptr) return nullptr;
    auto* list = ZuAsArrayDV(FindSubVal(connection, listName));
    if (list == nullptr) {
        if (!create) return nullptr;
        list = ZuAsArrayDV(connection->CreateSubValByName(listName, MbrCreationFlags(connection)));
        if (list == nullptr) return nullptr;
    }
    auto* mapped = dynamic_cast<CConsistentArrayWithMapVal*>(list);
    const int32_t key = KeyOf(streamId);
    bool scan = mapped == nullptr;
    if (mapped) {
        if (!mapped->IsIndexValid()) Reindex(mapped);
        int32_t at = -1;
        if (mapped->GetIndexMap().Lookup(key, at)) {
            if (at >= 0 && at < list->GetSize() && IdIs(list->GetElement(at), streamId))
                return dynamic_cast<CZuDVStruct*>(list->GetElement(at));
            scan = true;
        }
    }
    // Two ids sharing a key, or a list without an index: every record, the first match.
    if (scan)
        for (int32_t i = 0; i < list->GetSize(); ++i)
            if (IdIs(list->GetElement(i), streamId)) return dynamic_cast<CZuDVStruct*>(list->GetElement(i));
    if (!create) return nullptr;

    // Neither the list nor the connections above it are marked changed, so that both indexes
    // stay valid.
    CZuDV* conns = connection->GetParent();
    CZuChangeGuard connsGuard(conns ? conns : connection, FALSE);
    CZuChangeGuard guard(list, FALSE);
    const int32_t cap = g_streamCap.load();
    if (list->GetSize() >= cap) {
        // An eighth of the list goes at once, so that the index is made again rarely.
        const int32_t drop = cap / 8 > 0 ? cap / 8 : 1;
        list->RemoveAt(0, drop < list->GetSize() ? drop : list->GetSize());
        ZuTrace("WARNING: HTTP/3 %s, the %d oldest stream records dropped", listName, drop);
        if (mapped) Reindex(mapped);
    }
    const int32_t n = list->GetSize();
    list->SetSize(n + 1);
    auto* record = dynamic_cast<CZuDVStruct*>(list->GetElement(n));
    if (record == nullptr) return nullptr;
    SetMbrInt(record, "Stream Id", streamId);
    // A new unidirectional stream is at its start.
    if (record->FindMbrIdx("Stream Start") >= 0)
        if (auto* b = ZuAsBooleanDV(record->CreateSubValByName("Stream Start", MbrCreationFlags(record))))
            b->SetVal(TRUE);
    if (mapped) {
        // The append marked the list changed; its index was valid before and gains the new id.
        mapped->SetIndexValid(TRUE);
        auto& map = mapped->GetIndexMap();
        map.SetAt(key, n);
        if (static_cast<uint64_t>(map.GetCount()) > 2ull * map.GetHashTableSize()) Reindex(mapped);
    }
    if (created) *created = TRUE;
    return record;
}

CZuDVStruct* GetRequestStream(CZuDVStruct* connection, CZuPDUNode* node, BOOL create, BOOL* created)
{
    const int64_t id = GetStreamID(node);
    if (id == -1) {
        ZuTrace("CHTTP3StreamMessage::GetRequestStream(), streamID == -1");
        return nullptr;
    }
    return FindStream("Request Streams", connection, id, create, created);
}

CZuDVStruct* GetNonRequestStream(CZuDV* context, CZuPDUNode* node, BOOL noCreate, BOOL reportStart, int64_t& type,
                                 BOOL& fromPeer, BOOL& atStart, BOOL* created)
{
    if (created) *created = FALSE;
    std::unique_ptr<CZuDV> src, dst;
    if (node == nullptr || !GetSrcAndDst(node, src, dst)) {
        ZuTrace("CHTTP3StreamMessage::GetNonRequestStream(), !GetSrcAndDst()");
        return nullptr;
    }
    const int64_t id = GetStreamID(node);
    if (id == -1) {
        ZuTrace("CHTTP3StreamMessage::GetNonRequestStream(), streamID == -1");
        return nullptr;
    }
    const BOOL create = noCreate ? FALSE : TRUE;
    CZuDVStruct* conn = CPr_HTTP::FindConnection(context, src.get(), dst.get(), create);
    BOOL made = FALSE;
    CZuDVStruct* stream = conn ? FindStream("Non-Request Streams", conn, id, create, &made) : nullptr;
    if (created) *created = made;
    if (stream != nullptr && !made) {
        const auto* start = ZuAsBooleanDV(FindSubVal(stream, "Stream Start"));
        if (reportStart && (start == nullptr || start->GetVal())) atStart = TRUE;
        type = MbrInt(stream, "Stream Type", -1);
        return stream;
    }
    CZuDVStruct* peer = CPr_HTTP::FindConnection(context, dst.get(), src.get(), FALSE);
    CZuDVStruct* peerStream = peer ? FindStream("Non-Request Streams", peer, id ^ 1, FALSE, nullptr) : nullptr;
    if (peerStream != nullptr) {
        type = MbrInt(peerStream, "Stream Type", -1);
        fromPeer = TRUE;
    } else {
        atStart = TRUE;
    }
    return stream;
}

void SetStreamState(CZuDVStruct* stream, const int64_t* type, const BOOL* start)
{
    CZuDV* list = stream->GetParent();
    CZuChangeGuard guard(list ? list : stream, FALSE);
    if (type) SetMbrInt(stream, "Stream Type", *type);
    if (start)
        if (auto* b = ZuAsBooleanDV(stream->CreateSubValByName("Stream Start", MbrCreationFlags(stream))))
            b->SetVal(*start);
}

int64_t FirstAbsoluteIndex(const CZuDVStructured* record)
{
    return MbrInt(record, "Insert Count", 0) - TableSize(const_cast<CZuDVStructured*>(record));
}

void ApplyEncoderInstructions(CZuDVStruct* record, const CZuDV* instructions)
{
    const auto* list = ZuAsArrayDV(const_cast<CZuDV*>(instructions));
    if (record == nullptr || list == nullptr) return;
    CZuChangeGuard guard(record->GetParent() ? record->GetParent() : record, FALSE);
    for (int32_t k = 0; k < list->GetSize(); ++k) {
        const auto* u = ZuAsUnionDV(list->GetElement(k));
        const auto* ins = u ? ZuAsStructuredDV(u->GetChosenVal()) : nullptr;
        if (ins == nullptr) continue;
        const CString kind = u->GetSubValName(u->GetChosen(), FALSE);
        const CString value = CharsOf(FindSubVal(ins, "Value"));
        if (kind == "Set Dynamic Table Capacity") {
            // The capacity may not exceed the maximum the decoder announced (RFC 9204 section
            // 3.2.3); before its SETTINGS are seen, the largest any decoder can announce.
            const int64_t capacity = MbrInt(ins, "Capacity", 0);
            const int64_t announced = MbrInt(record, "Announced Max Table Capacity", -1);
            const int64_t limit = announced >= 0 ? announced : kMaxAnnouncedTableCapacity;
            if (capacity < 0 || capacity > limit) {
                ZuTrace("WARNING: QPACK_ENCODER_STREAM_ERROR: Set Dynamic Table Capacity %lld above the maximum "
                        "table capacity %lld%s; the capacity stays %lld",
                        static_cast<long long>(capacity), static_cast<long long>(limit),
                        announced >= 0 ? " the decoder announced" : " a decoder can announce",
                        static_cast<long long>(MbrInt(record, "Dynamic Table Capacity", -1)));
                continue;
            }
            SetMbrInt(record, "Dynamic Table Capacity", capacity);
            if (announced < 0 && capacity > MbrInt(record, "Max Dynamic Table Capacity", -1))
                SetMbrInt(record, "Max Dynamic Table Capacity", capacity);
            Evict(record, 0);
        } else if (kind == "Insert with Literal Name") {
            Insert(record, false, 0, CharsOf(FindSubVal(ins, "Name")), value);
        } else if (kind == "Insert with Name Reference") {
            if (FindSubVal(ins, "Static Index") != nullptr) {
                Insert(record, true, MbrInt(ins, "Static Index", 0), CString(), value);
                continue;
            }
            bool isStatic = false;
            int64_t index = 0;
            CString name;
            CHPACKTableEntry held;
            if (const CHPACKTableEntry* entry = Relative(record, MbrInt(ins, "Dynamic Index", -1), held))
                EntryName(*entry, isStatic, index, name);
            Insert(record, isStatic, index, name, value);
        } else if (kind == "Duplicate") {
            CHPACKTableEntry held;
            const CHPACKTableEntry* entry = Relative(record, MbrInt(ins, "Index", -1), held);
            bool isStatic = false;
            int64_t index = 0;
            CString name, copied;
            if (entry == nullptr) {
                // Kept as an empty entry, so that later absolute indexes stay in step.
                Insert(record, false, 0, CString(), CString());
                continue;
            }
            EntryName(*entry, isStatic, index, name);
            // Taken before the insertion, which may evict the entry.
            copied = CString(entry->value);
            Insert(record, isStatic, index, name, copied);
        }
    }
    // The sections that waited for these inserts can be resolved now.
    ResolveHeldSections(record);
}

void NoteDecoderSettings(CZuDV* context, CZuPDUNode* node, const CZuDV* frame)
{
    const auto* list = ZuAsArrayDV(FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(frame)), "Settings"));
    if (context == nullptr || list == nullptr) return;
    std::unique_ptr<CZuDV> src, dst;
    if (node == nullptr || !GetSrcAndDst(node, src, dst)) {
        ZuTrace("http3streams::NoteDecoderSettings(), !GetSrcAndDst()");
        return;
    }
    // Without the setting the decoder announced 0 (RFC 9204 section 5); the first one counts.
    int64_t announced = 0;
    for (int32_t k = 0; k < list->GetSize(); ++k) {
        const auto* setting = ZuAsStructuredDV(list->GetElement(k));
        if (setting && MbrInt(setting, "Name", -1) == kSettingsQPACKMaxTableCapacity) {
            announced = MbrInt(setting, "Value", 0);
            break;
        }
    }
    // The decoder at the source announces the limit of the encoder at the destination, whose
    // table is kept in the record of the opposite direction.
    CZuDVStruct* record = CPr_HTTP::FindConnection(context, dst.get(), src.get(), TRUE);
    if (record == nullptr || record->FindMbrIdx("Announced Max Table Capacity") < 0) return;
    CZuChangeGuard guard(record->GetParent() ? record->GetParent() : record, FALSE);
    SetMbrInt(record, "Announced Max Table Capacity", announced);
    SetMbrInt(record, "Max Dynamic Table Capacity", announced);
    const int64_t capacity = MbrInt(record, "Dynamic Table Capacity", -1);
    if (capacity > announced)
        ZuTrace("WARNING: QPACK_ENCODER_STREAM_ERROR: dynamic table capacity %lld above the maximum table capacity "
                "%lld the decoder announced",
                static_cast<long long>(capacity), static_cast<long long>(announced));
}

namespace {

class CServices : public CHTTP3Services
{
public:
    BOOL GetNonRequestStream(CZuDV* encoco, CZuPDUNode* node, int32_t perPCO, int64_t& streamType, BOOL& typeKnown,
                             BOOL& streamStart) const override
    {
        CZuDVStruct* s =
            http3streams::GetNonRequestStream(encoco, node, TRUE, perPCO, streamType, typeKnown, streamStart, nullptr);
        return s != nullptr || typeKnown || streamStart;
    }
    const CZuDTD* QPACKEncoderInstructionType() const override { return ZuGetQPACKEncoderInstructionType(); }
    void ApplyEncoderInstructions(CZuDV* encoco, CZuPDUNode* node, const CZuDV* instructions) const override
    {
        http3streams::ApplyEncoderInstructions(CPr_HTTP::HTTP2_GetConnection(encoco, FALSE, node, TRUE), instructions);
    }
    CString ResolveFieldSection(CZuDV* encoco, CZuPDUNode* node, int32_t perPCO, CZuDVStructured* section,
                                DWORD opts) const override
    {
        CZuDVStruct* conn = CPr_HTTP::HTTP2_GetConnection(encoco, perPCO != 0 ? TRUE : FALSE, node, FALSE);
        // A section that needs inserts before anything of its direction's encoder stream came is
        // held in a record made for it, which the inserts then reach.
        if (conn == nullptr && perPCO == 0 && NeedsInserts(section))
            conn = CPr_HTTP::HTTP2_GetConnection(encoco, FALSE, node, TRUE);
        return http3streams::ResolveFieldSection(conn, section, node, perPCO == 0, opts);
    }
};

CServices g_services;

} // namespace

void InstallHTTP3Services()
{
    ZuSetHTTP3Services(&g_services);
    // A request stream's body takes its content type and coding from the stream's own headers.
    CHTTP2TopLevelMIMEBody::SetHTTP3StreamLookup([](CZuDVStructured* connection, CZuPDUNode* node) -> CZuDVStructured* {
        return GetRequestStream(dynamic_cast<CZuDVStruct*>(connection), node, FALSE, nullptr);
    });
}

} // namespace http3streams
