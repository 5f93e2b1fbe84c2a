// The encoding layer of the data-type system: wire and generic encoding, the decode entry. Its
// bodies are members of the model's descriptors and values, defined in this folder.
#pragma once

#include "datatypes/encoding/WireCoding.h"
