// The row heights of the object-browser bar's splitter as the user's profile keeps them: one
// section per bar ("<section>-SCBar-<bar id>") with "Row0Height" and "Row1Height".
#pragma once

#include "platform/String.h"

#include <array>
#include <functional>

// Reads an integer value of a section (the default when absent) and writes one.
using ZuProfileIntReader = std::function<int32_t(const CString& section, const CString& entry, int32_t defaultValue)>;
using ZuProfileIntWriter = std::function<bool(const CString& section, const CString& entry, int32_t value)>;

CString ZuBarRowSection(const CString& section, int32_t barId);
CString ZuBarRowEntry(int row);

// The saved heights of both rows; without saved values a third and a seventh of the screen
// height; a negative value counts as 0.
std::array<int32_t, 2> ZuReadBarRowHeights(const CString& section, int32_t barId, int32_t screenHeight,
                                           const ZuProfileIntReader& read);
void ZuWriteBarRowHeights(const CString& section, int32_t barId, const std::array<int32_t, 2>& heights,
                          const ZuProfileIntWriter& write);
