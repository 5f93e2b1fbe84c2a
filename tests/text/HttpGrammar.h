// A hand-built grammar of HTTP/1.1 heads from the text kinds: request line, status line and
// header fields (token, field-value with optional whitespace), ending in an empty line.
#pragma once

#include "text/text.h"

#include <memory>

namespace txttest {

struct CHttpGrammar
{
    CZuTextTypeStr token{8, FALSE};
    CZuTextTypeStr ows{8, FALSE};
    CZuTextTypeStr rws{8, FALSE};
    CZuTextTypeStr target{8, FALSE};
    CZuTextTypeStr reason{8, FALSE};
    CZuTextTypeToken sp{8, TRUE};
    CZuTextTypeToken crlf{8, TRUE};
    CZuTextTypeToken colon{8, TRUE};
    CZuTextTypeToken httpName{8, TRUE};
    CZuTextTypeToken dot{8, TRUE};
    // quoted-string = DQUOTE *( qdtext / quoted-pair ) DQUOTE
    CZuTextTypeToken dquote{8, TRUE};
    CZuTextTypeToken backslash{8, TRUE};
    CZuTextTypeStr qdtext{8, FALSE};
    CZuTextTypeStr escaped{8, FALSE};
    CZuTextTypeStruct quotedPair;
    CZuTextTypeUnion qpart;
    CZuTextTypeArray qparts{&qpart};
    CZuTextTypeStruct quotedString;
    CZuTextTypeStr run{8, FALSE};
    CZuTextTypeUnion piece;
    CZuTextTypeArray valueWord{&piece};
    CZuTextTypeArray words{&valueWord};
    CZuTextTypeTokenWithGrammar fieldValue{8, TRUE};
    CZuTextTypeStruct header;
    CZuTextTypeArray headers{&header};
    CZuTextTypeInteger major{FALSE, 1, 1, 10, TRUE, FALSE, 64, FALSE};
    CZuTextTypeInteger minor{FALSE, 1, 1, 10, TRUE, FALSE, 64, FALSE};
    CZuTextTypeInteger status{TRUE, 3, 3, 10, TRUE, FALSE, 64, FALSE};
    CZuTextTypeStruct version;
    CZuTextTypeStruct requestLine;
    CZuTextTypeStruct statusLine;
    CZuTextTypeUnion startLine;
    CZuTextTypeStruct message;

    static void MinSize(CZuTextTypeStr& s, uint32_t n)
    {
        s.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(n, 0x7FFFFFFF));
    }

