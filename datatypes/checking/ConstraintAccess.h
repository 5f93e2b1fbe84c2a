// Small accessors that checking, conforming and describing constraints share: the size of a
// sized value, members of membered values by index, bounds of an integer constraint set, and the
// joiner of description pieces.
#pragma once

#include "datatypes/model/DVKinds.h"
#include "foundation/text/Formatted.h"

// The size of a value: elements of an array, bits of a bit string, octets of an octet string,
// characters of a character string, arcs of an object identifier; 0 for other kinds.
int64_t ZuGetValSize(const CZuDV* val);

// The smallest number that an integer constraint set permits (single values, ranges that all
// have a lower bound, contained sets); false when it implies none.
BOOL ZuGetSmallestNumber(const CZuDCHeterogenous1<CZuDVInteger, CZuDCIntRange>& set, int64_t& n);

// The value of member idx of a structured or union value (null when absent).
CZuDV* ZuGetMbrVal(const CZuDV* val, int32_t idx);
// Makes member idx present (a union chooses that alternative); answers the member value.
CZuDV* ZuCreateMbrVal(CZuDV* val, int32_t idx);
// Removes member idx: an optional member of a structure goes; a mandatory or conditional one
// raises 61249 and a union alternative 61303.
void ZuRemoveMbrVal(CZuDV* val, int32_t idx);

// The description of a constraint as one piece (empty when it describes nothing).
CZuFormatted ZuDescribeDC(const CZuDC* dc);

// Joins description pieces: empty pieces are skipped; plain pieces become one text (each
// preceded by the prefix, separated by the separator, in parentheses when asked and more than
// one); otherwise a tree, labelled pieces reading "label = text" or "label #n = text".
CZuFormatted ZuJoinDescriptions(const std::vector<CZuFormatted>& pieces, const char* prefix, const char* label,
                                bool parenthesise, const char* separator);
// Joined with an empty prefix and label, no parentheses.
inline CZuFormatted ZuJoinDescriptions(const std::vector<CZuFormatted>& pieces, const char* separator)
{
    return ZuJoinDescriptions(pieces, "", "", false, separator);
}

// The text of an integer range: "MIN"/"MAX" for missing bounds, "<" at excluded bounds, the
// bound alone for a closed range of one number.
CString ZuFormatIntRange(const CZuRangeInt& r);
// The text of one bound of a character range: 'c' for printable codes below 256, else '\XX'.
CString ZuFormatCharBound(DWORD code);
