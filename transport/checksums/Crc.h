// The checksums of the IP family: the IEEE 802.3 CRC-32 of the Ethernet frame check sequence and
// one octet step of the bitwise CCITT CRC-16 that checksums serialised flowchart objects.
#pragma once

#include "platform/Types.h"

// The IEEE 802.3 CRC-32 (reflected polynomial 0xEDB88320, register starting at all ones, final
// complement), returned with its four octets in reverse order: a caller that writes the result as
// a 32-bit big-endian field puts the checksum on the wire least significant octet first, as the
// Ethernet FCS is sent. No octets give 0.
uint32_t ZuCrc32(const BYTE* octets, uint32_t length);

// Advances a 16-bit CRC register (polynomial 0x1021) by the eight bits of one octet, most
// significant bit first. The register is neither initialised, reflected nor complemented here:
// starting at 0 and feeding a message followed by two zero octets gives its CRC-16/XMODEM.
// The context is not read.
void ZuCrc16Byte(void* context, BYTE octet, WORD& crc);
