// The data-type system: type descriptors, values, constraints and the definition-building calls.
#pragma once

#include "foundation/foundation.h"

#include "datatypes/model/Constraint.h"
#include "datatypes/model/ConstraintSets.h"
#include "datatypes/model/DTD.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/Range.h"
#include "datatypes/discrimination/TypeDiscr.h"
#include "datatypes/records/IORecords.h"
#include "datatypes/script/ScriptAccessors.h"
#include "datatypes/values/SizedItems.h"
#include "datatypes/values/ValueBounds.h"
