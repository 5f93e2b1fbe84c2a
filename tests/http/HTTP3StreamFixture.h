// Test helpers of the HTTP/3 stream tests, fuzz target and benchmark: the HTTP/3 group's
// context, the registered types of the "HTTP/3 Stream" PCO, a QUIC STREAM frame of one stream
// above an IPv4/TCP segment, and a stream type discriminator bound to the PCO's five types.
#pragma once

#include "tests/http/HTTP2BlockFixture.h"

#include "protocols/http/HTTP3StreamsTypeDiscr.h"
#include "protocols/ntp_quic_mime/QUICProvider.h"
#include "transport/net/ValueAccess.h"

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

} // namespace h3test
