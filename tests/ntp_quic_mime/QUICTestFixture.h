// The QUIC definitions built on a test registry, with an encoding context that holds one QUIC
// connection (its secrets, DCIDs and largest packet numbers) and the real record cipher.
#pragma once

#include "protocols/ntp_quic_mime/QUICEncoder.h"
#include "protocols/ntp_quic_mime/QUICProvider.h"
#include "transport/tls/SSLCipher.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/paths/ValRef.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qtest {

using Bytes = std::vector<uint8_t>;

inline Bytes Unhex(const std::string& h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

inline std::string Hex(const Bytes& b)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

inline Bytes ToBytes(const CZuBitString& bits)
{
    Bytes b(bits.GetLengthInBytes());
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(bits.GetBits(static_cast<UINT>(8 * i), 8, 0));
    return b;
}

inline CZuBitString Bits(const Bytes& b)
{
    return CZuBitString(b.data(), static_cast<int>(b.size()));
}

inline CZuDV* At(const CZuDV* v, const char* path)
{
    CZuValPath steps;
    if (!v || !ZuSplitValPathText(path, steps)) return nullptr;
    return CZuDVRef(v, 1).FindByPathReadOnly(steps);
}

inline int64_t Num(const CZuDV* v, const char* path)
{
    CZuDV* found = At(v, path);
    return found ? CZuDVRef(found, 1).GetVal64() : -1;
}

inline Bytes OctetsAt(const CZuDV* v, const char* path)
{
    auto* s = dynamic_cast<const CZuBitString*>(At(v, path));
    return s ? ToBytes(*s) : Bytes();
}

inline CZuDVStructured* St(CZuDV* v)
{
    return dynamic_cast<CZuDVStructured*>(v);
}

inline void SetNum(CZuDV* v, const char* name, int64_t n)
{
    CZuDV* m = St(v)->CreateSubValByName(name, 0);
    if (auto* b = dynamic_cast<CZuDVBoolean*>(m))
        b->SetVal(n);
    else
        dynamic_cast<CZuDVInteger*>(m)->SetVal(n);
}

inline void SetBytes(CZuDV* v, const char* name, const Bytes& b)
{
    auto* s = dynamic_cast<CZuDVOctetStr*>(St(v)->CreateSubValByName(name, 0));
    s->SetSize(static_cast<int32_t>(b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        s->SetBits(static_cast<UINT>(8 * i), b[i], 8, 0);
}

inline std::string TextOf(const CZuDV* v)
{
    auto* c = dynamic_cast<const CZuDVCharStr*>(v);
    return c ? std::string(c->GetChars().GetStr().GetString()) : std::string();
}

struct QUICDefs
{
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_QUIC quic{ip};

    QUICDefs()
    {
        quic.BuildDefinitions();
        reg.Finish();
        ZuSetCurrentRegistry(&reg);
        ZuInstallQUICEncoder();
    }
    ~QUICDefs() { ZuSetCurrentRegistry(nullptr); }
    QUICDefs(const QUICDefs&) = delete;
    QUICDefs& operator=(const QUICDefs&) = delete;

    static const CZuDTD* TypeAt(const CZuPCO* pco, const char* name)
    {
        const CZuPCO::CRegisteredType* rt = pco ? pco->FindRegisteredType(name) : nullptr;
        return rt ? rt->GetType() : nullptr;
    }
    static std::string NameOf(const CZuPCO* pco, const CZuDTD* type)
    {
        for (int32_t i = 0; pco && i < pco->GetRegisteredTypeCount(); ++i)
            if (pco->GetRegisteredType(i)->GetType() == type)
                return std::string(pco->GetRegisteredType(i)->GetId().GetString());
        return "";
    }
    // The type that the PCO's discriminator chooses for the data ("" none).
    static std::string Chosen(const CZuPCO* pco, const Bytes& data)
    {
        return NameOf(pco, pco->ChooseTypeOfData(Bits(data)));
    }

    // Decodes data as a type; answers the error codes.
    static std::vector<int32_t> Decode(const CZuDTD* type, const Bytes& data, std::unique_ptr<CZuDV>& out,
                                       int32_t* end = nullptr, CZuExceptions* keep = nullptr)
    {
        out.reset(type->CreateDV(0, nullptr, -1).release());
        CZuExceptions errors;
        CZuExceptions& list = keep ? *keep : errors;
        int32_t pos = 0;
        out->Decode(Bits(data), pos, &list, 0);
        if (end) *end = pos;
        std::vector<int32_t> codes;
        for (int64_t i = 0; i < list.GetSize(); ++i) {
            codes.push_back(list[i]->GetCode());
            if (getenv("QUIC_TEST_ERRORS")) fprintf(stderr, "decode: %s\n", list[i]->GetDescription().GetString());
        }
        return codes;
    }
    static Bytes Encode(const CZuDV* v, DWORD flags = 0)
    {
        CZuBitString out;
        v->EncodeSpecific(out, flags);
        return ToBytes(out);
    }
};

// The connection state of one QUIC connection in an encoding context, found by the connection
// hook; the writer of each packet is the client or the server as the test says.
struct QUICConnection
{
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u64{FALSE, 64, TRUE, 0};
    CZuDTDBoolean boolean;
    CZuDTDOctetStr octets;
    CZuDTDStruct conn;
    CZuDTDArray conns{&conn};
    CZuDTDStruct group;
    std::unique_ptr<CZuDV> ctx;
    static inline BOOL s_byClient = 1;

    QUICConnection()
    {
        auto add = [&](const char* n, CZuDTD& t) { conn.AddMbr(CZuIdentified(n), &t, TRUE, nullptr); };
        add("Cipher Suite", u16);
        add("First Client Initial received", boolean);
        add("First Server Initial received", boolean);
        for (const char* n : {"Client Secret", "Server Secret", "Client Early Traffic Secret",
                              "Client Handshake Secret", "Server Handshake Secret", "Client Traffic Secret",
                              "Server Traffic Secret", "Client DCID", "Server DCID"})
            add(n, octets);
        for (const char* n : {"Client Largest Initial Packet Number", "Server Largest Initial Packet Number",
                              "Client Largest Handshake Packet Number", "Server Largest Handshake Packet Number",
                              "Client Largest Application Packet Number", "Server Largest Application Packet Number"})
            add(n, u64);
        group.AddMbr(CZuIdentified("Connections"), &conns, FALSE, nullptr);
        ctx.reset(group.CreateDV(0, nullptr, -1).release());
        dynamic_cast<CZuDVArray*>(St(ctx.get())->CreateSubValByName("Connections", 0))->SetSize(1);
        ZuInstallRecordCiphers();
        ZuSetTLSGetConnectionHook(&GetConnection);
    }
    ~QUICConnection() { ZuSetTLSGetConnectionHook(nullptr); }
    QUICConnection(const QUICConnection&) = delete;
    QUICConnection& operator=(const QUICConnection&) = delete;

    static CZuDVStruct* GetConnection(CZuDV* encoco, int32_t, CZuPDUNode*, BOOL, BOOL* byClient)
    {
        auto* arr = dynamic_cast<CZuDVArray*>(St(encoco)->GetSubValByName("Connections"));
        if (byClient) *byClient = s_byClient;
        return arr && arr->GetSize() ? dynamic_cast<CZuDVStruct*>(arr->GetElement(0)) : nullptr;
    }
    CZuDV* Conn() const
    {
        return dynamic_cast<CZuDVArray*>(St(ctx.get())->GetSubValByName("Connections"))->GetElement(0);
    }
    // The initial secrets of a client DCID, as a client Initial's decoding leaves them.
    void SetInitialSecrets(const Bytes& dcid, int32_t saltSelector = 1)
    {
        CSSLCipher* c = GetQUICSSLCipher();
        BYTE secret[32];
        ASSERT_TRUE(c->DeriveQUICInitialSecret(TRUE, saltSelector, dcid.data(), dcid.size(), secret));
        SetBytes(Conn(), "Client Secret", Bytes(secret, secret + 32));
        ASSERT_TRUE(c->DeriveQUICInitialSecret(FALSE, saltSelector, dcid.data(), dcid.size(), secret));
        SetBytes(Conn(), "Server Secret", Bytes(secret, secret + 32));
        SetNum(Conn(), "First Client Initial received", 1);
        SetBytes(Conn(), "Client DCID", dcid);
    }
    // Encodes a packet as written by the client or the server; answers the error code (0 none).
    int32_t EncodePacket(const CZuDV* v, BOOL byClient, Bytes& out, DWORD flags = 0)
    {
        s_byClient = byClient;
        CZuCurrentEncocoScope scope(ctx.get(), 0);
        try {
            out = QUICDefs::Encode(v, flags);
        } catch (const CExceptionEx& e) {
            return e.GetCode();
        }
        return 0;
    }
    std::vector<int32_t> DecodePacket(const CZuDTD* type, const Bytes& pkt, BOOL byClient, std::unique_ptr<CZuDV>& out,
                                      int32_t* end = nullptr)
    {
        s_byClient = byClient;
        CZuCurrentEncocoScope scope(ctx.get(), 0);
        return QUICDefs::Decode(type, pkt, out, end);
    }
};

} // namespace qtest
