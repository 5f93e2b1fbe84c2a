// The length callback of the "HTTP/3" PCO's transformer: one HTTP/3 frame (RFC 9114 section 7.1)
// is its variable-length type, its variable-length payload length and the payload. Every type is
// cut so, the reserved and unknown ones too (section 9), so that a frame of a type no one
// registered does not hide the frames after it.
#include "protocols/http/HTTPProvider.h"

namespace {

// A QUIC variable-length integer (RFC 9000 section 16) at the bit position: its width in bits and
// value, or false when the data end inside it.
bool ReadVarInt(const CZuBitString& data, uint64_t pos, uint64_t total, uint64_t& bits, uint64_t& value)
{
    if (total - pos < 8) return false;
    const uint64_t prefix = data.GetBits(static_cast<UINT>(pos), 2, 0);
    bits = 8ull << prefix;
    if (total - pos < bits) return false;
    value = data.GetBits(static_cast<UINT>(pos + 2), static_cast<UINT>(bits - 2), 0);
    return true;
}

} // namespace

int32_t CPr_HTTP::HTTP3_FrameLength(const CZuPCO::CTransformer*, const CZuBitString& data, int32_t& pos)
{
    if (pos < 0) return 0;
    const uint64_t total = data.GetLengthInBits();
    const uint64_t at = static_cast<uint64_t>(pos);
    if (at >= total) return 0;
    uint64_t typeBits = 0, type = 0, lenBits = 0, length = 0;
    if (!ReadVarInt(data, at, total, typeBits, type)) return 0;
    if (!ReadVarInt(data, at + typeBits, total, lenBits, length)) return 0;
    const uint64_t head = typeBits + lenBits;
    // A payload beyond what the data hold (or could hold in a bit position) is waited for.
    if (length > (total - at - head) / 8) return 0;
    const uint64_t end = at + head + 8 * length;
    if (end > static_cast<uint64_t>(INT32_MAX)) return 0;
    pos = static_cast<int32_t>(end);
    return 2;
}
