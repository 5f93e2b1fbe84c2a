#include "protocols/http/HTTPSegLength.h"

#include "foundation/trace/Trace.h"
#include "protocols/http/HTTPRequestPairing.h"
#include "stack/provider/DecodingContext.h"
#include "stack/reassembly/Reassembly.h"

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char kVersion[] = "HTTP/1";
constexpr size_t kVersionLength = sizeof(kVersion) - 1;
constexpr char kContentLength[] = "\r\nCONTENT-LENGTH";
constexpr char kTransferEncoding[] = "\r\nTRANSFER-ENCODING";
constexpr char kPrefaceLine[] = "PRI * HTTP/2.0";
constexpr size_t kPrefaceLineLength = sizeof(kPrefaceLine) - 1;
// The buffers of the Transfer-Encoding value and of a chunk-size line.
constexpr size_t kValueChars = 100;
// Significant digits a Content-Length (decimal) and a chunk size (hexadecimal) may have.
constexpr int32_t kMaxDecimalDigits = 18;
constexpr int32_t kMaxHexDigits = 15;
// A frame header whose first length octet is below this (frames under 576 KiB) is waited for
// when the frame is not complete yet; larger announced lengths may be text that is no frame.
constexpr uint8_t kWaitedFrameFirstOctet = 0x09;
constexpr uint64_t kMax1Octets = HTTP_SEG_MANGLE_MAX_SIZE1 / 8;
constexpr uint64_t kMax2Octets = HTTP_SEG_MANGLE_MAX_SIZE2 / 8;

inline uint8_t Upper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

inline bool IsUpperLetter(uint8_t c)
{
    return c >= 'A' && c <= 'Z';
}

inline bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

inline int32_t HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One step of a header-name pattern: true when the octet completes it.
template <size_t N> inline bool Advance(int32_t& idx, const char (&pattern)[N], uint8_t u)
{
    if (u == static_cast<uint8_t>(pattern[idx])) {
        if (static_cast<size_t>(++idx) == N - 1) {
            idx = 0;
            return true;
        }
        return false;
    }
    idx = u == '\r' ? 1 : 0;
    return false;
}

bool BeginsWithVersion(const uint8_t* p, size_t n)
{
    return n >= kVersionLength && std::memcmp(p, kVersion, kVersionLength) == 0;
}

// The scanner: every field that a scan carries from one octet to the next, so that a scan that
// ran out of data goes on where it stopped when more data come. Offsets count octets from the
// message start.
class CScanner
{
public:
    enum
    {
        kStartLine = 0,
        kHeaders = 1,
        kAfterContentLength = 2,
        kContentLengthDigits = 3,
        kAfterTransferEncoding = 4,
        kBody = 5,
        kComplete = 6,
        kFailed = 7,
        kLookForTransferEncoding = 8,
        kTransferEncodingStart = 9,
        kTransferEncodingValue = 10,
        kChunked = 11,
    };
    enum
    {
        kChunkSize = 0,
        kChunkExtension = 1,
        kChunkData = 2,
        kChunkDataEnd = 3,
        kTrailers = 4,
    };

    // maxEnd: the largest end offset the caller can represent.
    CScanner(bool responseToHEAD, uint64_t maxEnd) : m_bHead(responseToHEAD), m_maxEnd(maxEnd) {}

    // Scans data[m_at, size): 2 complete, 1 not delimitable (m_end is where either stops), 0 more
    // data are needed (the state is kept).
    int32_t Run(const uint8_t* d, size_t size);

