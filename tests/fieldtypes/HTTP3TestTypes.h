// Test-built QPACK encoder instructions as prefixed structures in a one-of-IEs union, with the
// HTTP/3 stream-record look-up faked.
#pragma once

#include "FieldTestTypes.h"

#include "stack/provider/DecodingContext.h"

namespace ftest {

inline CZuBitString Prefix(const char* text)
{
    CZuBitString b;
    b.FromBinaryText(text);
    return b;
}

// Encoder instructions with one-octet fields: "Set Dynamic Table Capacity" (001, 5-bit
// capacity), "Duplicate" (000, 5-bit index), "Insert with Literal Name" (01, H, 5-bit name
// length, name, H, 7-bit value length, value). An instruction that starts with 1 has no
// alternative here (a malformed instruction).
struct CQPACKTypes : CHTTP3Services
{
    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDInteger u5{FALSE, 5, TRUE, 0};
    CZuDTDInteger u7{FALSE, 7, TRUE, 0};
    CZuDTDOctetStr octets;
    CHTTPPrefixedStruct capacity{Prefix("001")};
    CHTTPPrefixedStruct duplicate{Prefix("000")};
    CHTTPPrefixedStruct literal{Prefix("01")};
    CTLVOneOfIEs instructions;
    CZuDTDStruct group;
    std::unique_ptr<CZuDV> ctx;
    // The stream record the fake look-up answers.
    int64_t type = -1;
    BOOL known = FALSE, atStart = FALSE;
    bool recorded = true;

    CQPACKTypes()
    {
        capacity.AddMbr(CZuIdentified("Capacity"), &u5, FALSE, nullptr);
        duplicate.AddMbr(CZuIdentified("Index"), &u5, FALSE, nullptr);
        literal.AddMbr(CZuIdentified("H"), &u1, FALSE, nullptr);
        literal.AddMbr(CZuIdentified("Name Length"), &u5, FALSE, nullptr);
        literal.AddSizedMbr(CZuIdentified("Name"), &octets, "Name Length", nullptr);
        literal.AddMbr(CZuIdentified("H2"), &u1, FALSE, nullptr);
        literal.AddMbr(CZuIdentified("Value Length"), &u7, FALSE, nullptr);
        literal.AddSizedMbr(CZuIdentified("Value"), &octets, "Value Length", nullptr);
        instructions.AddIEAlt(CZuIdentified("Set Dynamic Table Capacity"), &capacity);
        instructions.AddIEAlt(CZuIdentified("Insert with Literal Name"), &literal);
        instructions.AddIEAlt(CZuIdentified("Duplicate"), &duplicate);
        group.AddMbr(CZuIdentified("Connections"), &u1, TRUE, nullptr);
        ctx = NewDV(group);
        ZuSetHTTP3Services(this);
    }
    ~CQPACKTypes() override { ZuSetHTTP3Services(nullptr); }
    CQPACKTypes(const CQPACKTypes&) = delete;
    CQPACKTypes& operator=(const CQPACKTypes&) = delete;

    BOOL GetNonRequestStream(CZuDV*, CZuPDUNode*, int32_t, int64_t& t, BOOL& k, BOOL& s) const override
    {
        t = type;
        k = known;
        s = atStart;
        return recorded;
    }
    const CZuDTD* QPACKEncoderInstructionType() const override { return &instructions; }

    // Runs the callback on the stream bytes from the position; answers the result.
    int32_t Segment(const std::vector<int>& stream, int32_t& pos, bool withContext = true)
    {
        auto lower = NewDV(group);
        CZuPDUNode node(lower.get());
        CZuCurrentPDUNodeScope nodeScope(withContext ? &node : nullptr);
        CZuCurrentEncocoScope ctxScope(withContext ? ctx.get() : nullptr, 0);
        return ZuHTTP3UniStreamSegmentLength(nullptr, FromOctets(stream), pos);
    }
};

} // namespace ftest
