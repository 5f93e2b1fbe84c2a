// The body of a MIME entity, an Internet message or an HTTP/1.1 message: the octets as they
// travel ("compressed", while a coding applies) and the decoded content ("data": octets, or a
// multipart body whose parts are entities with headers and a body). The codings and the
// multipart boundary come from the headers of the enclosing message.
#pragma once

#include "text/Codings.h"
#include "text/EncodedOctets.h"
#include "text/TextGrammar.h"
#include "text/TextPDU.h"

class CMIMEBodyMultipart : public CZuTextTypeStruct
{
public:
    explicit CMIMEBodyMultipart(CZuTextType* entity);
    CMIMEBodyMultipart(const CMIMEBodyMultipart& src) = default;
    ZU_TEXT_KIND_COMMON(CMIMEBodyMultipart, CZuDTDStruct)

    // Reads preamble, parts and epilogue with the delimiter ("--" and the boundary).
    BOOL DecodeParts(const CString& delimiter, CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace,
                     int32_t base, DWORD flags) const;
    BOOL EncodeParts(const CString& delimiter, const CZuDV* val, CZuCharString& out, ErrorTrace& trace,
                     DWORD flags) const;

protected:
    std::shared_ptr<CZuTextTypeStr> m_pText;
    std::shared_ptr<CZuTextTypeArray> m_pParts;
};

class CMIMEBody : public CZuTextTypeStruct
{
public:
    using CXSenderOpts = CMIMEBodyXSenderOpts;

    explicit CMIMEBody(CZuTextRuleTable& ctx);
    CMIMEBody(const CMIMEBody& src) = default;
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override { return std::make_unique<CXSenderOpts>(); }
    // The codings and the boundary come from the headers of the enclosing message or entity.
    BOOL IsTextOfContext() const override { return TRUE; }
    // A new multipart body nested in other bodies, made as a sample to be filled, gets a boundary
    // of its own in its header.
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    ZU_TEXT_KIND_COMMON(CMIMEBody, CZuDTDStruct)

    // The header of the enclosing message or entity (the member of that name of the parent).
    virtual const CZuDV* GetHeaderValue(const CZuDV* val, const char* name) const;
    // Content coding (-1 when "Content-Encoding" lists more than one recognised coding), base64,
    // chunked, multipart and the delimiter ("--" and the boundary).
    virtual void AnalyseCodings(const CZuDV* val, int32_t& coding, int32_t& base64, int32_t& chunked,
                                int32_t& multipart, CString& delimiter) const;

    CIMFMessage* GetEntityType() const { return m_pEntity.get(); }
    CMIMEBodyMultipart* GetMultipartType() const { return m_pMultipart.get(); }
    void SetPlainHeaders(BOOL plain) { m_nPlainHeaders = plain; }

    // The text of a value as its text type writes it (character strings as they are).
    static CString ValueText(const CZuDV* val);

protected:
    std::shared_ptr<CBinaryOctetsInTextProtocol> m_pOctets;
    std::shared_ptr<CIMFMessage> m_pEntity;
    std::shared_ptr<CMIMEBodyMultipart> m_pMultipart;
    std::shared_ptr<CZuTextTypeUnion> m_pData;
    int32_t m_nPlainHeaders = 0;
};