    bool SameRequestSide(bool head) const { return m_bHead == head; }
    size_t m_end = 0;
    CZuHTTPSegInfo m_info;

private:
    int32_t Done(size_t end)
    {
        m_state = kComplete;
        m_end = end;
        return 2;
    }
    int32_t Fail(size_t end)
    {
        m_state = kFailed;
        m_end = end;
        m_info = CZuHTTPSegInfo();
        return 1;
    }
    int32_t StartLine(const uint8_t* d, size_t size);
    int32_t EndOfStartLine(const uint8_t* d, size_t size, size_t lf);
    int32_t Headers(const uint8_t* d, size_t size);
    int32_t EndOfHeaders(size_t size, size_t lf);
    int32_t Chunked(const uint8_t* d, size_t size);
    // The chunk's data begin at offset start; false when they would reach past the stream.
    bool StartChunkData(uint64_t start)
    {
        if (m_chunkSize && TooFar(start + m_chunkSize)) {
            ZuTrace("WARNING: chunk size %llu reaches past the stream", static_cast<unsigned long long>(m_chunkSize));
            return false;
        }
        m_bodyEnd = start + m_chunkSize;
        m_chunkState = kChunkData;
        return true;
    }
    bool TooFar(uint64_t end) const { return end > m_maxEnd; }

    const bool m_bHead;
    const uint64_t m_maxEnd;
    int32_t m_state = kStartLine;
    size_t m_at = 0;
    // An HTTP/2 frame that a start could be (0 none) whose end the data have not reached.
    uint64_t m_frameEnd = 0;
    // Start line.
    bool m_bRequest = false;
    // Line ends: a CR was the last octet; a line has just ended.
    bool m_bCR = false;
    bool m_bLineEnded = false;
    // Header patterns.
    int32_t m_clIdx = 0;
    int32_t m_teIdx = 0;
    bool m_bHasLength = false;
    int32_t m_lengthDigits = 0;
    uint64_t m_length = 0;
    std::array<char, kValueChars> m_te{};
    size_t m_teLength = 0;
    // Body.
    uint64_t m_bodyEnd = 0;
    int32_t m_chunkState = kChunkSize;
    uint64_t m_lineStart = 0;
    uint64_t m_chunkSize = 0;
    int32_t m_chunkDigits = 0;
    size_t m_chunkChars = 0;
    bool m_bTrailerLineStart = true;
};

int32_t CScanner::Run(const uint8_t* d, size_t size)
{
    // A start that can be a large HTTP/2 frame is one once the data reach its end.
    if (m_frameEnd && size >= m_frameEnd && m_state != kComplete && m_state != kFailed) {
        m_info.kind = CZuHTTPSegInfo::frame;
        return Done(m_frameEnd);
    }
    for (;;) {
        const int32_t before = m_state;
        int32_t r = 0;
        switch (m_state) {
        case kStartLine: r = StartLine(d, size); break;
        case kBody: return size >= m_bodyEnd ? Done(m_bodyEnd) : 0;
        case kChunked: r = Chunked(d, size); break;
        case kComplete: return 2;
        case kFailed: return 1;
        default: r = Headers(d, size); break;
        }
        // A phase that made no progress waits for more data.
        if (r != 0 || m_state == before) return r;
    }
}

int32_t CScanner::StartLine(const uint8_t* d, size_t size)
{
    if (m_at == 0 && size > 0 && d[0] != static_cast<uint8_t>(kVersion[0])) {
        // The first octet: the start of an HTTP/2 frame? Its nine-octet header begins with a
        // 24-bit length and a type, which a request line's method and space rarely make.
        if (size < 4) {
            if (d[0] < kWaitedFrameFirstOctet) return 0;
        } else {
            const bool method = IsUpperLetter(d[0]) && IsUpperLetter(d[1]) && IsUpperLetter(d[2]) &&
                                (d[3] == ' ' || IsUpperLetter(d[3]));
            if (!method) {
                const uint64_t frameEnd = 9 + ((uint64_t(d[0]) << 16) | (uint64_t(d[1]) << 8) | d[2]);
                if (size >= frameEnd) {
                    m_info.kind = CZuHTTPSegInfo::frame;
                    return Done(frameEnd);
                }
                if (d[0] < kWaitedFrameFirstOctet) return 0;
                m_frameEnd = frameEnd;
            }
        }
    }
    // The start line ends at the first CR LF.
    size_t from = m_at;
    const size_t limit = std::min<size_t>(size, kMax1Octets);
    while (from < limit) {
        const void* hit = std::memchr(d + from, '\n', limit - from);
        if (!hit) break;
        const size_t lf = static_cast<size_t>(static_cast<const uint8_t*>(hit) - d);
        // The limit is checked on the octet before the line end's LF.
        if (lf >= 1 && d[lf - 1] == '\r' && lf + 1 < kMax1Octets) return EndOfStartLine(d, size, lf);
        if (lf + 1 >= kMax1Octets) break;
        from = lf + 1;
    }
    if (size >= kMax1Octets) {
        ZuTrace("WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE1");
        return Fail(kMax1Octets);
    }
    m_at = size;
    return 0;
}

