// The text-protocol engine: text types over the data-type system, grammars and the grammar
// context, the scalar and composite text kinds, fast header elements, address texts, prefix
// discrimination, text PDUs, encoded octets, MIME bodies and their codings.
#pragma once

#include "text/AddressTexts.h"
#include "text/Codings.h"
#include "text/CompositeKinds.h"
#include "text/EncodedOctets.h"
#include "text/FastElements.h"
#include "text/MIMEBody.h"
#include "text/PrefixDiscr.h"
#include "text/ScalarKinds.h"
#include "text/SendTextHooks.h"
#include "text/TextGrammar.h"
#include "text/TextPDU.h"
#include "text/TextType.h"
