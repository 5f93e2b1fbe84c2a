// TLS hello extensions 0 (server_name) to 32 (ticket_pinning).
#include "protocols/ip/TLSExtensionKit.h"

namespace {

constexpr int kClient = CTLSExtKit::kClient;
constexpr int kServer = CTLSExtKit::kServer;
constexpr int kBoth = CTLSExtKit::kBoth;

const std::initializer_list<CTLSExtKit::CName> kCertificateTypes = {{0, "X.509"}, {1, "OpenPGP"}};
const std::initializer_list<CTLSExtKit::CName> kAuthzDataFormats = {
    {0, "x509_attr_cert"}, {1, "saml_assertion"}, {2, "x509_attr_cert_url"}, {3, "saml_assertion_url"}};
const std::initializer_list<CTLSExtKit::CName> kHashAlgorithms = {
    {0, "none"}, {1, "md5"}, {2, "sha1"}, {3, "sha224"}, {4, "sha256"}, {5, "sha384"}, {6, "sha512"}};
const std::initializer_list<CTLSExtKit::CName> kSignatureAlgorithms = {
    {0, "anonymous"}, {1, "rsa"}, {2, "dsa"}, {3, "ecdsa"}};

} // namespace

void ZuBuildTLSExtensions0To15(CTLSExtKit& k)
{
    // 0 server_name: the client's host names; the server's empty acknowledgement.
    {
        auto* entry = k.Struct({{"name_type", k.UInt(8, {{0, "host_name"}})}});
        k.When(entry, "HostName", k.Len(16, {{"name", k.Text()}}), "name_type", 0);
        auto* client = k.Element(0, "server_name", kClient);
        k.Body(client, {{"Server Name List", k.Len(16, {{"server_name_list", k.Array(entry)}})}});
        k.Element(0, "server_name", kServer);
    }
    // 1 max_fragment_length.
    k.Body(k.Element(1, "max_fragment_length", kBoth),
           {{"Value", k.UInt(8, {{1, "2^9"}, {2, "2^10"}, {3, "2^11"}, {4, "2^12"}})}});
    // 2 client_certificate_url.
    {
        auto* e = k.Element(2, "client_certificate_url", kBoth);
        auto* url =
            k.Struct({{"URL", k.Len(16, {{"value", k.Text()}})}, {"Hash present", k.UInt(8, {{0, "no"}, {1, "yes"}})}});
        k.When(url, "SHA1Hash", k.Fixed(20), "Hash present", 1);
        k.Body(e, {{"type", k.UInt(8, {{0, "individual_certs"}, {1, "pkipath"}})},
                   {"url_and_hash_list", k.Len(16, {{"list", k.Array(url)}})}});
    }
    // 3 trusted_ca_keys.
    {
        auto* e = k.Element(3, "trusted_ca_keys", kBoth);
        auto* authority =
            k.Struct({{"identifier_type",
                       k.UInt(8, {{0, "pre_agreed"}, {1, "key_sha1_hash"}, {2, "x509_name"}, {3, "cert_sha1_hash"}})}});
        k.WhenOneOf(authority, "SHA1Hash", k.Fixed(20), "identifier_type", 1, 3);
        k.When(authority, "DistinguishedName", k.Len(16, {{"value", k.Text()}}), "identifier_type", 2);
        k.Body(e, {{"trusted_authorities_list", k.Len(16, {{"trusted_authorities_list", k.Array(authority)}})}});
    }
    // 4 truncated_hmac.
    k.Body(k.Element(4, "truncated_hmac", kBoth), {{"Data", k.Octets()}});
    // 5 status_request: the client's OCSP request; the server's status, when it carries one.
    {
        auto* client = k.Element(5, "status_request", kClient);
        auto* responderId = k.Len(16, {{"value", k.Octets()}});
        auto* request = k.Struct({{"responder_id_list", k.Len(16, {{"responder_ids", k.Array(responderId)}})},
                                  {"request_extensions", k.Len(16, {{"data", k.Octets()}})}});
        k.Body(client, {{"status_type", k.UInt(8, {{1, "ocsp"}})}});
        k.When(client, "OCSPStatusRequest", request, "status_type", 1);

        auto* server = k.Element(5, "status_request", kServer);
        auto* status = k.Struct({{"status_type", k.UInt(8, {{1, "ocsp"}})}});
        k.When(status, "OCSPResponse", k.Len(24, {{"value", k.Octets()}}), "status_type", 1);
        k.Optional(server, "CertificateStatus", status);
    }
    // 6 user_mapping.
    k.Body(k.Element(6, "user_mapping", kBoth),
           {{"user_mapping_types", k.Len(8, {{"user_mapping_types", k.Array(k.UInt(8))}})}});
    // 7 client_authz, 8 server_authz.
    for (auto [number, name] : {std::pair<int64_t, const char*>{7, "client_authz"}, {8, "server_authz"}}) {
        auto* e = k.Element(number, name, kBoth);
        k.Body(e, {{"AuthzDataFormats", k.Len(8, {{"authz_format_list", k.Array(k.UInt(8, kAuthzDataFormats))}})}});
    }
    // 9 cert_type: the client's list; the server's choice.
    k.Body(k.Element(9, "cert_type", kClient),
           {{"CertificateTypeExtension", k.Len(8, {{"certificate_types", k.Array(k.UInt(8, kCertificateTypes))}})}});
    k.Body(k.Element(9, "cert_type", kServer), {{"certificate_type", k.UInt(8, kCertificateTypes)}});
    // 10 supported_groups.
    {
        auto* e = k.Element(10, "supported_groups", kBoth);
        CZuDTDInteger* curve = k.UInt(16);
        ZuAddTLSNamedCurves(curve);
        k.Body(e, {{"EllipticCurveList", k.Len(16, {{"elliptic_curve_list", k.Array(curve)}})}});
    }
    // 11 ec_point_formats.
    k.Body(k.Element(11, "ec_point_formats", kBoth),
           {{"ECPointFormatList",
             k.Len(8, {{"ec_point_format_list", k.Array(k.UInt(8, {{0, "uncompressed"},
                                                                   {1, "ansiX962_compressed_prime"},
                                                                   {2, "ansiX962_compressed_char2"}}))}})}});
    // 12 srp: the body as it stands, the user name's own length included.
    k.Body(k.Element(12, "srp", kBoth), {{"Data", k.Octets()}});
    // 13 signature_algorithms: TLS 1.2 pairs (a TLS 1.3 scheme shows as its two octets).
    {
        auto* e = k.Element(13, "signature_algorithms", kBoth);
        auto* pair = k.Struct(
            {{"HashAlgorithm", k.UInt(8, kHashAlgorithms)}, {"SignatureAlgorithm", k.UInt(8, kSignatureAlgorithms)}});
        k.Body(e, {{"SignatureSchemeList", k.Len(16, {{"supported_signature_algorithms", k.Records(pair)}})}});
    }
    // 14 use_srtp.
    k.Body(k.Element(14, "use_srtp", kBoth),
           {{"SRTPProtectionProfiles", k.Len(16, {{"list", k.Array(k.UInt(16, {{1, "SRTP_AES128_CM_HMAC_SHA1_80"},
                                                                               {2, "SRTP_AES128_CM_HMAC_SHA1_32"},
                                                                               {5, "SRTP_NULL_HMAC_SHA1_80"},
                                                                               {6, "SRTP_NULL_HMAC_SHA1_32"}}))}})},
            {"srtp_mki", k.Len(8, {{"data", k.Octets()}})}});
    // 15 heartbeat.
    k.Body(k.Element(15, "heartbeat", kBoth),
           {{"HeartbeatMode", k.UInt(8, {{1, "peer_allowed_to_send"}, {2, "peer_not_allowed_to_send"}})}});
}

