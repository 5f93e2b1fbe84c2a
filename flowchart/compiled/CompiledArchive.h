// The definitions block at the head of a flowchart file (the compiled part) and the archive
// records of its lists, with the version history that the readers accept. The nested forms that
// belong to the variables, assignments, operations, PDU types and packet trees are installed as
// hooks by the subsystems that own them.
#pragma once

#include "engine/records/CompiledRecords.h"
#include "flowchart/model/SDL.h"

class CZuPCO;

// The current versions that the writers use.
constexpr BYTE ZU_COMPILED_BLOCK_VERSION = 10;

struct ZuCompiledArchiveHooks
{
    void (*pduTypes)(CArchive& ar, CZuGnrlzdPDUTypes& types) = nullptr;
    // One PDU type in its legacy form (loading only).
    void (*legacyPDUType)(CArchive& ar, CZuGnrlzdPDUType& type) = nullptr;
    // One PCO reference (a PDU type record naming the whole PCO).
    void (*pco)(CArchive& ar, CZuPCO*& pco) = nullptr;
    void (*asses)(CArchive& ar, CZuEngineRecords::CUDVarAsses& asses) = nullptr;
    void (*opsVersioned)(CArchive& ar, CZuEngineRecords::CUDVarOps& ops) = nullptr;
    void (*opsPlain)(CArchive& ar, CZuEngineRecords::CUDVarOps& ops) = nullptr;
    // The check-constraints split of operation lists read from old process blocks.
    void (*splitChecks)(CZuEngineRecords::CUDVarOps& ops) = nullptr;
    void (*vars)(CArchive& ar, CZuEngineRecords::CUDVars& vars) = nullptr;
    void (*textIncludeGroups)(CArchive& ar, CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& groups) = nullptr;
    // A legacy text-include list, read and discarded.
    void (*legacyTextIncludes)(CArchive& ar) = nullptr;
    void (*pduTree)(CArchive& ar, CZuObjectPDUTree& tree) = nullptr;
};
// Installs the hooks; members left null take their defaults (the operations subsystem's forms of
// assignment lists, operation lists, variable sets and text includes; the stack model's forms of
// PDU types, PCO references and packet trees).
ZuCompiledArchiveHooks ZuSetCompiledArchiveHooks(const ZuCompiledArchiveHooks& hooks);
const ZuCompiledArchiveHooks& ZuGetCompiledArchiveHooks();

// Raises the archive exception of a version newer than the reader knows.
[[noreturn]] void ZuThrowNewerVersion(CArchive& ar);

// The records (each stores or loads by the archive's direction).
void ZuSerializeCellCoords(CArchive& ar, CZuSDLCellCoords& c);
void ZuSerializeCompiledState(CArchive& ar, CZuSDLCompiledState& s);
// n1 holds a Decision's split index, n2 the bits 1 (Timeout blocks under the cell) and 2 (Receive
// blocks without keys), nMark the break-point flag, ints the key-set indexes.
void ZuSerializeCompiledCell(CArchive& ar, CZuSDLCompiledCell& c);
// n1 the flags (bit 0 global), n2 the duration in ms.
void ZuSerializeCompiledTimer(CArchive& ar, CZuSDLCompiledTimer& t);
void ZuSerializeDecodeParms(CArchive& ar, CZuSDLMsgDecodeParmsAndFilters& p);
void ZuSerializeCompiledOnProcess(CArchive& ar, CZuSDLCompiledOnProcess& p);
// The base node; oldName receives the name that versions below 4 keep here (null: dropped).
void ZuSerializeNode(CArchive& ar, CZuSDLNode& node, CString* oldName = nullptr);
void ZuSerializeNodeInt(CArchive& ar, CZuSDLNodeInt& node);
