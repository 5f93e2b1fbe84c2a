#include "fieldtypes/ip/IPFamilyTypes.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/SubValuePlaces.h"
#include "fieldtypes/wrappers/Padded.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "fieldtypes/wrappers/WrappedInChecksum.h"
#include "fieldtypes/wrappers/WrappedInLen.h"

using namespace fieldtypes;

void CIPv6LastNextHeaderHook::Catch(CZuDV* val, uint64_t /*key*/, int32_t /*offset*/) const
{
    const CZuDV* nh = GetIPv6LastNextHeader(val);
    if (nh == nullptr) return;
    *m_pTarget = static_cast<int32_t>(CZuDVRef(const_cast<CZuDV*>(nh), 1).GetVal64());
}

int64_t CSLLAddrSizeDep::ValToSize(uint32_t val) const
{
    return static_cast<int64_t>(val) < 8 ? static_cast<int64_t>(val) : 8;
}

int64_t CSLLAddrSizeDep::SizeToVal(uint32_t size) const
{
    return size;
}
