// The HPACK primitives as field types: an unsigned integer coded as a prefix integer and an 8-bit
// character string coded as a string literal (H flag, length prefix, raw or Huffman octets).
// Both share their first octet with the members before them (the pattern bits of a header
// representation), and own only its low bits: the integer its N-bit prefix, the string its H bit
// and N-bit length prefix. After either field the position stands on an octet boundary.
//
// Malformed octets raise 62023; reading past the end of the data raises 61265.
#pragma once

#include "datatypes/datatypes.h"

// Sender-option bits of a string value: the coding was chosen (0x200) and it is Huffman (0x400).
constexpr DWORD ZU_HPACK_CODING_CHOSEN = 0x200;
constexpr DWORD ZU_HPACK_CODING_HUFFMAN = 0x400;
// Decoding keeps the received coding; encoding uses the kept one.
constexpr DWORD ZU_HPACK_KEEP_FORM = 0x2000;

class CHPACKInteger : public CZuDTDInteger
{
public:
    // prefix: N, 1 to 8; confined: only named values are permitted.
    CHPACKInteger(int32_t prefix, BOOL confined, BOOL isUnsigned);
    CHPACKInteger(const CHPACKInteger& src) = default;

    int32_t GetPrefix() const { return m_nPrefix; }

    // Reads the integer whose first octet holds the position (the whole octet is read as the
    // first octet); the position moves past it. val: for the error's context.
    static uint64_t DecodePrefixedInt(const CZuDV* val, int32_t prefix, const CZuBitString& bits, int32_t& pos,
                                      DWORD opts);
    // Appends the integer: the N low bits of its first octet, then its further octets. A value
    // that does not fit in nine octets raises 62023 (val: for the error's context).
    static void EncodePrefixedInt(const CZuDV* val, uint64_t value, int32_t prefix, CZuBitString& bits);

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

private:
    int32_t m_nPrefix;
};

class CHPACKCharStr : public CZuDTDCharStr
{
public:
    // prefix: N of the length integer, 1 to 7 (the H bit stands above it).
    explicit CHPACKCharStr(int32_t prefix);
    CHPACKCharStr(const CHPACKCharStr& src) = default;

    // The shared descriptor with a 7-bit length prefix (HTTP/2 names and values).
    static CHPACKCharStr* Default();

    int32_t GetPrefix() const { return m_nPrefix; }

    // The position must stand on the H bit (position modulo 8 = 7 - N): otherwise, and for a
    // literal that does not decode, 62023 (with a trace line). With ZU_HPACK_KEEP_FORM the value
    // keeps whether it came raw or Huffman-coded.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    // Huffman when the kept choice (ZU_HPACK_KEEP_FORM) or the option bits 0x200/0x400 say so,
    // else when it is strictly shorter. A failed encoding raises 62023.
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    // Appends the string literal of the characters with the sender options (0x200/0x400 as
    // above); val: for the error's context.
    void EncodeChars(const CZuDV* val, const CZuCharString& chars, DWORD options, CZuBitString& bits) const;
    // Codes the string literal of length octets of narrow text with a length prefix of N bits
    // into to (room octets, at least 11 + 4 a character; the bits above the prefix and H bit of
    // the first octet are 0): the octets written, -2 when the room is smaller, -1 where
    // EncodeChars raises.
    static int64_t CodeOctets(int32_t prefix, const uint8_t* in, uint64_t length, DWORD options, uint8_t* to,
                              uint64_t room);
    // The text of the string literal at the position as DecodeValSpecific gives it to a value,
    // read without a value; false (nothing traced, out untouched) where DecodeValSpecific
    // raises.
    bool ReadText(const CZuBitString& bits, int32_t pos, CString& out) const;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

private:
    int32_t m_nPrefix;
};
