// Test helpers of the HTTP/3 stream tests, fuzz target and benchmark: the HTTP/3 group's
// context, the registered types of the "HTTP/3 Stream" PCO, a QUIC STREAM frame of one stream
// above an IPv4/TCP segment, and a stream type discriminator bound to the PCO's five types.
#pragma once

#include "tests/http/HTTP2BlockFixture.h"

#include "protocols/http/HTTP3StreamsTypeDiscr.h"
#include "protocols/http/QPACKStaticTable.h"
#include "protocols/ntp_quic_mime/QUICProvider.h"
#include "transport/net/ValueAccess.h"

#include <string>
#include <vector>

namespace h3test {

using namespace h2test;

inline CPr_HTTP& Http()
{
    return *CDefinitions::Get().http;
}

inline const CZuDTD* StreamType(const char* name)
{
    const CZuPCO::CRegisteredType* r = Http().m_pcoHTTP3Stream->FindRegisteredType(name);
    return r ? r->GetType() : nullptr;
}

inline std::unique_ptr<CZuDV> NewContext()
{
    return Http().m_pHTTP3Group->GetGroupType()->CreateDV(3, nullptr, -1);
}

// A QUIC STREAM frame of one stream above an IPv4/TCP segment (its addresses find the direction).
struct CStreamPDU
{
    CSegment seg;
    std::unique_ptr<CZuDV> frame;
    CZuPDUNode* node;
    CStreamPDU(uint8_t from, int fromPort, uint8_t to, int toPort, int64_t streamId) : seg(from, fromPort, to, toPort)
    {
        CDefinitions::Get();
        frame = ZuGetQUICProvider()->m_QUICFrame->FindRegisteredType("STREAM")->GetType()->CreateDV(3, nullptr, -1);
        ZuSetMbrInt(frame.get(), "Stream ID", streamId);
        node = new CZuPDUNode(frame.get());
        seg.tcpNode->InsertChild(node);
    }
    ~CStreamPDU() { node->SetValue(nullptr); }
    CStreamPDU(const CStreamPDU&) = delete;
    CStreamPDU& operator=(const CStreamPDU&) = delete;
};

// The discriminator with the live context (flag 0) and the per-PCO context (flag 1).
struct CDiscrRun
{
    CHTTP3StreamsTypeDiscr discr;
    CDiscrRun()
    {
        const char* const names[] = {"Start", "Control Stream", "Push Stream", "QPACK Encoder Stream",
                                     "QPACK Decoder Stream"};
        for (int i = 0; i < 5; ++i)
            discr.AddAlternative(const_cast<CZuDTD*>(StreamType(names[i])), i, nullptr);
    }
    int32_t Get(CZuDV* ctx, const CStreamPDU& at, const Bytes& data, int32_t perPCO = 0)
    {
        CZuCurrentEncocoScope scope(ctx, perPCO);
        CZuCurrentPDUNodeScope node(at.node);
        return discr.Get(Bits(data), nullptr);
    }
};

struct CDecodedPDU
{
    std::unique_ptr<CZuDV> value;
    int32_t end = 0;
    int32_t errors = 0;
    int32_t firstCode = 0;
    std::string firstText;
};

// The string literals keep the sender's choice of raw or Huffman form.
inline constexpr DWORD kKeepForm = 0x2000;

// Decodes data as the type (with the context and the STREAM frame below, when given); errors are
// counted whether the decoding keeps them with the value or raises them.
inline CDecodedPDU DecodeWith(const CZuDTD* t, const Bytes& data, CZuDV* ctx = nullptr, const CStreamPDU* at = nullptr,
                              int32_t perPCO = 0)
{
    CDecodedPDU d;
    d.value = t->CreateDV(3, nullptr, -1);
    CZuExceptions errors;
    CZuCurrentEncocoScope scope(ctx, perPCO);
    CZuCurrentPDUNodeScope node(at ? at->node : nullptr);
    try {
        t->Decode(d.value.get(), Bits(data), d.end, &errors, kKeepForm);
    } catch (const CExceptionEx& e) {
        // An error that the decoding does not keep with the value counts as one.
        d.errors = 1;
        d.firstCode = e.GetCode();
        d.firstText = Str(e.GetErrorText());
        return d;
    }
    d.errors = errors.GetSize();
    for (int32_t i = 0; i < errors.GetSize(); ++i)
        if (!d.firstCode) {
            d.firstCode = errors[i]->GetCode();
            d.firstText = Str(errors[i]->GetErrorText());
        }
    return d;
}

inline CDecodedPDU DecodeAs(const char* type, const Bytes& data, CZuDV* ctx = nullptr, const CStreamPDU* at = nullptr,
                            int32_t perPCO = 0)
{
    return DecodeWith(StreamType(type), data, ctx, at, perPCO);
}

// The record's dynamic table as "name = value" lines, oldest first.
inline std::vector<std::string> DynamicTableLines(const CZuDVStructured* record)
{
    std::vector<std::string> out;
    const auto* dyn = ZuAsArrayDV(fieldtypes::FindSubVal(record, "Dynamic Table"));
    for (int32_t i = 0; dyn && i < dyn->GetSize(); ++i) {
        const auto* e = ZuAsStructuredDV(dyn->GetElement(i));
        const auto* name = ZuAsUnionDV(fieldtypes::FindSubVal(e, "Name"));
        std::string n;
        if (name && name->GetChosenVal()) {
            if (Str(name->GetSubValName(name->GetChosen(), FALSE)) == "Static Index")
                n = QPACKStaticName(ZuAsIntegerDV(name->GetChosenVal())->GetVal());
            else
                n = TextOf(name->GetChosenVal());
        }
        out.push_back(n + " = " + TextOf(fieldtypes::FindSubVal(e, "Value")));
    }
    return out;
}

} // namespace h3test
