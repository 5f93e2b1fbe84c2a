// The DNS definitions: the PCOs "DNS", "mDNS", "StatefulDNS" and "LLMNR", the value types that
// the DNS messages share, one record class with two record sets that hold the resource-record
// types, and the DNS, LLMNR and mDNS messages. Built once per registry by the DNS step of the
// network provider's construction; nothing of it runs afterwards except through the data-type
// system and the stack model.
#pragma once

#include "fieldtypes/dns/DNSDomainName.h"
#include "fieldtypes/dns/DNSRecordFields.h"
#include "protocols/ip/IPFamily.h"

#include <memory>
#include <vector>

class CZuIOClass;
class CZuIOSet;
class CTLVPDU;

namespace dnstable {
struct CMember;
struct CRecordRow;
} // namespace dnstable

class CPr_DNS
{
public:
    // What differs between the two passes that build the record types.
    struct CPass
    {
        CZuIOSet* pSet = nullptr;           // the record set the types are added to
        CZuDTDInteger* pTypeType = nullptr; // the set's "TYPE" type
        int32_t nLabelLimit = 63;           // octets per label of every domain name of the pass
        int32_t nRestrictAlphabet = 1;      // letters, digits, '-' and '_' only
    };

    explicit CPr_DNS(CPr_IPFamily& ip) : m_ip(ip) {}
    CPr_DNS(const CPr_DNS&) = delete;
    CPr_DNS& operator=(const CPr_DNS&) = delete;
    virtual ~CPr_DNS();

    // Makes the four PCOs, the shared types, both record sets with their record types and the
    // messages, in the fixed order. Runs once per registry.
    void PerformConstruction();

    // Segment manglers of the stream transformers (message-end finders): the DNS and LLMNR
    // stream forms, and the DSO messages of "StatefulDNS", both behind the two-octet length of
    // DNS over a stream. Answer 2 with pos past a whole message at pos, or 0 with pos unchanged.
    static int32_t TCP_GetMsgLen(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos);
    static int32_t DSO_GetMsgLen(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos);

    // The PCOs, in their order of creation.
    CZuPCO* m_pDNS = nullptr;
    CZuPCO* m_pMDNS = nullptr;
    CZuPCO* m_pStatefulDNS = nullptr;
    CZuPCO* m_pLLMNR = nullptr;

    // The shared value types.
    CZuDTDStruct* m_pCharString = nullptr; // "DNS character-string"
    CZuDTDInteger* m_pOpcode = nullptr;
    CZuDTDInteger* m_pRcode = nullptr;
    CZuDTDStruct* m_pQueryFlags = nullptr;
    CZuDTDStruct* m_pResponseFlags = nullptr;
    CZuDTDStruct* m_pLLMNRQueryFlags = nullptr;
    CZuDTDStruct* m_pLLMNRResponseFlags = nullptr;
    CZuDTDInteger* m_pDNSSECAlgorithm = nullptr;
    CZuIOClass* m_pRecordClass = nullptr;
    CZuIOSet* m_pDNSSet = nullptr;  // DNS and LLMNR record set
    CZuIOSet* m_pMDNSSet = nullptr; // mDNS and DNS Push record set
    CZuDTDInteger* m_pDNSTypeType = nullptr;
    CZuDTDInteger* m_pMDNSTypeType = nullptr;
    CZuDTDInteger* m_pClass = nullptr;
    CZuDTDInteger* m_pQClass = nullptr;
    CZuDTDInteger* m_pMDNSClass = nullptr;
    CZuDTDInteger* m_pMDNSQClass = nullptr;
    // The EDNS options container of each record set (the RDATA of its "OPT" records).
    CTLVPDU* m_pDNSEDNSOptions = nullptr;
    CTLVPDU* m_pMDNSEDNSOptions = nullptr;
    // The service-parameter container of each record set (the "SvcParams" of "SVCB" and "HTTPS").
    CTLVPDU* m_pDNSSVCBParams = nullptr;
    CTLVPDU* m_pMDNSSVCBParams = nullptr;

