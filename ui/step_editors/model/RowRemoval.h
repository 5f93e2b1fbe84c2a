// Removing the rows a user selected from the records behind a list: the selection holds row
// indexes, so the records go from the last selected one to the first, and every index still
// names the record it named when the selection was read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Records: a CArrayEx-like array (GetSize, RemoveAt). Removes the records at the selected indexes (in any order,
// repeats and indexes outside the records ignored); answers how many were removed.
template <class Records> int32_t ZuRemoveSelectedRows(Records& records, std::vector<int32_t> selected)
{
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    int32_t removed = 0;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const int64_t at = *it;
        if (at < 0 || at >= static_cast<int64_t>(records.GetSize())) continue;
        records.RemoveAt(at);
        ++removed;
    }
    return removed;
}
