// String resources: compiled-in tables from id to text. Each subsystem registers the table it
// owns at start-up (or through a static registrar); LoadString-style calls look them up here.
#pragma once

#include "platform/Types.h"

struct ZuStringResource
{
    UINT id;
    const char* text;
};

// Registers a table; a later table wins for an id that two tables hold. The table must live
// for the whole process (a static array).
void ZuRegisterStringTable(const ZuStringResource* table, size_t count);

// The text of a string resource, or nullptr when no table holds the id.
const char* ZuFindStringResource(UINT id);

// Registers a static table when the translation unit that defines it is initialised.
struct ZuStringTableRegistrar
{
    template <size_t N> explicit ZuStringTableRegistrar(const ZuStringResource (&table)[N])
    {
        ZuRegisterStringTable(table, N);
    }
};
