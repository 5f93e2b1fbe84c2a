// Where the pieces of a reassembled SDU came from: the index of an SDU among the SDUs of a lower
// PDU in a message, the places of PDUs and SDUs in a message, and the source of every stretch
// of a reassembled SDU.
#pragma once

#include "platform/Types.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <vector>

class CZuPCO;

// The SDU of a lower PDU: the visit count of the owner PCO at that PDU (as the decoding counts
// the PDUs of a PCO in a message) and the SDU's index among the SDUs of that PDU.
struct CZuSDUIdxInMsg
{
    int32_t nVisit = -1;
    int32_t nSDU = -1;
    auto operator<=>(const CZuSDUIdxInMsg&) const = default;
};

// One stretch of a reassembled SDU: the piece it came from (visit count, SDU index, message
// number), the bits of the piece that follow the stretch, the stretch's offset inside the SDU
// and its length (bits). Made by default: source {-1, -1}, message -1, offsets -1, length 0.
struct CZuSegPos
{
    int32_t nVisit = -1;
    int32_t nSDU = -1;
    int32_t nMsgNum = -1;
    int32_t nEndOffset = -1;
    int32_t nOffsetInSDU = -1;
    int32_t nLength = 0;
    bool operator==(const CZuSegPos&) const = default;
};
using CZuSegPositions = std::vector<CZuSegPos>;

// An SDU of a PDU of a PCO in a message.
struct CZuSDUPosInMsg
{
    CZuSDUIdxInMsg idx;
    const CZuPCO* pOwner = nullptr;
    auto operator<=>(const CZuSDUPosInMsg&) const = default;
};

// A PDU of a PCO in a message.
struct CZuPDUPosInMsg
{
    const CZuPCO* pOwner = nullptr;
    int32_t nVisit = -1;
    auto operator<=>(const CZuPDUPosInMsg&) const = default;
};

// Where an SDU piece was first seen: its index, owner and message number.
struct CZuSDUPos
{
    CZuSDUIdxInMsg idx;
    const CZuPCO* pOwner = nullptr;
    int32_t nMsgNum = -1;
    bool operator==(const CZuSDUPos&) const = default;
};

// The stretches of positions that fall into the bits from..to of an SDU (to = -1: to the end),
// made relative to from and cut at both ends; appended to out.
void ClipSegPositions(const CZuSegPositions& positions, int32_t from, int32_t to, CZuSegPositions& out);