int32_t CScanner::EndOfStartLine(const uint8_t* d, size_t size, size_t lf)
{
    const size_t cr = lf - 1;
    // The client connection preface, which the line of "PRI * HTTP/2.0" begins.
    if (cr >= kPrefaceLineLength && std::memcmp(d + cr - kPrefaceLineLength, kPrefaceLine, kPrefaceLineLength) == 0) {
        const size_t start = cr - kPrefaceLineLength;
        const size_t have = std::min(size - start, ZuH2CPrefaceLength);
        if (std::memcmp(d + start, ZuH2CPrefaceOctets, have) == 0) {
            if (have < ZuH2CPrefaceLength) {
                m_at = start;
                return 0;
            }
            m_info.kind = CZuHTTPSegInfo::preface;
            return Done(start + ZuH2CPrefaceLength);
        }
    }
    // The version is the first token of a status line or the last token of a request line.
    size_t n = cr;
    while (n > 0 && d[n - 1] == ' ')
        --n;
    if (BeginsWithVersion(d, n)) {
        size_t i = kVersionLength;
        while (i < n && (IsDigit(d[i]) || d[i] == '.'))
            ++i;
        while (i < n && !IsDigit(d[i]))
            ++i;
        int32_t status = -1;
        for (int32_t k = 0; i < n && IsDigit(d[i]) && k < 9; ++i, ++k)
            status = (status < 0 ? 0 : status * 10) + (d[i] - '0');
        m_bRequest = false;
        m_info.kind = CZuHTTPSegInfo::response;
        m_info.status = status;
    } else {
        const uint8_t* space = static_cast<const uint8_t*>(std::memchr(d, ' ', n));
        size_t last = n;
        while (last > 0 && d[last - 1] != ' ')
            --last;
        if (!space || last == 0 || !BeginsWithVersion(d + last, n - last)) return Fail(lf + 1);
        m_bRequest = true;
        m_info.kind = CZuHTTPSegInfo::request;
        m_info.method.assign(reinterpret_cast<const char*>(d), static_cast<size_t>(space - d));
    }
    m_state = kHeaders;
    m_bLineEnded = true;
    m_bCR = false;
    m_clIdx = m_teIdx = 2; // the start line's CR LF begins both patterns
    m_at = lf + 1;
    return 0;
}

