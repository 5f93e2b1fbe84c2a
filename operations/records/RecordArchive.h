// Archive pieces shared by the records of variables, assignments and operations: the version
// byte with its newer-version check, counted lists (the 999/1000 rule), value-path member lists
// and the type reference record of a generalized PDU type.
#pragma once

#include "datatypes/paths/ValPath.h"
#include "platform/Archive.h"
#include "stack/pdutypes/GnrlzdPDUType.h"

// Writes the current version, or reads one and raises CZuArchiveException 257 above it.
BYTE ZuSerializeVersion(CArchive& ar, BYTE current);
// The path's member names: count, then the names.
void ZuSerializePathMembers(CArchive& ar, CZuValPath& path);
// The type reference record: version 1, the PCO's identifier, the registered type's identifier
// (empty for a whole PCO or none). Reading looks both up in the current registry: an unknown PCO
// raises CZuArchiveException 258 (unless the identifier is empty and empty is allowed), an
// unknown type 256.
void ZuSerializeGnrlzdPDUType(CArchive& ar, CZuGnrlzdPDUType& type, bool allowEmpty);
