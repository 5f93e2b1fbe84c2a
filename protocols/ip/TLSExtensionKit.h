// The builder of the TLS hello extensions: one element type per extension (and side), its
// appending to the client list, the server list or both, and the small body types the
// extensions are made of. Every type it makes is owned by the IP family.
#pragma once

#include "protocols/ip/IPFamily.h"

#include "fieldtypes/sizes/FixedSizeStrings.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/tls/FixedRecordArray.h"
#include "fieldtypes/tlv/TLVPDU.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "fieldtypes/wrappers/WrappedInId.h"
#include "fieldtypes/wrappers/WrappedInLen.h"

#include <initializer_list>

using CTLSExtensionList = CWrapInLen<CTLVPDU>;

class CTLSExtKit
{
public:
    using CElement = CWrapInLenAndId<CStructWithTrailingOpts>;
    using CLenStruct = CWrapInLen<CStructWithTrailingOpts>;

    // The lists an element is appended to.
    static constexpr int kClient = 1;
    static constexpr int kServer = 2;
    static constexpr int kBoth = 3;

    struct CMember
    {
        const char* name;
        CZuDTD* type;
    };
    struct CName
    {
        int64_t value;
        const char* name;
    };

    CTLSExtKit(CPr_IPFamily& ip, CTLSExtensionList* client, CTLSExtensionList* server, CZuDTDInteger* cipherSuite);

    // The identification of an extension, a member or a named value: the name with the
    // document reference "The TLS Protocol".
    static CZuIdentified Id(const char* name);
    static CZuIdentified Id(const CString& name);

    // An element: "Extension Type" (16 bits, the number named with the name), "Extension Length"
    // (16 bits, computed), appended to the lists; the body members follow (Body).
    CElement* Element(int64_t number, const char* name, int lists);
    // Appends mandatory members to a structure (an element's body, a structure being built).
    void Body(CZuDTDStruct* s, std::initializer_list<CMember> members);
    void Optional(CZuDTDStruct* s, const char* name, CZuDTD* type);
    // Conditional members: present when the earlier member ctrl holds the value, or one of the values.
    void When(CZuDTDStruct* s, const char* name, CZuDTD* type, const char* ctrl, int64_t value);
    void WhenOneOf(CZuDTDStruct* s, const char* name, CZuDTD* type, const char* ctrl, int64_t a, int64_t b);

    // Unsigned integers, most significant octet first, not confined to their names.
    CZuDTDInteger* UInt(int32_t bits);
    CZuDTDInteger* UInt(int32_t bits, std::initializer_list<CName> names);
    // A uint8 with 0 "false" and 1 "true".
    CZuDTDInteger* Bool8();
    // A length-wrapped structure: "length" of the width over the members that follow.
    CLenStruct* Len(int32_t bits, std::initializer_list<CMember> members);
    // A plain structure of the members.
    CZuDTDStruct* Struct(std::initializer_list<CMember> members);
    // Arrays that take elements to the end of their enclosing length (atLeastOne: 1 or more).
    CSpreadArray* Array(CZuDTD* element, bool atLeastOne = false);
    // An array of records of mandatory plain integers (the algorithm pairs), which decodes each
    // whole record directly.
    CSpreadArray* Records(CZuDTDStruct* record);
    // The shared spread octet string and 8-bit text; an octet string of its own with a size
    // range (max < 0: no upper bound); a fixed-size octet string of its own.
    static CZuDTD* Octets();
    static CZuDTD* Text();
    CSpreadOctetStr* OctetsSized(uint32_t min, int64_t max);
    CFixedSizeOctetStr* Fixed(int32_t size);

    CPr_IPFamily& IP() const { return m_ip; }
    CTLSExtensionList* Client() const { return m_pClient; }
    CTLSExtensionList* Server() const { return m_pServer; }
    CZuDTDInteger* CipherSuite() const { return m_pCipherSuite; }

private:
    CPr_IPFamily& m_ip;
    CTLSExtensionList* m_pClient;
    CTLSExtensionList* m_pServer;
    CZuDTDInteger* m_pCipherSuite;
};

// The construction steps, in their order.
void ZuBuildTLSExtensions0To15(CTLSExtKit& kit);
void ZuBuildTLSExtensions16To32(CTLSExtKit& kit);
void ZuBuildTLSExtensions33To35(CTLSExtKit& kit);
void ZuBuildTLMSPExtensions(CTLSExtKit& kit);
void ZuBuildTLSExtensions39To45(CTLSExtKit& kit);
void ZuBuildTLSExtensions47On(CTLSExtKit& kit);

// Named-value tables of the extensions (TLSNameTables.cpp).
void ZuAddTLSNamedCurves(CZuDTDInteger* t);
void ZuAddTLSProtocolVersions(CZuDTDInteger* t);
void ZuAddTLSSignatureSchemes(CZuDTDInteger* t);
void ZuAddTLSNamedGroups(CZuDTDInteger* t);
