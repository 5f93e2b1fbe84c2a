// The outside works that the program uses, as the About box lists them: a fixed table built once,
// on first request, and kept for the life of the process.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"

// One credited work.
struct CSoftwareCredit
{
    CString title;       // as shown; library names in single quotes
    CString titleLink;   // web page of the work
    CString author;      // author or owner
    CString authorLink;  // web page of the author
    CString licence;     // empty when no licence is named
    CString licenceLink; // web page of the licence text
    CString note;        // "modified" for works used in a modified form, else empty
};

// The credits, in the About box's order (read-only use).
const CArrayEx<CSoftwareCredit>& ZuGetSoftwareCredits();
