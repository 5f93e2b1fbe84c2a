// The text-protocol engine: text types over the data-type system, grammars and the grammar
// context, and the scalar and composite text kinds.
#pragma once

#include "text/CompositeKinds.h"
#include "text/ScalarKinds.h"
#include "text/TextGrammar.h"
#include "text/TextType.h"
