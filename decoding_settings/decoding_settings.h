// Decoding settings: the port-to-protocol map with its default table and port-list syntax, the
// "Port Mapping" section of the settings file (in the block text format of
// foundation/blocktext/BlockTextFile.h).
#pragma once

#include "decoding_settings/DecodingSettingsStrings.h"
#include "decoding_settings/file/PortMappingSection.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "decoding_settings/portmap/PortMap.h"
