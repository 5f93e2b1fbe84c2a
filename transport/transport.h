// The transceivers and network access: socket addresses, checksums and DSCP marking, network
// interfaces, TLS sessions, the IP socket pool, the IP-family field types, the 'TCP/IP
// Control' and 'DNS service' transceivers, and the external network emulator's link, client
// and transceivers.
#pragma once

#include "fieldtypes/addresses/MACAddress.h"
#include "transport/checksums/Crc.h"
#include "transport/emulator/EmulatorClient.h"
#include "transport/emulator/EmulatorLink.h"
#include "transport/emulator/EmulatorTransceivers.h"
#include "transport/fieldtypes/ConsistentTypes.h"
#include "transport/fieldtypes/ESPTypes.h"
#include "transport/fieldtypes/EthernetFrame.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/fieldtypes/SocketAddressType.h"
#include "transport/interfaces/EthernetCapturing.h"
#include "transport/ipopts/IPOptions.h"
#include "transport/net/Dscp.h"
#include "transport/net/SocketAddressValues.h"
#include "transport/net/ValueAccess.h"
#include "transport/sockets/SocketDefs.h"
#include "transport/sockets/SocketPool.h"
#include "transport/tls/SSLCipher.h"
#include "transport/tls/TLSConnections.h"
#include "transport/tls/TLSRecordBodies.h"
#include "transport/tls/TLSWrapper.h"
#include "transport/transceivers/DNSServiceTransceiver.h"
#include "transport/transceivers/IPControlTransceiver.h"
