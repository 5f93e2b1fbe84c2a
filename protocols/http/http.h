// HTTP definitions: the HTTP family's builder with its shared header-field definitions, and the
// HPACK primitives with their field types.
#pragma once

#include "protocols/http/HPACKFieldTypes.h"
#include "protocols/http/HPACKPrimitives.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/http/HeaderFieldDefs.h"
