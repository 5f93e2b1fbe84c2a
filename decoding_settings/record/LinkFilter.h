// The message filter of one signalling link: the criteria by which the capture import keeps or
// drops the messages of a link, with its set of circuit identification codes (CIC).
#pragma once

#include "decoding_settings/record/ByteStream.h"
#include "foundation/containers/ArrayEx.h"
#include "foundation/net/SockAddr.h"
#include "platform/String.h"

#include <cstdint>
#include <cstring>

// A 34-byte value set as it lies in the record: all 0xFF ("not set": its first 16-bit value
// is -1) by default.
struct CZuValue34
{
    BYTE m_Bytes[34];
    CZuValue34() { std::memset(m_Bytes, 0xFF, sizeof m_Bytes); }
    // The first 16-bit value (little-endian); -1 means "not set".
    int16_t First() const { return static_cast<int16_t>(m_Bytes[0] | m_Bytes[1] << 8); }
    bool operator==(const CZuValue34& o) const { return std::memcmp(m_Bytes, o.m_Bytes, sizeof m_Bytes) == 0; }
};

// The circuits of a link: sorted boundaries where membership flips, and a polarity flag. n is a
// member when the number of boundaries not above n has a parity other than the polarity.
class CicSet
{
public:
    int32_t m_Polarity = 1; // 1 with no boundaries: every circuit
    CArrayEx<int32_t> m_Boundaries;

    bool Contains(int32_t n) const;
    // Makes n a member or not (nothing when it already is as asked).
    void Set(int32_t n, bool member);
    bool IsEmpty() const { return m_Polarity == 0 && m_Boundaries.GetSize() == 0; }
    bool operator==(const CicSet& o) const;
    // The stored form (version 0): polarity, count, boundaries (ascending).
    bool Serialize(CZuByteStream& s);
};

// The 16-byte block of a link filter.
struct CZuFilterBlock16
{
    BYTE m_Flag1 = 0;
    BYTE m_Bytes5[5] = {};
    BYTE m_Flag2 = 0;
    BYTE m_Bytes8[8] = {};
    bool operator==(const CZuFilterBlock16&) const = default;
};

// The endpoint block of a link filter: two socket addresses with a value set each.
struct CZuEndpointBlock
{
    CSockAddr m_Address1;
    CZuValue34 m_Value1;
    CSockAddr m_Address2;
    CZuValue34 m_Value2;
    BYTE m_Flag = 1;
    BYTE m_Byte = 1;
    bool operator==(const CZuEndpointBlock& o) const
    {
        return m_Address1 == o.m_Address1 && m_Value1 == o.m_Value1 && m_Address2 == o.m_Address2 &&
               m_Value2 == o.m_Value2 && m_Flag == o.m_Flag && m_Byte == o.m_Byte;
    }
};

class LinkFilter
{
public:
    static constexpr int kTextSize = 40; // texts of at most 39 characters and their terminator

    LinkFilter();
    bool operator==(const LinkFilter& o) const;

    // False exactly when every criterion is at its "any" value.
    bool IsRestrictive() const;
    // The stored form, version 25 written; every older version read (the bitmap CIC sets of the
    // older versions, which cover fewer circuits, widened to the current layout).
    bool Serialize(CZuByteStream& s);

    // The two texts ("@..." means any message text).
    CString GetText(int i) const;
    void SetText(int i, const char* text);

    BYTE m_Enable = 3; // the filter applies when bit 0 or bit 1 is set
    CZuValue34 m_Value1;
    CZuValue34 m_Value2;
    CZuValue34 m_Value3;
    CicSet m_Cics;
    BYTE m_Byte5 = 0;
    BYTE m_Category = 255; // low four bits admit the categories 8, 9, 16 and 0
    char m_Text1[kTextSize];
    char m_Text2[kTextSize];
    int16_t m_Value16 = -1;
    BYTE m_Bytes16[16];
    BYTE m_Byte8 = 0; // 0 to 15 or 255
    int32_t m_Number1 = -1;
    int32_t m_Number2 = -1;
    CZuValue34 m_Value9a;
    CZuValue34 m_Value9b;
    CZuValue34 m_Value10a;
    CZuValue34 m_Value10b;
    int32_t m_Number3 = -1;
    int32_t m_Number4 = -1;
    CZuFilterBlock16 m_Block16;
    BYTE m_Block768[768] = {};
    BYTE m_Bytes3[3] = {};
    BYTE m_RegExpTexts = 0; // 1: the texts are regular expressions searched in the message's texts
    BYTE m_Flag20 = 0;
    CZuEndpointBlock m_Endpoints;
    BYTE m_Byte19 = 1; // at most 3
    BYTE m_Flag21 = 0;
    BYTE m_Flag22 = 0;
    int64_t m_Number64a = -1;
    int64_t m_Number64b = -1;
    CArrayEx<int32_t> m_IntArray;
};

// What a filter compares of a decoded message.
struct LinkFilterMessage
{
    int32_t m_Category = 0;
    CString m_Text1;
    CString m_Text2;
    int32_t m_Number1 = -1;
    int32_t m_Number2 = -1;
    int32_t m_Number3 = -1;
    int32_t m_Number4 = -1;
};

// False when neither enable bit is set; true when the filter restricts nothing; otherwise
// whether the message meets every criterion that is set (category, texts exactly or as bounded
// regular expressions, numbers). A text pattern that is not a valid bounded expression matches
// nothing and is reported once in the trace. The value sets, the 16-bit value and the 16 bytes
// make a filter restrictive but are not compared: how a message's values would meet them is not
// defined, so the message carries no such fields.
bool ZuPassesLinkFilter(const LinkFilter& filter, const LinkFilterMessage& message, int link);
