// The archive of operations: one operation record (version 14), the plain list and the versioned
// list of compiled blocks (version 3), with the upgrades that rewrite operations of older files
// (old kinds and argument layouts, and the setting names the engine's Settings tree had before).
#pragma once

#include "engine/records/UserVariables.h"

class CArchive;

// Stores or loads one operation; a loaded one is upgraded from its version. A version above the
// current raises CZuArchiveException 257, truncated data the end-of-file archive error.
void ZuSerializeUDVarOp(CArchive& ar, CZuEngineRecords::CUDVarOp& op);
// The plain list: the count, then the records (a large count is read record by record).
void ZuSerializeUDVarOps(CArchive& ar, CZuEngineRecords::CUDVarOps& ops);
// The versioned list of compiled blocks: a version byte, the plain list, a dropped string in
// versions 0 and 1, and the check-constraints split (ZuAddReceiveSideCheckConstraints) for
// versions below 3.
void ZuSerializeUDVarOpsVersioned(CArchive& ar, CZuEngineRecords::CUDVarOps& ops);

// The upgrades of an operation read at the given version (every step whose version range holds).
void ZuUpgradeUDVarOp(CZuEngineRecords::CUDVarOp& op, BYTE version);
