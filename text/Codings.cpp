// Content and transfer codings.
#include "text/Codings.h"

#include "datatypes/encoding/GenericItems.h"
#include "text/EncodedOctets.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <zlib.h>

#include <cstring>

// Sender options.

void CMIMEBodyXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    CZuTextType::CXSenderOpts::EncodeGeneric(bits);
    ZuWriteGenericNum(bits, m_nGzipExtraFlags, 8);
    ZuWriteGenericNum(bits, m_nGzipOS, 8);
    ZuWriteGenericNum(bits, m_nBrotliWindowBits, 8);
    ZuWriteGenericLen(bits, static_cast<uint64_t>(m_lineBreaks.size()));
    for (int32_t p : m_lineBreaks)
        ZuWriteGenericLen(bits, static_cast<uint64_t>(static_cast<uint32_t>(p)));
    ZuWriteGenericBool(bits, m_nChunkedUnterminated != 0);
    ZuWriteGenericLen(bits, static_cast<uint64_t>(m_chunkSizes.size()));
    for (int32_t s : m_chunkSizes)
        ZuWriteGenericNum(bits, static_cast<uint64_t>(static_cast<uint32_t>(s)) & 0xFFFF, 16);
}

void CMIMEBodyXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version)
{
    CZuTextType::CXSenderOpts::DecodeGeneric(bits, pos, version);
    m_nGzipExtraFlags = static_cast<BYTE>(ZuReadGenericNum(bits, pos, 8));
    m_nGzipOS = static_cast<BYTE>(ZuReadGenericNum(bits, pos, 8));
    m_nBrotliWindowBits = static_cast<BYTE>(ZuReadGenericNum(bits, pos, 8));
    const uint64_t nb = ZuReadSenderOptsCount(bits, pos, version, version == 1 ? 32 : 16);
    m_lineBreaks.resize(static_cast<size_t>(nb));
    for (int32_t& p : m_lineBreaks)
        p = static_cast<int32_t>(ZuReadGenericLenOfVersion(bits, pos, version));
    m_nChunkedUnterminated = ZuReadGenericBool(bits, pos);
    const uint64_t nc = ZuReadSenderOptsCount(bits, pos, version, 16);
    m_chunkSizes.resize(static_cast<size_t>(nc));
    for (int32_t& s : m_chunkSizes)
        s = static_cast<int32_t>(ZuReadGenericNum(bits, pos, 16));
}

// Compression.