    // The pass parameters of the two record sets.
    CPass PassA() const { return {m_pDNSSet, m_pDNSTypeType, 63, 1}; }
    CPass PassB() const { return {m_pMDNSSet, m_pMDNSTypeType, 255, 0}; }

private:
    template <class T> T* Own(T* p)
    {
        m_types.emplace_back(p);
        return p;
    }
    CZuDC* OwnDC(CZuDC* dc)
    {
        m_dcs.emplace_back(dc);
        return dc;
    }
    CZuDTDInteger* Int(int32_t width, BOOL confined = FALSE, BOOL isUnsigned = TRUE);
    // A domain name of the pass: root-terminated, pointers kept for replay, counted after a
    // "Length", the pass's label rules.
    CDNSDomainName* Name(const CPass& pass);
    // An IO of the record class with its TYPE code and RDATA type, added to the pass's set.
    void AddRecordType(const CPass& pass, int64_t code, const CZuIdentified& ident, CZuDTD* rdata);
    // The "RDATA" member type bound to the set by "TYPE".
    CZuDTD* MakeRDATAType(CZuIOSet* set);

    void BuildPCOs();
    void BuildSharedTypes();
    void BuildHeaderTypes();
    void BuildRecordClass();
    // The record types of the base standard (TYPE 1 to 16), into the pass's set.
    void BuildBaseRecordTypes(const CPass& pass);
    // The EDNS options container of the pass's record set, kept for its "OPT" record type.
    CTLVPDU* BuildEDNSOptions(const CPass& pass);
    // The client-subnet data of the "ECS" option.
    CZuDTD* BuildClientSubnet();
    // The record types "RP" to "KEY" (TYPE 17 to 25), then TYPE 26 ("PX") to 45 ("IPSECKEY").
    void BuildRecordTypesRPToKEY(const CPass& pass);
    void BuildRecordTypesPXToIPSECKEY(const CPass& pass);
    // Table-built record types and members: each with descriptors of its own for the pass.
    void AddTableRecordTypes(const CPass& pass, const dnstable::CRecordRow* rows, size_t count);
    void AddTableMembers(const CPass& pass, CZuDTDStruct* s, const std::vector<dnstable::CMember>& members);
    CZuDTD* TableMemberType(const CPass& pass, const dnstable::CMember& m);
    CZuDTDMembered::CSizeDep* LinearSize();
    // The array with a size constraint of at least minElements elements (none for 0).
    static CZuDTD* AtLeast(CZuDTDArray* array, int32_t minElements);
    // A type bit map with descriptors of its own.
    CZuDTD* TypeBitmap();
    // The service-parameter container of the pass's record set, kept for its "SVCB" and "HTTPS".
    CTLVPDU* BuildSVCBParams(const CPass& pass);
    CTLVPDU* SVCBParamsOf(const CPass& pass) const
    {
        return pass.pSet == m_pDNSSet ? m_pDNSSVCBParams : m_pMDNSSVCBParams;
    }
    // TYPE 46 ("RRSIG") to 65 ("HTTPS"), then TYPE 99 ("SPF") to 32769 ("DLV"), in TYPE order.
    void BuildRecordTypesRRSIGToHTTPS(const CPass& pass);
    void BuildRecordTypesSPFToDLV(const CPass& pass);
    // The DNS Stateful Operations messages of "StatefulDNS".
    void BuildDSOMessages();
    CTLVPDU* EDNSOptionsOf(const CPass& pass) const
    {
        return pass.pSet == m_pDNSSet ? m_pDNSEDNSOptions : m_pMDNSEDNSOptions;
    }
    void AttachTypeNames(CZuDTDInteger* typeType, CZuIOSet* set);
    void BuildClassTypes();
    void BuildMessages();

    CPr_IPFamily& m_ip;
    std::vector<std::unique_ptr<CZuDTD>> m_types;
    std::vector<std::unique_ptr<CZuDC>> m_dcs;
    std::vector<std::unique_ptr<CZuDTDMembered::CSizeDep>> m_sizeDeps;
    std::vector<std::unique_ptr<CZuTypeDiscr>> m_discrs;
    std::vector<std::unique_ptr<CZuDV>> m_sets;
    std::unique_ptr<CZuDTDInteger> m_pTypeField;
};

// The DNS step of the network provider's construction: builds the definitions on the provider's
// registry and hands the four PCOs to the network provider given to ZuInstallDNSBuilder when the
// step runs for that provider's IP family. The providers live as long as the process.
void ZuBuildDNSDefinitions(CPr_IPFamily& ip, DWORD flags);
// Installs ZuBuildDNSDefinitions as the DNS builder of the network provider's construction.
void ZuInstallDNSBuilder(CPr_NWK* provider);
// The DNS provider that the last step made, or null before it.
CPr_DNS* ZuGetDNSProvider();
