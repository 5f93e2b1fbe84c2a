// The message types of the HTTP/3 unidirectional streams (RFC 9114 section 6.2, RFC 9204 section
// 4.2): each carries the stream type code that binds it to a stream, so the stream discriminator
// finds the registered type for a recorded stream type. "Control Stream" and "Push Stream" are
// structures; the two QPACK streams are runs of instructions. Decoding the encoder stream in a
// changeable context also applies its instructions to the direction's dynamic table, through the
// CHTTP3Services hook.
#pragma once

#include "fieldtypes/sizes/SpreadTypes.h"

class CHTTP3StreamMessage
{
public:
    explicit CHTTP3StreamMessage(BYTE streamType) : m_streamType(streamType) {}
    virtual ~CHTTP3StreamMessage() = default;
    BYTE GetStreamType() const { return m_streamType; }

private:
    BYTE m_streamType;
};

class CHTTP3StreamMessageStruct : public CZuDTDStruct, public CHTTP3StreamMessage
{
public:
    explicit CHTTP3StreamMessageStruct(BYTE streamType) : CHTTP3StreamMessage(streamType) {}
    CHTTP3StreamMessageStruct(const CHTTP3StreamMessageStruct& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

class CHTTP3DecoderInstructions : public CSpreadArray, public CHTTP3StreamMessage
{
public:
    CHTTP3DecoderInstructions(BYTE streamType, CZuDTD* instruction)
        : CSpreadArray(instruction), CHTTP3StreamMessage(streamType)
    {
    }
    CHTTP3DecoderInstructions(const CHTTP3DecoderInstructions& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

class CHTTP3EncoderInstructions : public CSpreadArray, public CHTTP3StreamMessage
{
public:
    CHTTP3EncoderInstructions(BYTE streamType, CZuDTD* instruction)
        : CSpreadArray(instruction), CHTTP3StreamMessage(streamType)
    {
    }
    CHTTP3EncoderInstructions(const CHTTP3EncoderInstructions& src) = default;
    // The instructions as a spread array; then, with a current encoding context that does not
    // come from the per-PCO map and an installed hook, the hook applies them to the dynamic
    // table of the current PDU's direction. A malformed run raises and changes no table.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};
