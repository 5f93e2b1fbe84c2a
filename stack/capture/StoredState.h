// The stored decoding state of a captured message: its reassembly result and its encoding-context
// split, each saved as one memory blob next to the message and loaded again for a replay decode.
// Maps are written in key order (PCOs by their identifiers), so equal content gives equal bytes.
// Loading reads every older version; a failed load is traced, answers false and keeps what was
// read before the failure.
#pragma once

#include "platform/Archive.h"
#include "stack/provider/Encoco.h"
#include "stack/reassembly/ReassCache.h"

#include <vector>

constexpr BYTE kZuReassResultVersion = 10;
constexpr BYTE kZuEncocoSplitVersion = 1;

// The records of positions in a message (version byte 1; versions 0 and 1 read alike).
void ZuSerializeSDUIdxInMsg(CArchive& ar, CZuSDUIdxInMsg& idx);
void ZuSerializeSDUPosInMsg(CArchive& ar, CZuSDUPosInMsg& pos);
void ZuSerializePDUPosInMsg(CArchive& ar, CZuPDUPosInMsg& pos);
void ZuSerializeSDUPos(CArchive& ar, CZuSDUPos& pos);
void ZuSerializeSegPos(CArchive& ar, CZuSegPos& pos);

// The reassembly result record (legacy: the blob of older trace records, without a version).
// The prefixes, segment positions and retransmission sources are stored as the record's three
// maps; the data after pieces placed by their offset follows as a trailing section when there is
// any. A record with overlapping pieces is of version 8: the counts of their leading bits that
// the stream had already follow as a second trailing section (after the first, empty or not);
// a record with pieces marked reassembled or partial for a reason their data do not show is of
// version 9: those pieces follow as a third trailing section (after the other two, empty or
// not); a record with notes of the length callback is of version 10: they follow, per piece as
// octets, as a fourth trailing section (after the other three, empty or not). A record without
// any of these keeps the form of version 7.
void ZuSerializeReassResult(CArchive& ar, CReassResult& result, BOOL legacy);
// Writes the result into a new blob (the caller's earlier blob is discarded); an empty result
// gives no blob and 0.
size_t ZuSaveReassResult(const CReassResult& result, std::vector<BYTE>& blob);
// Empties the result and reads a blob into it; length 0 succeeds with an empty result.
bool ZuLoadReassResult(CReassResult& result, const BYTE* data, size_t length, BOOL legacy);
// Converts the reassembly blob of an older trace record to the current form.
bool ZuConvertLegacyReassBlob(const BYTE* data, size_t length, std::vector<BYTE>& blob);

// The encoding-context split record (member values with the caller's encoding flags; the
// capture decoding passes 8, the generic form).
void ZuSerializeEncocoSplit(CArchive& ar, CZuPCO::CEncocoSplit& split, DWORD encFlags);
size_t ZuSaveEncocoSplit(const CZuPCO::CEncocoSplit& split, std::vector<BYTE>& blob, DWORD encFlags);
bool ZuLoadEncocoSplit(CZuPCO::CEncocoSplit& split, const BYTE* data, size_t length, DWORD encFlags);