    CHttpGrammar()
    {
        for (const char* c = "!#$%&'*+-.^_`|~"; *c; ++c)
            token.AddCharRange(static_cast<BYTE>(*c), static_cast<BYTE>(*c));
        token.AddCharRange('0', '9');
        token.AddCharRange('A', 'Z');
        token.AddCharRange('a', 'z');
        MinSize(token, 1);
        ows.AddCharRange(' ', ' ');
        ows.AddCharRange('\t', '\t');
        rws.AddCharRange(' ', ' ');
        rws.AddCharRange('\t', '\t');
        MinSize(rws, 1);
        target.AddCharRange(0x21, 0x7E);
        MinSize(target, 1);
        reason.AddCharRange('\t', '\t');
        reason.AddCharRange(0x20, 0x7E);
        reason.AddCharRange(0x80, 0xFF);
        sp.AddLiteral(nullptr, ' ', TRUE);
        crlf.AddLiteral(nullptr, CZuCharString("\r\n"), TRUE);
        colon.AddLiteral(nullptr, ':', TRUE);
        httpName.AddLiteral(nullptr, CZuCharString("HTTP/"), TRUE);
        dot.AddLiteral(nullptr, '.', TRUE);

        dquote.AddLiteral(nullptr, '"', TRUE);
        backslash.AddLiteral(nullptr, '\\', TRUE);
        qdtext.AddCharRange('\t', '\t');
        qdtext.AddCharRange(' ', '!');
        qdtext.AddCharRange(0x23, 0x5B);
        qdtext.AddCharRange(0x5D, 0x7E);
        qdtext.AddCharRange(0x80, 0xFF);
        MinSize(qdtext, 1);
        escaped.AddCharRange('\t', '\t');
        escaped.AddCharRange(' ', 0x7E);
        escaped.AddCharRange(0x80, 0xFF);
        escaped.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 1));
        quotedPair.AddLeadingElem(&backslash, 0);
        quotedPair.AddMember("char", &escaped);
        qpart.AddAlternative("qdtext", &qdtext);
        qpart.AddAlternative("quoted-pair", &quotedPair);
        quotedString.AddLeadingElem(&dquote, 0);
        quotedString.AddMember("content", &qparts);
        quotedString.AddElem(CZuIdentified(), &dquote, 0, ZU_TXT_ELEM_TRAILING, 0);
        run.AddCharRange(0x21, 0x21);
        run.AddCharRange(0x23, 0x7E);
        run.AddCharRange(0x80, 0xFF);
        MinSize(run, 1);
        piece.AddAlternative("quoted-string", &quotedString);
        piece.AddAlternative("run", &run);
        piece.AddAlternative("dquote", &dquote);
        valueWord.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 0x7FFFFFFF));

        // field-value = words separated by whitespace, trailing whitespace excluded; a word is a
        // run of quoted strings and other visible characters.
        words.AddElem(CZuIdentified(), &rws, 0, ZU_TXT_ELEM_POSITIONED, 0);
        fieldValue.GetBuildGrammar().AddLeadingElem(&words, 1);
        fieldValue.SetAbnfText("= *( field-content )");

        header.AddMember("name", &token);
        header.AddElem(CZuIdentified(), &colon, 0, ZU_TXT_ELEM_POSITIONED, 0);
        header.AddElem(CZuIdentified(), &ows, 0, ZU_TXT_ELEM_POSITIONED, 0);
        header.AddMember("value", &fieldValue);
        header.AddElem(CZuIdentified(), &ows, 0, ZU_TXT_ELEM_POSITIONED, 0);
        header.AddElem(CZuIdentified(), &crlf, 0, ZU_TXT_ELEM_POSITIONED, 0);

        version.AddLeadingElem(&httpName, 0);
        version.AddMember("major", &major);
        version.AddElem(CZuIdentified(), &dot, 0, ZU_TXT_ELEM_POSITIONED, 0);
        version.AddMember("minor", &minor);

        requestLine.AddMember("method", &token);
        requestLine.AddElem(CZuIdentified(), &sp, 0, ZU_TXT_ELEM_POSITIONED, 0);
        requestLine.AddMember("target", &target);
        requestLine.AddElem(CZuIdentified(), &sp, 0, ZU_TXT_ELEM_POSITIONED, 0);
        requestLine.AddMember("version", &version);
        requestLine.AddElem(CZuIdentified(), &crlf, 0, ZU_TXT_ELEM_POSITIONED, 0);

        statusLine.AddMember("version", &version);
        statusLine.AddElem(CZuIdentified(), &sp, 0, ZU_TXT_ELEM_POSITIONED, 0);
        statusLine.AddMember("status", &status);
        statusLine.AddElem(CZuIdentified(), &sp, 0, ZU_TXT_ELEM_POSITIONED, 0);
        statusLine.AddMember("reason", &reason);
        statusLine.AddElem(CZuIdentified(), &crlf, 0, ZU_TXT_ELEM_POSITIONED, 0);

        startLine.AddAlternative("status", &statusLine);
        startLine.AddAlternative("request", &requestLine);

        message.AddMember("start", &startLine);
        message.AddMember("headers", &headers);
        message.AddElem(CZuIdentified(), &crlf, 0, ZU_TXT_ELEM_TRAILING, 0);
    }
};

} // namespace txttest
