// The receive decoder of a run on a real protocol stack: a received datum is decoded from the PCO
// at which it arrived up through the stack's transformers, towards the PCOs a Receive block waits
// at, preferring the candidate PCOs it names.
#pragma once

#include "engine/core/Engine.h"

// Fills the PDU tree (the root holds a copy of the datum), the PCO tree of the same shape, the
// decoding-error words and the error texts. Decoding faults land in the trees, never as
// exceptions: an ambiguity or a failure of the decode itself is an error text at the root.
void ZuDecodeReceivedThroughStack(const CZuEngine::CDecodeRequest& request, CZuEngine::CDecodeOutput& out);
