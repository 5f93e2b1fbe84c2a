// A hand-built HTTP/1.1 message type from the text PDU kinds: a start line (method or version, target
// or status, rest of the line), the headers Host,
// Content-Length, Via (repeated), Content-Encoding, Transfer-Encoding, Content-Type and a
// mandatory X-Req (optional unless asked), unrecognised headers, and a body.
#pragma once

#include "text/text.h"

#include <memory>
#include <vector>

namespace txttest {

// The pieces every hand-built request grammar shares: tokens, the request line, the header name
// and its colon, comma-separated items and unrecognised header lines.
struct CRequestGrammarPieces
{
    CZuTextTypeStr token{8, FALSE};
    CZuTextTypeStr target{8, FALSE};
    CZuTextTypeStr listItem{8, FALSE};
    CZuTextTypeToken sp{8, TRUE};
    CZuTextTypeToken colon{8, TRUE};
    CZuTextTypeToken comma{8, TRUE};
    CTextFastLWS ows{TRUE, FALSE, FALSE};
    CTextFastAny value{FALSE, TRUE, TRUE};
    CTextFastAny rest{FALSE, FALSE, FALSE};
    CZuTextTypeStruct requestLine;
    std::vector<std::unique_ptr<CZuTextTypeToken>> names;
    std::vector<std::unique_ptr<CZuTextType>> headers;
    CZuTextTypeArray itemList{&listItem};
    CZuTextTypeStruct extension;
    CBinaryOctetsInTextProtocol body{8};

    CZuTextTypeToken* Name(const char* n)
    {
        names.push_back(std::make_unique<CZuTextTypeToken>(8, FALSE));
        names.back()->AddLiteral(nullptr, CZuCharString(n), TRUE);
        return names.back().get();
    }

    template <class T> T* Header(const char* n)
    {
        auto h = std::make_unique<T>();
        h->AddLeadingElem(Name(n), 0);
        h->AddLeadingElem(&colon, 0);
        h->AddLeadingElem(&ows, 0);
        T* p = h.get();
        headers.push_back(std::move(h));
        return p;
    }

    CZuTextTypeStruct* ValueHeader(const char* n)
    {
        auto* h = Header<CTextIEStruct>(n);
        h->AddMember("value", &value);
        return h;
    }

    CRequestGrammarPieces()
    {
        for (const char* c = "!#$%&'*+-.^_`|~"; *c; ++c)
            token.AddCharRange(static_cast<BYTE>(*c), static_cast<BYTE>(*c));
        token.AddCharRange('0', '9');
        token.AddCharRange('A', 'Z');
        token.AddCharRange('a', 'z');
        token.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 0x7FFFFFFF));
        target.AddCharRange(0x21, 0x7E);
        target.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 0x7FFFFFFF));
        listItem.AddCharRange(0x21, 0x2B);
        listItem.AddCharRange(0x2D, 0x7E);
        listItem.AddCharRange(0x80, 0xFF);
        listItem.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 0x7FFFFFFF));
        sp.AddLiteral(nullptr, ' ', TRUE);
        colon.AddLiteral(nullptr, ':', TRUE);
        comma.AddLiteral(nullptr, ',', TRUE);

        requestLine.AddMember("method", &target);
        requestLine.AddElem(CZuIdentified(), &sp, 0, ZU_TXT_ELEM_POSITIONED, 0);
        requestLine.AddMember("target", &target);
        requestLine.AddElem(CZuIdentified(), &sp, 0, ZU_TXT_ELEM_POSITIONED, 0);
        requestLine.AddMember("version", &rest);
        requestLine.AddElem(CZuIdentified(), CTextPermissiveCRLF::Shared(), 0, ZU_TXT_ELEM_TRAILING, 0);

        itemList.AddElem(CZuIdentified(), &ows, 0, ZU_TXT_ELEM_POSITIONED, 0);
        itemList.AddElem(CZuIdentified(), &comma, 0, ZU_TXT_ELEM_POSITIONED, 0);
        itemList.AddElem(CZuIdentified(), &ows, 0, ZU_TXT_ELEM_POSITIONED, 0);

        extension.AddMember("name", &token);
        extension.AddElem(CZuIdentified(), &colon, 0, ZU_TXT_ELEM_POSITIONED, 0);
        extension.AddElem(CZuIdentified(), &ows, 0, ZU_TXT_ELEM_POSITIONED, 0);
        extension.AddMember("value", &value);
    }
};

