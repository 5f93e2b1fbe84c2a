// The type discriminator of DNS Push messages (DNS Stateful Operations, RFC 8490 and RFC 8765).
// Over TCP and TLS every DSO message follows the two-octet length of DNS over a stream (RFC 7766,
// RFC 8490 section 5.4); the discriminator reads the message behind that length: a message of the
// 12-octet header alone is a "SUBSCRIBE Response", else the DSO-TYPE of the primary TLV (octets 12
// and 13 of the message) tells the type, the session TLVs Keepalive, Retry Delay and Encryption
// Padding (1 to 3) included. Further TLVs after the primary one stay in the message.
#pragma once

#include "datatypes/discrimination/TypeDiscr.h"

class CStatefulDNSTypeDiscr : public CZuTypeDiscr
{
public:
    // The indexes of the registered types, in their order of registration.
    static constexpr int32_t kSubscribeRequest = 0;   // DSO-TYPE 64
    static constexpr int32_t kSubscribeResponse = 1;  // the header alone
    static constexpr int32_t kPushMessage = 2;        // DSO-TYPE 65
    static constexpr int32_t kUnsubscribeMessage = 3; // DSO-TYPE 66
    static constexpr int32_t kReconfirmMessage = 4;   // DSO-TYPE 67
    static constexpr int32_t kKeepaliveMessage = 5;   // DSO-TYPE 1
    static constexpr int32_t kRetryDelayMessage = 6;  // DSO-TYPE 2
    static constexpr int32_t kPaddingMessage = 7;     // DSO-TYPE 3
    // Bits of the length prefix before the message.
    static constexpr UINT kPrefixBits = 16;

    CStatefulDNSTypeDiscr() = default;
    // The index of the message's type, -1 for none. Data: one message with its length prefix. A
    // message too short for its DSO-TYPE raises error 61265.
    int32_t Get(const CZuBitString& bits, CString* error) override;
    // Binds a registered type: its key is its index.
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) override;
    std::unique_ptr<CZuTypeDiscr> Clone() const override;
};
