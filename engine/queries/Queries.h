// Queries on variables, assignments and operations (their members are declared with the records
// in engine/records/UserVariables.h) and the hash of a flowchart-object identifier.
#pragma once

#include "engine/records/UserVariables.h"
#include "platform/Automation.h"

// The hash of a flowchart-object identifier (16 bytes laid out as a GUID) for hash maps: a
// Park-Miller step over the sum of its first three 32-bit words.
uint32_t ZuHashTID(const GUID& id);
