// Assignment for the script engine: a full copy made while the value's change notification is
// suspended, without a change mark at the end.
#pragma once

#include "datatypes/model/DV.h"

// Copies the source into the value (CopyFrom with the full-copy flag) under a change guard that
// does not mark the value changed at the end; answers the value.
CZuDV* ZuAssignUnguarded(CZuDV* val, const CZuDV* src);
