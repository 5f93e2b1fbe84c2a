// Guards of the readers of outside bytes: a count checked against the bytes that remain without
// forming its product with the element size.
#pragma once

#include "platform/Archive.h"
#include "platform/Exceptions.h"

// Raises the end-of-file archive error unless count elements of at least elementBytes each
// remain. The count is compared with the remaining bytes divided by elementBytes: the product
// count * elementBytes of a count read from the bytes can wrap past 2^64 and pass any check.
void ZuEnsureRemaining(const CArchive& ar, ULONGLONG count, ULONGLONG elementBytes);