int32_t CScanner::Headers(const uint8_t* d, size_t size)
{
    for (; m_at < size; ++m_at) {
        const uint8_t o = d[m_at];
        const uint8_t u = Upper(o);
        const uint64_t end = m_at + 1;
        switch (m_state) {
        case kHeaders:
            if (end >= kMax2Octets) {
                ZuTrace("WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE2");
                return Fail(end);
            }
            if (Advance(m_clIdx, kContentLength, u))
                m_state = kAfterContentLength;
            else if (Advance(m_teIdx, kTransferEncoding, u))
                m_state = kTransferEncodingStart;
            break;
        case kLookForTransferEncoding:
            if (end >= kMax2Octets) {
                ZuTrace("WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE2");
                return Fail(end);
            }
            if (Advance(m_teIdx, kTransferEncoding, u)) m_state = kTransferEncodingStart;
            break;
        case kAfterContentLength:
            if (IsDigit(o)) {
                m_length = o - '0';
                m_lengthDigits = o != '0';
                m_state = kContentLengthDigits;
            } else if (o == ':' || o == ' ' || o == '\t') {
                if (end >= kMax2Octets) {
                    ZuTrace("WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE2-2");
                    return Fail(end);
                }
            } else {
                return Fail(end);
            }
            break;
        case kContentLengthDigits:
            if (IsDigit(o)) {
                if (m_lengthDigits || o != '0') ++m_lengthDigits;
                if (m_lengthDigits > kMaxDecimalDigits) {
                    ZuTrace("WARNING: Content-Length of more than %d digits", kMaxDecimalDigits);
                    return Fail(end);
                }
                if (end >= kMax2Octets) {
                    ZuTrace("WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE2-3");
                    return Fail(end);
                }
                m_length = m_length * 10 + (o - '0');
            } else {
                m_bHasLength = true;
                m_state = kLookForTransferEncoding;
                m_teIdx = u == '\r' ? 1 : 0;
            }
            break;
        case kTransferEncodingStart:
            if (o == ':' || o == ' ' || o == '\t') {
                if (end >= kMax2Octets) {
                    ZuTrace("WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE2-2");
                    return Fail(end);
                }
            } else if (o == '\r' || o == '\n') {
                m_state = kAfterTransferEncoding;
            } else {
                m_teLength = 0;
                m_te[m_teLength++] = static_cast<char>(u);
                m_state = kTransferEncodingValue;
            }
            break;
        case kTransferEncodingValue:
            if (o == '\t' || o == '\n' || o == '\r' || o == ' ' || o == ':') {
                m_state = kAfterTransferEncoding;
            } else if (o == ',') {
                // A list of codings: the last one decides.
                m_teLength = 0;
                m_state = kTransferEncodingStart;
            } else {
                if (m_teLength >= kValueChars) {
                    ZuTrace("WARNING: trans_val_len=%d >= _countof(trans_val)", static_cast<int>(m_teLength + 1));
                    return Fail(end);
                }
                if (end >= kMax2Octets) {
                    ZuTrace("WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE2-3");
                    return Fail(end);
                }
                m_te[m_teLength++] = static_cast<char>(u);
            }
            break;
        case kAfterTransferEncoding:
            if (end >= kMax2Octets) {
                ZuTrace("WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE2-4");
                return Fail(end);
            }
            if (o == ',') {
                m_teLength = 0;
                m_state = kTransferEncodingStart;
            }
            break;
        default: break;
        }
        // Line ends.
        if (o == '\r') {
            m_bCR = true;
            continue;
        }
        if (o == '\n' && m_bCR) {
            m_bCR = false;
            if (m_bLineEnded) {
                ++m_at;
                return EndOfHeaders(size, m_at - 1);
            }
            m_bLineEnded = true;
            if (m_state == kAfterTransferEncoding || m_state == kTransferEncodingStart ||
                m_state == kTransferEncodingValue) {
                // The Transfer-Encoding line ended; a later one replaces its value.
                m_state = kLookForTransferEncoding;
                m_teIdx = 2;
            }
            continue;
        }
        m_bCR = false;
        m_bLineEnded = false;
    }
    return 0;
}

int32_t CScanner::EndOfHeaders(size_t size, size_t lf)
{
    const uint64_t bodyStart = lf + 1;
    const bool chunked = m_teLength == 7 && std::memcmp(m_te.data(), "CHUNKED", 7) == 0;
    const int32_t status = m_info.status;
    const bool bodiless =
        !m_bRequest && ((status >= 100 && status <= 199) || status == 204 || status == 304 || m_bHead);
    if (bodiless) return Done(bodyStart);
    if (chunked) {
        // Transfer-Encoding overrides Content-Length.
        m_state = kChunked;
        m_chunkState = kChunkSize;
        m_lineStart = bodyStart;
        m_chunkSize = 0;
        m_chunkDigits = 0;
        m_chunkChars = 0;
        return 0;
    }
    if (m_bHasLength) {
        if (m_length == 0) return Done(bodyStart);
        if (TooFar(bodyStart + m_length)) {
            ZuTrace("WARNING: Content-Length %llu reaches past the stream", static_cast<unsigned long long>(m_length));
            return Fail(bodyStart);
        }
        m_bodyEnd = bodyStart + m_length;
        m_state = kBody;
        return 0;
    }
    if (m_bRequest) return Done(bodyStart);
    // A response without a length runs to the end of the data.
    m_info.endedByData = true;
    return Done(std::max<uint64_t>(bodyStart, size));
}

