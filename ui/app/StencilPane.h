// The frame's "Elements" bar: the block palette of the flowchart editor.
#pragma once

// Registers the palette as the bar's pane (before the frame is made).
void ZuRegisterStencilPane();
