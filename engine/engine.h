// The script engine's library: folders and language descriptors, reserved words, records,
// registered functions, the engine object, the Settings tree with the natives, reception.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/TimerQueue.h"
#include "engine/folders/Folders.h"
#include "engine/functions/FunRegistry.h"
#include "engine/receive/ReceiveRules.h"
#include "engine/records/CompiledRecords.h"
#include "engine/records/Formula.h"
#include "engine/records/UserVariables.h"
#include "engine/settings/NativeDTReg.h"
#include "engine/words/ReservedWords.h"
#include "stack/pdutypes/GnrlzdPDUType.h"
