// Where the record of a repeated IE begins when one more occurrence is decoded: where its
// earlier occurrences began when it was seen before in the PDU (the array going on), else here
// (the array emptied first).
#pragma once

#include "datatypes/datatypes.h"

inline int32_t ZuRepeatedIERecordStart(CZuDVArray* av, bool seenBefore, int32_t pos)
{
    if (!seenBefore) {
        av->SetSize(0);
        return pos;
    }
    const CZuEncRange r = av->GetEncPos().valuePos;
    return r.first != -1 ? r.first : pos;
}
