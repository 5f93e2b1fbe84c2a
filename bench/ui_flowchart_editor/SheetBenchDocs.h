// The flowcharts the sheet view's benchmarks paint and edit.
#pragma once

#include "flowchart/document/DocSDL.h"

#include <cstddef>

// count blocks on sheets of up to 1,000 blocks each (Operations, Decision, State, Note and
// Process blocks in turn, in rows of 34 every third column and row), three connector segments
// below each block; every block shows noteBytes letters of text.
void ZuBenchBuildSheets(CZuDocSDL& doc, int32_t count, size_t noteBytes = 16);
