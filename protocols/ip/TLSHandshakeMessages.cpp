// The fifteen TLS handshake message types (TLS 1.0 to 1.3), registered at the 'TLS Handshake'
// PCO in the order of their codes: each a frame of "Handshake Type" (confined to the message's
// code) and the computed 24-bit "Length", followed by the message's body members.
#include "fieldtypes/numbers/Times.h"
#include "fieldtypes/tls/TLSRecord.h"
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/TLSExtensionKit.h"

namespace {

const CZuDocReference kTLSDoc("The TLS Protocol", nullptr);

class CMessageBuilder
{
public:
    CMessageBuilder(CTLSExtKit& kit, CZuDataTypeRegistry& registry, CZuPCO* pco)
        : m_kit(kit), m_registry(registry), m_pco(pco)
    {
    }

    // Steps 1 to 5 of a message: the frame with its code; trailingOpts off for the messages whose
    // optional members depend on the connection's version.
    CTLSHandshakePDU* Frame(int64_t code, const char* name, bool trailingOpts = true)
    {
        auto* msg = m_kit.IP().Own(new CTLSHandshakePDU());
        auto* type = m_kit.IP().Own(new CZuDTDInteger(TRUE, 8, TRUE, 0));
        type->AddNamedVal(code, CTLSExtKit::Id(name));
        msg->AddMbr(CTLSExtKit::Id("Handshake Type"), type, FALSE, msg->Adopt(new CZuDVInteger(code, nullptr)));
        msg->AddLenMember(CZuIdentified("Length", nullptr, "Length", kTLSDoc), 24, -1, nullptr, nullptr, -1, nullptr,
                          0);
        if (!trailingOpts) msg->m_nTrailingOpts = 0;
        return msg;
    }

    // Step 7: the registration with the flag word 0x30 (usable in Send and Receive blocks).
    void Register(const char* name, CTLSHandshakePDU* msg)
    {
        m_registry.RegisterType(CTLSExtKit::Id(name), msg, 0x30, m_pco);
    }

    // A message whose body is one octet string.
    void OctetsMessage(int64_t code, const char* name, const char* member)
    {
        CTLSHandshakePDU* msg = Frame(code, name);
        m_kit.Body(msg, {{member, CTLSExtKit::Octets()}});
        Register(name, msg);
    }

private:
    CTLSExtKit& m_kit;
    CZuDataTypeRegistry& m_registry;
    CZuPCO* m_pco;
};

void Extensions(CZuDTDStruct* s, CZuDTD* list)
{
    s->AddMbr(CZuIdentified("Extensions"), list, TRUE, nullptr);
}

CZuDTDStruct* RandomStruct(CTLSExtKit& kit)
{
    return kit.Struct({{"GMT Unix Time", CPOSIX_Time::GetShared()}, {"Random Bytes", kit.Fixed(28)}});
}

CZuDTDInteger* ProtocolVersion(CTLSExtKit& kit)
{
    return kit.UInt(16, {{769, "TLS 1.0"}, {770, "TLS 1.1"}, {771, "TLS 1.2"}, {65279, "DTLS 1.0"}});
}

} // namespace

