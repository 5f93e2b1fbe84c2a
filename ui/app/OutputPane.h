// The Output pane in the main frame's Output bar and the Watch pane beside it, following the
// Output pane's filter and fed by the run driver's steps: registered before the frame is made.
#pragma once

void ZuRegisterOutputPane();
