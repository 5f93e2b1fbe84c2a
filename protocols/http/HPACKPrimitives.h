// The octet-level coding of HPACK (RFC 7541) that HTTP/2 header blocks and HTTP/3 field sections
// share: prefix integers (section 5.1), string literals with the H flag (section 5.2) and the
// static Huffman code (Appendix B). The functions work on plain buffers: they know nothing of
// values or bit strings, take no locks, allocate nothing and throw nothing; every outcome is an
// HPACK result code. Optional out-parameters may be null.
#pragma once

#include <array>
#include <cstdint>

// HPACK result codes.
enum : int32_t
{
    HPACK_OK = 0,
    // No room in the output; for an integer: the value does not fit in 64 bits; for a string: the
    // announced length runs past the end of the input.
    HPACK_NO_ROOM = 1,
    // The input ends inside an integer, or a Huffman string does not end with a complete symbol
    // followed only by padding (at most 7 one-bits) inside its last octet.
    HPACK_TRUNCATED = 2,
    // A Huffman string holds the EOS symbol.
    HPACK_EOS = 3,
    // The prefix width is not between 1 and 8.
    HPACK_BAD_PREFIX = 4
};

// The Huffman code: one entry per octet value (EOS, thirty one-bits, has none).
struct CHPACKHuffmanCode
{
    uint32_t code;   // right-aligned
    uint32_t length; // 5 to 30 bits
};
extern const CHPACKHuffmanCode hpack_huffman_codes[256];

// The decoding tree of the same code, node 0 the root: the low 16 bits of a node are its child
// for a 1 bit, the high 16 bits its child for a 0 bit; a child with 0x8000 set is a leaf whose
// low 15 bits are the symbol (256 = EOS), otherwise the index of the next node. Built from
// hpack_huffman_codes and the EOS code.
extern const std::array<uint32_t, 256> hpack_huffman_tree;

// Prefix integers. N: the low-order bits of the first octet that belong to the integer (1 to 8);
// the bits above them are the caller's and are kept when encoding.
int32_t hpack_decode_int(const uint8_t* in, uint64_t inLen, uint64_t* consumed, int32_t n, uint64_t* value);
// Without an output only counts the octets the integer needs.
int32_t hpack_encode_int(uint64_t value, int32_t n, uint8_t* out, uint64_t capacity, uint64_t* written);

// Huffman coding of whole strings; written counts decoded (encoded) octets even without an
// output.
int32_t hpack_huffman_decode(const uint8_t* in, uint64_t inLen, uint64_t* consumed, uint8_t* out, uint64_t capacity,
                             uint64_t* written);
int32_t hpack_huffman_encode(const uint8_t* in, uint64_t inLen, uint64_t* consumed, uint8_t* out, uint64_t capacity,
                             uint64_t* written);
// The octets that the Huffman coding of the input takes (the bit total rounded up).
uint64_t hpack_huffman_length(const uint8_t* in, uint64_t inLen);

// String literals. The input starts with the octet that holds the H flag (the bit just above the
// N-bit length prefix). consumed: the whole literal; prefixLen: the octets of the length integer;
// huffman: the H bit as masked from the first octet (non-zero: Huffman).
int32_t hpack_decode_str(const uint8_t* in, uint64_t inLen, uint64_t* consumed, uint64_t* prefixLen, uint8_t* out,
                         uint64_t capacity, uint64_t* decodedLen, uint32_t* huffman, int32_t n);
// huffmanChoice: non-zero asks for Huffman, zero for raw octets; null: Huffman exactly when it is
// strictly shorter. The output must have room for the prefix and the whole input even when the
// Huffman body is shorter. written: the whole literal.
int32_t hpack_encode_str(const uint8_t* in, uint64_t inLen, uint64_t* huffmanConsumed, uint8_t* out, uint64_t capacity,
                         uint64_t* written, const int32_t* huffmanChoice, int32_t n);
