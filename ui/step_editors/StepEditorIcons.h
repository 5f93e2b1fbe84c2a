// The step editors' own icons (drawn by icons/make_icons.py): "Variables List..." (157),
// "Insert Element..." (201), the formula window (349) and the PCO column's header (315).
#pragma once

class wxTopLevelWindow;

// Registers them with the program's icon table once.
void ZuRegisterStepEditorIcons();
// Gives the window the icon id at 16 x 16 as its small icon (nothing for an unknown id).
void ZuSetSmallIcon(wxTopLevelWindow* window, unsigned iconId);
