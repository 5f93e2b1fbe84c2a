// The plain-text report of a flowchart (the Export command): the table of blocks, one section
// per kind of node and the user variables, written as a block text file.
#pragma once

#include "flowchart/model/SDL.h"
#include "foundation/blocktext/BlockTextFile.h"

// The open mode of the report: write, no reference file, no format-version line.
constexpr UINT ZU_TEXT_REPORT_OPEN_MODE =
    CZuBlockTextFile::modeWrite | CZuBlockTextFile::modeNoReference | CZuBlockTextFile::modeNoFormatVersion;

// The export step: opens the path, recomputes the connections of the model's cells, writes the
// report and closes the file. A failure to open or to write is shown in an error message box
// (standard error without a user interface) and answers false; nothing is thrown.
bool ZuExportFlowchartText(CZuSDL& model, const char* path);

// Installs the report as the block editing's openReport, writeReport and closeReport; every
// other member of that hook set stays.
void ZuInstallTextReportHooks();
