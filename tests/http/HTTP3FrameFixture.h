// Test helpers of the HTTP/3 frame tests, fuzz target and benchmark: the registered types of the
// "HTTP/3" PCO, a direction whose encoder stream fills the dynamic table, and the field list of a
// decoded HEADERS frame as the resolution gives it (static and literal lines from their members,
// dynamic references from their resolved text).
#pragma once

#include "tests/http/HTTP3StreamFixture.h"

#include "fieldtypes/http3/HTTP3Header.h"

#include <string>
#include <utility>

namespace h3test {

inline const CZuDTD* FrameType3(const char* name)
{
    const CZuPCO::CRegisteredType* r = Http().m_pcoHTTP3->FindRegisteredType(name);
    return r ? r->GetType() : nullptr;
}

inline CDecodedPDU DecodeFrame3(const char* type, const Bytes& data, CZuDV* ctx = nullptr,
                                const CStreamPDU* at = nullptr, int32_t perPCO = 0)
{
    return DecodeWith(FrameType3(type), data, ctx, at, perPCO);
}

// The text of a hex dump ("-" for empty).
inline std::string TextOfHex(const std::string& hex)
{
    if (hex == "-") return "";
    const Bytes b = Hex(hex);
    return std::string(b.begin(), b.end());
}

// The QUIC variable-length integer at b[i]; i moves past it (the caller checks the length).
inline uint64_t VarInt(const Bytes& b, size_t& i)
{
    const int len = 1 << (b[i] >> 6);
    uint64_t v = b[i] & 0x3F;
    for (int k = 1; k < len; ++k)
        v = (v << 8) | b[i + static_cast<size_t>(k)];
    i += static_cast<size_t>(len);
    return v;
}

// The registered frame type of a frame type code, or null (reserved, unknown and grease codes).
inline const char* FrameTypeName(uint64_t code)
{
    switch (code) {
    case 0: return "DATA";
    case 1: return "HEADERS";
    case 3: return "CANCEL_PUSH";
    case 4: return "SETTINGS";
    case 5: return "PUSH_PROMISE";
    case 7: return "GOAWAY";
    case 13: return "MAX_PUSH_ID";
    case 0xF0700: return "PRIORITY_UPDATE";
    default: return nullptr;
    }
}

// A frame of a one-octet type: the type, the length as a QUIC varint, the payload.
inline Bytes Frame3(uint8_t type, const Bytes& payload)
{
    Bytes out{type};
    const size_t n = payload.size();
    if (n < 64) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n < 16384) {
        out.push_back(static_cast<uint8_t>(0x40 | (n >> 8)));
        out.push_back(static_cast<uint8_t>(n & 0xFF));
    } else {
        out.push_back(static_cast<uint8_t>(0x80 | (n >> 24)));
        out.push_back(static_cast<uint8_t>((n >> 16) & 0xFF));
        out.push_back(static_cast<uint8_t>((n >> 8) & 0xFF));
        out.push_back(static_cast<uint8_t>(n & 0xFF));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// One direction of a connection: its encoder stream (stream 2 of the client) and a request
// stream, both between the same addresses, in one HTTP/3 context.
struct CDirection
{
    std::unique_ptr<CZuDV> ctx = NewContext();
    CStreamPDU encoder{1, 4433, 2, 443, 2};
    CStreamPDU request{1, 4433, 2, 443, 0};
    CStreamPDU request4{1, 4433, 2, 443, 4};
    // Encoder instructions (the stream-type octet left out).
    CDecodedPDU Instructions(const Bytes& data) { return DecodeAs("QPACK Encoder Stream", data, ctx.get(), &encoder); }
    CDecodedPDU Headers(const Bytes& frame, const CStreamPDU* at = nullptr)
    {
        return DecodeFrame3("HEADERS", frame, ctx.get(), at ? at : &request);
    }
    CZuDVStructured* Record() { return h2test::Record(ctx.get()); }
};

// The field lines of a decoded HEADERS frame as (name, value); "?" for a dynamic reference that
// did not resolve.
inline Fields FieldList(const CZuDV* frame)
{
    Fields out;
    const auto* lines = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(frame)), "Field Lines"));
    for (int32_t i = 0; lines && i < lines->GetSize(); ++i) {
        const auto* hv = dynamic_cast<const CHTTP3HeaderVal*>(lines->GetElement(i));
        const auto* line = hv ? ZuAsStructuredDV(hv->GetChosenVal()) : nullptr;
        if (line == nullptr) continue;
        const CZuDV* value = fieldtypes::FindSubVal(line, "Value");
        if (fieldtypes::FindSubVal(line, "Dynamic Index") || fieldtypes::FindSubVal(line, "Index")) {
            const std::string r = Str(hv->GetResolvedText());
            const size_t eq = r.find(" = ");
            if (eq == std::string::npos)
                out.emplace_back("?", "?");
            else
                out.emplace_back(r.substr(0, eq), r.substr(eq + 3));
        } else if (const CZuDV* s = fieldtypes::FindSubVal(line, "Static Index")) {
            const int64_t idx = IntOf(s);
            std::string v;
            if (value) {
                v = TextOf(value);
            } else {
                const std::string text = QPACKStaticEntryText(idx);
                const size_t eq = text.find(" = ");
                v = eq == std::string::npos ? "" : text.substr(eq + 3);
            }
            out.emplace_back(QPACKStaticName(idx), v);
        } else {
            out.emplace_back(TextOf(fieldtypes::FindSubVal(line, "Name")), TextOf(value));
        }
    }
    return out;
}

} // namespace h3test
