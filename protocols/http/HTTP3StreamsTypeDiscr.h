// The type discriminator of the "HTTP/3 Stream" PCO: "Start" (index 0) for the stream type octet
// at the beginning of a unidirectional stream, then the registered type bound to the stream's
// type code. The type seen in a stream's first octet is kept in the stream's record of the
// current connection record, which only a changeable context (not the per-PCO one) creates or
// changes.
#pragma once

#include "datatypes/discrimination/TypeDiscr.h"

#include <unordered_map>

class CHTTP3StreamsTypeDiscr : public CZuTypeDiscr
{
public:
    CHTTP3StreamsTypeDiscr() = default;
    CHTTP3StreamsTypeDiscr(const CHTTP3StreamsTypeDiscr& src) = default;

    int32_t Get(const CZuBitString& bits, CString* error) override;
    // A stream message type is bound by its stream type code (a later one replaces an earlier);
    // other types get no entry. ordinal receives idx.
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) override;
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CHTTP3StreamsTypeDiscr>(*this); }

    // The index bound to a stream type code, -1 when none.
    int32_t IndexOf(int64_t streamType) const;
    size_t GetBoundCount() const { return m_StreamTypeToIndex.size(); }

private:
    std::unordered_map<unsigned char, int32_t> m_StreamTypeToIndex;
};
