// Word-wrapped text layout shared by the screen, print and recording painters: the lines a text
// breaks into at a width, with a word too wide for a line cut and ended with "...".
#pragma once

#include "ui/flowchart_editor/model/Painter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Breaks the text at spaces and line breaks so that every line fits the width as measured;
// with wordEllipsis a word wider than the width is cut to fit with "..." appended.
std::vector<std::string> ZuWrapText(const std::string& text, int32_t width,
                                    const std::function<int32_t(const std::string&)>& measure, bool wordEllipsis);

// The lines of a text laid out in a rectangle width by the painter flags: broken at words with
// the word-break flag (cut words ending "..." with the word-ellipsis flag), else one line.
std::vector<std::string> ZuLayoutLines(const std::string& text, int32_t width, uint32_t flags,
                                       const std::function<int32_t(const std::string&)>& measure);
// The lines joined with line breaks.
std::string ZuJoinLines(const std::vector<std::string>& lines);

// Where line index of a laid-out text starts in the rectangle: lines one under the other from
// its top, each placed left, centred or right by the alignment flags.
ZuIPoint ZuLinePosition(const ZuIRect& r, uint32_t flags, int32_t lineWidth, int32_t index, int32_t lineHeight);
