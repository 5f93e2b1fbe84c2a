// HTTP definitions: the HTTP family's builder with its shared header-field definitions.
#pragma once

#include "protocols/http/HTTPProvider.h"
#include "protocols/http/HeaderFieldDefs.h"
