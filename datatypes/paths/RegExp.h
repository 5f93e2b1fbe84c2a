// Regular expressions of value paths and member look-ups: the classic egrep syntax of glibc's
// <regex.h> (POSIX extended), matched anywhere in a name unless anchored. Compiled programs are
// shared by reference count and kept in a bounded process-wide cache keyed by the pattern text.
#pragma once

#include "platform/String.h"

#include <memory>
#include <regex.h>

class CZuRegExp
{
public:
    CZuRegExp(const CZuRegExp&) = delete;
    CZuRegExp& operator=(const CZuRegExp&) = delete;
    ~CZuRegExp();

    // A compiled program for the pattern from the cache (compiled on first request); null when
    // the pattern does not compile.
    static std::shared_ptr<const CZuRegExp> Get(const char* pattern);
    // The number of programs compiled so far (each pattern text is compiled once while cached).
    static int64_t GetCompileCount();

    bool Match(const char* text) const;
    const CString& GetPattern() const { return m_strPattern; }

private:
    explicit CZuRegExp(const char* pattern);
    regex_t m_re{};
    bool m_bValid = false;
    CString m_strPattern;
};

// Whether a pattern from outside stays within the bounds that keep compiling and matching it
// cheap: at most kZuRegExpMaxLength characters, no quantifier stacked on another ("a++"), no
// back-reference, at most kZuRegExpMaxNesting open groups, and a program that repetition does not
// blow up (every atom weighs one, repeated atoms and groups weigh the most copies that the engine
// makes of them; the whole pattern at most kZuRegExpMaxWeight). A pattern outside these bounds is
// treated as one that does not compile.
constexpr size_t kZuRegExpMaxLength = 1024;
constexpr int32_t kZuRegExpMaxNesting = 32;
constexpr int64_t kZuRegExpMaxWeight = 4096;
bool ZuIsBoundedRegExp(const char* pattern);

// Whether a step is one of the two match-all steps ".*" and ".+".
bool ZuIsMatchAllStep(const char* step);
