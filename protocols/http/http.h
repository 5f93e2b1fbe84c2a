// HTTP definitions: the HTTP family's builder with its shared header-field definitions, the
// HPACK primitives with their field types, the delimitation of HTTP messages in TCP streams and
// the transformer constraints.
#pragma once

#include "protocols/http/HPACKFieldTypes.h"
#include "protocols/http/HPACKPrimitives.h"
#include "protocols/http/HTTP2Preface.h"
#include "protocols/http/HTTPConstraints.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/http/HTTPRequestPairing.h"
#include "protocols/http/HTTPSegLength.h"
#include "protocols/http/HeaderFieldDefs.h"
