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
    CZuTextTypeStr word{8, FALSE};
    CZuTextTypeStr target{8, FALSE};
    CZuTextTypeStr reason{8, FALSE};
    CZuTextTypeToken sp{8, TRUE};
    CZuTextTypeToken crlf{8, TRUE};
    CZuTextTypeToken colon{8, TRUE};
    CZuTextTypeToken httpName{8, TRUE};
    CZuTextTypeToken dot{8, TRUE};
    CZuTextTypeArray words{&word};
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
        word.AddCharRange(0x21, 0x7E);
        word.AddCharRange(0x80, 0xFF);
        MinSize(word, 1);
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

        // field-value = *( field-vchar-run ) separated by whitespace, trailing whitespace excluded.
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
