// TLS hello extensions 33 (tls_cert_with_extern_psk) to 65281 (renegotiation_info), with the
// TLMSP extensions 36 to 38 in their place.
#include "protocols/ip/TLSExtensionKit.h"

#include "fieldtypes/addresses/IPAddress.h"
#include "fieldtypes/addresses/MACAddress.h"

namespace {

constexpr int kClient = CTLSExtKit::kClient;
constexpr int kServer = CTLSExtKit::kServer;
constexpr int kBoth = CTLSExtKit::kBoth;

const std::initializer_list<CTLSExtKit::CName> kEKTCiphers = {{0, "reserved"}, {1, "aeskw_128"}, {2, "aeskw_256"}};

// The TLMSP address: its "type" selects one of five forms; a type of 5 or more is the octet alone.
CZuDTDStruct* TLMSPAddress(CTLSExtKit& k)
{
    auto* a =
        k.Struct({{"type", k.UInt(8, {{0, "uri"}, {1, "fqdn"}, {2, "ipv4_adr"}, {3, "ipv6_adr"}, {4, "mac_adr"}})}});
    k.When(a, "uri", k.Struct({{"primary", k.Len(8, {{"data", k.Text()}})}}), "type", 0);
    k.When(a, "fqdn", k.Struct({{"primary", k.Len(8, {{"data", k.Text()}})}, {"port", k.UInt(16)}}), "type", 1);
    k.When(a, "ipv4_adr", k.Struct({{"primary", CIPv4Address::GetShared()}, {"port", k.UInt(16)}}), "type", 2);
    k.When(a, "ipv6_adr", k.Struct({{"primary", CIPv6Address::GetShared()}, {"port", k.UInt(16)}}), "type", 3);
    k.When(a, "mac_adr", k.Struct({{"primary", CMACAddress::GetShared()}}), "type", 4);
    return a;
}

CZuDTDStruct* ContextDescription(CTLSExtKit& k)
{
    return k.Struct({{"context_id", k.UInt(8)},
                     {"audit", k.UInt(8, {{0, "unconfirmed"}, {1, "audit_info"}, {2, "audit_trail"}})},
                     {"purpose", k.Len(8, {{"data", k.Octets()}})}});
}

CZuDTDStruct* TLMSPVersion(CTLSExtKit& k)
{
    return k.Struct({{"major", k.UInt(8)}, {"minor", k.UInt(8)}});
}

CTLSExtKit::CLenStruct* TLMSPCipherSuites(CTLSExtKit& k)
{
    return k.Len(16, {{"CipherSuites", k.Array(k.CipherSuite(), true)}});
}

} // namespace

void ZuBuildTLSExtensions33To35(CTLSExtKit& k)
{
    // 33 tls_cert_with_extern_psk.
    k.Element(33, "tls_cert_with_extern_psk", kBoth);
    // 34 delegated_credentials: the body of the client's signature_algorithms, shared.
    {
        auto* e = k.Element(34, "delegated_credentials", kBoth);
        const CZuDTDMembered* sigAlgs = k.Client()->GetMbrByName("signature_algorithms").pDTD->AsMembered();
        for (int32_t i = 2; i < sigAlgs->GetMbrCount(); ++i) {
            const CZuDTDMembered::CMbr& m = sigAlgs->GetMbr(i);
            e->AddMbr(m.ident, m.pDTD, FALSE, nullptr);
        }
    }
    // 35 session_ticket.
    k.Body(k.Element(35, "session_ticket", kBoth), {{"Data", k.Octets()}});
}

