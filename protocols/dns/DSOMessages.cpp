// The messages of "StatefulDNS" (DNS Stateful Operations, RFC 8490, and DNS Push, RFC 8765): each
// behind the two-octet length of DNS over a stream, "MESSAGE ID", "QR", the DSO header, then the
// primary TLV ("DSO-TYPE", "DSO-LENGTH" over its data) and "Additional TLVs", every further TLV
// of the message as a generic TLV. Besides SUBSCRIBE, its response, PUSH, UNSUBSCRIBE and
// RECONFIRM, the session TLVs of RFC 8490 (Keepalive, Retry Delay, Encryption Padding) are
// messages of their own, so that a whole DNS Push session decodes. Registered in the order of the
// discriminator's indexes (StatefulDNSTypeDiscr.h).
#include "datatypes/records/IORecords.h"
#include "protocols/dns/DNSProvider.h"
#include "protocols/dns/DSOMessage.h"

namespace {

constexpr DWORD kRegFlags = 48;

CZuIdentified Ident(const char* id, const char* alias = nullptr)
{
    return CZuIdentified(id, alias, nullptr, CZuDocReference("RFC 8765", ""));
}

struct CDSOType
{
    int64_t code;
    const char* id;
};

const CDSOType kDSOTypes[] = {{1, "KeepAlive"}, {2, "RetryDelay"},   {3, "EncryptionPadding"}, {64, "SUBSCRIBE"},
                              {65, "PUSH"},     {66, "UNSUBSCRIBE"}, {67, "RECONFIRM"}};

} // namespace

