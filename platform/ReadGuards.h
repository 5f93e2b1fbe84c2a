// Guards of the readers of outside bytes: a count checked against the bytes that remain without
// forming its product with the element size, and the boundary at which whatever else goes wrong
// inside a reader becomes the reader's format error.
#pragma once

#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <exception>
#include <utility>

// Raises the end-of-file archive error unless count elements of at least elementBytes each
// remain. The count is compared with the remaining bytes divided by elementBytes: the product
// count * elementBytes of a count read from the bytes can wrap past 2^64 and pass any check.
void ZuEnsureRemaining(const CArchive& ar, ULONGLONG count, ULONGLONG elementBytes);

// Runs a reader of outside bytes and answers what it answers. The class library's exceptions
// pass unchanged; any other exception of the standard library that leaves the reader (an
// allocation that the bytes did not back, a length or an index out of range) becomes the archive
// error "bad index" with the file name given, the reader's format error, so that damaged input
// never ends the process.
template <class F> decltype(auto) ZuReadOutsideBytes(const char* fileName, F&& read)
{
    try {
        return std::forward<F>(read)();
    } catch (const CException&) {
        throw;
    } catch (const std::exception&) {
        AfxThrowArchiveException(CArchiveException::badIndex, fileName);
    }
}
