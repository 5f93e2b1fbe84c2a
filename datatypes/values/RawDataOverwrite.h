// Switching a value between its normal encoding and raw data: the raw-data value is made from
// the value's current encoding by the stack model's "spoil" operation, which installs itself here.
#pragma once

#include "datatypes/model/DVKinds.h"

// Makes a new raw-data value (handed to the caller) from a value's current encoding.
using ZuSpoilFn = std::unique_ptr<CZuDV> (*)(const CZuDV* val);
// Installs the operation (null removes it); answers the one installed before.
ZuSpoilFn ZuSetSpoilHook(ZuSpoilFn fn);
ZuSpoilFn ZuGetSpoilHook();

// Replaces the value's normal encoding by raw data made from it; nothing when it already holds
// raw data. Raises a not-supported error while no spoil operation is installed.
void ZuOverwriteWithRawData(CZuDV* val);
