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

// Whether a step is one of the two match-all steps ".*" and ".+".
bool ZuIsMatchAllStep(const char* step);