void CPr_DNS::BuildDSOMessages()
{
    CZuDataTypeRegistry& reg = m_ip.GetRegistry();
    auto fixed = [this](CZuDTDStruct* s, const char* id, int32_t width, int64_t value) {
        CZuDTDInteger* t = Int(width);
        t->GetLastEntry()->AddNumber(value);
        s->AddMbr(Ident(id), t, FALSE, s->Adopt(new CZuDVInteger(value, nullptr)));
    };

    // The DSO header.
    auto* header = Own(new CZuDTDStruct());
    CZuDTDInteger* opcode = Int(4, TRUE);
    opcode->AddNamedVal(6, Ident("DNS Stateful Operations"));
    header->AddMbr(Ident("OPCODE"), opcode, FALSE, header->Adopt(new CZuDVInteger(6, nullptr)));
    fixed(header, "Z", 7, 0);
    CZuDTDInteger* rcode = Int(4);
    const std::pair<int64_t, const char*> rcodes[] = {{0, "No Error"}, {1, "FORMERR"}, {2, "SERVFAIL"},  {4, "NOTIMP"},
                                                      {5, "REFUSED"},  {9, "NOTAUTH"}, {11, "DSOTYPENI"}};
    for (const auto& [value, id] : rcodes)
        rcode->AddNamedVal(value, Ident(id));
    header->AddMbr(Ident("RCODE", "Response code"), rcode, FALSE, nullptr);
    for (const char* count : {"QDCOUNT", "ANCOUNT", "NSCOUNT", "ARCOUNT"})
        fixed(header, count, 16, 0);

    // The TLV types by name; a generic TLV for the further TLVs of a message.
    CZuDTDInteger* anyType = Int(16);
    for (const CDSOType& t : kDSOTypes)
        anyType->AddNamedVal(t.code, Ident(t.id));
    auto* tlv = Own(new CWrapInLen<CZuDTDStruct>());
    tlv->AddMbr(Ident("DSO-TYPE"), anyType, FALSE, nullptr);
    tlv->AddLenMember(Ident("DSO-LENGTH"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
    tlv->AddMbr(Ident("DSO-DATA"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    auto* moreTLVs = Own(new CSpreadArray(tlv));

    const CPass pass = PassB();
    auto question = [&](bool withRDATA) {
        auto* s = Own(new CZuDTDStruct());
        s->AddMbr(Ident("NAME"), Name(pass), FALSE, nullptr);
        s->AddMbr(Ident("TYPE"), pass.pTypeType, FALSE, nullptr);
        s->AddMbr(Ident("CLASS"), m_pClass, FALSE, s->Adopt(new CZuDVInteger(1, nullptr)));
        if (withRDATA) s->AddMbr(Ident("RDATA"), MakeRDATAType(pass.pSet), FALSE, nullptr);
        return s;
    };
    auto* pushRecord = Own(new CWrapInLen<CZuDTDStruct>());
    pushRecord->AddMbr(Ident("NAME"), Name(pass), FALSE, nullptr);
    pushRecord->AddMbr(Ident("TYPE"), pass.pTypeType, FALSE, nullptr);
    pushRecord->AddMbr(Ident("CLASS"), m_pClass, FALSE, pushRecord->Adopt(new CZuDVInteger(1, nullptr)));
    pushRecord->AddMbr(Ident("TTL"), Int(32, FALSE, FALSE), FALSE, pushRecord->Adopt(new CZuDVInteger(0, nullptr)));
    pushRecord->AddLenMember(Ident("RDLENGTH"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
    pushRecord->AddMbr(Ident("RDATA"), MakeRDATAType(pass.pSet), FALSE, nullptr);
    auto* keepalive = Own(new CZuDTDStruct());
    keepalive->AddMbr(Ident("INACTIVITY TIMEOUT"), Int(32), FALSE, nullptr);
    keepalive->AddMbr(Ident("KEEPALIVE INTERVAL"), Int(32), FALSE, nullptr);
    auto* retry = Own(new CZuDTDStruct());
    retry->AddMbr(Ident("RETRY DELAY"), Int(32), FALSE, nullptr);

    struct CMessage
    {
        const char* id;
        int64_t qr;       // -1: either direction
        int64_t dsoType;  // -1: no TLV
        const char* data; // the primary TLV's data member
        CZuDTD* type;
    };
    const CMessage messages[] = {
        {"SUBSCRIBE Request", 0, 64, "DSO-DATA", question(false)},
        {"SUBSCRIBE Response", 1, -1, nullptr, nullptr},
        {"PUSH Message", 0, 65, "DSO-DATA", Own(new CSpreadArray(pushRecord))},
        {"UNSUBSCRIBE Message", 0, 66, "SUBSCRIBE MESSAGE ID", Int(16)},
        {"RECONFIRM Message", 0, 67, "DSO-DATA", question(true)},
        {"Keepalive Message", -1, 1, "DSO-DATA", keepalive},
        {"Retry Delay Message", 0, 2, "DSO-DATA", retry},
        {"Encryption Padding Message", -1, 3, "DSO-DATA", CSpreadOctetStr::GetShared()},
    };
    for (const CMessage& m : messages) {
        auto* msg = Own(new CDSOMessage());
        msg->AddMbr(Ident("Length"), Own(new CAutoCalcInt(FALSE, 16, TRUE, 0)), FALSE, nullptr);
        msg->AddMbr(Ident("MESSAGE ID"), Int(16), FALSE, nullptr);
        CZuDTDInteger* qr = Int(1, m.qr >= 0);
        if (m.qr != 1) qr->AddNamedVal(0, Ident("Query"));
        if (m.qr != 0) qr->AddNamedVal(1, Ident("Response"));
        msg->AddMbr(Ident("QR"), qr, FALSE, msg->Adopt(new CZuDVInteger(m.qr > 0 ? 1 : 0, nullptr)));
        msg->CopyMbrs(header, 0, -1, 0);
        if (m.dsoType >= 0) {
            CZuDTDInteger* type = Int(16, TRUE);
            for (const CDSOType& t : kDSOTypes)
                if (t.code == m.dsoType) type->AddNamedVal(t.code, Ident(t.id));
            msg->AddMbr(Ident("DSO-TYPE"), type, FALSE, msg->Adopt(new CZuDVInteger(m.dsoType, nullptr)));
            msg->AddLenMember(Ident("DSO-LENGTH"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
            msg->AddMbr(Ident(m.data), m.type, FALSE, nullptr);
            msg->SetLenRangeByNames(m.data, m.data);
            msg->AddMbr(Ident("Additional TLVs"), moreTLVs, FALSE, nullptr);
        }
        reg.RegisterType(CZuIdentified(m.id, CZuDocReference("RFC 8765", "")), msg, kRegFlags, m_pStatefulDNS, 0);
    }
}
