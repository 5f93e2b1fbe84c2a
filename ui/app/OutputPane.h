// The Output pane in the main frame's Output bar: registered before the frame is made.
#pragma once

void ZuRegisterOutputPane();