BOOL ZuZlibDecompress(BOOL gzip, const std::string& in, std::string& out, BYTE* extraFlags, BYTE* os)
{
    out.clear();
    z_stream z{};
    if (inflateInit2(&z, gzip ? 31 : 15) != Z_OK) return FALSE;
    gz_header header{};
    if (gzip) inflateGetHeader(&z, &header);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    size_t have = 0;
    out.resize(std::min(size_t{ZU_MAX_DECOMPRESSED_OCTETS}, std::max<size_t>(in.size() * 4, 1024)));
    int rc = Z_OK;
    while (true) {
        if (have == out.size()) {
            if (out.size() >= size_t{ZU_MAX_DECOMPRESSED_OCTETS}) break;
            out.resize(std::min(size_t{ZU_MAX_DECOMPRESSED_OCTETS}, out.size() * 2));
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
        z.avail_out = static_cast<uInt>(out.size() - have);
        rc = inflate(&z, Z_NO_FLUSH);
        have = out.size() - z.avail_out;
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    out.resize(have);
    if (rc != Z_STREAM_END) {
        ZuTrace("WARNING: ZlibDecompress(), inflate()=%d", rc);
        out.clear();
        return FALSE;
    }
    if (gzip) {
        if (extraFlags) *extraFlags = static_cast<BYTE>(header.xflags);
        if (os) *os = static_cast<BYTE>(header.os);
    }
    return TRUE;
}

BOOL ZuZlibCompress(BOOL gzip, const std::string& in, std::string& out, BYTE extraFlags, BYTE os)
{
    out.clear();
    z_stream z{};
    int level = Z_DEFAULT_COMPRESSION;
    if (gzip && extraFlags == 2) level = 9;
    if (gzip && extraFlags == 4) level = 1;
    if (deflateInit2(&z, level, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return FALSE;
    gz_header header{};
    header.os = os;
    if (gzip) deflateSetHeader(&z, &header);
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        ZuTrace("WARNING: ZlibCompress(), deflate()=%d", rc);
        out.clear();
        return FALSE;
    }
    if (gzip && extraFlags && out.size() > 9) out[8] = static_cast<char>(extraFlags);
    return TRUE;
}

int32_t ZuBrotliStreamWindowBits(const std::string& in)
{
    if (in.empty()) return 0;
    const uint32_t b =
        static_cast<BYTE>(in[0]) | (in.size() > 1 ? static_cast<uint32_t>(static_cast<BYTE>(in[1])) << 8 : 0);
    if ((b & 1) == 0) return 16;
    const uint32_t n = (b >> 1) & 7;
    if (n) return static_cast<int32_t>(17 + n);
    const uint32_t m = (b >> 4) & 7;
    if (m == 1) return 0; // large window: not a standard stream
    return m ? static_cast<int32_t>(8 + m) : 17;
}

BOOL ZuBrotliDecompress(const std::string& in, std::string& out, BYTE* windowBits)
{
    out.clear();
    BrotliDecoderState* s = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!s) return FALSE;
    size_t availIn = in.size();
    const uint8_t* nextIn = reinterpret_cast<const uint8_t*>(in.data());
    out.reserve(std::min(size_t{ZU_MAX_DECOMPRESSED_OCTETS}, in.size() * 4 + 1024));
    BrotliDecoderResult rc;
    bool tooLarge = false;
    // The decoder keeps the output; it is taken piece by piece, so nothing is zero-filled.
    do {
        size_t availOut = 0;
        rc = BrotliDecoderDecompressStream(s, &availIn, &nextIn, &availOut, nullptr, nullptr);
        while (BrotliDecoderHasMoreOutput(s) && !tooLarge) {
            size_t size = 0;
            const uint8_t* piece = BrotliDecoderTakeOutput(s, &size);
            if (out.size() + size > size_t{ZU_MAX_DECOMPRESSED_OCTETS})
                tooLarge = true;
            else
                out.append(reinterpret_cast<const char*>(piece), size);
        }
    } while (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT && !tooLarge);
    BrotliDecoderDestroyInstance(s);
    if (rc != BROTLI_DECODER_RESULT_SUCCESS || tooLarge) {
        ZuTrace("WARNING: BrotliDecompress(), result=%d", static_cast<int32_t>(rc));
        out.clear();
        return FALSE;
    }
    if (windowBits) *windowBits = static_cast<BYTE>(ZuBrotliStreamWindowBits(in));
    return TRUE;
}

BOOL ZuBrotliCompress(const std::string& in, std::string& out, int32_t windowBits)
{
    size_t size = BrotliEncoderMaxCompressedSize(in.size());
    if (size == 0) size = in.size() + 1024;
    out.resize(size);
    const int lgwin = windowBits ? windowBits : 22;
    if (!BrotliEncoderCompress(5, lgwin, BROTLI_MODE_GENERIC, in.size(), reinterpret_cast<const uint8_t*>(in.data()),
                               &size, reinterpret_cast<uint8_t*>(out.data()))) {
        ZuTrace("WARNING: BrotliCompress(), BrotliEncoderCompress() failed");
        out.clear();
        return FALSE;
    }
    out.resize(size);
    return TRUE;
}

BOOL ZuHasCodingSignature(const std::string& data, int32_t coding)
{
    switch (coding) {
    case ZU_CODING_GZIP:
        return data.size() >= 2 && static_cast<BYTE>(data[0]) == 0x1F && static_cast<BYTE>(data[1]) == 0x8B;
    case ZU_CODING_DEFLATE: return data.size() >= 2 && static_cast<BYTE>(data[0]) == 0x78;
    case ZU_CODING_BR: return TRUE;
    default: return FALSE;
    }
}

// Chunked.

BOOL ZuUnchunk(const std::string& in, std::string& out, CMIMEBodyXSenderOpts* rec, DWORD* caseFlags)
{
    out.clear();
    const size_t n = in.size();
    size_t p = 0;
    bool terminated = false, lower = false, upper = false;
    while (p < n) {
        const size_t eol = in.find("\r\n", p);
        if (eol == std::string::npos) break;
        // The size in 64 bits; a chunk extension after ';' is skipped.
        uint64_t size = 0;
        bool valid = true, overflow = false, sawLower = false, sawUpper = false;
        size_t q = p;
        for (; q < eol && in[q] != ';'; ++q) {
            const char c = in[q];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
                sawLower = true;
            } else if (c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
                sawUpper = true;
            } else {
                valid = false;
                break;
            }
            if (size >> 60) overflow = true;
            size = (size << 4) | static_cast<uint64_t>(d);
        }
        if (!valid || overflow) break;
        const size_t dataStart = eol + 2;
        if (size == 0) {
            terminated = true;
            break;
        }
        lower |= sawLower;
        upper |= sawUpper;
        const size_t remain = n - dataStart;
        size_t take = static_cast<size_t>(std::min<uint64_t>(size, remain));
        if (size > remain) {
            ZuTrace("WARNING: p(=%d) + lengthOfChunk(=%lld) > chunkedData.GetLength()(=%d)",
                    static_cast<int32_t>(dataStart), static_cast<long long>(size), static_cast<int32_t>(n));
            take = remain >= 2 ? remain - 2 : 0;
        }
        if (rec) rec->m_chunkSizes.push_back(static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX)));
        out.append(in, dataStart, take);
        p = dataStart + take;
        if (p + 1 < n && in[p] == '\r' && in[p + 1] == '\n') p += 2;
        if (size > remain) break;
    }
    if (rec) rec->m_nChunkedUnterminated = !terminated;
    if (caseFlags) {
        *caseFlags = 0;
        if (lower && !upper) *caseFlags = 0x600;
        if (upper && !lower) *caseFlags = 0x200;
    }
    return terminated;
}

