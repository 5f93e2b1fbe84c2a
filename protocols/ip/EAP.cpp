// EAP (RFC 3748) above 'EAPoL': the table of method types (the class "EAP-TYPES" with the
// methods of requests and of responses), the four packet types whose "Type-Data" takes the
// type of the method in "Type", the reassembly of fragmented EAP-TLS and PEAP messages, and the
// TLS record layers above the TLS messages they carry.
#include "datatypes/records/IORecords.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/wrappers/WrappedInLen.h"
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"

#include <string>

namespace {

using CEAPPacket = CWrapInLen<CZuDTDStruct>;

constexpr DWORD kEAPoLToEAPFlags = 0x20;
constexpr DWORD kEAPToTLSFlags = 0x120;

// The member names of a path written with '|' between them.
std::vector<CString> Steps(const char* path)
{
    std::vector<CString> steps;
    std::string rest(path);
    for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
        steps.emplace_back(rest.substr(0, bar).c_str());
    steps.emplace_back(rest.c_str());
    return steps;
}

// An inner-subtyping check on one path: present, or present with the value 0.
CZuDC* PathCheck(const char* path, bool zero)
{
    const std::vector<CString> steps = Steps(path);
    CZuDCInnerMultiple::CComponents comps(1);
    if (zero)
        comps.AddPath(steps, 0);
    else
        comps.AddPath(steps);
    return new CZuDCInnerMultiple(comps);
}

} // namespace

