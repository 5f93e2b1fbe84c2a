// The script engine's library: folders and language descriptors, reserved words, records,
// registered functions, the engine object, the Settings tree with the natives, reception.
#pragma once

#include "engine/folders/Folders.h"
#include "engine/functions/FunRegistry.h"
#include "engine/records/CompiledRecords.h"
#include "engine/records/Formula.h"
#include "engine/records/PDUTypeFilter.h"
#include "engine/records/UserVariables.h"
#include "engine/words/ReservedWords.h"
