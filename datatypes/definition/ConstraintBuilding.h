// Filling constraint sets while definitions are built: permitted values, sizes, character
// ranges and alphabets, component lists and table record sets. Nothing is sorted or merged:
// parts keep the order of the calls.
#pragma once

#include "datatypes/checking/SetVisitor.h"

// Appends a new value of the same descriptor holding a deep copy of the given one (owned).
void ZuAddValCopy(CZuDCSingleVal& sv, const CZuDV* val);
// Appends every value of the list in order (referenced, as AddVal holds them).
void ZuAddVals(CZuDCSingleVal& sv, const std::vector<CZuDV*>& vals);
// Appends a range unchanged.
void ZuAddRangeUnsorted(CZuRangeSetInt& set, const CZuRangeInt& range);
// A closed range whose bounds are equal becomes that single size; other ranges are appended.
void ZuAddSizeRange(CZuDCSize& size, const CZuRangeInt& range);
// The last set of an integer descriptor's explicit sets; a first empty set when there is none.
CZuDCInteger* ZuGetLastEntry(CZuDCIntegerSubtypeable& list);

// Permitted alphabets.
void ZuAppendAlphabet(CZuDCAlphabetAlt& alt, const CZuDCAlphabetAlt& other);
// Replaces the code ranges by the runs of lo..hi that they do not cover, ascending.
void ZuInvertRanges(CZuDCAlphabetAlt& alt, DWORD lo, DWORD hi);
// Appends a copy of the alternative; answers its index.
int32_t ZuAddAlphabet(CZuDCAlphabet& alphabet, const CZuDCAlphabetAlt& alt);

// Component lists: presence 0 present, 1 absent, 2 optional, 3 not stated.
void ZuAddComponentEntry(CZuDCInnerMultiple::CComponents& list, const char* name, int32_t presence,
                         std::shared_ptr<CZuDC> constraint);
// The member at the end of a path of member names: present, the inner levels partial lists.
void ZuAddComponentPath(CZuDCInnerMultiple::CComponents& list, const std::vector<CString>& path,
                        std::shared_ptr<CZuDC> constraint);
void ZuAddComponentPath(CZuDCInnerMultiple::CComponents& list, const std::vector<CString>& path, int64_t number);
inline void ZuAddConstraintOnly(CZuDCInnerMultiple::CComponents& list, const char* name,
                                std::shared_ptr<CZuDC> constraint)
{
    ZuAddComponentEntry(list, name, CZuDCInnerMultiple::unconstrained, std::move(constraint));
}
// Appends a copy of the list with the given mode.
void ZuAddComponent(CZuDCInnerMultiple& inner, int32_t mode, const CZuDCInnerMultiple::CComponents& list);

// Appends an object set to a table part; the descriptor that owns the part names the values of
// the part's column (table-column operation).
void ZuAddTableSet(CZuDCSimpleTable& table, CZuIOSet* set);
