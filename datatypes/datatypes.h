// The data-type system: type descriptors, values, constraints and the definition-building calls.
//
// Its folders stand in layers; a folder includes only its own headers and those of the layers
// below it, never one above (checked by the datatypes_layers test).
// Layers, bottom first: model, encoding, text, paths, records, checking, values, definition, discrimination, script.
//   model          descriptors, values and constraints with their kind codes (the base of all)
//   encoding       wire and generic coding, the decode entry
//   text           display text and text input of values
//   paths          value paths, references and path search
//   records        record tables (information object sets)
//   checking       constraint checking, conforming and descriptions
//   values         creation, copying, equality, validation, samples and sub-value places
//   definition     the definition-building calls
//   discrimination type discrimination
//   script         script access to descriptors and values
#pragma once

#include "foundation/foundation.h"

#include "datatypes/checking/AnyTypes.h"
#include "datatypes/checking/ConstraintAccess.h"
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/checking/EnumerableValues.h"
#include "datatypes/checking/SetVisitor.h"
#include "datatypes/checking/TextConstraints.h"
#include "datatypes/definition/ConstraintBuilding.h"
#include "datatypes/definition/TableColumns.h"
#include "datatypes/discrimination/TypeDiscr.h"
#include "datatypes/encoding/EncodingLayer.h"
#include "datatypes/encoding/FieldExtents.h"
#include "datatypes/encoding/GenericCoding.h"
#include "datatypes/encoding/GenericItems.h"
#include "datatypes/encoding/OIDArcTree.h"
#include "datatypes/encoding/SmallAccessors.h"
#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/Constraint.h"
#include "datatypes/model/ConstraintSets.h"
#include "datatypes/model/DTD.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/DeferredMbrs.h"
#include "datatypes/model/Range.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/RegExp.h"
#include "datatypes/paths/TypePaths.h"
#include "datatypes/paths/ValPath.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/records/IORecords.h"
#include "datatypes/script/ScriptAccessors.h"
#include "datatypes/text/CharStrEscape.h"
#include "datatypes/text/ObjIdText.h"
#include "datatypes/text/ValueFromText.h"
#include "datatypes/text/ValueText.h"
#include "datatypes/values/Equality.h"
#include "datatypes/values/RawDataOverwrite.h"
#include "datatypes/values/SizedItems.h"
#include "datatypes/values/SizedValues.h"
#include "datatypes/values/SubValuePlaces.h"
#include "datatypes/values/SubValues.h"
#include "datatypes/values/UnguardedAssign.h"
#include "datatypes/values/ValueBounds.h"
#include "datatypes/values/ValueHashing.h"
#include "datatypes/values/ValueMaps.h"
#include "datatypes/values/ViewText.h"
