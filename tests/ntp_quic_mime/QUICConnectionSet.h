// The QUIC definitions on a registry of their own with the real record cipher and the QUIC
// encoder, and the type of an encoding context that holds QUIC connections (secrets, DCIDs,
// largest packet numbers), whose first connection the connection hook hands to every packet.
// Shared by the QUIC benchmarks and the QUIC fuzz target.
#pragma once

#include "protocols/ntp_quic_mime/QUICEncoder.h"
#include "protocols/ntp_quic_mime/QUICProvider.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"
#include "transport/tls/SSLCipher.h"

struct CQUICConnectionSet
{
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_QUIC quic{ip};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u64{FALSE, 64, TRUE, 0};
    CZuDTDBoolean boolean;
    CZuDTDOctetStr octets;
    CZuDTDStruct conn;
    CZuDTDArray conns{&conn};
    // The encoding context's type: "Connections", an array of connection records.
    CZuDTDStruct group;

    CQUICConnectionSet()
    {
        quic.BuildDefinitions();
        reg.Finish();
        ZuSetCurrentRegistry(&reg);
        ZuInstallQUICEncoder();
        ZuInstallRecordCiphers();
        ZuSetTLSGetConnectionHook(&GetConnection);
        auto add = [&](const char* n, CZuDTD& t) { conn.AddMbr(CZuIdentified(n), &t, TRUE, nullptr); };
        add("Cipher Suite", u16);
        add("First Client Initial received", boolean);
        add("First Server Initial received", boolean);
        for (const char* n : {"Client Secret", "Server Secret", "Client Traffic Secret", "Client DCID", "Server DCID"})
            add(n, octets);
        for (const char* n : {"Client Largest Initial Packet Number", "Client Largest Application Packet Number"})
            add(n, u64);
        group.AddMbr(CZuIdentified("Connections"), &conns, FALSE, nullptr);
    }
    CQUICConnectionSet(const CQUICConnectionSet&) = delete;
    CQUICConnectionSet& operator=(const CQUICConnectionSet&) = delete;

    // A new encoding context with one empty connection.
    std::unique_ptr<CZuDV> NewContext() const
    {
        std::unique_ptr<CZuDV> ctx(group.CreateDV(0, nullptr, -1));
        dynamic_cast<CZuDVArray*>(static_cast<CZuDVStructured*>(ctx.get())->CreateSubValByName("Connections", 0))
            ->SetSize(1);
        return ctx;
    }

    // Every packet belongs to the first connection, written by the client.
    static CZuDVStruct* GetConnection(CZuDV* encoco, int32_t, CZuPDUNode*, BOOL, BOOL* byClient)
    {
        auto* arr = dynamic_cast<CZuDVArray*>(static_cast<CZuDVStructured*>(encoco)->GetSubValByName("Connections"));
        if (byClient) *byClient = TRUE;
        return arr && arr->GetSize() ? dynamic_cast<CZuDVStruct*>(arr->GetElement(0)) : nullptr;
    }
};
