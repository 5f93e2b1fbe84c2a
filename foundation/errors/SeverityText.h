// Captions and default icons of the workbench's message boxes.
#pragma once

#include "platform/MessageBoxStyles.h"
#include "platform/Types.h"

// The caption word of a message box by its icon (bits 4 to 7 of the style): 0x10 "Error",
// 0x30 "Warning", 0x40 "Information", anything else "Attention".
const char* ZuGetSeverityText(UINT style);

// Adds the default icon to a style that has none: the warning icon for OK and OK/Cancel, the
// question icon for Yes/No/Cancel and Yes/No; other button sets stay without icon.
void ZuAddDefaultIcon(UINT& style);
