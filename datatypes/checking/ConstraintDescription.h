// Descriptions of constraints in the words users see (tooltips, annotations, error 61220), and
// the one-line description of all constraint sets of a type.
#pragma once

#include "datatypes/checking/ConstraintAccess.h"

// Appends one piece, the description of the constraint (any kind), to the list.
void ZuDescribeDCInto(const CZuDC* dc, CZuFormattedList& out);
// The one-line description of a type's sets, last set first, separated by "; "; false with the
// empty text when one of the descriptions is a tree.
BOOL ZuGetSubtypeDescrLine(const CZuDTD* dtd, CString& text);
// The text of a single value as descriptions show it (display flags 0x40 and decorations).
CString ZuDescribeValText(const CZuDV* val);

// The values inside val that the constraint speaks about: val itself for most kinds; the
// operands' results for And, Or and Not; for inner constraints on members, each present named
// member (or what the member's own constraint yields for it).
void ZuEnumVals(const CZuDC* dc, std::vector<CZuDV*>& out, CZuDV* val);
