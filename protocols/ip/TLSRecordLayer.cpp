// The TLS record layers "TLS 1.0", "TLS 1.1" and "TLS 1.2" with their four record types. TLS 1.3
// records carry the legacy version 0x0303 and go to "TLS 1.2", whose "Application Data" also
// holds the TLS 1.3 inner content type and the alert it may carry.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "protocols/ip/PrecomputedDiscr.h"

#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/sizes/ValueConstraints.h"
#include "fieldtypes/tls/TLSRecord.h"
#include "foundation/bits/TextStyle.h"
#include "transport/tls/TLSRecordBodies.h"

namespace {

struct CNamedValue
{
    int64_t value;
    const char* name;
};

const CNamedValue kAlertDescriptions[] = {
    {0, "close_notify"},
    {10, "unexpected_message"},
    {20, "bad_record_mac"},
    {21, "decryption_failed"},
    {22, "record_overflow"},
    {30, "decompression_failure"},
    {40, "handshake_failure"},
    {41, "no_certificate_RESERVED"},
    {42, "bad_certificate"},
    {43, "unsupported_certificate"},
    {44, "certificate_revoked"},
    {45, "certificate_expired"},
    {46, "certificate_unknown"},
    {47, "illegal_parameter"},
    {48, "unknown_ca"},
    {49, "access_denied"},
    {50, "decode_error"},
    {51, "decrypt_error"},
    {60, "export_restriction"},
    {70, "protocol_version"},
    {71, "insufficient_security"},
    {80, "internal_error"},
    {90, "user_canceled"},
    {100, "no_renegotiation"},
};

const CNamedValue kRecordTypes[] = {
    {20, "Change Cipher Spec"},
    {21, "Alert"},
    {22, "Handshake"},
    {23, "Application Data"},
};

} // namespace

