// The SS7 subsystem-number map: per signalling link (and one shared entry) an ordered list of
// rules, each naming SCCP subsystem numbers in two lists and the protocol kinds that apply.
#pragma once

#include "decoding_settings/record/ByteStream.h"
#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"

// Inclusive ranges of subsystem numbers, two bytes (low, high) each; high 255 means "and up".
using CSsnList = CArrayEx<unsigned char>;

// Empties the list and appends the ranges of the text ("5-10, 145, 147-"); false at the first
// item that is not a number 0 to 255 (the ranges read before it stay).
bool ZuParseSsnList(CSsnList& list, const char* text);
// The text form: "%u", "%u-" (high 255) or "%u-%u", joined by ", ".
CString ZuFormatSsnList(const CSsnList& list);
// Adds one number, extending or joining neighbouring ranges (an ascending, merged list stays so).
void AddValue(CSsnList& list, int value);

// One rule.
struct ssn_map_unit
{
    CSsnList m_SsnList1;
    BYTE m_SsnList1Flag = 0;
    CSsnList m_SsnList2;
    BYTE m_SsnList2Flag = 0;
    int32_t m_Value1 = -1; // -1 = not set
    int32_t m_Value2 = -1;
    BYTE m_UserKind = 5;
    BYTE m_AppKindFlag = 1;
    BYTE m_AppKind = 0;
    BYTE m_Active = 1;

    bool operator==(const ssn_map_unit& o) const;

    // The stored form, version 2 written; versions 0 and 1 read. With a 20-byte legacy record
    // (older settings) the unit is converted from it and nothing is read from the stream.
    bool Serialize(CZuByteStream& stream, const BYTE* legacy = nullptr);
};

class t_ssn_map : public CArrayEx<ssn_map_unit>
{
public:
    // Appends the unit; answers its index.
    int64_t Add(const ssn_map_unit& unit) { return CArrayEx<ssn_map_unit>::Add(unit); }
    // Empties the map and, with fill, appends the 18 default rules.
    void SetDefaults(bool fill);
};
