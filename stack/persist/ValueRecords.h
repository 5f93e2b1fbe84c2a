// Stored form of values, PDU trees, value arrays, type references and registered-type
// constraints in the framework's binary archives (flowchart files, clipboard, undo snapshots and
// the stored decoding state of captured messages). Every operation both writes and reads: the
// archive's direction decides. Records name PCOs and PDU types by their identifier texts, so they
// stay readable as long as the identifiers (after the legacy renames) exist in the registry of
// the current provider.
//
// The by-pointer form of a value record (option bit 0x2) never carries an address: the writer
// stores an opaque random handle of a private copy kept in this process's table, and a reader in
// the same process takes a copy of the value behind a handle it finds in that table. The copies
// are released when the clipboard content that names them is replaced.
#pragma once

#include "foundation/errors/ArchiveException.h"
#include "platform/Archive.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/pdutypes/GnrlzdPDUType.h"
#include "stack/pdutypes/RegTypeConds.h"

#include <memory>
#include <vector>

// Bits of the process-wide serialization option word.
constexpr DWORD ZU_SER_BY_HANDLE = 0x2;    // value records carry a handle of a private copy
constexpr DWORD ZU_SER_GENERIC_FORM = 0x4; // wire-form records with method 0 use the generic form

// Archive causes of the stack model's records (beside CZuArchiveException's named ones).
constexpr int ZU_ARCH_UNKNOWN_PCO = 258;          // a stored PCO identifier the registry lacks
constexpr int ZU_ARCH_EMPTY_ARRAY_EXPECTED = 259; // "empty array expected."

// Current record versions.
constexpr BYTE kZuValueRecordVersion = 8;
constexpr BYTE kZuPDUTreeRecordVersion = 2;
constexpr BYTE kZuPlainRecordVersion = 1;

// The option word: read afresh by every value record.
DWORD ZuGetSerializeFlags();
// Stores the current word in saved and sets the new one.
void ZuSetSerializeFlags(DWORD& saved, DWORD flags);
// Puts a saved word back.
void ZuRestoreSerializeFlags(DWORD saved);

// Sets the option word for its scope and puts the earlier one back, also when an exception passes.
class CZuSerializeFlagsScope
{
public:
    explicit CZuSerializeFlagsScope(DWORD flags) { ZuSetSerializeFlags(m_saved, flags); }
    ~CZuSerializeFlagsScope() { ZuRestoreSerializeFlags(m_saved); }
    CZuSerializeFlagsScope(const CZuSerializeFlagsScope&) = delete;
    CZuSerializeFlagsScope& operator=(const CZuSerializeFlagsScope&) = delete;

private:
    DWORD m_saved = 0;
};

// The private copies handed out by value records written with option bit 0x2.
size_t ZuGetHandedOutCopyCount();
// Releases every copy handed out so far; their handles read back as not found (the bits are then
// decoded). The clipboard calls it when it replaces the content that named them.
void ZuReleaseHandedOutCopies();

// The message of an archive error of the stack model's records (causes 256 to 259); the
// exception's own message for any other cause.
CString ZuGetStackArchiveMessage(const CArchiveException& e);

// A value record. Writing takes the value in the slot (required); reading puts the new value (or
// none, for a skipped unknown type) into the slot, replacing what it held. With a type given the
// record has no type reference and is read as that type. skipUnknown (bit 0) lets a reader of a
// version-6-or-later record leave the slot empty when the type is unknown. encFlags: method
// nibble 0 wire form (method 1), 8 generic form. creationFlags: for the value put into the slot.
void SerializeDV(std::unique_ptr<CZuDV>& slot, CArchive& ar, DWORD skipUnknown, DWORD encFlags,
                 const CZuDTD* type = nullptr, DWORD creationFlags = 16);

// The records below appended to octets, as the archive writer stores them (an archive count, a
// text, a value record of a given type): for callers that build a whole blob without an archive.
void ZuAppendArchiveCount(std::vector<BYTE>& out, ULONGLONG count);
void ZuAppendArchiveText(std::vector<BYTE>& out, const char* text);
// The value record that SerializeDV stores for a value with its type given, in the generic form;
// false, with out as it was, when the record needs the archive writer (the wire form, by-handle
// records, a value the direct octet writer does not take, an encoding error).
bool ZuAppendGenericValueRecord(const CZuDV* val, DWORD encFlags, std::vector<BYTE>& out);
// The type reference record of ZuWritePCOAsType.
void ZuAppendPCOAsType(std::vector<BYTE>& out, const CZuPCO* pco);

// Reads a value record written with a given type and drops it (the record's own layout tells
// where it ends).
void ZuSkipValueRecord(CArchive& ar, DWORD encFlags);

// While one exists on this thread, the traces of value records name no value (no bits, no value
// or error texts): records of encoding contexts can hold secrets.
class CZuWithholdValueTraces
{
public:
    CZuWithholdValueTraces();
    ~CZuWithholdValueTraces();
    CZuWithholdValueTraces(const CZuWithholdValueTraces&) = delete;
    CZuWithholdValueTraces& operator=(const CZuWithholdValueTraces&) = delete;

private:
    bool m_saved;
};

// The PCO half of a type reference: the PCO's identifier; reading applies the legacy PCO names
// and looks the identifier up (cause 258 when unknown). With allowEmpty an empty identifier reads
// as no PCO.
void ZuSerializePCORef(CArchive& ar, const CZuPCO*& pco, BOOL allowEmpty);
// The legacy renames of a stored PCO identifier (exact comparisons, in table order).
CString ZuApplyLegacyPCOName(const CString& stored);

// A type reference record (version 1; versions 0 and 1 read alike).
void ZuSerializeGnrlzdPDUType(CArchive& ar, CZuGnrlzdPDUType& type, BOOL allowEmpty = FALSE);
// A PCO stored as a type reference naming the whole PCO; reading gives the PCO of whatever the
// record names (cause 256 when it names nothing).
void ZuWritePCOAsType(CArchive& ar, const CZuPCO* pco);
CZuPCO* ZuReadPCOAsType(CArchive& ar);

// A string-array record (count, texts): the member names of a value path.
void ZuSerializeStringArray(CArchive& ar, CArrayEx<CString>& names);

// A PDU tree record; with dropUnknown, child nodes whose value has an unknown type are dropped on
// reading (the root never is). Reading first deletes what the tree held.
void ZuSerializePDUTree(CZuObjectPDUTree& tree, CArchive& ar, BOOL dropUnknown, DWORD encFlags);
// A value array record (elements: no type, encoding flags 0, creation flags 16).
void ZuSerializeDVs(CZuObjectDVs& dvs, CArchive& ar);
// A registered-type constraint record with its sub-value conditions.
void ZuSerializeRegTypeConds(CZuDCRegTypeAndSubValConds& dc, CArchive& ar);