void CPr_IPFamily::MakeTLSRecordLayer(CZuPCO*& slot, const CZuEventCodeRange& eventCodes, const CTLSVersionDescr& descr)
{
    const bool tls12 = &slot == &m_pTLS12;
    const CZuDocReference& doc = descr.docRef;

    // 1: the TLS 1.3 inner content type and its event set.
    CZuDTDInteger* innerType = nullptr;
    CArrayEx<CZuPCO::CEventSet*> eventSets;
    if (tls12) {
        innerType = Own(new CZuDTDInteger(TRUE, 8, TRUE, 0));
        for (const CNamedValue& t : kRecordTypes)
            if (t.value != 20) innerType->AddNamedVal(t.value, CZuIdentified(t.name, doc));
        eventSets.Add(OwnObject(new CZuPCO::CEventSetNamedConsts(
            0, CZuEventCodeRange(ZU_RANGE_CLOSED, 1003020, 1003023), CZuIdentified("TLS 1.3 Encapsulated Content type"),
            CZuValPath("Content type (encapsulated)"), innerType, -21, 0, 2)));
    }

    // 2: stream ids, segmentation, discrimination by content type and the bindings below.
    CArrayEx<CZuSegStreamIdExtender> extenders;
    extenders.Copy(m_segStreamIdExtenders);
    const bool newNaming = ZuIsLowercaseTextStyle() != 0;
    if (m_pTCP)
        extenders.Add(CZuSegStreamIdExtender(m_pTCP, CZuValPath("Source Port"), CZuValPath("Destination Port")));
    if (m_pEthernet)
        extenders.Add(CZuSegStreamIdExtender(m_pEthernet, CZuValPath(newNaming ? "Source" : "Src"),
                                             CZuValPath(newNaming ? "Destination" : "Dst")));
    if (m_pLLC) extenders.Add(CZuSegStreamIdExtender(m_pLLC, CZuValPath("SSAP"), CZuValPath("DSAP")));
    CArrayEx<CZuSegRules> rules;
    rules.Add(CZuSegRules(nullptr, nullptr, nullptr, CZuValPath(), 0));
    CArrayEx<CZuTypeDiscr*> discrs;
    // The record types' decode takes "Content Type" from the first octet and writes it no more.
    discrs.Add(OwnObject(new CZuFirstOctetDiscr<CZuTypeDiscrBySubvalOrdinal>(CZuValPath("Content Type"), -1,
                                                                             CArrayEx<CZuValPath>(), nullptr)));
    // A lower PDU's data is this layer's only when octets 1 and 2 hold its version.
    CZuDC* versionCheck = OwnDC(new CConstrOnEncodedInt(16, 0, descr.version, 8));
    CArrayEx<CZuPCO::CTransformer*> down;
    MakeStreamTransformers(down, &TLS_GetRecordLength, CZuPCO::CTransformer::flagNeverImplicit, versionCheck, FALSE, -1,
                           -1);

    // 3: the PCO.
    slot = m_registry.AddPCO("IP", descr.ident, 0, eventCodes, discrs, down, CArrayEx<CZuPCO::CTransceiver*>(),
                             eventSets, CArrayEx<CZuPCO::CPrimitiveMap>(), m_pTLSGroup, rules, extenders);
    CZuPCO* pco = slot;

    // 4: the record types.
    auto head = [&](CTLSPDU* rec, int64_t contentType, const char* name) {
        auto* type = Own(new CZuDTDInteger(TRUE, 8, TRUE, 0));
        type->AddNamedVal(contentType, CZuIdentified(name, doc));
        rec->AddMbr(CZuIdentified("Content Type", doc), type, FALSE, rec->Adopt(new CZuDVInteger(contentType)));
        auto* version = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
        version->AddNamedVal(descr.version, descr.ident);
        rec->AddMbr(CZuIdentified("Version", doc), version, FALSE, rec->Adopt(new CZuDVInteger(descr.version)));
        rec->AddLenMember(CZuIdentified("Length", doc), 16, -1, nullptr, nullptr, -1, nullptr, 0);
    };
    auto newRecord = [&](int64_t contentType, const char* name) {
        auto* rec = Own(new CTLSPDU());
        head(rec, contentType, name);
        return rec;
    };
    auto register_ = [&](CTLSPDU* rec, const char* name) {
        m_registry.RegisterType(CZuIdentified(name, doc), rec, 48, pco, 0);
    };

    CTLSPDU* ccs = newRecord(20, "Change Cipher Spec");
    auto* cipherMessage = Own(new CZuDTDInteger(FALSE, 8, TRUE, 0));
    cipherMessage->AddNamedVal(1, CZuIdentified("change_cipher_spec", doc));
    ccs->AddMbr(CZuIdentified("Cipher Message Type", doc), cipherMessage, FALSE, nullptr);
    register_(ccs, "Change Cipher Spec");

    CTLSPDU* alert = newRecord(21, "Alert");
    auto* level = Own(new CZuDTDInteger(FALSE, 8, TRUE, 0));
    level->AddNamedVal(1, CZuIdentified("warning", doc));
    level->AddNamedVal(2, CZuIdentified("fatal", doc));
    level->AddNamedRange(CZuRangeInt(3, 255), CZuIdentified("unknown value", doc));
    auto* description = Own(new CZuDTDInteger(FALSE, 8, TRUE, 0));
    for (const CNamedValue& d : kAlertDescriptions)
        description->AddNamedVal(d.value, CZuIdentified(d.name, doc));
    description->AddNamedRange(CZuRangeInt(101, 255), CZuIdentified("unknown value", doc));
    alert->AddMbr(CZuIdentified("AlertLevel", doc), level, FALSE, nullptr);
    alert->AddMbr(CZuIdentified("AlertDescription", doc), description, FALSE, nullptr);
    alert->AddMbr(CZuIdentified("Data", doc), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    register_(alert, "Alert");

    // Handshake and application data: the protected fragment on the wire, the clear one beside it.
    auto protectedBody = [&](CTLSPDU* rec) {
        rec->AddMbr(CZuIdentified("Cipher parameters", doc), CTLSConsistentOctetStr::GetShared(), TRUE, nullptr);
        rec->AddMbr(CZuIdentified("Data (ciphered)", doc), Own(new CTLSConsistentOctetStr(TRUE)), FALSE, nullptr);
        rec->GetMbr(rec->GetMbrCount() - 1).GetOrMakeAttrs().dwAttrs |= ZU_MBR_AUTOCALC;
        rec->SetEncodedMbrCount(rec->GetMbrCount());
        rec->AddMbr(CZuIdentified("Data (clear)", doc), CTLSConsistentOctetStr::GetShared(), TRUE, nullptr);
    };
    CTLSPDU* handshake = newRecord(22, "Handshake");
    protectedBody(handshake);
    register_(handshake, "Handshake");

    CTLSPDU* appData = newRecord(23, "Application Data");
    protectedBody(appData);
    if (tls12) {
        appData->AddMbr(CZuIdentified("Content type (encapsulated)", doc), innerType, TRUE, nullptr);
        const CZuPCO::CRegisteredType* registered = pco->FindRegisteredType("Alert");
        const CZuDTDMembered* alertRecord = registered ? registered->GetType()->AsMembered() : nullptr;
        auto* inner = Own(new CZuDTDStruct());
        if (alertRecord) inner->CopyMbrs(alertRecord, alertRecord->GetMbrIdxByName("Length") + 1, -1, 0);
        appData->AddCondMbrIfVal(CZuIdentified("Alert", doc), inner, "Content type (encapsulated)", 21, nullptr);
    }
    register_(appData, "Application Data");
}

void CPr_IPFamily::BuildTLSRecordLayers()
{
    BuildTLSCipherSuiteTypes();
    BuildTLSGroup();
    struct CVersion
    {
        CZuPCO** slot;
        const char* id;
        const char* alias;
        const char* document;
        int64_t version;
        int64_t firstCode, lastCode;
    };
    const CVersion versions[] = {
        {&m_pTLS10, "TLS 1.0", "Transport Layer Security version 1.0", "RFC 2246 - The TLS Protocol Version 1.0",
         0x0301, 8327, 8330},
        {&m_pTLS11, "TLS 1.1", "Transport Layer Security version 1.1", "RFC 4346 - The TLS Protocol Version 1.1",
         0x0302, 8331, 8335},
        {&m_pTLS12, "TLS 1.2", "Transport Layer Security version 1.2", "RFC 5246 - The TLS Protocol Version 1.2",
         0x0303, 8336, 8340},
    };
    CTLSVersionDescr descr;
    descr.docRef = m_tlsDocRef;
    for (const CVersion& v : versions) {
        descr.version = v.version;
        descr.ident = CZuIdentified(v.id, v.alias, nullptr, CZuDocReference(v.document, ""));
        MakeTLSRecordLayer(*v.slot, CZuEventCodeRange(ZU_RANGE_CLOSED, v.firstCode, v.lastCode), descr);
    }
}