void CPr_IPFamily::BuildTLSHandshakeMessages(CZuDTDInteger* cipherSuite, CZuDTDInteger* compressionMethod)
{
    CTLSExtKit kit(*this, m_pTLSClientExtensions, m_pTLSServerExtensions, cipherSuite);
    // Without the record layer's types both are plain numbers.
    CZuDTDInteger* suite = kit.CipherSuite();
    CZuDTDInteger* compression = compressionMethod ? compressionMethod : kit.UInt(8);
    CMessageBuilder b(kit, m_registry, m_pTLSHandshake);

    b.OctetsMessage(0, "Hello Request", "Data");

    // Client Hello: the version's default is 0xFEFF.
    {
        CTLSHandshakePDU* msg = b.Frame(1, "Client Hello");
        msg->AddMbr(CTLSExtKit::Id("Protocol Version"), ProtocolVersion(kit), FALSE,
                    msg->Adopt(new CZuDVInteger(65279, nullptr)));
        kit.Body(msg, {{"Random", RandomStruct(kit)},
                       {"session_id", kit.Len(8, {{"data", CTLSExtKit::Octets()}})},
                       {"cipher_suites", kit.Len(16, {{"CipherSuites", kit.Array(suite, true)}})},
                       {"compression_methods", kit.Len(8, {{"CompressionMethods", kit.Array(compression, true)}})}});
        Extensions(msg, m_pTLSClientExtensions);
        b.Register("Client Hello", msg);
    }

    // Server Hello.
    {
        CTLSHandshakePDU* msg = b.Frame(2, "Server Hello");
        msg->AddMbr(CTLSExtKit::Id("Server Version"), ProtocolVersion(kit), FALSE,
                    msg->Adopt(new CZuDVInteger(771, nullptr)));
        kit.Body(msg, {{"Random", RandomStruct(kit)},
                       {"session_id", kit.Len(8, {{"data", CTLSExtKit::Octets()}})},
                       {"Cipher Suite", suite},
                       {"Compression Method", compression}});
        Extensions(msg, m_pTLSServerExtensions);
        b.Register("Server Hello", msg);
    }

    // New Session Ticket: age add, nonce and extensions on TLS 1.3 only.
    {
        CTLSHandshakePDU* msg = b.Frame(4, "New Session Ticket", false);
        kit.Body(msg, {{"Session Ticket Lifetime Hint", kit.UInt(32)}});
        kit.Optional(msg, "Session Ticket Age Add", kit.UInt(32));
        kit.Optional(msg, "Session Ticket Nonce", kit.Len(8, {{"data", CTLSExtKit::Octets()}}));
        kit.Body(msg, {{"Session Ticket", kit.Len(16, {{"data", CTLSExtKit::Octets()}})}});
        Extensions(msg, m_pTLSServerExtensions);
        b.Register("New Session Ticket", msg);
    }

    // Encrypted Extensions.
    {
        CTLSHandshakePDU* msg = b.Frame(8, "Encrypted Extensions");
        Extensions(msg, m_pTLSServerExtensions);
        b.Register("Encrypted Extensions", msg);
    }

    // Certificate: the request context on TLS 1.3 only; the entries' extensions likewise.
    {
        CTLSHandshakePDU* msg = b.Frame(11, "Certificate", false);
        auto* entry = Own(new CTLSCertificateEntry());
        kit.Body(entry, {{"cert_data", kit.Len(24, {{"data", Own(new CSpreadOctetStr())}})}});
        Extensions(entry, m_pTLSServerExtensions);
        kit.Optional(msg, "certificate_request_context", kit.Len(8, {{"data", CTLSExtKit::Octets()}}));
        kit.Body(msg, {{"certificate_list", kit.Len(24, {{"Certificates", kit.Array(entry)}})}});
        b.Register("Certificate", msg);
    }

    b.OctetsMessage(12, "Server Key Exchange", "Data");

    // Certificate Request in its TLS 1.2 layout; the signature algorithms on TLS 1.2 only.
    {
        CTLSHandshakePDU* msg = b.Frame(13, "Certificate Request", false);
        CZuDTDInteger* certType = kit.UInt(8, {{1, "rsa_sign"},
                                               {2, "dss_sign"},
                                               {3, "rsa_fixed_dh"},
                                               {4, "dss_fixed_dh"},
                                               {5, "rsa_ephemeral_dh_RESERVED"},
                                               {6, "dss_ephemeral_dh_RESERVED"},
                                               {20, "fortezza_dms_RESERVED"},
                                               {64, "ecdsa_sign"}});
        CZuDTDInteger* hash = kit.UInt(
            8, {{0, "none"}, {1, "md5"}, {2, "sha1"}, {3, "sha224"}, {4, "sha256"}, {5, "sha384"}, {6, "sha512"}});
        CZuDTDInteger* signature = kit.UInt(8, {{0, "anonymous"}, {1, "rsa"}, {2, "dsa"}, {3, "ecdsa"}});
        kit.Body(msg, {{"certificate_types", kit.Len(8, {{"ClientCertificateTypes", kit.Array(certType)}})}});
        kit.Optional(
            msg, "supported_signature_algorithms",
            kit.Len(16, {{"SignatureAndHashAlgorithms",
                          kit.Array(kit.Struct({{"HashAlgorithm", hash}, {"SignatureAlgorithm", signature}}))}}));
        CZuDTD* name = kit.Len(16, {{"data", Own(new CSpreadOctetStr())}});
        kit.Body(msg, {{"certificate_authorities", kit.Len(16, {{"DistinguishedNames", kit.Array(name)}})}});
        b.Register("Certificate Request", msg);
    }

    b.OctetsMessage(14, "Server Hello Done", "Data");
    b.OctetsMessage(15, "Certificate Verify", "Signature");
    b.OctetsMessage(16, "Client Key Exchange", "Exchange Keys");
    b.OctetsMessage(20, "Finished", "Verify Data");

    // Certificate URL.
    {
        CTLSHandshakePDU* msg = b.Frame(21, "Certificate URL");
        kit.Body(msg, {{"Cert Chain Type", kit.UInt(8, {{0, "individual_certs"}, {1, "pkipath"}})},
                       {"Url_and_hash_list", kit.Len(16, {{"data", CTLSExtKit::Octets()}})}});
        b.Register("Certificate URL", msg);
    }

    // Certificate Status.
    {
        CTLSHandshakePDU* msg = b.Frame(22, "Certificate Status");
        kit.Body(msg, {{"Certificate Status Type", kit.UInt(8, {{1, "ocsp"}, {2, "ocsp multi"}})},
                       {"Certificate Status", kit.Len(24, {{"OCSP Response", CTLSExtKit::Octets()}})}});
        b.Register("Certificate Status", msg);
    }

    // Key Update.
    {
        CTLSHandshakePDU* msg = b.Frame(24, "Key Update");
        kit.Body(msg, {{"request_update", kit.UInt(8, {{0, "update_not_requested"}, {1, "update_requested"}})}});
        b.Register("Key Update", msg);
    }
}
