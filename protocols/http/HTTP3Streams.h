// The per-stream state of HTTP/3 connections, kept in the direction's connection record of the
// "HTTP/3" group: the unidirectional streams with their types ("Non-Request Streams"), the
// request streams with their MIME headers ("Request Streams"), and the QPACK dynamic table that
// the encoder stream's instructions fill.
//
// Both stream lists are indexed by "Stream Id" (the index is made again after a script changed
// the list), so a look-up costs the same with ten thousand streams as with one; each list keeps
// at most a capped number of streams, the oldest dropped first with a trace line.
//
// The dynamic table evicts as RFC 9204 section 3.2 says: entries of 32 octets beside their name
// and value, oldest first, within the capacity the encoder set last ("Dynamic Table Capacity"),
// which the maximum the peer's decoder announced in its SETTINGS bounds.
// "Insert Count" counts every insert and duplicate, so the absolute index of the table's first
// entry is the insert count less the table's size; relative indexes are unchanged by eviction.
#pragma once

#include "datatypes/datatypes.h"
#include "fieldtypes/http2/HPACKDynamicTable.h"
#include "stack/model/PCO.h"

namespace http3streams {

// The "Stream ID" of the nearest QUIC "STREAM" frame at or below node, or -1.
int64_t GetStreamID(CZuPDUNode* node);
// The record of streamId in the named list of a connection record, appended when create is set
// (created, when given, becomes TRUE only then).
CZuDVStruct* FindStream(const char* listName, CZuDVStruct* connection, int64_t streamId, BOOL create, BOOL* created);
// The request stream record of the message at node, or null (traced without a stream id).
CZuDVStruct* GetRequestStream(CZuDVStruct* connection, CZuPDUNode* node, BOOL create, BOOL* created);
// The unidirectional stream record of the message at node; with noCreate 0 the connection and
// stream records are created when missing. For a stream known before the call: atStart is set
// when reportStart is nonzero and its "Stream Start" holds, type is its "Stream Type". For a new
// one: the opposite direction's stream with the id XOR 1 gives type and sets fromPeer; without
// it atStart is set. type, fromPeer and atStart are only ever set, never cleared.
CZuDVStruct* GetNonRequestStream(CZuDV* context, CZuPDUNode* node, BOOL noCreate, BOOL reportStart, int64_t& type,
                                 BOOL& fromPeer, BOOL& atStart, BOOL* created);
// Sets a stream record's "Stream Type" and "Stream Start" (each when given) without marking its
// list changed, so that the list's index stays valid.
void SetStreamState(CZuDVStruct* stream, const int64_t* type, const BOOL* start);

// Applies an array of decoded encoder instructions to the record's dynamic table. A Set Dynamic
// Table Capacity above the maximum the decoder announced ("Announced Max Table Capacity"; before
// that, above the largest value a decoder can announce) is an encoder stream error: it is traced
// and leaves the capacity as it was.
void ApplyEncoderInstructions(CZuDVStruct* record, const CZuDV* instructions);
// Takes a decoded "SETTINGS" frame of the control stream at node: the SETTINGS_QPACK_MAX_TABLE_
// CAPACITY it announces (0 when absent) becomes the "Announced Max Table Capacity" and the "Max
// Dynamic Table Capacity" of the opposite direction's record (created when missing), whose
// encoder it bounds.
void NoteDecoderSettings(CZuDV* context, CZuPDUNode* node, const CZuDV* frame);
// The identifier of SETTINGS_QPACK_MAX_TABLE_CAPACITY and the largest value a setting can have
// (a QUIC variable-length integer).
constexpr int64_t kSettingsQPACKMaxTableCapacity = 1;
constexpr int64_t kMaxAnnouncedTableCapacity = (int64_t{1} << 62) - 1;
// The absolute index of the dynamic table's first entry.
int64_t FirstAbsoluteIndex(const CZuDVStructured* record);
// The number of entries of the record's dynamic table, and entry i (0 = oldest; null outside the
// table), read where they stand (a message's copy is not given entries of its own); held keeps an
// entry read from the value of a table of another class.
int64_t DynamicTableSize(const CZuDVStructured* record);
const fieldtypes::CHPACKTableEntry* DynamicTableEntry(const CZuDVStructured* record, int64_t i,
                                                      fieldtypes::CHPACKTableEntry& held);

// The Required Insert Count of a field section from its encoded form (RFC 9204 section 4.5.1.1):
// the encoder's largest table capacity gives the number of entries that can wrap, the inserts
// seen so far the window. An encoded 0 is 0; false for a value no table of that capacity can
// give (and without a capacity).
bool DecodeRequiredInsertCount(uint64_t encoded, int64_t maxCapacity, int64_t totalInserts, int64_t& ric);
// Resolves the field lines of a decoded field section against the static table and the record's
// dynamic table: each line referring to the dynamic table gets its "name = value" text. live: the
// record is the live one (not a message's copy), and the body-describing headers go to the
// request stream's record (created when missing). Problems are trace lines; nothing fails.
//
// A section whose Required Insert Count is above the record's insert count is blocked (RFC 9204
// section 2.1.2): the live record holds it ("Blocked Sections", QPACKHeldSections.h) and nothing
// of it is resolved or kept yet; in a message's copy of the record it takes the resolved texts of
// its held section once that was resolved. The answer is the blocked text of a section that
// stays blocked ("blocked: Required Insert Count N above M inserts received"), else empty.
CString ResolveFieldSection(CZuDVStruct* conn, CZuDVStructured* section, CZuPDUNode* node, bool live, DWORD opts);
// Whether a section's encoded Required Insert Count is not 0 (it refers to the dynamic table).
bool NeedsInserts(const CZuDVStructured* section);
// Resolves the sections the live record holds whose Required Insert Count its insert count has
// reached, in the order they came, each against the table as it stands: their lines get their
// texts, their body-describing headers go to their streams' records, and they leave the list.
// The others note the inserts received so far.
void ResolveHeldSections(CZuDVStruct* conn);

// Caps (for tests); each answers the previous value.
constexpr int32_t kMaxStreamsPerList = 16384;
constexpr int32_t kMaxEntriesWithoutCapacity = 4096;
int32_t SetStreamCap(int32_t cap);

// Installs the hook that the HTTP/3 stream segmentation and the encoder stream call.
void InstallHTTP3Services();

} // namespace http3streams