void ZuBuildTLSExtensions16To32(CTLSExtKit& k)
{
    // 16 application_layer_protocol_negotiation.
    k.Body(
        k.Element(16, "application_layer_protocol_negotiation", kBoth),
        {{"ProtocolNameList", k.Len(16, {{"protocol_name_list", k.Array(k.Len(8, {{"ProtocolName", k.Text()}}))}})}});
    // 17 status_request_v2: each item's length stands after its "status_type".
    {
        auto* e = k.Element(17, "status_request_v2", kBoth);
        auto* item = k.IP().Own(new CTLSExtKit::CLenStruct());
        k.Body(item, {{"status_type", k.UInt(8, {{1, "ocsp"}, {2, "ocsp_multi"}})}});
        item->AddMbr(CTLSExtKit::Id("request_length"), item->Adopt(new CAutoCalcInt(FALSE, 16, TRUE, 0)), FALSE,
                     nullptr);
        item->SetLastMemberAsLen(nullptr);
        auto* request =
            k.Struct({{"responder_id_list", k.Len(16, {{"ResponderIDs", k.Array(k.Len(16, {{"data", k.Octets()}}))}})},
                      {"request_extensions", k.Len(16, {{"data", k.Octets()}})}});
        k.WhenOneOf(item, "OCSPStatusRequest", request, "status_type", 1, 2);
        k.Body(e, {{"CertificateStatusRequestListV2", k.Len(16, {{"certificate_status_req_list", k.Array(item)}})}});
    }
    // 18 signed_certificate_timestamp: the client's empty request; the server's list.
    k.Element(18, "signed_certificate_timestamp", kClient);
    k.Body(k.Element(18, "signed_certificate_timestamp", kServer),
           {{"SignedCertificateTimestampList",
             k.Len(16, {{"sct_list", k.Array(k.Len(16, {{"SerializedSCT", k.Octets()}}))}})}});
    // 19 to 22: raw bodies.
    k.Body(k.Element(19, "client_certificate_type", kBoth), {{"Data", k.Octets()}});
    k.Body(k.Element(20, "server_certificate_type", kBoth), {{"Data", k.Octets()}});
    k.Body(k.Element(21, "padding", kBoth), {{"Data", k.Octets()}});
    k.Body(k.Element(22, "encrypt_then_mac", kBoth), {{"Data", k.Octets()}});
    // 23 extended_master_secret.
    k.Element(23, "extended_master_secret", kBoth);
    // 24 token_binding.
    k.Body(k.Element(24, "token_binding", kBoth),
           {{"TB_ProtocolVersion", k.Struct({{"major", k.UInt(8)}, {"minor", k.UInt(8)}})},
            {"key_parameters_list",
             k.Len(8, {{"key_parameters_list",
                        k.Array(k.UInt(8, {{0, "rsa2048_pkcs1.5"}, {1, "rsa2048_pss"}, {2, "ecdsap256"}}))}})}});
    // 25 cached_info: the client's objects carry a hash, the server's do not.
    {
        auto* client = k.Element(25, "cached_info", kClient);
        auto* withHash = k.Struct({{"type", k.UInt(8, {{1, "cert"}, {2, "cert_req"}})},
                                   {"hash_value", k.Len(8, {{"value", k.OctetsSized(1, -1)}})}});
        k.Body(client, {{"CachedInformation", k.Len(16, {{"cached_info", k.Array(withHash)}})}});
        auto* server = k.Element(25, "cached_info", kServer);
        auto* plain = k.Struct({{"type", k.UInt(8, {{1, "cert"}, {2, "cert_req"}})}});
        k.Body(server, {{"CachedInformation", k.Len(16, {{"cached_info", k.Array(plain)}})}});
    }
    // 26 tls_lts.
    k.Element(26, "tls_lts", kBoth);
    // 27 compress_certificate.
    k.Body(k.Element(27, "compress_certificate", kBoth),
           {{"CertificateCompressionAlgorithms",
             k.Len(8, {{"algorithms", k.Array(k.UInt(16, {{1, "zlib"}, {2, "brotli"}, {3, "zstd"}}))}})}});
    // 28 record_size_limit.
    k.Body(k.Element(28, "record_size_limit", kBoth), {{"RecordSizeLimit", k.UInt(16)}});
    // 29 pwd_protect, 30 pwd_clear, 31 password_salt.
    k.Body(k.Element(29, "pwd_protect", kBoth), {{"pwd_name", k.Len(8, {{"name", k.Text()}})}});
    k.Body(k.Element(30, "pwd_clear", kBoth), {{"pwd_name", k.Len(8, {{"name", k.Text()}})}});
    k.Body(k.Element(31, "password_salt", kBoth), {{"pwd_salt", k.Len(16, {{"value", k.Text()}})}});
    // 32 ticket_pinning: the client's tickets; the server's proofs, tickets and lifetime.
    {
        auto* client = k.Element(32, "ticket_pinning", kClient);
        k.Body(client, {{"ticket", k.Len(16, {{"pinning_tickets", k.Array(k.Len(16, {{"data", k.Octets()}}))}})}});
        auto* server = k.Element(32, "ticket_pinning", kServer);
        k.Body(server, {{"proof", k.Len(8, {{"pinning_proofs", k.Array(k.Len(8, {{"data", k.Octets()}}))}})},
                        {"ticket", k.Len(16, {{"pinning_tickets", k.Array(k.Len(16, {{"data", k.Octets()}}))}})},
                        {"lifetime", k.UInt(32)}});
    }
}