int32_t CScanner::Chunked(const uint8_t* d, size_t size)
{
    while (m_at < size) {
        if (m_chunkState == kChunkData) {
            if (m_chunkSize == 0) {
                // The last chunk: the trailer section follows, up to its empty line.
                m_chunkState = kTrailers;
                m_lineStart = m_at;
                m_bTrailerLineStart = true;
                continue;
            }
            const uint64_t dataEnd = m_bodyEnd;
            if (size < dataEnd) {
                m_at = size;
                return 0;
            }
            m_at = dataEnd;
            m_lineStart = dataEnd;
            m_chunkState = kChunkDataEnd;
            continue;
        }
        const uint8_t o = d[m_at];
        const uint64_t end = m_at + 1;
        if (end - m_lineStart >= kMax2Octets) {
            ZuTrace("WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE2-2");
            return Fail(end);
        }
        switch (m_chunkState) {
        case kChunkSize:
            if (o == '\t' || o == '\n' || o == '\r' || o == ' ' || o == ';') {
                if (m_chunkChars == 0) return Fail(end);
                m_chunkState = kChunkExtension;
                if (o == '\n' && !StartChunkData(end)) return Fail(end);
                break;
            }
            if (m_chunkChars >= kValueChars) {
                ZuTrace("WARNING: chunk_str_len=%d >= _countof(chunk_str)", static_cast<int>(m_chunkChars + 1));
                return Fail(end);
            }
            ++m_chunkChars;
            if (const int32_t h = HexValue(o); h < 0) {
                return Fail(end);
            } else {
                if (m_chunkDigits || h) ++m_chunkDigits;
                if (m_chunkDigits > kMaxHexDigits) {
                    ZuTrace("WARNING: chunk size of more than %d hexadecimal digits", kMaxHexDigits);
                    return Fail(end);
                }
                m_chunkSize = m_chunkSize * 16 + static_cast<uint64_t>(h);
            }
            break;
        case kChunkExtension:
            if (o == '\n' && !StartChunkData(end)) return Fail(end);
            break;
        case kChunkDataEnd:
            if (o == '\n') {
                m_chunkState = kChunkSize;
                m_lineStart = end;
                m_chunkSize = 0;
                m_chunkDigits = 0;
                m_chunkChars = 0;
            }
            break;
        case kTrailers:
            if (m_bTrailerLineStart) {
                if (o == '\n') {
                    ++m_at;
                    return Done(end);
                }
                if (o != '\r') m_bTrailerLineStart = false;
            } else if (o == '\n') {
                m_bTrailerLineStart = true;
            }
            break;
        default: break;
        }
        ++m_at;
    }
    return 0;
}

// The scan of a stream that waits for more data, kept in the stream's own slot (the
// reassembly's state of the stream, or the caller's): it is taken up again only by a scan from
// the same position over at least the octets it had, so a scan is never resumed over data of
// another stream, whatever their contents.
struct CKeptScan : public CZuSegCallbackState
{
    int32_t nPos = 0;
    size_t nSize = 0;
    std::unique_ptr<CScanner> pScanner;
};

int32_t ScanKept(CZuSegCallbackSlot* slot, int32_t pos, const uint8_t* d, size_t size, uint64_t maxEnd, bool head,
                 size_t& end, CZuHTTPSegInfo* info)
{
    CKeptScan* k = slot ? dynamic_cast<CKeptScan*>(slot->get()) : nullptr;
    std::unique_ptr<CScanner> scanner;
    if (k && k->pScanner && k->nPos == pos && size >= k->nSize && k->pScanner->SameRequestSide(head))
        scanner = std::move(k->pScanner);
    if (k) k->pScanner.reset();
    if (!scanner) scanner = std::make_unique<CScanner>(head, maxEnd);
    const int32_t r = scanner->Run(d, size);
    if (r != 0) {
        end = scanner->m_end;
        if (info) *info = scanner->m_info;
        return r;
    }
    if (info) *info = CZuHTTPSegInfo();
    if (!slot) return 0;
    if (!k) {
        auto made = std::make_unique<CKeptScan>();
        k = made.get();
        *slot = std::move(made);
    }
    k->nPos = pos;
    k->nSize = size;
    k->pScanner = std::move(scanner);
    return 0;
}

} // namespace

