// The script engine's library: folders and language descriptors, reserved words, records,
// registered functions, the engine object, the Settings tree with the natives, reception, the
// values of user variables, formula identifiers as operands, and the queries on the records.
#pragma once

#include "engine/automation/UDVarVals.h"
#include "engine/core/Engine.h"
#include "engine/core/TimerQueue.h"
#include "engine/folders/Folders.h"
#include "engine/functions/FunRegistry.h"
#include "engine/queries/Queries.h"
#include "engine/receive/ReceiveRules.h"
#include "engine/records/CompiledRecords.h"
#include "engine/records/Formula.h"
#include "engine/records/UserVariables.h"
#include "engine/resolve/Resolve.h"
#include "engine/settings/NativeDTReg.h"
#include "engine/words/ClassifyIdentifier.h"
#include "engine/words/ReservedWords.h"
#include "stack/pdutypes/GnrlzdPDUType.h"
