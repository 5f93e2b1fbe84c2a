// Naming the object in which an error arose. The protocol stack, which knows the layer and the
// element being decoded or encoded, installs the hook at start-up; code below it calls
// ZuAddErrorContext and stays unaware of the layers. Without a hook nothing happens.
#pragma once

#include "foundation/errors/ExceptionEx.h"

// Sets the context of an error from a value node and the descriptor entry it belongs to.
using ZuAddErrorContextHook = void (*)(CExceptionEx& error, const void* valueNode, const void* descriptorEntry);
void ZuSetAddErrorContextHook(ZuAddErrorContextHook hook);
void ZuAddErrorContext(CExceptionEx& error, const void* valueNode, const void* descriptorEntry);

// The rule the hook applies once it knows the name: an error without a context gets the name and
// index (-1 for none) as its context and the description becomes the name, " (index+1)" when
// there is an index, ", " and the former error text. An error that has a context stays as it is.
void ZuSetErrorContext(CExceptionEx& error, const char* name, int32_t index);
