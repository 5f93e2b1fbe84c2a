// The DNS, LLMNR and mDNS messages: the header value tables and flag layouts, the question and
// resource-record layouts of both record sets, the sections, and the datagram and
// length-prefixed stream forms registered at the PCOs.
//
// LLMNR keeps the header of RFC 4795 (section 2.1.1): after "OPCODE" come "C" (conflict), "TC",
// "T" (tentative) and a 4-bit "Z", so that a new LLMNR query is not sent as tentative and
// received C and T bits keep their meaning; its sections are those of DNS.
#include "datatypes/records/IORecords.h"
#include "fieldtypes/fieldtypes.h"
#include "protocols/dns/DNSProvider.h"

namespace {

constexpr DWORD kRegFlags = 48;
constexpr int32_t kDatagram = 0;
constexpr int32_t kStream = 1;

struct CFlag
{
    const char* id;
    const char* alias;
    int32_t width;
    int64_t defaultVal; // -1: none
};

} // namespace

void CPr_DNS::BuildHeaderTypes()
{
    m_pOpcode = Int(4, TRUE);
    const char* opcodes[] = {"QUERY",
                             "IQUERY",
                             "STATUS",
                             "Reserved",
                             "Zone change notification",
                             "Dynamic update",
                             "DNS Stateful operations (DSO)"};
    for (int64_t i = 0; i < 7; ++i)
        m_pOpcode->AddNamedVal(i, CZuIdentified(opcodes[i]));
    m_pOpcode->AddNamedRange(CZuRangeInt(7, 15), CZuIdentified("Reserved range"));

    m_pRcode = Int(4, TRUE);
    const struct
    {
        const char* id;
        const char* description;
    } rcodes[] = {{"No error", nullptr},
                  {"Format error", nullptr},
                  {"Server failure", nullptr},
                  {"Name error", nullptr},
                  {"Not implemented", nullptr},
                  {"Refused", nullptr},
                  {"YXDomain", "Name Exists when it should not"},
                  {"YXRRSet", "RR Set Exists when it should not"},
                  {"NXRRSet", "RR Set that should exist does not"},
                  {"NotAuth", "Server Not Authoritative for zone"},
                  {"NotZone", "Name not contained in zone"}};
    for (int64_t i = 0; i < 11; ++i)
        m_pRcode->AddNamedVal(i, CZuIdentified(rcodes[i].id, nullptr, rcodes[i].description));
    m_pRcode->AddNamedRange(CZuRangeInt(11, 15), CZuIdentified("Reserved"));

    CZuDTDInteger* tc = Int(1);
    tc->AddNamedVal(0, CZuIdentified("wasn't truncated"));
    tc->AddNamedVal(1, CZuIdentified("was truncated"));
    auto flags = [&](std::initializer_list<CFlag> rows) {
        auto* s = Own(new CZuDTDStruct());
        for (const CFlag& f : rows) {
            CZuDTDInteger* type = Int(f.width);
            if (!std::string(f.id).compare("OPCODE")) type = m_pOpcode;
            if (!std::string(f.id).compare("RCODE")) type = m_pRcode;
            if (!std::string(f.id).compare("TC")) type = tc;
            CZuDV* def = f.defaultVal < 0 ? nullptr : s->Adopt(new CZuDVInteger(f.defaultVal, nullptr));
            s->AddMbr(CZuIdentified(f.id, f.alias), type, FALSE, def);
        }
        return s;
    };
    m_pQueryFlags = flags({{"OPCODE", nullptr, 4, 0},
                           {"Reserved", nullptr, 1, 0},
                           {"TC", "TrunCation", 1, -1},
                           {"RD", "Recursion Desired", 1, 1},
                           {"RA", "Recursion Available", 1, -1},
                           {"Z", nullptr, 3, 0},
                           {"Reserved 2", nullptr, 4, 0}});
    m_pResponseFlags = flags({{"OPCODE", nullptr, 4, 0},
                              {"AA", "Authoritative Answer", 1, -1},
                              {"TC", "TrunCation", 1, -1},
                              {"RD", "Recursion Desired", 1, -1},
                              {"RA", "Recursion Available", 1, -1},
                              {"Z", nullptr, 3, 0},
                              {"RCODE", "Response code", 4, -1}});
    m_pLLMNRQueryFlags = flags({{"OPCODE", nullptr, 4, 0},
                                {"C", "Conflict", 1, 0},
                                {"TC", "TrunCation", 1, -1},
                                {"T", "Tentative", 1, 0},
                                {"Z", nullptr, 4, 0},
                                {"RCODE", "Response code", 4, 0}});
    m_pLLMNRResponseFlags = flags({{"OPCODE", nullptr, 4, 0},
                                   {"C", "Conflict", 1, -1},
                                   {"TC", "TrunCation", 1, -1},
                                   {"T", "Tentative", 1, -1},
                                   {"Z", nullptr, 4, 0},
                                   {"RCODE", "Response code", 4, -1}});
}

