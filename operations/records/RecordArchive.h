// Archive pieces shared by the records of variables, assignments and operations: the version
// byte with its newer-version check, counted lists (the 999/1000 rule) and value-path member
// lists.
#pragma once

#include "datatypes/paths/ValPath.h"
#include "platform/Archive.h"
#include "stack/pdutypes/GnrlzdPDUType.h"
#include "stack/persist/ValueRecords.h"

// Writes the current version, or reads one and raises CZuArchiveException 257 above it.
BYTE ZuSerializeVersion(CArchive& ar, BYTE current);
// The path's member names: count, then the names.
void ZuSerializePathMembers(CArchive& ar, CZuValPath& path);
// The type reference record of a generalized PDU type is the stack model's
// (ZuSerializeGnrlzdPDUType).
