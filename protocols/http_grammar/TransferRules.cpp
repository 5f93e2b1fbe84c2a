// The transfer-coding header rules: TE, Trailer and Transfer-Encoding, with one family of
// transfer-extension rules for each coding header whose extension names exclude that header's
// literal codings.
#include "protocols/http_grammar/GrammarBuilder.h"

namespace httpgrammar {

namespace {

// The token that excludes the literal codings, the extension with its parameters, and the
// extension with its quality value.
void AddExtensionFamily(CBuilder& b, const char* token, const char* extension, const char* withParams,
                        std::initializer_list<const char*> literals)
{
    b.RestrictedToken(token, literals);
    {
        auto* e = b.Add(extension, b.Struct(), "= token *( ';' parameter )");
        b.MemberAs(e, "token", token);
        b.MemberOf(e, "parameter", b.Arr("parameter-without-q"));
    }
    {
        auto* e = b.Add(withParams, b.Struct(), "= transfer-extension [ accept-params ] ");
        b.MemberAs(e, "transfer-extension", extension);
        b.Member(e, "accept-params", TRUE);
    }
}

} // namespace

void AddTransferHeaderRules(CBuilder& b)
{
    AddExtensionFamily(b, "t-coding-transfer-extension-token", "t-coding-transfer-extension",
                       "t-coding-transfer-extension-with-params", {"trailers"});
    {
        auto* c = b.Add("t-coding", b.Union(), "= 'trailers' | ( transfer-extension [ accept-params ] )");
        b.AltLit(c, "trailers", "trailers");
        b.AltOf(c, "transfer-extension", b.Rule("t-coding-transfer-extension-with-params"));
    }
    b.ListHeader("TE", "= 'TE' ':' #t-coding", "t-coding", "t-coding", 0);
    b.ListHeader("Trailer", "= 'Trailer' ':' 1#field-name", "fields", "field-name", 1);
    AddExtensionFamily(b, "t-enc-transfer-extension-token", "t-enc-transfer-extension",
                       "t-enc-transfer-extension-with-params",
                       {"chunked", "compress", "deflate", "gzip", "identity", "x-compress", "x-gzip"});
    {
        auto* c = b.Add("t-enc-transfer-coding", b.Union(),
                        "= 'compress' | 'deflate' | 'gzip' | 'identity' | 'x-compress' | 'x-gzip' | 'chunked' | ( "
                        "transfer-extension [ accept-params ] )");
        for (const char* l : {"compress", "deflate", "gzip", "identity", "x-compress", "x-gzip", "chunked"})
            b.AltLit(c, l, l);
        b.AltOf(c, "transfer-extension", b.Rule("t-enc-transfer-extension-with-params"));
    }
    b.ListHeader("Transfer-Encoding", "= 'Transfer-Encoding' ':' 1#transfer-coding", "transfer-coding",
                 "t-enc-transfer-coding", 1);
}

} // namespace httpgrammar
