// The step editors' own icons (drawn by icons/make_icons.py): "Variables List..." (157),
// "Insert Element..." (201), the formula window (349) and the PCO column's header (315).
#pragma once

// Registers them with the program's icon table once.
void ZuRegisterStepEditorIcons();
