// The batch recompile without windows: each flowchart of a list read, compiled in the batch mode
// and written back when the compile changed its compiled part, with a line per file, a summary,
// and Stop between two files.
#pragma once

#include "app/core/FindInFiles.h"

class CZuRunDriver;
class IZuRunEngine;

struct CZuRecompileResult
{
    int32_t processed = 0;
    int32_t rewritten = 0;
    bool allWell = true;
    bool stopped = false;
};

// Every file below the folder, all subfolders included (links to folders are not followed).
CArrayEx<CString> ZuListFilesToRecompile(const CString& folder);

// Recompiles the flowcharts of the list (other files are skipped without a line) with the run
// state recompiling (1), polling the driver with 0x82 before each file (the answer 2 ends the
// batch); lines go to output. A changed file is written to a temporary file in its folder and
// renamed over the original, so a failed write leaves the original as it was. The state is idle
// (3) afterwards.
CZuRecompileResult ZuRecompileFiles(const CArrayEx<CString>& paths, CZuRunDriver& driver, IZuRunEngine& engine,
                                    IZuFindOutput& output);

// Writes the model to path through a temporary file in the same folder, renamed over path on
// success; false with the reason otherwise (path untouched).
bool ZuWriteFlowchartReplacing(class CZuSDL& model, const CString& path, CString& reason);
