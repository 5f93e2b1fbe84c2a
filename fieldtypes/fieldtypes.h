// The protocol field-type library: reusable type descriptors from which protocol definitions
// assemble their PDUs.
#pragma once

#include "stack/stack.h"

#include "fieldtypes/addresses/IPAddress.h"
#include "fieldtypes/sizes/FixedSizeStrings.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "fieldtypes/wrappers/WrappedInChecksum.h"
#include "fieldtypes/wrappers/WrappedInLen.h"
#include "fieldtypes/wrappers/WrappedInTotalLen.h"