void CPr_DNS::BuildMessages()
{
    CZuDataTypeRegistry& reg = m_ip.GetRegistry();
    auto sized = [this]() {
        m_sizeDeps.push_back(std::make_unique<CZuDTDMembered::CSizeDepLinear>(1, 1, 0));
        return m_sizeDeps.back().get();
    };
    auto defaultOf = [](CZuDTDStruct* s, int64_t value) { return s->Adopt(new CZuDVInteger(value, nullptr)); };

    // The sections of one record set: the counts, then the question array sized by "QDCOUNT" and
    // the record arrays sized by the other counts ("Authority" and "Additional" on the very array
    // type of "Answer"). A query's question array permits exactly one element; that is a check of
    // the value, never a reason to stop decoding.
    auto sections = [&](const CPass& pass, bool mdns, bool query) {
        auto* s = Own(new CZuDTDStruct());
        for (const char* count : {"QDCOUNT", "ANCOUNT", "NSCOUNT", "ARCOUNT"})
            s->AddMbr(CZuIdentified(count), Int(16), FALSE, nullptr);
        auto* question = Own(new CZuDTDStruct());
        question->AddMbr(CZuIdentified("QNAME"), Name(pass), FALSE, nullptr);
        question->AddMbr(CZuIdentified("QTYPE"), pass.pTypeType, FALSE, nullptr);
        CZuDTD* rdata = MakeRDATAType(pass.pSet);
        CZuDTDStruct* record = nullptr;
        if (!mdns) {
            question->AddMbr(CZuIdentified("QCLASS"), m_pQClass, FALSE, defaultOf(question, 1));
            auto* rr = Own(new CDNSRecord());
            rr->AddMbr(CZuIdentified("NAME"), Name(pass), FALSE, nullptr);
            rr->AddMbr(CZuIdentified("TYPE"), pass.pTypeType, FALSE, nullptr);
            rr->AddMbr(CZuIdentified("CLASS"), m_pClass, FALSE, defaultOf(rr, 1));
            rr->AddMbr(CZuIdentified("TTL"), Int(32, FALSE, FALSE), FALSE, defaultOf(rr, 0));
            rr->AddLenMember(CZuIdentified("RDLENGTH"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
            rr->AddRDATAMbr(CZuIdentified("RDATA"), rdata);
            record = rr;
        } else {
            question->AddMbr(CZuIdentified("QU"), Int(1), FALSE, defaultOf(question, 1));
            CZuDTDInteger* reserved = Int(7);
            reserved->GetLastEntry()->AddNumber(0);
            question->AddMbr(CZuIdentified("reserved"), reserved, FALSE, defaultOf(question, 0));
            question->AddMbr(CZuIdentified("QCLASS"), m_pMDNSQClass, FALSE, defaultOf(question, 1));
            auto* rr = Own(new CWrapInLen<CZuDTDStruct>());
            rr->AddMbr(CZuIdentified("NAME"), Name(pass), FALSE, nullptr);
            rr->AddMbr(CZuIdentified("TYPE"), pass.pTypeType, FALSE, nullptr);
            rr->AddMbr(CZuIdentified("cache-flush"), Int(1), FALSE, defaultOf(rr, 0));
            rr->AddMbr(CZuIdentified("reserved"), Int(7), FALSE, nullptr);
            rr->AddMbr(CZuIdentified("CLASS"), m_pMDNSClass, FALSE, defaultOf(rr, 1));
            rr->AddMbr(CZuIdentified("TTL"), Int(32, FALSE, FALSE), FALSE, defaultOf(rr, 0));
            rr->AddLenMember(CZuIdentified("RDLENGTH"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
            rr->AddMbr(CZuIdentified("RDATA"), rdata, FALSE, nullptr);
            record = rr;
        }
        auto* questions = Own(new CZuDTDArray(question));
        if (query) questions->GetLastEntry()->GetPart1().AddSize(1);
        s->AddSizedMbr(CZuIdentified("Question"), questions, "QDCOUNT", sized());
        auto* records = Own(new CZuDTDArray(record));
        s->AddSizedMbr(CZuIdentified("Answer"), records, "ANCOUNT", sized());
        s->AddSizedMbr(CZuIdentified("Authority"), records, "NSCOUNT", sized());
        s->AddSizedMbr(CZuIdentified("Additional"), records, "ARCOUNT", sized());
        return s;
    };
    CZuDTDStruct* querySections = sections(PassA(), false, true);
    CZuDTDStruct* responseSections = sections(PassA(), false, false);
    CZuDTDStruct* mdnsSections = sections(PassB(), true, false);

    // One message: "ID", "QR" with its one value, the flags and the sections; the stream forms
    // start with "Length" over everything after it.
    auto message = [&](bool stream, bool response, CZuDTDStruct* flags, CZuDTDStruct* body, const char* doc) {
        CZuDTDStruct* msg = nullptr;
        if (stream) {
            auto* wrapped = Own(new CWrapInLen<CZuDTDStruct>());
            wrapped->AddLenMember(CZuIdentified("Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
            msg = wrapped;
        } else {
            msg = Own(new CZuDTDStruct());
        }
        msg->AddMbr(CZuIdentified("ID"), Int(16), FALSE, nullptr);
        CZuDTDInteger* qr = Int(1, TRUE);
        qr->AddNamedVal(response ? 1 : 0, CZuIdentified(response ? "Response" : "Query"));
        msg->AddMbr(CZuIdentified("QR"), qr, FALSE, defaultOf(msg, response ? 1 : 0));
        msg->CopyMbrs(flags, 0, -1, 0);
        msg->CopyMbrs(body, 0, -1, 0);
        (void)doc;
        return msg;
    };
    auto reg1 = [&](CZuPCO* pco, const char* name, const char* doc, CZuDTD* type, int32_t variant) {
        reg.RegisterType(CZuIdentified(name, CZuDocReference(doc, "")), type, kRegFlags, pco, variant);
    };
    struct CForm
    {
        const char* name;
        bool stream;
        bool response;
    };
    const CForm forms[] = {{"Query", false, false},
                           {"Response", false, true},
                           {"Query (TCP)", true, false},
                           {"Response (TCP)", true, true}};
    for (const CForm& f : forms) {
        CZuDTDStruct* body = f.response ? responseSections : querySections;
        reg1(m_pDNS, f.name, "RFC 1035",
             message(f.stream, f.response, f.response ? m_pResponseFlags : m_pQueryFlags, body, "RFC 1035"),
             f.stream ? kStream : kDatagram);
        reg1(m_pLLMNR, f.name, "RFC 1035",
             message(f.stream, f.response, f.response ? m_pLLMNRResponseFlags : m_pLLMNRQueryFlags, body, "RFC 1035"),
             f.stream ? kStream : kDatagram);
    }
    reg1(m_pMDNS, "Query", "RFC 6762", message(false, false, m_pQueryFlags, mdnsSections, "RFC 6762"), kDatagram);
    reg1(m_pMDNS, "Response", "RFC 6762", message(false, true, m_pResponseFlags, mdnsSections, "RFC 6762"), kDatagram);
}
