// Named values of the TLS hello extensions: the elliptic curves of supported_groups, the
// protocol versions of supported_versions, the signature schemes and the key-share groups.
#include "protocols/ip/TLSExtensionKit.h"

namespace {

struct CNamedRange
{
    int64_t first;
    int64_t last; // first == last: a single named value
    const char* name;
};

void AddAll(CZuDTDInteger* t, std::initializer_list<CNamedRange> rows)
{
    for (const CNamedRange& r : rows) {
        if (r.first == r.last)
            t->AddNamedVal(r.first, CTLSExtKit::Id(r.name));
        else
            t->AddNamedRange(CZuRangeInt(r.first, r.last), CTLSExtKit::Id(r.name));
    }
}

} // namespace

void ZuAddTLSNamedCurves(CZuDTDInteger* t)
{
    static const char* const kCurves[] = {"sect163k1", "sect163r1", "sect163r2", "sect193r1", "sect193r2",
                                          "sect233k1", "sect233r1", "sect239k1", "sect283k1", "sect283r1",
                                          "sect409k1", "sect409r1", "sect571k1", "sect571r1", "secp160k1",
                                          "secp160r1", "secp160r2", "secp192k1", "secp192r1", "secp224k1",
                                          "secp224r1", "secp256k1", "secp256r1", "secp384r1", "secp521r1"};
    int64_t value = 1;
    for (const char* name : kCurves)
        t->AddNamedVal(value++, CTLSExtKit::Id(name));
    t->AddNamedVal(0xFF01, CTLSExtKit::Id("arbitrary_explicit_prime_curves"));
    t->AddNamedVal(0xFF02, CTLSExtKit::Id("arbitrary_explicit_char2_curves"));
}

void ZuAddTLSProtocolVersions(CZuDTDInteger* t)
{
    AddAll(t, {{0x0301, 0x0301, "TLS 1.0"},
               {0x0302, 0x0302, "TLS 1.1"},
               {0x0303, 0x0303, "TLS 1.2"},
               {0x0304, 0x0304, "TLS 1.3"}});
    for (int draft = 14; draft <= 28; ++draft)
        t->AddNamedVal(0x7F00 + draft, CTLSExtKit::Id(ZuFormat("TLS 1.3 (draft %d)", draft)));
    AddAll(t, {{0xFB17, 0xFB17, "TLS 1.3 (Facebook draft 23)"},
               {0xFB1A, 0xFB1A, "TLS 1.3 (Facebook draft 26)"},
               {0xFEFF, 0xFEFF, "DTLS 1.0"}});
}

void ZuAddTLSSignatureSchemes(CZuDTDInteger* t)
{
    AddAll(t, {{0x0401, 0x0401, "rsa_pkcs1_sha256"},
               {0x0501, 0x0501, "rsa_pkcs1_sha384"},
               {0x0601, 0x0601, "rsa_pkcs1_sha512"},
               {0x0403, 0x0403, "ecdsa_secp256r1_sha256"},
               {0x0503, 0x0503, "ecdsa_secp384r1_sha384"},
               {0x0603, 0x0603, "ecdsa_secp521r1_sha512"},
               {0x0804, 0x0804, "rsa_pss_rsae_sha256"},
               {0x0805, 0x0805, "rsa_pss_rsae_sha384"},
               {0x0806, 0x0806, "rsa_pss_rsae_sha512"},
               {0x0807, 0x0807, "ed25519"},
               {0x0808, 0x0808, "ed448"},
               {0x0809, 0x0809, "rsa_pss_pss_sha256"},
               {0x080A, 0x080A, "rsa_pss_pss_sha384"},
               {0x080B, 0x080B, "rsa_pss_pss_sha512"},
               {0x0201, 0x0201, "rsa_pkcs1_sha1"},
               {0x0203, 0x0203, "ecdsa_sha1"},
               {0xFE00, 0xFFFF, "private_use"}});
}

void ZuAddTLSNamedGroups(CZuDTDInteger* t)
{
    AddAll(t, {{0x0000, 0x0000, "unallocated_RESERVED"},
               {0x0001, 0x0016, "obsolete_RESERVED"},
               {0x0017, 0x0017, "secp256r1"},
               {0x0018, 0x0018, "secp384r1"},
               {0x0019, 0x0019, "secp521r1"},
               {0x001A, 0x001C, "obsolete_RESERVED"},
               {0x001D, 0x001D, "x25519"},
               {0x001E, 0x001E, "x448"},
               {0x0100, 0x0100, "ffdhe2048"},
               {0x0101, 0x0101, "ffdhe3072"},
               {0x0102, 0x0102, "ffdhe4096"},
               {0x0103, 0x0103, "ffdhe6144"},
               {0x0104, 0x0104, "ffdhe8192"},
               {0x01FC, 0x01FF, "ffdhe_private_use"},
               {0xFE00, 0xFEFF, "ecdhe_private_use"},
               {0xFF01, 0xFF02, "obsolete_RESERVED"},
               {0xFFFF, 0xFFFF, "obsolete_RESERVED"}});
}