void ZuBuildTLMSPExtensions(CTLSExtKit& k)
{
    CZuDTDStruct* address = TLMSPAddress(k);

    // 36 TLMSP, the client's.
    {
        auto* e = k.Element(36, "TLMSP", kClient);
        k.Body(e, {{"tlmsp_version", TLMSPVersion(k)},
                   {"tlmsp_cipher_suites", TLMSPCipherSuites(k)},
                   {"server_anon", k.Bool8()},
                   {"hbh_id", k.Len(8, {{"data", k.OctetsSized(0, 16)}})},
                   {"previous_entity_id", k.UInt(8)},
                   {"discovery_ack", k.Bool8()}});
        auto* mlD = k.Len(
            16,
            {{"middlebox", k.Struct({{"entity_id", k.UInt(8)}, {"address", address}})},
             {"inserted", k.UInt(8, {{0, "static"}, {1, "dynamic"}, {2, "forbidden"}})},
             {"transparency", k.Bool8()},
             {"ticket", k.Len(16, {{"data", k.Octets()}})},
             {"contexts",
              k.Len(8, {{"contexts",
                         k.Array(k.Struct({{"context_id", k.UInt(8)},
                                           {"authorization",
                                            k.UInt(8, {{0, "none"}, {1, "read"}, {2, "delete"}, {3, "write"}})}}))}})},
             {"cipher_suite_options", k.UInt(8, {{0, "standard"}, {1, "alternative"}})}});
        auto* altCs = k.Struct({{"method_id", k.UInt(8, {{0, "anon"}, {1, "psk"}, {2, "gba"}})},
                                {"credential_hint", k.Len(16, {{"data", k.Octets()}})},
                                {"use_certificate", k.Bool8()}});
        k.When(mlD, "alt_cs", altCs, "cipher_suite_options", 1);
        auto* discAck = k.Struct(
            {{"hs_id", k.Fixed(4)}, {"pre_discovery", k.Len(8, {{"data", k.OctetsSized(1, -1)}})}, {"ml_d", mlD}});
        k.When(e, "disc_ack", discAck, "discovery_ack", 1);
        k.Body(e, {{"client_address", address}, {"server address", address}, {"is_client_resumption_req", k.Bool8()}});
        k.When(e, "hs_id", k.Fixed(4), "is_client_resumption_req", 1);
        k.When(e, "cL", k.Len(16, {{"ContextDescriptions", k.Array(ContextDescription(k), true)}}),
               "is_client_resumption_req", 0);
    }
    // 36 TLMSP, the server's.
    {
        auto* e = k.Element(36, "TLMSP", kServer);
        auto* sigAlg = k.Struct(
            {{"HashAlgorithm",
              k.UInt(
                  8,
                  {{0, "none"}, {1, "md5"}, {2, "sha1"}, {3, "sha224"}, {4, "sha256"}, {5, "sha384"}, {6, "sha512"}})},
             {"SignatureAlgorithm", k.UInt(8, {{0, "anonymous"}, {1, "rsa"}, {2, "dsa"}, {3, "ecdsa"}})}});
        k.Body(e, {{"tlmsp_version", TLMSPVersion(k)},
                   {"tlmsp_cipher_suites", TLMSPCipherSuites(k)},
                   {"server_anon", k.Bool8()},
                   {"hbh_id", k.Len(8, {{"data", k.OctetsSized(0, 16)}})},
                   {"hs_id", k.Fixed(4)},
                   {"supported_sig_algs", k.Len(16, {{"supported_sig_algs", k.Records(sigAlg)}})},
                   {"client_address", address},
                   {"server address", address},
                   {"is_client_resumption_req", k.Bool8()}});
        k.When(e, "hs_id-2", k.Fixed(4), "is_client_resumption_req", 1);
        k.When(e, "cL", k.Len(16, {{"ContextDescriptions", k.Array(ContextDescription(k), true)}}),
               "is_client_resumption_req", 0);
    }
    // 37 TLMSP_proxying, 38 TLMSP_delegate.
    k.Body(k.Element(37, "TLMSP_proxying", kBoth), {{"hs_id", k.Fixed(4)}});
    k.Body(k.Element(38, "TLMSP_delegate", kBoth),
           {{"DelegateToken", k.Struct({{"hs_id", k.Fixed(4)}, {"token", k.Len(8, {{"data", k.Octets()}})}})}});
}

void ZuBuildTLSExtensions39To45(CTLSExtKit& k)
{
    // 39 supported_ekt_ciphers: the client's list; the server's choice.
    k.Body(k.Element(39, "supported_ekt_ciphers", kClient),
           {{"supported_ciphers", k.Len(8, {{"supported_ciphers", k.Array(k.UInt(8, kEKTCiphers))}})}});
    k.Body(k.Element(39, "supported_ekt_ciphers", kServer), {{"selected_cipher", k.UInt(8, kEKTCiphers)}});
    // 41 pre_shared_key: the client's identities and binders; the server's selected identity.
    {
        auto* client = k.Element(41, "pre_shared_key", kClient);
        auto* identity =
            k.Struct({{"identity", k.Len(16, {{"data", k.Octets()}})}, {"obfuscated_ticket_age", k.UInt(32)}});
        k.Body(client, {{"identities", k.Len(16, {{"identities", k.Array(identity)}})},
                        {"binders", k.Len(16, {{"binders", k.Array(k.Len(8, {{"data", k.Octets()}}))}})}});
        k.Optional(k.Element(41, "pre_shared_key", kServer), "selected_identity", k.UInt(16));
    }
    // 42 early_data.
    k.Optional(k.Element(42, "early_data", kBoth), "max_early_data_size", k.UInt(32));
    // 43 supported_versions: the client's list; the server's choice.
    {
        auto* client = k.Element(43, "supported_versions", kClient);
        CZuDTDInteger* versions = k.UInt(16);
        ZuAddTLSProtocolVersions(versions);
        k.Body(client, {{"ProtocolVersions", k.Len(8, {{"ProtocolVersions", k.Array(versions)}})}});
        auto* server = k.Element(43, "supported_versions", kServer);
        CZuDTDInteger* version = k.UInt(16);
        ZuAddTLSProtocolVersions(version);
        k.Body(server, {{"ProtocolVersion", version}});
    }
    // 44 cookie, 45 psk_key_exchange_modes.
    k.Body(k.Element(44, "cookie", kBoth), {{"cookie", k.Len(16, {{"data", k.Octets()}})}});
    k.Body(k.Element(45, "psk_key_exchange_modes", kBoth),
           {{"PskKeyExchangeModes", k.Len(8, {{"ke_modes", k.Array(k.UInt(8, {{0, "psk_ke"}, {1, "psk_dhe_ke"}}))}})}});
}

