#include "fieldtypes/compression/Compression.h"

#include "foundation/trace/Trace.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstring>

namespace {

const Bytef* InData(const CZuBitString& in)
{
    return reinterpret_cast<const Bytef*>(in.GetData());
}

} // namespace

BOOL ZlibCompress_Begin(z_stream& strm, BOOL gzip, gz_header* hdr, const char* fileName, BYTE xfl, BYTE os,
                        uint32_t mtime)
{
    std::memset(&strm, 0, sizeof strm);
    int r;
    if (gzip) {
        const int level = xfl == 2 ? 9 : xfl == 4 ? 1 : Z_DEFAULT_COMPRESSION;
        r = deflateInit2(&strm, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    } else
        r = deflateInit(&strm, Z_DEFAULT_COMPRESSION);
    if (r != Z_OK) {
        ZuTrace("WARNING: ZlibCompress_Begin(), deflateInit()=%d", r);
        return 0;
    }
    if (hdr == nullptr) return 1;
    std::memset(hdr, 0, sizeof *hdr);
    hdr->time = mtime;
    hdr->os = os;
    hdr->name = reinterpret_cast<Bytef*>(const_cast<char*>(fileName));
    r = deflateSetHeader(&strm, hdr);
    if (r != Z_OK) {
        ZuTrace("WARNING: ZlibCompress_Begin(), deflateSetHeader()=%d", r);
        return 0;
    }
    return 1;
}

BOOL ZlibCompress_Block(z_stream& strm, const CZuBitString& in, CZuOctetString& out, BOOL finish)
{
    const UINT inLen = in.GetLengthInBytes();
    if (inLen == 0) return 1;
    const uLong bound = deflateBound(&strm, inLen);
    out.SetLength(static_cast<UINT>(bound));
    strm.next_in = const_cast<Bytef*>(InData(in));
    strm.avail_in = inLen;
    strm.next_out = reinterpret_cast<Bytef*>(out.GetData());
    strm.avail_out = static_cast<uInt>(bound);
    const int r = deflate(&strm, finish ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = finish ? r == Z_STREAM_END : (r == Z_OK || r == Z_STREAM_END);
    if (!ok || strm.avail_in != 0) {
        ZuTrace("WARNING: ZlibCompress_Block(), deflate()=%d", r);
        out.SetLength(0);
        return 0;
    }
    out.SetLength(static_cast<UINT>(bound - strm.avail_out));
    return 1;
}

BOOL ZlibCompress_End(z_stream& strm, uint32_t* checksum, BOOL strict)
{
    const uLong adler = strm.adler;
    const int r = deflateEnd(&strm);
    if (r != Z_OK && (strict || r != Z_DATA_ERROR)) {
        ZuTrace("WARNING: ZlibCompress_End(), deflateEnd()=%d", r);
        return 0;
    }
    if (checksum) *checksum = static_cast<uint32_t>(adler);
    return 1;
}

BOOL ZlibCompress(BOOL gzip, const CZuBitString& in, CZuOctetString& out, uint32_t* checksum, const char* fileName,
                  BYTE xfl, BYTE os, uint32_t mtime)
{
    out.SetLength(0);
    z_stream strm;
    gz_header hdr;
    BOOL ok = ZlibCompress_Begin(strm, gzip, gzip ? &hdr : nullptr, fileName, xfl, os, mtime);
    if (ok && in.GetLengthInBytes() != 0) ok = ZlibCompress_Block(strm, in, out, 1);
    const uLong adler = strm.adler;
    const int r = deflateEnd(&strm);
    // A stream whose initialisation failed has no state to end.
    if (r != Z_OK && !(r == Z_STREAM_ERROR && strm.state == nullptr)) {
        ZuTrace("WARNING: ZlibCompress_End(), deflateEnd()=%d", r);
        return 0;
    }
    if (checksum) *checksum = static_cast<uint32_t>(adler);
    return ok;
}

BOOL ZlibDecompress_Begin(z_stream& strm, BOOL gzip, gz_header* hdr)
{
    std::memset(&strm, 0, sizeof strm);
    int r = inflateInit2(&strm, gzip ? 31 : 15);
    if (r != Z_OK) {
        ZuTrace("WARNING: ZlibDecompress_Begin(), inflateInit2()=%d", r);
        return 0;
    }
    if (hdr == nullptr) return 1;
    std::memset(hdr, 0, sizeof *hdr);
    r = inflateGetHeader(&strm, hdr);
    if (r != Z_OK) {
        ZuTrace("WARNING: ZlibDecompress_Begin(), inflateGetHeader()=%d", r);
        return 0;
    }
    return 1;
}

BOOL ZlibDecompress_Block(z_stream& strm, const CZuBitString& in, CZuOctetString& out)
{
    const UINT inLen = in.GetLengthInBytes();
    if (inLen == 0) return 1;
    strm.next_in = const_cast<Bytef*>(InData(in));
    strm.avail_in = inLen;
    UINT produced = out.GetLengthInBytes();
    for (;;) {
        if (produced > ZU_MAX_DECOMPRESSED_OCTETS - ZU_INFLATE_STEP) {
            ZuTrace("WARNING: ZlibDecompress_Block(), output over %u octets", ZU_MAX_DECOMPRESSED_OCTETS);
            out.SetLength(0);
            return 0;
        }
        // The storage grows geometrically below the 16384-octet steps, so that long outputs are
        // not copied again at every step.
        out.SetLength(produced + ZU_INFLATE_STEP, static_cast<int32_t>(std::max(ZU_INFLATE_STEP, produced / 2)));
        strm.next_out = reinterpret_cast<Bytef*>(out.GetData()) + produced;
        strm.avail_out = ZU_INFLATE_STEP;
        const int r = inflate(&strm, Z_NO_FLUSH);
        produced += ZU_INFLATE_STEP - strm.avail_out;
        // No progress with all input taken: a sync-flushed block that filled the previous step
        // exactly has ended.
        if (r == Z_BUF_ERROR && strm.avail_in == 0) break;
        if (r != Z_OK && r != Z_STREAM_END) {
            ZuTrace("WARNING: ZlibDecompress_Block(), inflate()=%d", r);
            out.SetLength(0);
            return 0;
        }
        if (r == Z_STREAM_END || strm.avail_out != 0) break;
    }
    if (strm.avail_in != 0) {
        ZuTrace("WARNING: ZlibDecompress_Block(), strm.avail_in()=%d", static_cast<int>(strm.avail_in));
        out.SetLength(0);
        return 0;
    }
    out.SetLength(produced);
    return 1;
}

BOOL ZlibDecompress_End(z_stream& strm, gz_header* hdr, BYTE* xfl, BYTE* os)
{
    const int r = inflateEnd(&strm);
    if (r != Z_OK) {
        ZuTrace("WARNING: ZlibDecompress(), inflateEnd()=%d", r);
        return 0;
    }
    if (xfl || os) {
        if (hdr) {
            if (xfl) *xfl = static_cast<BYTE>(hdr->xflags);
            if (os) *os = static_cast<BYTE>(hdr->os);
        } else
            ZuTrace("WARNING: ZlibDecompress_End(), !pHdr");
    }
    return 1;
}

BOOL ZlibDecompress(BOOL gzip, const CZuBitString& in, CZuOctetString& out, BYTE* xfl, BYTE* os)
{
    out.SetLength(0);
    z_stream strm;
    gz_header hdr;
    const bool wantHdr = xfl || os;
    BOOL ok = ZlibDecompress_Begin(strm, gzip, wantHdr ? &hdr : nullptr);
    if (ok) ok = ZlibDecompress_Block(strm, in, out);
    const int r = inflateEnd(&strm);
    if (r != Z_OK && !(r == Z_STREAM_ERROR && strm.state == nullptr)) {
        ZuTrace("WARNING: ZlibDecompress(), inflateEnd()=%d", r);
        return 0;
    }
    if (wantHdr) {
        if (xfl) *xfl = static_cast<BYTE>(hdr.xflags);
        if (os) *os = static_cast<BYTE>(hdr.os);
    }
    return ok;
}

BOOL BrotliCompress(const CZuBitString& in, CZuOctetString& out, BYTE windowBits)
{
    const UINT inLen = in.GetLengthInBytes();
    if (inLen == 0) return 1;
    out.SetLength(inLen + 4096);
    size_t encodedSize = out.GetLengthInBytes();
    const int res = BrotliEncoderCompress(5, windowBits ? windowBits : 22, BROTLI_MODE_GENERIC, inLen,
                                          reinterpret_cast<const uint8_t*>(in.GetData()), &encodedSize,
                                          reinterpret_cast<uint8_t*>(out.GetData()));
    if (res != BROTLI_TRUE) {
        ZuTrace("WARNING: BrotliEncoderCompress(), res=%d", res);
        out.SetLength(0);
        return 0;
    }
    if (encodedSize > out.GetLengthInBytes()) {
        ZuTrace("WARNING: BrotliEncoderCompress(), encodedSize > compressedData.GetLength()");
        out.SetLength(0);
        return 0;
    }
    out.SetLength(static_cast<UINT>(encodedSize));
    return 1;
}

int32_t fieldtypes::BrotliStreamWindowBits(const BYTE* data, size_t size)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < std::min<size_t>(size, 2); ++i)
        bits |= uint64_t(data[i]) << (8 * i);
    const size_t avail = std::min<size_t>(size, 2) * 8;
    if (avail < 1) return 0;
    if ((bits & 1) == 0) return 16;
    if (avail < 4) return 0;
    const int n = static_cast<int>((bits >> 1) & 7);
    if (n != 0) return 17 + n;
    if (avail < 7) return 0;
    const int m = static_cast<int>((bits >> 4) & 7);
    if (m == 0) return 17;
    if (m != 1) return 8 + m;
    // Large window: a reserved 0 bit, then 6 bits of window size.
    if (avail < 14 || ((bits >> 7) & 1) != 0) return 0;
    const int w = static_cast<int>((bits >> 8) & 0x3F);
    return w >= 10 && w <= 30 ? w : 0;
}

