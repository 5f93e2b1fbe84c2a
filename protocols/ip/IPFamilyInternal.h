// Shared pieces of the IP-family construction files.
#pragma once

#include "protocols/ip/IPFamily.h"

// Publishes the full socket address and the IP protocol number type of the builder (null: the
// published values are cleared when they are this builder's).
void ZuPublishIPSharedTypes(const CPr_IPFamily* ip);
void ZuUnpublishIPSharedTypes(const CPr_IPFamily* ip);

// The EtherType values of the link bindings.
constexpr int64_t kEtherTypeIPv4 = 0x0800;
constexpr int64_t kEtherTypeVLAN = 0x8100;
constexpr int64_t kEtherTypeIPv6 = 0x86DD;
constexpr int64_t kEtherTypeMPLS = 0x8847;
constexpr int64_t kEtherTypeCiscoMetaData = 0x8909;
constexpr int64_t kEtherTypeEAPoL = 0x888E;
constexpr int64_t kMaxPayloadLength = 1500;

// Transformer flags of the bindings.
constexpr DWORD kBindFlags = 32;
constexpr DWORD kEthernetBindFlag = 0x200;
