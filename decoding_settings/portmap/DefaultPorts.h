// The default port table: per protocol (IPProtocol 0 to 108) its display name, which is also
// its key in the settings file, and per transport the port list it owns by default. Sets are
// filled from it when they are built with defaults or reset.
#pragma once

#include "decoding_settings/portmap/PortMap.h"
#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"

// One row of the table.
struct CIPPortMapProtoDescr
{
    // One default port list ("" = known on the transport but no port; "0" = "Auto").
    struct CTransportWithPorts
    {
        IPTransport m_Transport = IPT_ANY;
        CString m_PortList;
    };

    CString m_Name;
    CArrayEx<CTransportWithPorts> m_Transports;
};

// The 109 rows, built on first use and never changed.
const CArrayEx<CIPPortMapProtoDescr>& ZuGetPortTable();
// The display name of a protocol; "" outside 0 to 108.
CString ZuGetIPProtocolName(int32_t protocol);
// Empties the five maps and adds the default items of every protocol 0 to 108.
void ZuResetPortMaps(IPPortMapSet& set, bool enable = true);
// Adds the default items of one decodable, not obsolete protocol.
void ZuAddDefaultPorts(IPPortMapSet& set, int32_t protocol, bool enable = true);
// A set built with the defaults once, on first use, and kept for the process.
const IPPortMapSet& ZuGetDefaultPortMaps();