struct CMessageGrammar : CRequestGrammarPieces
{
    CZuTextTypeInteger length{FALSE, 19, 1, 10, TRUE, FALSE, 64, FALSE};
    // Content-Type: type "/" subtype *( OWS ";" OWS parameter ).
    CZuTextTypeStr paramValue{8, FALSE};
    CZuTextTypeToken semi{8, TRUE};
    CZuTextTypeToken slash{8, TRUE};
    CZuTextTypeToken equals{8, TRUE};
    CZuTextTypeStruct boundaryParam;
    CZuTextTypeStruct otherParam;
    CZuTextTypeUnion param;
    CZuTextTypeArray params{&param};
    CZuTextTypeStruct media;
    CZuTextRuleTable rules{8, 0};
    std::unique_ptr<CMIMEBody> mime;
    CIMFMessage message;

    void AddRule(const char* name, CZuTextType* type)
    {
        rules.AddRule(CZuIdentified(CString(name), CString(), CString(), CZuDocReference()), type);
    }

    explicit CMessageGrammar(bool mandatoryXReq = false, bool mimeBody = false)
    {
        paramValue.AddCharRange(0x21, 0x3A);
        paramValue.AddCharRange(0x3C, 0x7E);
        paramValue.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 0x7FFFFFFF));
        semi.AddLiteral(nullptr, ';', TRUE);
        slash.AddLiteral(nullptr, '/', TRUE);
        equals.AddLiteral(nullptr, '=', TRUE);
        boundaryParam.AddLeadingElem(Name("boundary="), 0);
        boundaryParam.AddMember("boundary", &paramValue);
        otherParam.AddMember("name", &token);
        otherParam.AddElem(CZuIdentified(), &equals, 0, ZU_TXT_ELEM_POSITIONED, 0);
        otherParam.AddMember("value", &paramValue);
        param.AddLeadingElem(&ows, 0);
        param.AddLeadingElem(&semi, 0);
        param.AddLeadingElem(&ows, 0);
        param.AddAlternative("b", &boundaryParam);
        param.AddAlternative("other", &otherParam);
        media.AddMember("type", &token);
        media.AddElem(CZuIdentified(), &slash, 0, ZU_TXT_ELEM_POSITIONED, 0);
        media.AddMember("subtype", &token);
        media.AddMember("parameter", &params);
        auto* ct = Header<CTextIEStruct>("Content-Type");
        ct->AddMember("media-type", &media);
        ct->AddElem(CZuIdentified(), &ows, 0, ZU_TXT_ELEM_TRAILING, 0);
        ct->AddElem(CZuIdentified(), CTextPermissiveCRLF::Shared(), 0, ZU_TXT_ELEM_TRAILING, 0);
        AddRule("Content-Type", ct);
        AddRule("Content-Transfer-Encoding", ValueHeader("Content-Transfer-Encoding"));
        AddRule("MIME-Version", ValueHeader("MIME-Version"));
        AddRule("extensionString", &extension);
        mime = std::make_unique<CMIMEBody>(rules);

        message.AddMember("Request-Line", &requestLine, FALSE);
        message.BeginHeaders();
        message.AddMember("Host", ValueHeader("Host"), TRUE);
        auto* cl = Header<CTextIEStruct>("Content-Length");
        cl->AddMember("length", &length);
        cl->AddElem(CZuIdentified(), &ows, 0, ZU_TXT_ELEM_TRAILING, 0);
        cl->AddElem(CZuIdentified(), CTextPermissiveCRLF::Shared(), 0, ZU_TXT_ELEM_TRAILING, 0);
        message.AddMember("Content-Length", cl, TRUE);
        for (const char* n : {"Via", "Content-Encoding", "Transfer-Encoding"}) {
            auto* rep = Header<CTextRepeatedHeaderIE2>(n);
            rep->AddMember("list", &itemList);
            rep->AddElem(CZuIdentified(), &ows, 0, ZU_TXT_ELEM_TRAILING, 0);
            rep->AddElem(CZuIdentified(), CTextPermissiveCRLF::Shared(), 0, ZU_TXT_ELEM_TRAILING, 0);
            message.AddMember(n, rep, TRUE);
        }
        message.AddMember("X-Req", ValueHeader("X-Req"), mandatoryXReq ? FALSE : TRUE);
        if (mimeBody) {
            message.AddMember("Content-Type", ct, TRUE);
            message.AddMember("Content-Transfer-Encoding", rules.FindRule("Content-Transfer-Encoding"), TRUE);
            message.AddMember("MIME-Version", rules.FindRule("MIME-Version"), TRUE);
        }
        message.EndHeaders();
        message.SetExtensionRule(&extension);
        if (mimeBody)
            message.CZuTextTypeStruct::AddMember("body", mime.get());
        else
            message.CZuTextTypeStruct::AddMember("body", &body);
    }
};

} // namespace txttest
