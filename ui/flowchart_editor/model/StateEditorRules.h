// The state editor's rules without the toolkit: which states its exclusion list offers (every
// state that is not ANY, the edited one left out), which are checked, and the exclusion list its
// OK stores; the Note editor's back-colour rule.
#pragma once

#include "flowchart/model/SDL.h"

#include <vector>

struct CZuExclusionEntry
{
    CTID state;
    CString name;
    bool checked = false;
};

// The entries of the exclusion list for the edited state: the states of the list in order,
// without ANY states and without the edited state; checked when the edited state is ANY and
// excludes it.
std::vector<CZuExclusionEntry> ZuExclusionEntries(const CZuTIDArray<CZuSDLNodeInt>& states,
                                                  const CZuTIDArray<CZuSDLState>& infos, const CTID& edited);
// The exclusion list OK stores: every checked entry, whatever the type.
std::vector<CTID> ZuCheckedExclusions(const std::vector<CZuExclusionEntry>& entries);
// The exclusion list is enabled exactly for an ANY state.
inline bool ZuExclusionListEnabled(int32_t type)
{
    return type == 2;
}

// The Note editor's "Back Color..." on OK: the colour becomes the fill and "Transparent" clears.
inline void ZuNoteTakeBackColour(int32_t& backColour, bool& transparent, int32_t chosen)
{
    backColour = chosen;
    transparent = false;
}
