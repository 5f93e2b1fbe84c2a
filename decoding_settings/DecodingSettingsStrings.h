// The string resources of the decoding settings.
#pragma once

#include "platform/Types.h"

constexpr UINT kZuIdsAuto = 1402;            // "Auto"
constexpr UINT kZuIdsPortConflict = 4105;    // "%s and %s conflict in %s ports"
constexpr UINT kZuIdsColumnPorts = 4108;     // "Port(s)"
constexpr UINT kZuIdsColumnTransport = 4109; // "Transport"
constexpr UINT kZuIdsColumnProtocol = 4110;  // "Protocol"
constexpr UINT kZuIdsAutoNotAllowed = 4111;  // port 0 for a protocol that cannot learn its ports
constexpr UINT kZuIdsPortTooLarge = 4112;    // a port above 65535
constexpr UINT kZuIdsInvalidPorts = 4113;    // a port list that is not one
constexpr UINT kZuIdsClickToEdit = 4116;     // the grid's hint text

// Registers the table (once; every user of the texts calls it first).
void ZuRegisterDecodingSettingsStrings();
