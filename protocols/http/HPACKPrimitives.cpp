#include "protocols/http/HPACKPrimitives.h"

#include <cstring>

const CHPACKHuffmanCode hpack_huffman_codes[256] = {
#include "protocols/http/HPACKHuffmanCodes.inc"
};

namespace {

constexpr uint32_t kLeaf = 0x8000;
constexpr uint32_t kEOS = 256;

constexpr CHPACKHuffmanCode kCodes[257] = {
#include "protocols/http/HPACKHuffmanCodes.inc"
    {0x3fffffff, 30}, // EOS
};

constexpr uint32_t Child(uint32_t node, uint32_t bit)
{
    return bit ? (node & 0xFFFF) : (node >> 16);
}

constexpr std::array<uint32_t, 256> BuildTree()
{
    std::array<uint32_t, 256> tree{};
    uint32_t count = 1;
    for (uint32_t sym = 0; sym <= kEOS; ++sym) {
        const uint32_t code = kCodes[sym].code;
        const uint32_t length = kCodes[sym].length;
        uint32_t node = 0;
        for (uint32_t k = length; k-- > 0;) {
            const uint32_t bit = (code >> k) & 1;
            uint32_t child = Child(tree[node], bit);
            if (k == 0)
                child = kLeaf | sym;
            else if (child == 0)
                child = count++;
            tree[node] = bit ? ((tree[node] & 0xFFFF0000u) | child) : ((tree[node] & 0xFFFFu) | (child << 16));
            node = child;
        }
    }
    // 257 leaves: exactly 256 inner nodes.
    if (count != 256) throw "the Huffman code is not complete";
    return tree;
}

// One step of four bits from an inner node: the node reached, the symbol completed on the way (at
// most one: no code is shorter than five bits) and after how many of the four bits it completed,
// or EOS.
struct CNibbleStep
{
    uint8_t next = 0;
    uint8_t symbol = 0;
    uint8_t emitBits = 0; // 0: no symbol; 1 to 4: completed after that many bits
    uint8_t eos = 0;
};

constexpr std::array<CNibbleStep, 256 * 16> BuildSteps(const std::array<uint32_t, 256>& tree)
{
    std::array<CNibbleStep, 256 * 16> steps{};
    for (uint32_t state = 0; state < 256; ++state)
        for (uint32_t nibble = 0; nibble < 16; ++nibble) {
            CNibbleStep s;
            uint32_t node = state;
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t child = Child(tree[node], (nibble >> (3 - k)) & 1);
                if (child & kLeaf) {
                    if ((child & 0x7FFF) == kEOS) {
                        s.eos = 1;
                        break;
                    }
                    s.symbol = static_cast<uint8_t>(child & 0xFF);
                    s.emitBits = static_cast<uint8_t>(k + 1);
                    node = 0;
                } else {
                    node = child;
                }
            }
            s.next = static_cast<uint8_t>(node);
            steps[state * 16 + nibble] = s;
        }
    return steps;
}

constexpr std::array<CNibbleStep, 256 * 16> kSteps = BuildSteps(BuildTree());

} // namespace

const std::array<uint32_t, 256> hpack_huffman_tree = BuildTree();

int32_t hpack_decode_int(const uint8_t* in, uint64_t inLen, uint64_t* consumed, int32_t n, uint64_t* value)
{
    if (consumed) *consumed = 0;
    if (inLen == 0) return HPACK_TRUNCATED;
    if (n < 1 || n > 8) return HPACK_BAD_PREFIX;
    const uint64_t m = (1u << n) - 1;
    uint64_t v = in[0] & m;
    uint64_t used = 1;
    if (consumed) *consumed = used;
    if (v < m) {
        if (value) *value = v;
        return HPACK_OK;
    }
    uint32_t shift = 0;
    for (;;) {
        if (used >= inLen) return HPACK_TRUNCATED;
        const uint64_t group = in[used] & 0x7F;
        const bool more = (in[used] & 0x80) != 0;
        ++used;
        if (consumed) *consumed = used;
        if (group) {
            // The group times 128^k must fit, and so must the sum.
            if (shift >= 64 || (group << shift) >> shift != group) return HPACK_NO_ROOM;
            const uint64_t add = group << shift;
            if (v + add < v) return HPACK_NO_ROOM;
            v += add;
        }
        if (!more) break;
        if (shift < 64) shift += 7;
    }
    if (value) *value = v;
    return HPACK_OK;
}

int32_t hpack_encode_int(uint64_t value, int32_t n, uint8_t* out, uint64_t capacity, uint64_t* written)
{
    if (written) *written = 0;
    if (out && capacity == 0) return HPACK_NO_ROOM;
    if (n < 1 || n > 8) return HPACK_BAD_PREFIX;
    const uint64_t m = (1u << n) - 1;
    uint64_t count = 1;
    if (value < m) {
        if (out) out[0] = static_cast<uint8_t>((out[0] & ~m) | value);
        if (written) *written = count;
        return HPACK_OK;
    }
    if (out) out[0] = static_cast<uint8_t>(out[0] | m);
    if (written) *written = count;
    value -= m;
    for (;;) {
        if (out && count >= capacity) return HPACK_NO_ROOM;
        const bool last = value < 128;
        if (out) out[count] = static_cast<uint8_t>(last ? value : ((value & 0x7F) | 0x80));
        ++count;
        if (written) *written = count;
        if (last) return HPACK_OK;
        value >>= 7;
    }
}

