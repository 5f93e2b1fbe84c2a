// The "Port Mapping" block of the decoding settings file: one line per protocol and transport,
// "name/transport: ports [Priority=n]". Loading applies the lines over the built-in defaults (or
// over the current set when every block is optional), resolves conflicts by disabling base items
// and fails on conflicts that remain.
#pragma once

#include "decoding_settings/portmap/PortMap.h"
#include "foundation/blocktext/BlockTextFile.h"

// Both directions, as the file object says; errors are raised through the file's Error.
void ZuSerializePortMapping(CZuBlockTextFile& file, IPPortMapSet& set);
