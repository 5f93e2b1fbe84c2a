// Decoding settings: the port-to-protocol map with its default table and port-list syntax, the
// decoding settings record with its SS7 subsystem-number maps and link filters, and the per-user
// settings file with its "Port Mapping" section (in the block text format of
// foundation/blocktext/BlockTextFile.h), the binary forms of the settings record and the trace
// store's message and call records.
#pragma once

#include "decoding_settings/DecodingSettingsStrings.h"
#include "decoding_settings/binary/FieldArchive.h"
#include "decoding_settings/file/DecodingSettingsFile.h"
#include "decoding_settings/file/PortMappingSection.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "decoding_settings/portmap/PortMap.h"
#include "decoding_settings/record/ByteStream.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "decoding_settings/record/LinkFilter.h"
#include "decoding_settings/record/SsnMap.h"
#include "decoding_settings/trace/StockMsg.h"
#include "decoding_settings/trace/TraceHeader.h"
