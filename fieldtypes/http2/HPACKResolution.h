// HPACK resolution of one header block's header field IEs (RFC 7541) against the static table
// and the dynamic table of a connection direction: the walk that the HTTP/2 headers PDU runs
// after its IEs were decoded. Each IE reads "Presentation", "Index", "Indexing", "Name" and
// "Value"; the direction's state holds "Dynamic Table", an array, oldest entry first, of
// {"Name": union of "Static Index" and "Literal", "Value"}.
#pragma once

#include "datatypes/datatypes.h"

#include <functional>
#include <vector>

namespace fieldtypes {

class CHPACKResolution
{
public:
    // The name of static entry 1 to 61 (empty for another index).
    using StaticNameFn = std::function<CString(int64_t)>;

    // Walks the IEs in wire order. conn: the direction's state that incremental indexing
    // appends to (null: nothing changes); table: the state whose dynamic table resolves
    // references (conn when null). resolved[i] receives "name = value" for a dynamic reference
    // the table holds, else stays empty. Answers false when a negative index ended the walk
    // (traced "WARNING: index < 0"); the caller's end-of-stream update and held error still follow.
    static bool Walk(const std::vector<CZuDVStructured*>& ies, CZuDVStructured* conn, const CZuDVStructured* table,
                     const StaticNameFn& staticName, std::vector<CString>& resolved);

    // The name of a dynamic table entry ("Literal" text, or the static entry of "Static Index").
    static CString EntryName(const CZuDV* entry, const StaticNameFn& staticName);
};

} // namespace fieldtypes
