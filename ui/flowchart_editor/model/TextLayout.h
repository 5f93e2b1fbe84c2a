// Word-wrapped text layout shared by the screen, print and recording painters: the lines a text
// breaks into at a width, with a word too wide for a line cut and ended with "...".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Breaks the text at spaces and line breaks so that every line fits the width as measured;
// with wordEllipsis a word wider than the width is cut to fit with "..." appended.
std::vector<std::string> ZuWrapText(const std::string& text, int32_t width,
                                    const std::function<int32_t(const std::string&)>& measure, bool wordEllipsis);
