// The clipboard payload of copied variables ("CZuEngineCUDVars"): the variable set written by
// value (no handles between processes), and the bounded reader of a payload from anywhere.
#pragma once

#include "engine/records/UserVariables.h"

#include <cstddef>
#include <vector>

// Payloads above this size are not read.
constexpr size_t ZU_VARS_PAYLOAD_MAX = 64u << 20;

std::vector<BYTE> ZuStoreVarsPayload(const CZuEngineRecords::CUDVars& vars);
// Reads the variables of a payload; false (vars empty) for a payload that is damaged, too big or
// has bytes after the set.
bool ZuLoadVarsPayload(const BYTE* data, size_t size, CZuEngineRecords::CUDVars& vars);
