// The 16-bit checksum of a flowchart element that the text report shows for every block: the
// CRC-16/XMODEM of the record the flowchart file stores for it.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <functional>

class CArchive;
class CObject;

// CRC-16/XMODEM (polynomial 0x1021, register from 0, no reflection, no final complement) of the
// octets: the register fed with the octets and two zero octets. 0x31C3 for "123456789".
WORD ZuCrc16Xmodem(const BYTE* octets, size_t length);

// The checksum of the record that write puts into a storing archive on a memory file. computed
// tells whether there was a record to check: a null writer gives 0 and false.
WORD ZuElementChecksum(const std::function<void(CArchive&)>& write, BOOL& computed);
// The checksum of the element's own record (its Serialize in a storing archive); a null element
// gives 0 and false.
WORD ZuElementChecksum(CObject* element, BOOL& computed);
