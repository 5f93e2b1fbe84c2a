// The QUIC provider's own descriptor classes: the variable-length integer of IETF QUIC, the three
// type discriminators of the packet and frame PCOs, the Google QUIC payload union that tells a
// clear handshake payload from an encrypted one, the tag/end-offset array of Google QUIC
// handshake messages and the cutter of CRYPTO data into
// TLS handshake messages.
#pragma once

#include "fieldtypes/fieldtypes.h"
#include "stack/model/Transformer.h"

#include <array>

// A discriminator's key map: the registered-type index under each key 0..31 (-1 none).
struct CQUICKeyMap
{
    CQUICKeyMap() { m_idx.fill(-1); }
    int32_t Find(int64_t key) const { return key >= 0 && key < 32 ? m_idx[static_cast<size_t>(key)] : -1; }
    void Set(int64_t key, int32_t idx)
    {
        if (key >= 0 && key < 32) m_idx[static_cast<size_t>(key)] = idx;
    }
    std::array<int32_t, 32> m_idx;
};

// A 62-bit unsigned integer in the QUIC variable-length encoding: a 2-bit length code, then the
// value in 6, 14, 30 or 62 bits. Encoding takes the shortest code; with the encoding flag 0x2000
// a value decoded with a longer code keeps that code. The code a value was decoded with is kept
// in the value itself (CQuicVarIntDV) and, when decoding with 0x2000, in its sender options, so
// that values of other classes keep it too: a varint that holds a size ("Token Length", "ACK
// Range Count", a frame's "Length") is a size-holder value of the data-type system.
class CQuicVariableLengthInteger : public CZuDTDInteger
{
public:
    static constexpr DWORD kKeepDecodedLength = 0x2000;

    // The sender options of a decoded value: its length code.
    class CXSenderOpts : public CZuDTD::CXSenderOpts
    {
    public:
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override { return std::make_unique<CXSenderOpts>(*this); }
        int32_t m_nCode = -1;
    };
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override { return std::make_unique<CXSenderOpts>(); }

    CQuicVariableLengthInteger();
    CQuicVariableLengthInteger(const CQuicVariableLengthInteger& src) = default;

    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    BOOL GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

    static CQuicVariableLengthInteger* GetShared();
    // The shortest length code (0..3) of a value.
    static int32_t CodeFor(uint64_t value);
};

// A value of the variable-length integer: it remembers the length code it was decoded with.
class CQuicVarIntDV : public CZuDVInteger
{
public:
    CQuicVarIntDV(CZuDTDInteger* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDVInteger(dtd, creationFlags, parent, idx)
    {
    }
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;

    int32_t m_nDecodedCode = -1;
};

// Chooses the registered packet type of the PCO "QUIC": key 0 short header, 1 Version
// Negotiation (long header, version 0), 2 to 5 the long packet types 0 to 3.
class CQUICTypeDiscr : public CZuTypeDiscr
{
public:
    CQUICTypeDiscr() = default;
    CQUICTypeDiscr(const CQUICTypeDiscr& src) = default;

    int32_t Get(const CZuBitString& bits, CString* error) override;
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* key) override;
    int64_t GetOrdinalCount() override { return GetMaxKey(); }
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CQUICTypeDiscr>(*this); }
    int64_t GetMaxKey() const { return 5; }
    // The key of encoded data (-1 when it is too short to tell).
    static int32_t KeyOf(const CZuBitString& bits);

    CQUICKeyMap m_keys;
};

// Chooses the IETF frame type of the PCO "QUIC Frame" from the frame-type octet: 0 to 8 (every
// STREAM octet 0x08 to 0x0F gives 8) and 16 to 30.
class CIETFQUICFrameTypeDiscr : public CZuTypeDiscr
{
public:
    CIETFQUICFrameTypeDiscr() = default;
    CIETFQUICFrameTypeDiscr(const CIETFQUICFrameTypeDiscr& src) = default;

    int32_t Get(const CZuBitString& bits, CString* error) override;
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* key) override;
    int64_t GetOrdinalCount() override { return GetMaxKey(); }
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CIETFQUICFrameTypeDiscr>(*this); }
    int64_t GetMaxKey() const { return 30; }

    CQUICKeyMap m_keys;
};

// Chooses the Google QUIC frame type of the PCO "Google QUIC Frame" from the frame-type octet.
class CGoogleQUICTypeDiscr : public CZuTypeDiscr
{
public:
    CGoogleQUICTypeDiscr() = default;
    CGoogleQUICTypeDiscr(const CGoogleQUICTypeDiscr& src) = default;

    int32_t Get(const CZuBitString& bits, CString* error) override;
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* key) override;
    int64_t GetOrdinalCount() override { return GetMaxKey(); }
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CGoogleQUICTypeDiscr>(*this); }
    int64_t GetMaxKey() const { return 11; }
    // The key of a frame-type octet.
    static int32_t KeyOf(uint32_t typeOctet);

    CQUICKeyMap m_keys;
};

// The Google QUIC payload: alternative 0 "Encrypted payload", 1 "Payload" (clear). A received
// payload is clear when it starts with a STREAM frame whose data begins with a handshake tag.
class CQuicUnion : public CZuDTDUnion
{
public:
    CQuicUnion() = default;
    CQuicUnion(const CQuicUnion& src) = default;
    ~CQuicUnion() override = default;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

    // The alternative that the data at pos chooses (0 or 1).
    static int32_t ChooseAlt(const CZuBitString& bits, int32_t pos);
};

// The tag/value entries of a Google QUIC handshake message: all tags with their end offsets
// first, then the values back to back; encoding computes every "End offset".
class COffsetArray : public CZuDTDArray
{
public:
    // The element union and the tag type are referenced, not owned.
    COffsetArray(CUnionGovernedByStr* elementUnion, CCharStrWithFixedEncodingSize* tagType);
    COffsetArray(const COffsetArray& src) = default;
    ~COffsetArray() override = default;

    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

    CUnionGovernedByStr* m_pElementUnion;
    CCharStrWithFixedEncodingSize* m_pTagType;
};

// The length callback of the CRYPTO data reassembly: cuts whole TLS handshake messages (2 and
// the position past one), waits for an incomplete one (0), and skips the rest of data that is
// no TLS handshake (1, type above 24).
int32_t QUICCryptoMessageLength(const CZuPCO::CTransformer* transformer, const CZuBitString& data, int32_t& pos);
