// The regular expressions of the formula language (Boost.Regex, Perl syntax).
#pragma once

#include "platform/String.h"

#include <boost/regex.hpp>

// The longest pattern accepted: patterns come from flowchart files.
constexpr int ZU_MAX_REGEX_PATTERN = 4096;

// Compiles the pattern: 1 on success; 0 on a syntax error (or a pattern beyond the length limit),
// with the library's text in outError when given.
int32_t ZuCompileRegex(CString pattern, boost::regex& outRegex, CString* outError);
