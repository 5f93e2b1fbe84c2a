// The decoding may try a layer's other record types on a record's octets before the one of its
// content type: only the record type of the content type counts the record and acts on the
// connection (a Change Cipher Spec tried on a handshake record must not turn protection on).
#include "tests/ip/TLSTestFamily.h"

#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/tls/TLSRecord.h"
#include "stack/provider/DecodingContext.h"
#include "transport/tls/TLSRecordBodies.h"

#include <gtest/gtest.h>

using namespace iptest;

namespace {

CZuDV* g_pConnection = nullptr;

CZuDVStruct* TheConnection(CZuDV*, int32_t, CZuPDUNode*, BOOL, BOOL* byClient)
{
    if (byClient) *byClient = TRUE;
    return dynamic_cast<CZuDVStruct*>(g_pConnection);
}

CZuDV* Member(CZuDV* v, const char* name, bool create)
{
    auto* st = ZuAsStructuredDV(v);
    const int32_t i = st->FindMbrIdx(name);
    return create ? st->GetOrCreateSubVal(i, ZU_DV_MBR_DEFAULTS) : st->GetSubValAt(i);
}

} // namespace

TEST(TLSRecordTrials, OnlyTheTypeOfTheContentTypeActsOnTheConnection)
{
    struct
    {
        const char* hex;  // the record
        const char* type; // the record type that decodes it
        bool ccsSeen;     // "Change Cipher Spec received" afterwards
        int64_t sequence; // "Client Write Sequence Number" afterwards (-2: absent)
    } const cases[] = {
        {"14 0303 0001 01", "Change Cipher Spec", true, -1},
        {"16 0303 0004 0e000000", "Change Cipher Spec", false, -2},
        {"17 0303 0002 0a0b", "Change Cipher Spec", false, -2},
        {"15 0303 0002 0100", "Change Cipher Spec", false, -2},
        {"16 0303 0004 0e000000", "Alert", false, -2},
        {"16 0303 0004 0e000000", "Handshake", false, -2},
    };
    CTLSFamily f;
    ZuSetTLSGetConnectionHook(&TheConnection);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hex) + " as " + c.type);
        std::unique_ptr<CZuDV> ctx(f.ip.m_pTLSGroup->GetGroupType()->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1));
        auto* conns = ZuAsArrayDV(Member(ctx.get(), "Connections", true));
        conns->SetSize(1);
        g_pConnection = conns->GetElement(0);
        CZuDTD* type = f.ip.m_pTLS12->FindRegisteredType(c.type)->GetType();
        const Bytes rec = Hex(c.hex);
        std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
        {
            CZuCurrentEncocoScope scope(ctx.get(), 0);
            CZuBitString bits(rec.data(), static_cast<int>(rec.size()));
            CZuExceptions errors;
            int32_t pos = 0;
            try {
                type->Decode(v.get(), bits, pos, &errors, 0);
            } catch (const CExceptionEx&) {
                // A record type that does not fit may refuse the octets: only its effects count.
            }
        }
        const CZuDV* ccs = Member(g_pConnection, "Change Cipher Spec received", false);
        EXPECT_EQ(ccs != nullptr && CZuDVRef(ccs, 1).GetVal64() != 0, c.ccsSeen);
        const CZuDV* seq = Member(g_pConnection, "Client Write Sequence Number", false);
        EXPECT_EQ(seq ? CZuDVRef(seq, 1).GetVal64() : -2, c.sequence);
    }
    g_pConnection = nullptr;
    ZuSetTLSGetConnectionHook(nullptr);
    ZuInstallTLSHooks();
}
