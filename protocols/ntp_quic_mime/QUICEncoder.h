// The wire encoder of IETF QUIC packets: with the connection's secrets it encrypts "Data (clear)"
// into "Data (ciphered)" (the header, with its final "Length", is the associated data) and then
// adds the header protection; without an encoding context, cipher or connection, and for Version
// Negotiation and Retry packets, the packet is encoded as it is. A failed encryption fails the
// encoding with error 62023 "encryption failed".
#pragma once

#include "fieldtypes/quic/QUICMessage.h"

void ZuEncodeQUICPacket(const CQUICMessage& dtd, const CZuDV* val, CZuBitString& out, DWORD flags);
// Installs ZuEncodeQUICPacket behind CQUICMessage's encoder hook.
void ZuInstallQUICEncoder();
