// Command and control ids as the program numbers them, and the toolkit's window ids: the toolkit
// takes ids below 0x7FFF as they are; larger ones (the framework's 0xE000 range, system commands
// from 0xF000, commands from 32768 on) get a reserved toolkit id each, the same one every time.
#pragma once

#include "platform/Types.h"

// The toolkit id of a program id.
int ZuToWxId(UINT id);
// The program id of a toolkit id (ids that were never mapped come back as they are).
UINT ZuFromWxId(int id);
