// Small field types of the IP family: the hook that reads the protocol number behind an IPv6
// header's extension headers and the size rule of the Linux cooked-capture (SLL) link-layer
// address. The extension-header chains and the options areas are the transceiver layer's
// (transport/ipopts).
#pragma once

#include "datatypes/datatypes.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "stack/provider/Hooks.h"

// Applied to a decoded IPv6 header (empty path: it receives the header value itself): stores
// the protocol number behind all extension headers (GetIPv6LastNextHeader) into the target; when
// there is none the target keeps its value.
class CIPv6LastNextHeaderHook : public CZuPCO::CHookInt<int32_t>
{
public:
    explicit CIPv6LastNextHeaderHook(int32_t* target) : CZuPCO::CHookInt<int32_t>(CZuValPath(), target) {}
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override;
};

// The SLL header's "Link-layer address" is as long as "Link-layer address length" says, at most
// 8 octets (the field's size on the wire).
class CSLLAddrSizeDep : public CZuDTDMembered::CSizeDep
{
public:
    int64_t ValToSize(uint32_t val) const override;
    int64_t SizeToVal(uint32_t size) const override;
};
