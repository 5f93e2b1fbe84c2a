// The Output pane's instance filter: a formula over the name "Instance" (the instance number of
// a line's event), the texts the filter commands make from a set of instance numbers, and which
// event kinds each output detail level shows when the rows are filled again.
#pragma once

#include "engine/records/Formula.h"

#include <cstdint>
#include <vector>

// The name the filter's formula uses for a line's instance number.
constexpr const char* kZuInstanceName = "Instance";

// The filter text that keeps the instances of sorted (ascending, distinct): a range test for a
// run of three or more, "-1 or a range" for -1 followed by a run of three or more, else one
// equality per number joined by " | ". Empty for an empty list.
CString MakeInstanceFilterText(const std::vector<int32_t>& sorted);
// The text that hides the instances of sorted, combined with the current filter when one is set.
CString MakeExcludeFilterText(const std::vector<int32_t>& sorted, const CString& current);

// Checks a filter text and compiles it into formula: an empty text is valid; a whole decimal
// number not below -1 is first rewritten to "Instance == n"; the text is then parsed with
// "Instance" (in any case, a plain value, an integer) as the only name. Answers whether it is
// valid; error gets the parser's text.
bool CheckFilterText(CString& text, CFormula& formula, CString& error);

class CZuInstanceFilter
{
public:
    // Sets the filter text (empty: no filter) after CheckFilterText, so "5" is kept as
    // "Instance == 5". A text that is not valid leaves the filter as it was and answers false
    // with the reason.
    bool Set(const CString& text, CString* error = nullptr);
    // Whether a line of the instance passes (true without a filter; false when the formula's
    // value is not a number other than 0).
    bool Accepts(int32_t instance) const;
    bool IsSet() const { return !m_strText.IsEmpty(); }
    const CString& GetText() const { return m_strText; }

private:
    CString m_strText;
    CFormula m_formula;
};

// Whether events of the kind are shown at the output detail level (-1 disabled to 8 packets-);
// flowchart: the program run is a flowchart.
bool ZuKindVisibleAtLevel(int64_t kind, int32_t level, bool flowchart);
