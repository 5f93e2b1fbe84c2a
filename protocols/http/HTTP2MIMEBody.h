// The body of an HTTP/2 or HTTP/3 message (the "Message-Body" of a DATA frame): a MIME body whose
// header fields are not beside it but in the header blocks that went before, kept by the
// connection record of the decoding context. The HTTP/2 body reads the body headers of its
// frame's stream (falling back to "Current MIME Headers"); the HTTP/3 body reads those of its
// request stream through a look-up that the HTTP/3 stream code installs.
//
// Without a decoding context (a body decoded or built on its own) the body recognises a
// multipart boundary itself from its first line and keeps it in its member "boundary".
#pragma once

#include "stack/model/PCO.h"
#include "text/MIMEBody.h"

class CHTTP2TopLevelMIMEBody : public CMIMEBody
{
public:
    // The longest boundary (RFC 2046 section 5.1.1) and the shortest one taken without context.
    static constexpr int32_t kMaxBoundary = 70;
    static constexpr int32_t kMinBoundary = 3;

    // The request stream record of an HTTP/3 message in its connection record (null when none).
    using CHTTP3StreamLookup = CZuDVStructured* (*)(CZuDVStructured* connection, CZuPDUNode* node);
    static void SetHTTP3StreamLookup(CHTTP3StreamLookup lookup);

    CHTTP2TopLevelMIMEBody(CZuTextRuleTable& ctx, BOOL http3);
    CHTTP2TopLevelMIMEBody(const CHTTP2TopLevelMIMEBody& src) = default;
    ZU_TEXT_KIND_COMMON(CHTTP2TopLevelMIMEBody, CZuDTDStruct)

    const CZuDV* GetHeaderValue(const CZuDV* val, const char* name) const override;
    void AnalyseCodings(const CZuDV* val, int32_t& coding, int32_t& base64, int32_t& chunked, int32_t& multipart,
                        CString& delimiter) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    // Inside a frame the body is read as text from the rest of the frame's data; a body that does
    // not decode raises its error for the frame.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override;

    BOOL IsHTTP3() const { return m_nHTTP3; }
    // The boundary a first line "--boundary" CR/LF gives, or empty (shorter than kMinBoundary,
    // longer than kMaxBoundary, or no line end).
    static CString DetectBoundary(const CZuCharString& text, int32_t pos, int32_t* end = nullptr);

private:
    // A gzip or br body of octets (not multipart) inflated without its text form; false when the
    // body takes the text decoding.
    bool InflateOctets(CZuDV* val, const CZuBitString& in, int32_t& pos) const;

    int32_t m_nHTTP3 = 0;
    int32_t m_nBoundaryIdx = -1;
    std::shared_ptr<CZuTextTypeStr> m_pBoundary;
};

// The body of the service primitive "HTTP2_Data": a plain MIME body whose header fields are the
// header IEs of its sibling member "headers" (a script identifier, so "Headers" is found), each
// read from its "value", taken as it is (the headers carry no HTTP/1.1 structures).
class CHTTP2DataMIMEBody : public CMIMEBody
{
public:
    explicit CHTTP2DataMIMEBody(CZuTextRuleTable& ctx);
    CHTTP2DataMIMEBody(const CHTTP2DataMIMEBody& src) = default;
    ZU_TEXT_KIND_COMMON(CHTTP2DataMIMEBody, CZuDTDStruct)

    const CZuDV* GetHeaderValue(const CZuDV* val, const char* name) const override;
    // The body is the text of the rest of the primitive's data.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override;
};
