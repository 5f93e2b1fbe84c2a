// Compression wrappers: zlib (DEFLATE in the zlib or gzip format) and Brotli over octet
// strings. Every function answers 1 for success and 0 for failure and never raises; a failure
// writes one "WARNING: " line to the debug trace and, where the function produces output,
// leaves that output empty.
//
// The Begin/Block/End functions keep their state in the caller's z_stream, so that one stream
// can span several blocks (TLS record compression, where every record is one sync-flushed
// block); the one-shot functions keep their own.
//
// Decompression is bounded: no call produces more than ZU_MAX_DECOMPRESSED_OCTETS octets of
// output (for the Block function: the output with what earlier blocks left in it). Any valid
// stream below that size decodes whatever its compression ratio.
#pragma once

#include "foundation/bits/OctetString.h"
#include "platform/Types.h"

#include <zlib.h>

// The one limit of decompressed output, in octets, for zlib, gzip and Brotli.
constexpr UINT ZU_MAX_DECOMPRESSED_OCTETS = 256u * 1024u * 1024u;

// The step by which zlib decompression output grows.
constexpr UINT ZU_INFLATE_STEP = 0x4000;

// gzip: extra-flags byte 2 asks for the best compression (level 9), 4 for the fastest (level 1).
BOOL ZlibCompress_Begin(z_stream& strm, BOOL gzip, gz_header* hdr, const char* fileName, BYTE xfl, BYTE os,
                        uint32_t mtime);
BOOL ZlibCompress_Block(z_stream& strm, const CZuBitString& in, CZuOctetString& out, BOOL finish);
BOOL ZlibCompress_End(z_stream& strm, uint32_t* checksum, BOOL strict);
BOOL ZlibCompress(BOOL gzip, const CZuBitString& in, CZuOctetString& out, uint32_t* checksum, const char* fileName,
                  BYTE xfl, BYTE os, uint32_t mtime);

BOOL ZlibDecompress_Begin(z_stream& strm, BOOL gzip, gz_header* hdr);
// Appends what the block inflates to the output.
BOOL ZlibDecompress_Block(z_stream& strm, const CZuBitString& in, CZuOctetString& out);
// xfl and os: both or neither.
BOOL ZlibDecompress_End(z_stream& strm, gz_header* hdr, BYTE* xfl, BYTE* os);
BOOL ZlibDecompress(BOOL gzip, const CZuBitString& in, CZuOctetString& out, BYTE* xfl, BYTE* os);

// windowBits 0: 22.
BOOL BrotliCompress(const CZuBitString& in, CZuOctetString& out, BYTE windowBits);
// windowBits: the window size the stream header declares (10 to 30), when asked.
BOOL BrotliDecompress(const CZuBitString& in, CZuOctetString& out, BYTE* windowBits);

namespace fieldtypes {
// The window bits a Brotli stream header declares (RFC 7932 section 9.1, and the large-window
// marker), or 0 when the header is not valid.
int32_t BrotliStreamWindowBits(const BYTE* data, size_t size);
} // namespace fieldtypes
