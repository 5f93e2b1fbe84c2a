// Wire decoding of the 'TCP/IP Control' and 'DNS Service' primitives. A primitive is its 32-bit
// code followed by its parameters in the consistent form; the encoder puts the marker octet 0x82
// in front while the process-wide text style is lower-case. Decoding skips a leading octet with
// its top bit set; in the lower-case style, data written in the code-13 layout (code 13,
// "Protocol", "Local Address", "Remote Address", "Data", a marker of 0x81 or none) is read with
// that layout and copied into the primitive being decoded, so that a "Data Indication" can be
// read from such data.
//
// The primitive descriptors belong to the transceiver layer and the code-13 layout to the
// IP-family definitions: the descriptor's decoding calls ZuDecodeIPCtrlPrimitive with its own
// code-and-parameters decoding, and the definitions install the layout.
#pragma once

#include "datatypes/datatypes.h"

// Checks the descriptor's code at the position (a different code raises 61313 "%d (must be %d)"
// before anything is read), advances past it and decodes the parameters.
using ZuCtrlPrimitiveDecodeFn = void (*)(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos,
                                         DWORD opts);

// The code-13 data layout (not registered as a PDU type); null: none.
void ZuSetIPCtrlCode13Layout(const CZuDTD* layout);
const CZuDTD* ZuGetIPCtrlCode13Layout();

// The primitive decoding: marker octet, then the code-13 layout or the descriptor's own code and
// parameters. Errors of the code check and of the parameters propagate.
void ZuDecodeIPCtrlPrimitive(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                             ZuCtrlPrimitiveDecodeFn decodeCodeAndParams);
