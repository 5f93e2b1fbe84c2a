// The uniform view of the children of a value: its sub-value places (members, the extension
// place, alternatives, elements with the free place after them, the possible types of an Any,
// the trailing stray data) with their names in display and script form, presence, optional
// and extension states, member attributes, and making a place present or absent.
#pragma once

#include "datatypes/model/DVKinds.h"

int32_t ZuPlaceCount(const CZuDV* val);
// The name of place idx (0 .. count-1): display form ("[raw data]", "...extensions", "[3]") or
// script form ("raw_data_", "extensions_", "[3]").
CString ZuPlaceName(const CZuDV* val, int32_t idx, BOOL display);
int32_t ZuPlaceIdxByName(const CZuDV* val, const char* name);
// What is present at the place, or null (a negative array index raises DISP_E_BADINDEX).
CZuDV* ZuPlaceAt(const CZuDV* val, int32_t idx);
CZuDTD* ZuPlaceDTD(const CZuDV* val, int32_t idx);
BOOL ZuIsPlaceOptional(const CZuDV* val, int32_t idx);
BOOL ZuIsAbsentExtension(const CZuDV* val, int32_t idx);
BOOL ZuIsPlaceConditional(const CZuDV* val, int32_t idx);
BOOL ZuIsPlaceControlling(const CZuDV* val, int32_t idx);
BOOL ZuIsPlaceHidden(const CZuDV* val, int32_t idx);
CZuDV* ZuPlaceDefault(const CZuDV* val, int32_t idx);
// For a conditional member: "\"<controlling member>\" <condition>" ("..." for an empty condition).
CString ZuPlacePresenceCond(const CZuDV* val, int32_t idx);
// The first and last index a walk visits.
int32_t ZuFirstPlaceIdx(const CZuDV* val);
int32_t ZuLastPlaceIdx(const CZuDV* val);
// Makes a place present or absent; false with a message when an array size forbids it.
BOOL ZuSetPlacePresence(CZuDV* val, int32_t idx, BOOL present, CString* message);
// Appends every present sub-value, depth first.
void ZuCollectSubVals(const CZuDV* val, std::vector<CZuDV*>& out);

// Octet strings above 16 octets: the "%d octets: " prefix and one line per 16 octets.
BOOL ZuHasLongText(const CZuDV* val, int32_t* prefixLen, int32_t* lineCount);
BOOL ZuGetLongText(const CZuDV* val, CString* prefix, std::vector<CString>* lines);

// Raw data: whether the value or a present sub-value holds raw data; each such raw-data value is
// appended when out is given (without out the walk ends at the first).
BOOL ZuCollectRawData(const CZuDV* val, std::vector<CZuDV*>* out);
// Whether raw data may replace the value: not for a structure's extension value, nor below an
// ancestor that holds raw data.
BOOL ZuCanHoldRawData(const CZuDV* val);
void ZuRemoveRawData(CZuDV* val);
// The sender options of the value, made through its descriptor on first need and kept.
CZuDTD::CXSenderOpts* ZuGetOrMakeXSenderOpts(CZuDV* val);

// The kind name of a value: the descriptor's, but for character, bit and octet strings the part
// of the display text before its first ":" (an octet string "3 octets").
CString ZuValKindName(const CZuDV* val);

// Appends the skeleton of the value's present places under node: one child per present place,
// each with the sub-value's own skeleton below it (values/ValueSkeleton).
void ZuBuildSkeleton(const CZuDV* val, CZuDV::CSkeletonNode& node);
