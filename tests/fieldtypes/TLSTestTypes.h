// Test-built TLS record types under a "TLS" PCO, the connection state type, an encoding context
// with one connection, and the builders of protected records.
#pragma once

#include "FieldTestTypes.h"
#include "TestCipher.h"

#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

#include <initializer_list>

namespace ftest {

// The members of TLS records in a test type set t: the header, the ciphered data (t.rest), the
// cipher parameters and the clear data; application data also gets the encapsulated content type
// and the "Alert" it may hold.
template <class Types> void AddRecordMembers(Types& t, std::initializer_list<CTLSPDU*> records)
{
    for (CTLSPDU* r : records) {
        Types::Add(*r, "Content Type", t.u8);
        Types::Add(*r, "Version", t.u16);
        Types::Add(*r, "Length", t.u16);
        r->SetLastMemberAsLen(nullptr);
        Types::Add(*r, "Data (ciphered)", t.rest);
        r->SetLenRangeByNames("Data (ciphered)", "Data (ciphered)");
        Types::Add(*r, "Cipher parameters", t.octets, TRUE);
        Types::Add(*r, "Data (clear)", t.octets, TRUE);
        r->SetEncodedMbrCount(4);
    }
    Types::Add(t.appData, "Content type (encapsulated)", t.u8, TRUE);
    Types::Add(t.alertBody, "Level", t.u8);
    Types::Add(t.alertBody, "Description", t.u8);
    t.appData.AddCondMbrIfVal(CZuIdentified("Alert"), &t.alertBody, "Content type (encapsulated)", 21, nullptr);
}

// The connection members that steer TLS 1.3 protection: the handshake switches and the secrets.
template <class Types> void AddSecretMembers(Types& t)
{
    Types::Add(t.conn, "Client Treat App Data As Handshake", t.boolean, TRUE);
    Types::Add(t.conn, "Server Treat App Data As Handshake", t.boolean, TRUE);
    Types::Add(t.conn, "Change Cipher Spec received", t.boolean, TRUE);
    for (const char* n : {"Client Handshake Secret", "Server Handshake Secret", "Client Traffic Secret",
                          "Server Traffic Secret", "Client Early Traffic Secret"})
        Types::Add(t.conn, n, t.octets, TRUE);
}

struct CTLSTestTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u64{FALSE, 64, TRUE, 0};
    CZuDTDBoolean boolean;
    CRestOctets rest;
    CZuDTDOctetStr octets;
    CTLSPDU ccs, alert, handshake, appData;
    CZuDTDStruct alertBody;
    CZuDTDStruct histElem;
    CZuDTDArray hist{&histElem};
    CZuDTDStruct conn;
    CZuDTDArray conns{&conn};
    CZuDTDStruct group;
    // QUIC packets: a version 1 Initial with an 8-octet DCID and no SCID or token, and 1-RTT.
    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDInteger u2{FALSE, 2, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CFixedSizeOctetStr dcid8{8};
    CQUICMessage initial, oneRTT, zeroRTT;
    CZuDataTypeRegistry reg;
    CTestCipher cipher;
    std::unique_ptr<CZuDV> ctx;
    static inline BOOL s_byClient = 1;

    static void Add(CZuDTDStruct& st, const char* name, CZuDTD& dtd, BOOL optional = FALSE)
    {
        st.AddMbr(CZuIdentified(name), &dtd, optional, nullptr);
    }

    CTLSTestTypes()
    {
        AddRecordMembers(*this, {&ccs, &alert, &handshake, &appData});
        for (const char* n : {"Decompressed", "Compressed", "Decrypted", "Encrypted"})
            Add(histElem, n, octets, TRUE);
        Add(conn, "Version", u16, TRUE);
        Add(conn, "Client Random", octets, TRUE);
        Add(conn, "Server Random", octets, TRUE);
        Add(conn, "Cipher Suite", u16, TRUE);
        Add(conn, "Compression Method", u8, TRUE);
        Add(conn, "Master Key", octets, TRUE);
        Add(conn, "Client Write Sequence Number", u64, TRUE);
        Add(conn, "Server Write Sequence Number", u64, TRUE);
        Add(conn, "Client Write History", hist, TRUE);
        Add(conn, "Server Write History", hist, TRUE);
        Add(conn, "First Client Initial received", boolean, TRUE);
        Add(conn, "First Server Initial received", boolean, TRUE);
        Add(conn, "Client Secret", octets, TRUE);
        Add(conn, "Server Secret", octets, TRUE);
        Add(conn, "Client DCID", octets, TRUE);
        Add(conn, "Server DCID", octets, TRUE);
        AddSecretMembers(*this);
        Add(group, "Connections", conns);

        CZuPCO* pco =
            reg.AddPCO("test", CZuIdentified("TLS"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr, {}, {});
        reg.RegisterType(CZuIdentified("Change Cipher Spec"), &ccs, 0x30, pco);
        reg.RegisterType(CZuIdentified("Alert"), &alert, 0x30, pco);
        reg.RegisterType(CZuIdentified("Handshake"), &handshake, 0x30, pco);
        reg.RegisterType(CZuIdentified("Application Data"), &appData, 0x30, pco);
        Add(initial, "Header Format", u1);
        Add(initial, "Fixed Bit", u1);
        Add(initial, "Long Packet Type", u2);
        Add(initial, "Reserved Bits", u2);
        Add(initial, "Packet Number Length", u2);
        Add(initial, "Version", u32);
        Add(initial, "DCID Length", u8);
        Add(initial, "Destination Connection ID", dcid8);
        Add(initial, "SCID Length", u8);
        Add(initial, "Token Length", u8);
        Add(initial, "Length", u16);
        Add(initial, "Packet Number", u32);
        Add(initial, "Data (ciphered)", rest);
        Add(initial, "Data (clear)", octets, TRUE);
        initial.SetEncodedMbrCount(13);
        for (CQUICMessage* m : {&oneRTT, &zeroRTT}) {
            Add(*m, "Header Format", u1);
            Add(*m, "Fixed Bit", u1);
            Add(*m, "Spin Bit", u1);
            Add(*m, "Reserved Bits", u2);
            Add(*m, "Key Phase", u1);
            Add(*m, "Packet Number Length", u2);
            Add(*m, "CID", octets);
            Add(*m, "Packet Number", u32);
            Add(*m, "Data (ciphered)", rest);
            Add(*m, "Data (clear)", octets, TRUE);
            m->SetEncodedMbrCount(9);
        }
        CZuPCO* quic =
            reg.AddPCO("test", CZuIdentified("QUIC"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr, {}, {});
        reg.RegisterType(CZuIdentified("Initial"), &initial, 0x30, quic);
        reg.RegisterType(CZuIdentified("1-RTT"), &oneRTT, 0x30, quic);
        reg.RegisterType(CZuIdentified("0-RTT"), &zeroRTT, 0x30, quic);
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
        ZuSetSSLCiphers(&cipher, &cipher);
        ZuSetTLSGetConnectionHook(&GetConnection);
        ctx = NewDV(group);
        auto* arr = dynamic_cast<CZuDVArray*>(Sub(ctx.get(), "Connections"));
        arr->SetSize(1);
    }
    ~CTLSTestTypes()
    {
        ZuSetCurrentRegistry(nullptr);
        ZuSetSSLCiphers(nullptr, nullptr);
        ZuSetTLSGetConnectionHook(nullptr);
    }
    CTLSTestTypes(const CTLSTestTypes&) = delete;
    CTLSTestTypes& operator=(const CTLSTestTypes&) = delete;

    // The one connection of the context; made when asked and there is none.
    static CZuDVStruct* GetConnection(CZuDV* encoco, int32_t, CZuPDUNode*, BOOL create, BOOL* byClient)
    {
        auto* arr = dynamic_cast<CZuDVArray*>(St(encoco)->GetSubValByName("Connections"));
        if (create && (arr == nullptr || arr->GetSize() == 0)) {
            auto* st = St(encoco);
            arr = dynamic_cast<CZuDVArray*>(st->GetOrCreateSubVal(st->FindMbrIdx("Connections"), ZU_DV_MBR_DEFAULTS));
            if (arr) arr->SetSize(1);
        }
        if (byClient) *byClient = s_byClient;
        return arr && arr->GetSize() ? dynamic_cast<CZuDVStruct*>(arr->GetElement(0)) : nullptr;
    }
    CZuDV* Conn() const
    {
        return dynamic_cast<CZuDVArray*>(St(ctx.get())->GetSubValByName("Connections"))->GetElement(0);
    }

    const CTLSPDU& TypeOf(int contentType) const
    {
        return contentType == 20 ? ccs : contentType == 21 ? alert : contentType == 22 ? handshake : appData;
    }

    // Decodes one record as written by the client or the server; answers the error codes.
    std::vector<int32_t> DecodeRecord(const Bytes& rec, BOOL byClient, std::unique_ptr<CZuDV>& out, int32_t perPCO = 0,
                                      CZuExceptions* keep = nullptr)
    {
        s_byClient = byClient;
        out = NewDV(TypeOf(rec.at(0)));
        CZuCurrentEncocoScope scope(ctx.get(), perPCO);
        return Decode(out.get(), CZuBitString(rec.data(), static_cast<int>(rec.size())), 0, keep);
    }

    // Decodes one QUIC packet of a type.
    std::vector<int32_t> DecodePacket(const CQUICMessage& type, const Bytes& pkt, BOOL byClient,
                                      std::unique_ptr<CZuDV>& out, CZuExceptions* keep = nullptr)
    {
        s_byClient = byClient;
        out = NewDV(type);
        CZuCurrentEncocoScope scope(ctx.get(), 0);
        return Decode(out.get(), CZuBitString(pkt.data(), static_cast<int>(pkt.size())), 0, keep);
    }

    static Bytes Record(int type, int version, const Bytes& fragment)
    {
        Bytes r = {static_cast<BYTE>(type), static_cast<BYTE>(version >> 8), static_cast<BYTE>(version),
                   static_cast<BYTE>(fragment.size() >> 8), static_cast<BYTE>(fragment.size())};
        r.insert(r.end(), fragment.begin(), fragment.end());
        return r;
    }
};

inline Bytes B(std::initializer_list<int> v)
{
    return Bytes(v.begin(), v.end());
}

inline Bytes B(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline Bytes OctetsOf(CZuDV* v, const char* name)
{
    auto* s = dynamic_cast<CZuBitString*>(St(v)->GetSubValByName(name));
    return s ? Bytes(s->GetData(), s->GetData() + s->GetLengthInBytes()) : Bytes();
}

inline void SetBytes(CZuDV* v, const char* name, const Bytes& b)
{
    SetOctets(v, name, std::vector<int>(b.begin(), b.end()));
}

} // namespace ftest