int32_t hpack_huffman_decode(const uint8_t* in, uint64_t inLen, uint64_t* consumed, uint8_t* out, uint64_t capacity,
                             uint64_t* written)
{
    if (consumed) *consumed = 0;
    if (written) *written = 0;
    if (inLen == 0) return HPACK_OK;
    if (out && capacity == 0) return HPACK_NO_ROOM;
    uint32_t state = 0;
    uint64_t count = 0;
    for (uint64_t i = 0; i < inLen; ++i) {
        const uint32_t octet = in[i];
        if (consumed) *consumed = i + 1;
        const bool lastOctet = i + 1 == inLen;
        for (uint32_t half = 0; half < 2; ++half) {
            const CNibbleStep& s = kSteps[state * 16 + (half ? (octet & 0xF) : (octet >> 4))];
            if (s.eos) {
                if (written) *written = count;
                return HPACK_EOS;
            }
            if (s.emitBits) {
                if (out) out[count] = s.symbol;
                ++count;
                // Done when the symbol ends in the last octet and only one-bits follow it there.
                if (lastOctet) {
                    const uint32_t rest = 8 - (half * 4 + s.emitBits);
                    const uint32_t mask = (1u << rest) - 1;
                    if ((octet & mask) == mask) {
                        if (written) *written = count;
                        return HPACK_OK;
                    }
                }
                if (out && count >= capacity) {
                    if (written) *written = count;
                    return HPACK_NO_ROOM;
                }
            }
            state = s.next;
        }
    }
    if (written) *written = count;
    return HPACK_TRUNCATED;
}

uint64_t hpack_huffman_length(const uint8_t* in, uint64_t inLen)
{
    uint64_t bits = 7;
    for (uint64_t i = 0; i < inLen; ++i)
        bits += hpack_huffman_codes[in[i]].length;
    return bits / 8;
}

int32_t hpack_huffman_encode(const uint8_t* in, uint64_t inLen, uint64_t* consumed, uint8_t* out, uint64_t capacity,
                             uint64_t* written)
{
    if (consumed) *consumed = 0;
    if (written) *written = 0;
    uint64_t acc = 0;
    uint32_t pending = 0;
    uint64_t count = 0;
    for (uint64_t i = 0; i < inLen; ++i) {
        if (out && count >= capacity) {
            if (written) *written = count;
            return HPACK_NO_ROOM;
        }
        if (consumed) *consumed = i + 1;
        const CHPACKHuffmanCode& c = hpack_huffman_codes[in[i]];
        acc = (acc << c.length) | c.code;
        pending += c.length;
        while (pending >= 8) {
            if (out && count >= capacity) {
                if (written) *written = count;
                return HPACK_NO_ROOM;
            }
            pending -= 8;
            if (out) out[count] = static_cast<uint8_t>(acc >> pending);
            ++count;
        }
    }
    if (pending) {
        if (out && count >= capacity) {
            if (written) *written = count;
            return HPACK_NO_ROOM;
        }
        // Completed with the leading one-bits of EOS.
        if (out) out[count] = static_cast<uint8_t>((acc << (8 - pending)) | (0xFFu >> pending));
        ++count;
    }
    if (written) *written = count;
    return HPACK_OK;
}

int32_t hpack_decode_str(const uint8_t* in, uint64_t inLen, uint64_t* consumed, uint64_t* prefixLen, uint8_t* out,
                         uint64_t capacity, uint64_t* decodedLen, uint32_t* huffman, int32_t n)
{
    if (decodedLen) *decodedLen = 0;
    uint64_t p = 0, length = 0;
    const int32_t rc = hpack_decode_int(in, inLen, &p, n, &length);
    if (consumed) *consumed = p;
    if (prefixLen) *prefixLen = p;
    if (rc != HPACK_OK) return rc;
    if (length > inLen - p) return HPACK_NO_ROOM;
    const uint32_t h = in[0] & (0x80u >> (7 - n));
    if (huffman) *huffman = h;
    if (h) {
        uint64_t used = 0, made = 0;
        const int32_t hr = hpack_huffman_decode(in + p, length, &used, out, capacity, &made);
        if (consumed) *consumed = p + used;
        if (decodedLen) *decodedLen = made;
        return hr;
    }
    if (length > capacity) return HPACK_NO_ROOM;
    if (length) std::memcpy(out, in + p, length);
    if (consumed) *consumed = p + length;
    if (decodedLen) *decodedLen = length;
    return HPACK_OK;
}

int32_t hpack_encode_str(const uint8_t* in, uint64_t inLen, uint64_t* huffmanConsumed, uint8_t* out, uint64_t capacity,
                         uint64_t* written, const int32_t* huffmanChoice, int32_t n)
{
    if (written) *written = 0;
    if (huffmanConsumed) *huffmanConsumed = 0;
    const uint64_t huffLen = hpack_huffman_length(in, inLen);
    const bool useHuffman = huffmanChoice ? *huffmanChoice != 0 : huffLen < inLen;
    if (n < 1 || n > 8) return HPACK_BAD_PREFIX;
    if (useHuffman && out && capacity) out[0] = static_cast<uint8_t>(out[0] | (0x80u >> (7 - n)));
    uint64_t p = 0;
    const int32_t rc = hpack_encode_int(useHuffman ? huffLen : inLen, n, out, capacity, &p);
    if (rc != HPACK_OK) return rc;
    if (capacity < p + inLen) return HPACK_NO_ROOM;
    uint64_t body = inLen;
    if (useHuffman) {
        const int32_t hr =
            hpack_huffman_encode(in, inLen, huffmanConsumed, out ? out + p : nullptr, capacity - p, &body);
        if (hr != HPACK_OK) return hr;
    } else if (out && inLen) {
        std::memcpy(out + p, in, inLen);
    }
    if (written) *written = p + body;
    return HPACK_OK;
}
