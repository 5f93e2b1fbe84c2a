// The header fields of a trace message that the frame decoder, the filters and the intake read
// and write, by their byte offsets in the message's header, and their readers.
#pragma once

#include "decoding_settings/trace/StockMsg.h"

#include <cstdint>

namespace zu_msg_header {
constexpr int frameNumber = 6;
constexpr int linkWord = 10; // bits 0-4 link number, bit 5 direction, bits 6-15 link set
constexpr int circuitWord = 12;
constexpr int timeSeconds = 14;
constexpr int timeNanoseconds = 18;
constexpr int secondTime = 22;
constexpr int callId = 48;
constexpr int originCode = 52;
constexpr int destinationCode = 56;
constexpr int serviceByte = 60;
constexpr int subsystemWord = 61;
constexpr int value32 = 63;
constexpr int valueByte = 67;
constexpr int value64 = 68;
constexpr int secondCode = 76;
constexpr int transactionNumber = 77;
constexpr int circuitGroup = 83;
constexpr int circuitKind = 84;

// The fields of a header as it lies (a message's or a call's).
inline uint32_t U32(const BYTE* header, int offset)
{
    return static_cast<uint32_t>(header[offset]) | static_cast<uint32_t>(header[offset + 1]) << 8 |
           static_cast<uint32_t>(header[offset + 2]) << 16 | static_cast<uint32_t>(header[offset + 3]) << 24;
}
inline uint16_t U16(const BYTE* header, int offset)
{
    return static_cast<uint16_t>(header[offset] | header[offset + 1] << 8);
}
inline uint32_t U32(const stock_msg& msg, int offset)
{
    return static_cast<uint32_t>(msg.Get32(offset));
}
inline uint16_t U16(const stock_msg& msg, int offset)
{
    return static_cast<uint16_t>(msg.m_Header[offset] | msg.m_Header[offset + 1] << 8);
}
inline uint64_t U64(const stock_msg& msg, int offset)
{
    return static_cast<uint64_t>(U32(msg, offset)) | static_cast<uint64_t>(U32(msg, offset + 4)) << 32;
}
} // namespace zu_msg_header
