// Copying cells with their nodes and propagating the changes of a block edit, and the wiring of
// both (and of the cell texts) into the editing and compile layers.
#pragma once

#include "flowchart/texts/CellTexts.h"

// Installs CZuSDLNodes::CopyCell as the compile driver's importCell and the sheet editing's
// importCell, CZuSDL::PropagateEdit as the block editing's applyChanges and
// CZuSDLNodes::GetCellText as its getCellText; every other member of those hook sets stays.
void ZuInstallCellCopyHooks();