int32_t ZuHTTPSegScanOctets(const uint8_t* data, size_t size, size_t& end, bool responseToHEAD, CZuHTTPSegInfo* info)
{
    return ScanKept(nullptr, 0, data, size, UINT64_MAX / 2, responseToHEAD, end, info);
}

int32_t ZuHTTPSegScan(const CZuBitString& stream, int32_t& pos, bool responseToHEAD, CZuHTTPSegInfo* info,
                      CZuSegCallbackSlot* kept)
{
    const UINT length = stream.GetLengthInBits();
    if (pos < 0 || static_cast<UINT>(pos) >= length) return 0;
    const size_t size = (length - static_cast<UINT>(pos)) / 8;
    if (size == 0) return 0;
    const uint64_t maxEnd = (uint64_t(INT32_MAX) - static_cast<uint64_t>(pos)) / 8;
    const uint8_t* d = nullptr;
    std::vector<uint8_t> copy;
    if (pos % 8 == 0 && stream.GetBitOffset() % 8 == 0 && stream.GetData()) {
        d = stream.GetData() + pos / 8;
    } else {
        copy.resize(size);
        for (size_t i = 0; i < size; ++i)
            copy[i] = static_cast<uint8_t>(stream.GetBits(static_cast<UINT>(pos) + static_cast<UINT>(i) * 8, 8, 0));
        d = copy.data();
    }
    size_t end = 0;
    const int32_t r = ScanKept(kept, pos, d, size, maxEnd, responseToHEAD, end, info);
    if (r != 0) pos += static_cast<int32_t>(end * 8);
    return r;
}

int32_t ZuHTTP2SegAtStart(const CZuBitString& stream, int32_t& pos)
{
    const UINT length = stream.GetLengthInBits();
    if (pos < 0 || static_cast<UINT>(pos) > length) return 0;
    const uint64_t left = length - static_cast<UINT>(pos);
    if (left >= ZuH2CPrefaceLength * 8) {
        bool same = true;
        for (size_t i = 0; i < ZuH2CPrefaceLength && same; ++i)
            same = stream.GetBits(static_cast<UINT>(pos) + static_cast<UINT>(i) * 8, 8, 0) ==
                   static_cast<uint8_t>(ZuH2CPrefaceOctets[i]);
        if (same) {
            pos += static_cast<int32_t>(ZuH2CPrefaceLength * 8);
            return 2;
        }
    }
    if (left < 24) return 0;
    const uint64_t frameBits = stream.GetBits(static_cast<UINT>(pos), 24, 0) * 8 + 72;
    if (left < frameBits) return 0;
    pos += static_cast<int32_t>(frameBits);
    return 2;
}

int32_t ZuHTTPSegLength(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos)
{
    // Only a response needs the method of its request, and only a delimited request or response
    // is noted: frames and the preface never look for their connection. Each transformer keeps
    // its own notes.
    bool response = pos >= 0 && static_cast<uint64_t>(pos) + kVersionLength * 8 <= stream.GetLengthInBits();
    for (size_t i = 0; response && i < kVersionLength; ++i)
        response = stream.GetBits(static_cast<UINT>(pos) + static_cast<UINT>(i) * 8, 8, 0) ==
                   static_cast<uint8_t>(kVersion[i]);
    CZuHTTPDirection direction;
    direction.owner = transformer;
    const bool known = ZuHTTPDirectionOf(GetCurrentPDUNode(), direction);
    const bool head = response && known && ZuHTTPAnsweredMethod(direction, pos) == "HEAD";
    CZuHTTPSegInfo info;
    const int32_t r = ZuHTTPSegScan(stream, pos, head, &info, ZuSegCallbackStateSlot());
    // Where a message would end over made-up data (the reassembly filling a gap) is no message.
    const bool real = r == 2 && known && !ZuIsLengthProbe();
    if (real && info.kind == CZuHTTPSegInfo::request) ZuHTTPNoteRequest(direction, info.method);
    if (real && info.kind == CZuHTTPSegInfo::response) ZuHTTPNoteResponse(direction, info.status);
    return r;
}
