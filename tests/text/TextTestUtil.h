// Helpers of the text tests: decoding a text through a type's frame, encoding back, and small
// builders of literal tokens.
#pragma once

#include "foundation/errors/ArchiveException.h"
#include "text/text.h"

#include <memory>
#include <string>

namespace txttest {

inline CZuBitString Bits(const std::string& s)
{
    return CZuBitString(s.data(), static_cast<int>(s.size()));
}

inline std::string Str(const CZuBitString& bits)
{
    std::string out;
    for (UINT p = 0; p + 8 <= bits.GetLengthInBits(); p += 8)
        out += static_cast<char>(bits.GetBits(p, 8, 0));
    return out;
}

inline std::string Str(const CZuCharString& chars)
{
    const CString s = chars.GetStr();
    return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
}

inline std::unique_ptr<CZuDV> NewVal(CZuTextType& type, DWORD creationFlags = 0)
{
    return ZuNewTextDV(type.AsDTD(), creationFlags);
}

// Decodes the text into the value through the frame; answers the collected errors' count.
inline int Decode(CZuTextType& type, CZuDV* val, const std::string& text, CZuExceptions& errors, DWORD flags = 0,
                  int32_t* endBit = nullptr)
{
    CZuBitString bits = Bits(text);
    int32_t pos = 0;
    type.AsDTD()->Decode(val, bits, pos, &errors, flags);
    if (endBit) *endBit = pos;
    return errors.GetSize();
}

inline std::string Encode(CZuTextType& type, const CZuDV* val, DWORD flags = 0)
{
    CZuBitString bits;
    type.AsDTD()->Encode(val, bits, flags);
    return Str(bits);
}

// Decodes with DecodeText directly (no frame).
struct CDirect
{
    CZuTextType::ErrorTrace trace;
    int32_t pos = 0;
    BOOL ok = FALSE;
};
inline CDirect DecodeDirect(const CZuTextType& type, CZuDV* val, const std::string& text, DWORD flags = 0,
                            int32_t start = 0)
{
    CDirect d;
    d.pos = start;
    CZuCharString chars(CString(text.data(), static_cast<int>(text.size())));
    d.ok = DecodeTextAt(&type, val, chars, d.pos, d.trace, -1, flags);
    return d;
}

inline std::string Chars(const CZuDV* val)
{
    const auto* cv = dynamic_cast<const CZuDVCharStr*>(val);
    return cv ? Str(cv->GetChars()) : std::string("<not a string>");
}

// A case-sensitive token of literal texts.
inline std::unique_ptr<CZuTextTypeToken> Token(std::initializer_list<const char*> literals, BOOL caseSensitive = TRUE)
{
    auto t = std::make_unique<CZuTextTypeToken>(8, caseSensitive);
    bool first = true;
    for (const char* l : literals) {
        t->AddLiteral(nullptr, CZuCharString(l), first);
        first = false;
    }
    return t;
}

} // namespace txttest
