// The MIME header fields (RFC 2045 and the disposition of RFC 2183) and the media-type rules they
// are made of, added on top of the Internet-message rules.
#include "protocols/ntp_quic_mime/GrammarBuilder.h"

#include <string>

using namespace mimegrammar;

namespace {

// A header field: its name, the colon, the value member, then trailing blanks and the line end.
CTextIEStruct* HeaderField(CBuilder& b, const char* text, const char* name, CZuTextType* nameRule)
{
    auto* h = b.New<CTextIEStruct>();
    h->SetAbnfText(text);
    if (nameRule) b.Elem(h, name, nameRule, 0, ZU_TXT_ELEM_LEADING);
    b.Lead(h, "HCOLON");
    return h;
}

void EndHeaderField(CBuilder& b, CTextIEStruct* h)
{
    b.Trail(h, "WSP-arr");
    b.Trail(h, "CRLF");
}

CZuTextTypeUnion* Choice(CBuilder& b, const char* text, std::initializer_list<const char*> literals)
{
    auto* u = b.Union();
    u->SetAbnfText(text);
    for (const char* l : literals)
        u->AddAlternative(b.Id(l), b.Lit({l}));
    return u;
}

} // namespace

void CPr_MIME::AddHeaderRules(CZuTextRuleTable& table, int32_t useNameRules, int32_t prefixMemberNames)
{
    CBuilder b(*this, table);
    const std::string prefix = prefixMemberNames ? "m-" : "";
    // Prefixed names are made here, so the identification keeps its own copy.
    auto member = [&](const char* name) {
        return CZuIdentified(CString((prefix + name).c_str()), CString(), CString(), table.m_docRef);
    };
    const int32_t caseSensitive = table.m_nCaseSensitive ? 1 : 0;

    auto* tspecials = b.Char(Codes({40, 41, 60, 62, 64, 44, 59, 58, 92, 34, 47, 91, 93, 63, 61}));
    b.Add("tspecials", tspecials);
    {
        static const char* const text = "= 1*<any (US-ASCII) CHAR except SPACE, CTLs, or tspecials>";
        // SPACE, CTL and tspecials are excluded; codes 128 to 255 belong to a token.
        const CCodes excluded =
            Codes({32, 127}) | Codes(0, 31) | Codes({40, 41, 60, 62, 64, 44, 59, 58, 92, 34, 47, 91, 93, 63, 61});
        auto* body = b.Str(~excluded, 1, -1);
        body->SetAbnfText(text);
        auto* token = b.Tok(body);
        token->SetAbnfText(text);
        b.Add("token", token);
    }
    CZuTextType* token = b.Rule("token");
    {
        auto* h = HeaderField(b, "= 'Content-Length' ':' 1*DIGIT", "Content-Length",
                              useNameRules ? b.Rule("Content-Length-Name") : b.Lit({"Content-Length"}));
        // Any digit run that fits 64 bits; a longer run fails as an integer.
        h->AddMember(b.Id("length"), b.Int(0x7FFFFFFF, 1), FALSE, nullptr);
        EndHeaderField(b, h);
        b.Add("Content-Length", h);
    }
    {
        auto* body = b.Struct();
        body->SetAbnfText("= token");
        body->AddMember(b.Id("token"), token, FALSE, nullptr);
        auto* ext = b.Tok(body);
        ext->SetAbnfText("= token");
        for (const char* p : {"application", "message", "multipart", "text", "image", "audio", "video", " "})
            ext->GetBuildGrammar().AddProhibitedAffix(CZuCharString(p), 1, caseSensitive);
        b.Add("m-extension-token", ext);
        auto* type = Choice(
            b, "= 'text' / 'image' / 'audio' / 'video' / 'application'/'message' / 'multipart' / extension-token",
            {"application", "message", "multipart", "text", "image", "audio", "video"});
        type->AddAlternative(b.Id("extension-token"), ext);
        b.Add("m-type", type);
    }
    b.Add("m-subtype", token);
    {
        auto* body = b.Union();
        body->AddAlternative(b.Id("token"), token);
        body->AddAlternative(b.Id("quoted-string"), b.Rule("quoted-string"));
        b.Add("m-value", b.Tok(body));
    }
    {
        CZuTextType* value = b.Rule("m-value");
        auto* elem = b.Union();
        elem->SetAbnfText(" = version / boundary / m-attribute EQUAL m-value");
        b.Lead(elem, "SEMI");
        auto* version = b.Copy<CZuTextTypeTokenWithGrammar>(value);
        version->SetAbnfText("= \"version\" EQUAL m-value");
        b.Prepending(version, [&] {
            b.LeadLit(version, "version");
            b.Lead(version, "EQUAL");
        });
        elem->AddAlternative(b.Id("version"), version);
        auto* boundary = b.Copy<CZuTextTypeTokenWithGrammar>(value);
        boundary->SetAbnfText("= \"boundary\" EQUAL m-value");
        b.Prepending(boundary, [&] {
            b.LeadLit(boundary, "boundary");
            b.Lead(boundary, "EQUAL");
        });
        boundary->SetDefaultText(CZuCharString("unique-boundary-0"));
        elem->AddAlternative(b.Id("boundary"), boundary);
        auto* param = b.Struct();
        param->SetAbnfText("= m-attribute EQUAL m-value");
        param->AddMember(member("attribute"), token, FALSE, nullptr);
        b.Between(param, "EQUAL");
        param->AddMember(member("value"), value, FALSE, nullptr);
        elem->AddAlternative(member("parameter"), param);
        b.Add("m-parameter-elem", elem);
    }
    {
        auto* media = b.Struct();
        media->SetAbnfText("= m-type SLASH m-subtype *(SEMI m-parameter)");
        media->AddMember(member("type"), b.Rule("m-type"), FALSE, nullptr);
        b.Between(media, "SLASH");
        media->AddMember(member("subtype"), b.Rule("m-subtype"), FALSE, nullptr);
        auto* params = b.Arr(b.Rule("m-parameter-elem"), 1);
        params->SetAbnfText("= *( SEMI m-parameter ) ");
        media->AddMember(member("parameter"), params, TRUE, nullptr);
        b.Add("media-type", media);
        auto* h = HeaderField(b, "= 'Content-Type' ':' media-type", "Content-Type",
                              useNameRules ? b.Rule("Content-Type-Name") : b.Lit({"Content-Type"}));
        h->AddMember(b.Id("media-type"), media, FALSE, nullptr);
        EndHeaderField(b, h);
        b.Add("Content-Type", h);
    }
    {
        auto* mech = Choice(b, "= ", {"7bit", "8bit", "binary", "quoted-printable", "base64", "ietf-token"});
        mech->AddAlternative(b.Id("x-token"), token);
        b.Add("mechanism", mech);
        auto* h = HeaderField(b, "= \"Content-Transfer-Encoding\" HCOLON mechanism", "Content-Transfer-Encoding",
                              b.Lit({"Content-Transfer-Encoding"}));
        h->AddMember(b.Id("mechanism"), mech, FALSE, nullptr);
        EndHeaderField(b, h);
        b.Add("Content-Transfer-Encoding", h);
    }
    {
        auto* type = Choice(b, "= 'render' / 'session' / 'icon' / 'alert'/ disp-extension-token",
                            {"render", "session", "icon", "alert", "signal", "inline", "attachment"});
        type->AddAlternative(b.Id("extension-token"), token);
        b.Add("disposition-type", type);
        auto* handling = Choice(b, "= 'optional' / 'required' / other-handling", {"optional", "required"});
        handling->AddAlternative(b.Id("other-handling"), token);
        b.Add("disposition-parm-handling-value", handling);
        static const char* const genText = "= token / host / quoted-string";
        auto* genBody = b.Union();
        genBody->SetAbnfText(genText);
        genBody->AddAlternative(b.Id("token"), token);
        genBody->AddAlternative(b.Id("quoted-string"), b.Rule("quoted-string"));
        auto* genValue = b.Tok(genBody);
        genValue->SetAbnfText(genText);
        b.Add("disposition-parm-generic-value", genValue);
        auto* generic = b.Struct();
        generic->SetAbnfText("= token [ EQUAL gen-value ]");
        generic->AddMember(b.Id("name"), token, FALSE, nullptr);
        auto* value = b.Copy<CZuTextTypeTokenWithGrammar>(genValue);
        b.Prepending(value, [&] { b.Lead(value, "EQUAL"); });
        generic->AddMember(b.Id("value"), value, TRUE, nullptr);
        b.Add("disposition-parm-generic", generic);
        auto* parm = b.Union();
        parm->SetAbnfText("= handling-param / generic-param");
        b.Lead(parm, "SEMI");
        auto* handlingParam = b.Copy<CZuTextTypeUnion>(handling);
        b.Prepending(handlingParam, [&] {
            b.LeadLit(handlingParam, "handling");
            b.Lead(handlingParam, "EQUAL");
        });
        parm->AddAlternative(b.Id("handling-param"), handlingParam);
        parm->AddAlternative(b.Id("generic-param"), generic);
        b.Add("disposition-parm", parm);
        auto* h = HeaderField(b, "= 'Content-Disposition' ':' disposition-type *(';' disposition-parm)",
                              "Content-Disposition", b.Lit({"Content-Disposition"}));
        h->AddMember(b.Id("disp-type"), type, FALSE, nullptr);
        h->AddMember(b.Id("disp-param"), b.Arr(parm, 1), TRUE, nullptr);
        EndHeaderField(b, h);
        b.Add("Content-Disposition", h);
    }
    {
        auto* h = HeaderField(b, "= \"Content-ID\" HCOLON msg-id", "Content-ID", b.Lit({"Content-ID"}));
        h->AddMember(b.Id("msg-id"), b.Rule("msg-id"), FALSE, nullptr);
        EndHeaderField(b, h);
        b.Add("Content-ID", h);
    }
    {
        auto* h = HeaderField(b, "= \"Content-Description\" HCOLON *text", "Content-Description",
                              b.Lit({"Content-Description"}));
        h->AddMember(b.Id("text"), b.Rule("text"), FALSE, nullptr);
        EndHeaderField(b, h);
        b.Add("Content-Description", h);
    }
    {
        auto* h =
            HeaderField(b, "= 'MIME-Version' HCOLON 1*DIGIT \".\" 1*DIGIT", "MIME-Version", b.Lit({"MIME-Version"}));
        auto* body = b.Struct();
        body->AddMember(b.Id("major"), b.Int(9, 1), FALSE, nullptr);
        b.BetweenLit(body, ".");
        body->AddMember(b.Id("minor"), b.Int(9, 1), FALSE, nullptr);
        h->AddMember(b.Id("version"), b.Tok(body), FALSE, nullptr);
        EndHeaderField(b, h);
        b.Add("MIME-Version", h);
    }
}