void ZuChunk(const std::string& in, std::string& out, const CMIMEBodyXSenderOpts* rec, BOOL upper)
{
    out.clear();
    out.reserve(in.size() + 32);
    const char* fmt = upper ? "%zX\r\n" : "%zx\r\n";
    char head[32];
    auto chunk = [&](size_t from, size_t size) {
        snprintf(head, sizeof(head), fmt, size);
        out += head;
        out.append(in, from, size);
        out += "\r\n";
    };
    size_t p = 0;
    if (rec && !rec->m_chunkSizes.empty()) {
        for (int32_t s : rec->m_chunkSizes) {
            if (p >= in.size() || s <= 0) break;
            const size_t take = std::min(static_cast<size_t>(s), in.size() - p);
            chunk(p, take);
            p += take;
        }
        if (p < in.size()) chunk(p, in.size() - p);
        if (!rec->m_nChunkedUnterminated) out += "0\r\n\r\n";
        return;
    }
    if (!in.empty()) chunk(0, in.size());
    out += "0\r\n\r\n";
}

// Base64 bodies.

BOOL ZuDecodeBase64Body(const std::string& in, std::string& out, CMIMEBodyXSenderOpts* rec)
{
    out.clear();
    std::string chars;
    chars.reserve(in.size());
    std::vector<int32_t> breaks;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
            breaks.push_back(static_cast<int32_t>(chars.size()));
            ++i;
            continue;
        }
        chars += in[i];
    }
    const CBase64EncodedOctetStr* codec = CBase64EncodedOctetStr::Shared();
    std::unique_ptr<CZuDV> octets = ZuNewTextDV(codec->AsDTD(), 0);
    CZuCharString text(CString(chars.data(), static_cast<int32_t>(chars.size())));
    CZuTextType::ErrorTrace trace;
    int32_t pos = 0;
    if (!codec->DecodeText(octets.get(), text, pos, trace, -1, 0) || pos != text.GetLength()) return FALSE;
    const auto* ov = static_cast<const CZuDVOctetStr*>(octets.get());
    out.assign(reinterpret_cast<const char*>(ov->GetData()), ov->GetLengthInBytes());
    if (rec && !breaks.empty()) rec->m_lineBreaks = std::move(breaks);
    return TRUE;
}

void ZuEncodeBase64Body(const std::string& in, std::string& out, const CMIMEBodyXSenderOpts* rec)
{
    out.clear();
    CZuCharString chars;
    CBase64EncodedOctetStr::Shared()->EncodeOctets(reinterpret_cast<const BYTE*>(in.data()), in.size(), chars);
    const CString enc = chars.GetStr();
    const size_t len = static_cast<size_t>(enc.GetLength());
    out.reserve(len * 41 / 30 + 4);
    size_t prev = 0;
    if (rec) {
        for (int32_t b : rec->m_lineBreaks) {
            const size_t at = static_cast<size_t>(b);
            if (b < 0 || at < prev || at > len) {
                ZuTrace("WARNING: crlfPos < pos0 || crlfPos > encoded.GetLength()");
                continue;
            }
            out.append(enc.GetString() + prev, at - prev);
            out += "\r\n";
            prev = at;
        }
    }
    out.append(enc.GetString() + prev, len - prev);
}

int32_t ZuContentCodingOf(const std::vector<CString>& codings)
{
    int32_t found = ZU_CODING_NONE;
    for (const CString& c : codings) {
        int32_t k = ZU_CODING_NONE;
        if (c.CompareNoCase("deflate") == 0)
            k = ZU_CODING_DEFLATE;
        else if (c.CompareNoCase("gzip") == 0)
            k = ZU_CODING_GZIP;
        else if (c.CompareNoCase("br") == 0)
            k = ZU_CODING_BR;
        if (k == ZU_CODING_NONE) continue;
        if (found != ZU_CODING_NONE) return -1;
        found = k;
    }
    return found;
}
