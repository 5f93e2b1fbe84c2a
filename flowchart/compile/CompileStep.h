// The compile step: turns the blocks placed on the sheets (with the successors the connection
// computation worked out) into the compiled part that the run-time kernel walks.
//
// What the kernel gets:
// - one compiled cell per placed block that takes part in a run (Notes, References and palette
//   tools do not: the connection computation already joined the lines through References); cells
//   are numbered sheet by sheet in placement order, located at the block's grid cell;
// - a State block drawn with an input only becomes a Nextstate cell (kind 32) whose successors
//   are the State cells of its state; every other State block is a State cell (kind 33);
// - one compiled state per state node, with the any-state flag and its exclusions; a state's cell
//   list holds its own State cells and those of every any-state that does not exclude it (the
//   default state takes no any-state blocks);
// - per Send block a compiled message, per Receive block a receive record with its decode
//   parameter set (and, when it compares instance keys, a shared key set), per Trigger or Delay a
//   process record, per Decision and Operations block its operation list, one timer per timer
//   node; Execute Procedure operations name the compiled Start Procedure cell of their procedure;
// - per cell the flags of the blocks that wait under it (bit 0 Timeout, Trigger or Delay; bit 1 a
//   Receive without instance keys) and the key sets of the keyed Receive blocks under it.
// Faults are reported through the include context's log callback as error events at the
// block's position; the compile then fails and leaves the compiled mark clear. Among them are the
// faults of a damaged drawing that a run would otherwise take for the end of the flow: a
// placement that names no block of the flowchart (also on an included flowchart's sheets), a
// block of a kind no block has, a Reference without its reference, and a line drawn from the
// exit of a block that the run reaches which leads to no block.
#pragma once

#include "flowchart/compile/CompileDriver.h"

// The compile step in the form of the driver's hook; answers 1 on success, 0 after reporting.
int32_t ZuCompileSDL(CZuSDLNodes& nodes, CZuSDLVars& defs, const CArrayEx<CString>& incPaths,
                     CArrayEx<CZuSDLSheet>& sheets, const ZuIncludeContext& ctx, CZuSDL& model,
                     const CString& documentPath, const CString& secondPath);
