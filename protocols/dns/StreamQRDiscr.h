// The query-or-response decision of DNS messages over a stream (RFC 7766: each message follows
// its two-octet length). The stream forms' decode reads "Length", then "ID" and "QR" from the
// first bit after them, and nothing decoded after "QR" writes it again: where the data holds the
// whole message its length gives (a length that covers "QR" at least), the answer is the full
// decode's answer on the smallest whole message with the same "QR" bit, worked out once for
// each of the two bits. Data that the length does not cover, a length too short to reach "QR",
// a decode nested near the depth limit and an owner type that has grown since go to the full
// decode.
#pragma once

#include "datatypes/discrimination/TypeDiscr.h"

#include <atomic>
#include <memory>
#include <mutex>

class CDNSStreamQRDiscr final : public CZuTypeDiscrBySubval
{
public:
    CDNSStreamQRDiscr();
    CDNSStreamQRDiscr(const CDNSStreamQRDiscr& src) : CZuTypeDiscrBySubval(src) {}

    int32_t Get(const CZuBitString& bits, CString* error) override;
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) override;
    std::unique_ptr<CZuTypeDiscr> Clone() const override;

private:
    struct CAnswers
    {
        const CZuDTD* owner = nullptr;
        int32_t mbrCount = -1;
        int32_t alts[2] = {-1, -1}; // by the "QR" bit; -1: the full decode answers
    };

    int32_t OwnerMbrCount() const;
    const CAnswers* Answers();

    std::atomic<int> m_nState{0}; // 0: not worked out yet, 1: m_pAnswers holds them
    std::unique_ptr<CAnswers> m_pAnswers;
    std::mutex m_lock;
};
