// The model block of the flowchart stream: the node store, its cell and node records, the sheet
// records with their grids and intersections, the parts that only undo snapshots carry, and the
// upgrades of old models after reading.
#pragma once

#include "flowchart/model/SDL.h"

// The current versions that the writers use.
constexpr BYTE ZU_SDL_MODEL_VERSION = 3;
constexpr BYTE ZU_SDL_NODES_VERSION = 7;
constexpr BYTE ZU_SDL_CELL_VERSION = 5;
constexpr BYTE ZU_SDL_NODE_VERSION = 4;
constexpr BYTE ZU_SDL_SHEET_VERSION = 4;

// The archive forms of the sequence actions that nodes embed: the file's own records
// (flowchart/file/ActionRecords.h) unless the step editors install theirs. A hook set to null
// raises the framework's not-supported exception when a node of that kind is written or read.
struct ZuSDLActionArchiveHooks
{
    void (*process)(CArchive& ar, CZuMSActionProcess& action) = nullptr;
    // Reading also rebuilds the action's derived lookup data.
    void (*receive)(CArchive& ar, CZuMSActionReceive& action) = nullptr;
    void (*send)(CArchive& ar, CZuMSActionSend& action) = nullptr;
};
// Installs the hooks; returns the previous set.
ZuSDLActionArchiveHooks ZuSetSDLActionArchiveHooks(const ZuSDLActionArchiveHooks& hooks);

// The process-wide undo-snapshot flag: while it is set, the stream also carries the included
// definitions and the included models. The sheet view sets it around its snapshots.
void ZuSetSDLUndoSnapshot(bool on);
bool ZuIsSDLUndoSnapshot();

// The records (each stores or loads by the archive's direction).
void ZuSerializeSDLCellOnSheet(CArchive& ar, CZuSDLCellOnSheet& pos);
void ZuSerializeSDLIntersection(CArchive& ar, CZuSDLSegmentsIntersection& is);
void ZuSerializeSDLSheet(CArchive& ar, CZuSDLSheet& sheet);
void ZuSerializeSDLState(CArchive& ar, CZuSDLState& state);
void ZuSerializeSDLNodeOnProcess(CArchive& ar, CZuSDLNodeOnProcess& node);
void ZuSerializeSDLNodeOperations(CArchive& ar, CZuSDLNodeOperations& node);
void ZuSerializeSDLNodeDecision(CArchive& ar, CZuSDLNodeDecision& node);
void ZuSerializeSDLNodeReceive(CArchive& ar, CZuSDLNodeReceive& node);
void ZuSerializeSDLNodeSend(CArchive& ar, CZuSDLNodeSend& node);
// The included-definitions part of an undo snapshot.
void ZuSerializeSDLIncludeDefs(CArchive& ar, CZuSDLVars& defs);
// The upgrades of a model read with an older model version.
void ZuUpgradeSDL(CZuSDL& model, BYTE version);
// Reads a flowchart file into a model (the framework's file and archive errors on failure).
void ZuLoadSDLFile(const CString& path, CZuSDL& model);
