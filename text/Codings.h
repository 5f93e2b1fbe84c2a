// Content and transfer codings of text bodies: deflate, gzip and br through zlib and Brotli,
// base64 with its line breaks, and the chunked transfer coding, with what a received body needs
// to be written again octet for octet.
#pragma once

#include "fieldtypes/compression/Compression.h"
#include "text/TextType.h"

#include <string>

// Content codings.
constexpr int32_t ZU_CODING_NONE = 0;
constexpr int32_t ZU_CODING_GZIP = 1;
constexpr int32_t ZU_CODING_DEFLATE = 2;
constexpr int32_t ZU_CODING_BR = 3;

// The received form of a body: gzip header octets, Brotli window, base64 line breaks, chunk sizes.
class CMIMEBodyXSenderOpts : public CZuTextType::CXSenderOpts
{
public:
    std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override
    {
        return std::make_unique<CMIMEBodyXSenderOpts>(*this);
    }
    void EncodeGeneric(CZuBitString& bits) const override;
    void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;

    BYTE m_nGzipExtraFlags = 0;
    BYTE m_nGzipOS = 0;
    BYTE m_nBrotliWindowBits = 0;
    std::vector<int32_t> m_lineBreaks;
    int32_t m_nChunkedUnterminated = 0;
    std::vector<int32_t> m_chunkSizes;
};

// Compression. Decompression fails above ZU_MAX_DECOMPRESSED_OCTETS; extraFlags/os/windowBits (when
// given) receive the gzip header octets or the Brotli window of the input.
BOOL ZuZlibDecompress(BOOL gzip, const std::string& in, std::string& out, BYTE* extraFlags = nullptr,
                      BYTE* os = nullptr);
BOOL ZuZlibCompress(BOOL gzip, const std::string& in, std::string& out, BYTE extraFlags = 0, BYTE os = 0);
BOOL ZuBrotliDecompress(const std::string& in, std::string& out, BYTE* windowBits = nullptr);
BOOL ZuBrotliCompress(const std::string& in, std::string& out, int32_t windowBits = 0);
// The window bits a Brotli stream declares in its first octets (0 when unreadable).
int32_t ZuBrotliStreamWindowBits(const std::string& in);
// gzip: 1F 8B; deflate: 78; br: always.
BOOL ZuHasCodingSignature(const std::string& data, int32_t coding);

// Chunked transfer coding. Unchunking keeps what it read; rec (when given) receives the chunk
// sizes and whether a last chunk came, caseFlags the sender flags of the size letters. Answers
// whether the last chunk was found.
BOOL ZuUnchunk(const std::string& in, std::string& out, CMIMEBodyXSenderOpts* rec, DWORD* caseFlags);
// Chunks with the recorded sizes (when given) or as one chunk; upper-case size letters on request.
void ZuChunk(const std::string& in, std::string& out, const CMIMEBodyXSenderOpts* rec, BOOL upper);

// Base64 transfer encoding: CR LF pairs are removed (their positions recorded in rec when given);
// any other non-alphabet character fails.
BOOL ZuDecodeBase64Body(const std::string& in, std::string& out, CMIMEBodyXSenderOpts* rec);
void ZuEncodeBase64Body(const std::string& in, std::string& out, const CMIMEBodyXSenderOpts* rec);

// The content coding of a "Content-Encoding" list: the recognised coding, ZU_CODING_NONE when none
// is, or -1 when more than one recognised coding is listed (the body cannot be undone).
int32_t ZuContentCodingOf(const std::vector<CString>& codings);
