// The encoding of a header block in received order: the members before the header IEs, then the
// IEs (the elements of the IE arrays one by one) by the first bit of their places, those without
// a place first in member order, then the members after them: the order in which the TLV PDU
// writes any PDU of free member order when the received form is kept. While the IEs are gathered
// for their order, the members of each are fetched ahead, so that a block whose values are not in
// the processor's caches (one of many stored messages) waits for them once, not IE by IE.
#pragma once

#include "fieldtypes/tlv/TLVPDU.h"

#include <vector>

namespace fieldtypes {

// One encoded value of a block: the member of the PDU value and its element (-1: the member).
struct CHTTP2BlockItem
{
    int32_t member;
    int32_t element;
};

// For a value of the type without an extension list, not filled at random; opts with the
// received form kept. items (when given) receives the values encoded, in their order.
void EncodeHTTP2BlockInReceivedOrder(const CTLVPDU& type, const CZuDVStruct* val, CZuBitString& out, DWORD opts,
                                     std::vector<CHTTP2BlockItem>* items = nullptr);

} // namespace fieldtypes