BOOL BrotliDecompress(const CZuBitString& in, CZuOctetString& out, BYTE* windowBits)
{
    const UINT inLen = in.GetLengthInBytes();
    if (inLen == 0) return 1;
    BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (st == nullptr) {
        ZuTrace("WARNING: !BrotliDecoderStateInit()");
        return 0;
    }
    // Large-window streams are decoded too; their window size is read from the header.
    BrotliDecoderSetParameter(st, BROTLI_DECODER_PARAM_LARGE_WINDOW, 1);
    const uint8_t* nextIn = reinterpret_cast<const uint8_t*>(in.GetData());
    size_t availIn = inLen;
    size_t total = 0;
    UINT size = static_cast<UINT>(std::min<uint64_t>(uint64_t(inLen + 64) * 64, ZU_MAX_DECOMPRESSED_OCTETS));
    out.SetLength(size);
    BrotliDecoderResult res;
    bool overLimit = false;
    for (;;) {
        uint8_t* nextOut = reinterpret_cast<uint8_t*>(out.GetData()) + total;
        size_t availOut = size - total;
        res = BrotliDecoderDecompressStream(st, &availIn, &nextIn, &availOut, &nextOut, nullptr);
        total = size - availOut;
        if (res != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
        if (size >= ZU_MAX_DECOMPRESSED_OCTETS) {
            overLimit = true;
            break;
        }
        size = static_cast<UINT>(std::min<uint64_t>(uint64_t(size) * 2, ZU_MAX_DECOMPRESSED_OCTETS));
        out.SetLength(size);
    }
    BrotliDecoderDestroyInstance(st);
    if (windowBits) *windowBits = static_cast<BYTE>(fieldtypes::BrotliStreamWindowBits(in.GetData(), inLen));
    if (overLimit) {
        ZuTrace("WARNING: BrotliDecompress(), total_out > %u octets", ZU_MAX_DECOMPRESSED_OCTETS);
        out.SetLength(0);
        return 0;
    }
    if (res != BROTLI_DECODER_RESULT_SUCCESS) {
        ZuTrace("WARNING: BrotliDecompress(), BrotliDecoderDecompressStream()=%d", static_cast<int>(res));
        out.SetLength(0);
        return 0;
    }
    out.SetLength(static_cast<UINT>(total));
    return 1;
}
