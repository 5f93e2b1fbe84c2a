// The HPACK static table (RFC 7541 Appendix A): 61 entries of a header name and a value (empty
// in 47 of them), and the builder step that makes one header IE per entry, the shared
// literal-name IEs, the dynamic table size update and "other".
#pragma once

#include <cstdint>

struct CHPACKStaticEntry
{
    const char* name;
    const char* value; // "" for none
    const char* rule;  // the value rule of the HTTP grammar, or null
};

// Entries 1 to 61 at positions 0 to 60.
extern const CHPACKStaticEntry hpack_static_table[61];

// The entry text: the name, or the name, " = " and the value.
const char* HPACKStaticEntryText(int64_t index);