void ZuBuildTLSExtensions47On(CTLSExtKit& k)
{
    // 47 certificate_authorities.
    k.Body(k.Element(47, "certificate_authorities", kBoth),
           {{"certificate_authorities",
             k.Len(16, {{"DistinguishedNames",
                         k.Array(k.Len(16, {{"data", k.IP().Own(new CSpreadOctetStr())}}), true)}})}});
    // 48 oid_filters.
    k.Body(k.Element(48, "oid_filters", kBoth),
           {{"filters",
             k.Len(16, {{"OIDFilters",
                         k.Array(k.Struct({{"certificate_extension_oid", k.Len(8, {{"data", k.Octets()}})},
                                           {"certificate_extension_values", k.Len(16, {{"data", k.Octets()}})}}))}})}});
    // 49 post_handshake_auth.
    k.Element(49, "post_handshake_auth", kBoth);
    // 50 signature_algorithms_cert.
    {
        auto* e = k.Element(50, "signature_algorithms_cert", kBoth);
        CZuDTDInteger* scheme = k.UInt(16);
        ZuAddTLSSignatureSchemes(scheme);
        k.Body(e, {{"supported_signature_algorithms", k.Len(16, {{"SignatureSchemes", k.Array(scheme)}})}});
    }
    // 51 key_share: the client's shares; the server's one share, or the group alone (a retry).
    {
        auto* client = k.Element(51, "key_share", kClient);
        CZuDTDInteger* clientGroup = k.UInt(16);
        ZuAddTLSNamedGroups(clientGroup);
        auto* share = k.Struct({{"NamedGroup", clientGroup}, {"key_exchange", k.Len(16, {{"data", k.Octets()}})}});
        k.Body(client, {{"KeyShareClientHello", k.Len(16, {{"client_shares", k.Array(share)}})}});
        auto* server = k.Element(51, "key_share", kServer);
        CZuDTDInteger* serverGroup = k.UInt(16);
        ZuAddTLSNamedGroups(serverGroup);
        k.Body(server, {{"NamedGroup", serverGroup}});
        k.Optional(server, "key_exchange", k.Len(16, {{"data", k.Octets()}}));
    }
    // 52 transparency_info.
    k.Body(k.Element(52, "transparency_info", kBoth),
           {{"trans_item_list", k.Len(16, {{"SerializedTransItems", k.Array(k.Len(16, {{"data", k.Octets()}}))}})}});
    // 53, 54 connection_id (the first number deprecated).
    k.Body(k.Element(53, "connection_id (deprecated)", kBoth), {{"cid", k.Len(8, {{"data", k.Octets()}})}});
    k.Body(k.Element(54, "connection_id", kBoth), {{"cid", k.Len(8, {{"data", k.Octets()}})}});
    // 55 external_id_hash, 56 external_session_id.
    k.Body(k.Element(55, "external_id_hash", kBoth), {{"binding_hash", k.Len(8, {{"data", k.OctetsSized(0, 32)}})}});
    k.Body(k.Element(56, "external_session_id", kBoth), {{"session_id", k.Len(8, {{"data", k.OctetsSized(20, -1)}})}});
    // 57 quic_transport_parameters: kept undecoded.
    k.Body(k.Element(57, "quic_transport_parameters", kBoth), {{"Data", k.Octets()}});
    // 58 ticket_request, 59 dnssec_chain: a client and a server variant each.
    k.Body(k.Element(58, "ticket_request", kClient),
           {{"new_session_count", k.UInt(8)}, {"resumption_count", k.UInt(8)}});
    k.Body(k.Element(58, "ticket_request", kServer), {{"expected_count", k.UInt(8)}});
    k.Body(k.Element(59, "dnssec_chain", kClient), {{"PortNumber", k.UInt(16)}});
    k.Body(k.Element(59, "dnssec_chain", kServer),
           {{"ExtSupportLifetime", k.UInt(16)}, {"AuthenticationChain", k.Len(16, {{"data", k.OctetsSized(1, -1)}})}});
    // 0x0A0A GREASE (this value alone), 17513 application_settings, 65281 renegotiation_info.
    k.Body(k.Element(0x0A0A, "GREASE", kBoth), {{"Data", k.Octets()}});
    k.Body(k.Element(17513, "application_settings", kBoth), {{"Data", k.Octets()}});
    k.Body(k.Element(65281, "renegotiation_info", kBoth),
           {{"RenegotiationInfo", k.Len(8, {{"renegotiated_connection", k.Octets()}})}});
}
