// The HTTP/2 PCO's two ways in: the client connection preface (RFC 7540 section 3.5), a text
// token fixed to its 24 octets, and the PCO's type discriminator, which takes an SDU of exactly
// those octets for the preface and every other SDU for a frame chosen by its "Type".
#pragma once

#include "text/text.h"

class CH2C_ClientConnectionPrefaceMsg : public CZuTextTypeToken
{
public:
    // The shared instance (built on first use, destroyed at exit).
    static CH2C_ClientConnectionPrefaceMsg* Default();

    CH2C_ClientConnectionPrefaceMsg();
    CH2C_ClientConnectionPrefaceMsg(const CH2C_ClientConnectionPrefaceMsg& src) = default;
};

class CHTTP2TypeDiscr : public CZuTypeDiscrBySubval
{
public:
    // The number of "Type" values; the preface's key is one past the last.
    static constexpr int64_t kTypeKeys = 256;

    CHTTP2TypeDiscr();
    CHTTP2TypeDiscr(const CHTTP2TypeDiscr& src) = default;

    // The preface's alternative for an SDU of exactly its octets; else the frame whose "Type"
    // the SDU's frame header holds (-1 when none is registered for it).
    int32_t Get(const CZuBitString& bits, CString* error) override;
    // A text type is the preface (key 256); the frames are keyed by their "Type".
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) override;
    int64_t GetOrdinalCount() override { return kTypeKeys; }
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CHTTP2TypeDiscr>(*this); }

    int32_t GetPrefaceIdx() const { return m_nPrefaceIdx; }

private:
    int32_t m_nPrefaceIdx = -1;
};
