// The discriminator list of a PCO told apart by two discriminators, in the order given (the DNS
// and HTTP definitions register their PCOs with such pairs).
#pragma once

#include "datatypes/discrimination/TypeDiscr.h"
#include "foundation/containers/ArrayEx.h"

inline CArrayEx<CZuTypeDiscr*> ZuTypeDiscrPair(CZuTypeDiscr* first, CZuTypeDiscr* second)
{
    CArrayEx<CZuTypeDiscr*> pair(first);
    pair.Add(second);
    return pair;
}
