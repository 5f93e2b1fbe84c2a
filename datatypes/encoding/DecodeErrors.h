// The error list of the decode entry that is running on this thread: a value whose own decoding
// records an error and goes on (a lenient text value whose grammar rejects its text) adds it to
// the list of the decoding that reached it, also from below codecs that call their members without
// a list. Null outside a decode entry and inside one called without a list.
#pragma once

#include <cstdint>
#include <memory>

class CExceptionEx;
class CZuDV;
class CZuExceptions;

namespace zu_detail {
inline thread_local CZuExceptions* t_pDecodeErrors = nullptr;
}

inline CZuExceptions* ZuGetDecodeErrors()
{
    return zu_detail::t_pDecodeErrors;
}

// Makes a decode entry's list the current one for its lifetime.
class CZuDecodeErrorsScope
{
public:
    explicit CZuDecodeErrorsScope(CZuExceptions* errors) : m_pSaved(zu_detail::t_pDecodeErrors)
    {
        zu_detail::t_pDecodeErrors = errors;
    }
    ~CZuDecodeErrorsScope() { zu_detail::t_pDecodeErrors = m_pSaved; }
    CZuDecodeErrorsScope(const CZuDecodeErrorsScope&) = delete;
    CZuDecodeErrorsScope& operator=(const CZuDecodeErrorsScope&) = delete;

private:
    CZuExceptions* m_pSaved;
};

// An error that a value raises once its own decoding is complete (a checksum that does not
// match), when that value is the one a decode entry with a list decodes: the entry keeps it in
// its list just as it keeps the thrown error, without unwinding the decoding. The error gets the
// value's path as a thrown one would. False when it must be thrown instead (another value, a
// nested level, no list, an error the entry does not keep, one error deferred already).
bool ZuDeferEntryValueError(const CZuDV* val, CExceptionEx& e);
// Whether ZuDeferEntryValueError would keep an error of this code that val raises; then
// ZuKeepEntryValueError keeps one made on the heap as it is, without the copy.
bool ZuCanDeferEntryValueError(const CZuDV* val, int32_t code);
void ZuKeepEntryValueError(const CZuDV* val, std::unique_ptr<CExceptionEx> e);