void CPr_IPFamily::BuildEAP()
{
    auto uint = [this](int32_t bits) { return Own(new CZuDTDInteger(FALSE, bits, TRUE, 0)); };

    // 1: the fragmentation checks.
    CZuDC* peapLast = OwnDC(PathCheck("Type-Data|EAP-PEAP|Flags|More Fragments", true));
    CZuDC* peapSeg = OwnDC(PathCheck("Type-Data|EAP-PEAP", false));
    CZuDC* tlsLast = OwnDC(PathCheck("Type-Data|EAP-TLS|Flags|More Fragments", true));
    CZuDC* tlsSeg = OwnDC(PathCheck("Type-Data|EAP-TLS", false));

    // 2: from 'EAPoL' when "Body" is present.
    CArrayEx<CZuPCO::CTransformer*> down;
    down.Add(NewTransformer(m_pEAPoL, "Body", OwnDC(PathCheck("Body", false)), kEAPoLToEAPFlags));

    // 3: the PCO. Its discriminator reads "Code" from a header of that one octet: choosing the
    // type of a packet then decodes one octet, not a whole "Request".
    auto* codeHeader = Own(new CZuDTDStruct());
    codeHeader->AddMbr(CZuIdentified("Code"), uint(8), FALSE, nullptr);
    CZuDataTypeRegistry::FinishType(codeHeader);
    m_pEAPDiscr = std::make_unique<CZuTypeDiscrBySubval>(CZuValPath("Code"), -1, CArrayEx<CZuValPath>(),
                                                         CArrayEx<int64_t>(), codeHeader, 0, CArrayEx<int64_t>());
    CArrayEx<CZuTypeDiscr*> discrs;
    discrs.Add(m_pEAPDiscr.get());
    const bool newNaming = ZuIPNewNaming() != 0;
    CArrayEx<CZuSegStreamIdExtender> extenders;
    extenders.Add(CZuSegStreamIdExtender(m_pEthernet, CZuValPath(newNaming ? "Source" : "Src"),
                                         CZuValPath(newNaming ? "Destination" : "Dst")));
    extenders.Add(CZuSegStreamIdExtender(m_pLLC, CZuValPath("SSAP"), CZuValPath("DSAP")));
    CArrayEx<CZuSegRules> rules;
    rules.Add(CZuSegRules(tlsSeg, nullptr, tlsLast, CZuValPath(), 0));
    rules.Add(CZuSegRules(peapSeg, nullptr, peapLast, CZuValPath(), 0));
    m_pEAP = m_registry.AddPCO(
        "IP", CZuIdentified("EAP", "Extensible Authentication Protocol", nullptr, CZuDocReference("RFC 3748", nullptr)),
        0, CZuEventCodeRange(ZU_RANGE_CLOSED, 984562, 984566), discrs, down, CArrayEx<CZuPCO::CTransceiver*>(),
        CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, rules, extenders);

    // 4: the shared descriptors, the class and its two sets.
    CZuDTDInteger* identifier = uint(8);
    CZuDTDInteger* length = uint(16);
    CZuDTDInteger* methodType = uint(8);
    auto* cls = Own(new CZuIOClass(CZuIdentified("EAP-TYPES")));
    cls->AddField(CZuIdentified("Type"), Own(new CZuIOCFTFixedTypeValue(methodType)), 0, 1);
    cls->AddField(CZuIdentified("Type-Data"), CZuIOCFTType::Default(), 1, 0);
    auto* req = new CZuIOSet(cls, "EAP-Types-REQ");
    m_eapSets.emplace_back(req);
    auto* rsp = new CZuIOSet(cls, "EAP-Types-RSP");
    m_eapSets.emplace_back(rsp);

    // 5: the objects, request set first.
    auto* eapTLS = Own(new CZuDTDStruct());
    auto* peap = Own(new CZuDTDStruct());
    struct CMethod
    {
        int32_t type;
        const char* id;
        const char* alias;
        CZuDTD* data;
        bool inRequests;
    };
    const CMethod methods[] = {
        {1, "Identity", nullptr, CSpreadCharStr::GetShared(), true},
        {2, "Notification", nullptr, CSpreadCharStr::GetShared(), true},
        {3, "Nak", nullptr, CSpreadOctetStr::GetShared(), false},
        {4, "MD5-Challenge", nullptr, CSpreadOctetStr::GetShared(), true},
        {5, "OTP", "One Time Password", CSpreadOctetStr::GetShared(), true},
        {6, "GTC", "Generic Token Card", CSpreadOctetStr::GetShared(), true},
        {13, "EAP-TLS", nullptr, eapTLS, true},
        {21, "EAP-TTLS", "EAP Tunneled TLS Authentication Protocol", CSpreadOctetStr::GetShared(), true},
        {23, "EAP-AKA", "EAP Method for 3rd Generation Authentication and Key Agreement", CSpreadOctetStr::GetShared(),
         true},
        {25, "EAP-PEAP", nullptr, peap, true},
        {254, "Expanded Types", nullptr, CSpreadOctetStr::GetShared(), true},
        {255, "Experimental use", nullptr, CSpreadOctetStr::GetShared(), true},
    };
    for (const CMethod& m : methods) {
        const CZuIdentified ident(m.id, m.alias);
        for (CZuIOSet* set : {req, rsp}) {
            if (set == req && !m.inRequests) continue;
            auto object = std::make_unique<CZuIO>(cls, ident);
            object->SetCell(0, std::make_unique<CZuIOCFVFixedTypeValue>(
                                   std::make_unique<CZuDVInteger>(int64_t{m.type}, nullptr), 0));
            object->SetCell(1, std::make_unique<CZuIOCFVType>(m.data, ident));
            set->AddRecord(std::move(object));
        }
    }
    // The flags of EAP-TLS (8 bits) and of PEAP (5 bits, then the 3-bit version).
    auto flags = [&](int32_t reservedBits) {
        auto* f = Own(new CZuDTDStruct());
        for (const char* bit : {"Length Included", "More Fragments", "Start"})
            f->AddMbr(CZuIdentified(bit), uint(1), FALSE, nullptr);
        f->AddMbr(CZuIdentified("Reserved"), uint(reservedBits), FALSE, nullptr);
        return f;
    };
    auto messageMembers = [&](CZuDTDStruct* s) {
        CZuDCInnerMultiple::CComponents included(1);
        included.AddPath({CString("Length Included")}, 1);
        s->AddCondMbr(CZuIdentified("TLS Message Length"), uint(32), "Flags", OwnDC(new CZuDCInnerMultiple(included)),
                      nullptr);
        s->AddMbr(CZuIdentified("TLS Message"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    };
    eapTLS->AddMbr(CZuIdentified("Flags"), flags(5), FALSE, nullptr);
    messageMembers(eapTLS);
    peap->AddMbr(CZuIdentified("Flags"), flags(2), FALSE, nullptr);
    peap->AddMbr(CZuIdentified("Version"), uint(3), FALSE, peap->Adopt(new CZuDVInteger(2, nullptr)));
    messageMembers(peap);

    // 6: both sets open to methods not in the table.
    for (CZuIOSet* set : {req, rsp}) {
        auto ext = std::make_unique<CZuExtRecord>();
        ext->ident = CZuIdentified("");
        set->SetExtRecord(std::move(ext));
    }

    // 7: the packet types; "Length" counts the whole packet.
    auto packet = [&](int64_t code, const char* name, CZuIOSet* set) {
        auto* p = Own(new CEAPPacket());
        auto* codeType = uint(8);
        codeType->AddNamedVal(code, CZuIdentified(name));
        p->AddMbr(CZuIdentified("Code"), codeType, FALSE, p->Adopt(new CZuDVInteger(code, nullptr)));
        p->AddMbr(CZuIdentified("Identifier"), identifier, FALSE, nullptr);
        p->AddMbr(CZuIdentified("Length"), length, FALSE, nullptr);
        p->SetLastMemberAsLen(nullptr);
        p->SetLenRange(0, -1);
        if (set) {
            std::unique_ptr<CZuDTD> type = cls->MakeFieldRefDTD("Type");
            for (int32_t i = type->GetCount() - 1; i >= 0; --i)
                if (auto* table = dynamic_cast<CZuDCSimpleTable*>(type->GetAt(i))) {
                    table->AddSet(set);
                    break;
                }
            std::unique_ptr<CZuDTD> data = cls->MakeFieldRefDTD("Type-Data");
            for (int32_t i = data->GetCount() - 1; i >= 0; --i)
                if (auto* rel = dynamic_cast<CZuDCComponentRelation*>(data->GetAt(i))) {
                    rel->AddSet(set, "Type");
                    break;
                }
            p->AddMbr(CZuIdentified("Type"), Own(type.release()), FALSE, nullptr);
            p->AddMbr(CZuIdentified("Type-Data"), Own(data.release()), FALSE, nullptr);
        }
        m_registry.RegisterType(CZuIdentified(name), p, 0x30, m_pEAP);
    };
    packet(1, "Request", req);
    packet(2, "Response", rsp);
    packet(3, "Success", nullptr);
    packet(4, "Failure", nullptr);

    // 8: the TLS record layers above EAP-TLS and PEAP messages of at least one octet.
    for (CZuPCO* tls : {m_pTLS10, m_pTLS11, m_pTLS12}) {
        if (!tls) continue;
        for (const char* path : {"Type-Data|EAP-TLS|TLS Message", "Type-Data|EAP-PEAP|TLS Message"}) {
            auto* size = new CZuDCSize();
            size->AddRange(CZuRangeInt(ZU_RANGE_MIN, 1, 0));
            const std::vector<CString> steps = Steps(path);
            CZuDCInnerMultiple::CComponents comps(1);
            comps.AddPath(steps, std::shared_ptr<CZuDC>(size));
            CZuValPath sduPath;
            for (const CString& s : steps)
                sduPath.AddStep(s);
            m_transformers.push_back(std::make_unique<CZuPCO::CTransformer>(
                m_pEAP, sduPath, OwnDC(new CZuDCInnerMultiple(comps)), kEAPToTLSFlags, CArrayEx<CZuValPath>(),
                CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr,
                nullptr, CZuBitString(), nullptr));
            m_registry.AttachTransformer(tls, m_transformers.back().get());
        }
    }
}
