#include "protocols/http/HTTP2BodyInflaters.h"

#include "fieldtypes/compression/Compression.h"
#include "fieldtypes/http2/HTTP2Headers.h"
#include "foundation/foundation.h"
#include "text/Codings.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <list>
#include <mutex>
#include <unordered_map>

namespace {

// One coded body in progress.
class CInflater
{
public:
    explicit CInflater(int32_t coding) : m_nCoding(coding) {}
    ~CInflater()
    {
        if (m_bZlib) inflateEnd(&m_z);
        if (m_pBrotli) BrotliDecoderDestroyInstance(m_pBrotli);
    }
    CInflater(const CInflater&) = delete;
    CInflater& operator=(const CInflater&) = delete;

    bool Begin()
    {
        if (m_nCoding == ZU_CODING_GZIP) {
            m_bZlib = ZlibDecompress_Begin(m_z, TRUE, nullptr) != 0;
            return m_bZlib;
        }
        m_pBrotli = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
        if (m_pBrotli) BrotliDecoderSetParameter(m_pBrotli, BROTLI_DECODER_PARAM_LARGE_WINDOW, 1);
        return m_pBrotli != nullptr;
    }

    bool Feed(const std::string& in, bool last, std::string& out)
    {
        const size_t before = out.size();
        const bool ok = m_bZlib ? FeedZlib(in, last, out) : FeedBrotli(in, last, out);
        m_nProduced += out.size() - before;
        if (m_nProduced > ZU_MAX_DECOMPRESSED_OCTETS) {
            ZuTrace("WARNING: HTTP/2 body, decompressed output over %u octets", ZU_MAX_DECOMPRESSED_OCTETS);
            return false;
        }
        return ok;
    }

private:
    bool FeedZlib(const std::string& in, bool last, std::string& out)
    {
        if (m_bEnded) return in.empty();
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_z.avail_in = static_cast<uInt>(in.size());
        Bytef buffer[16384];
        for (;;) {
            m_z.next_out = buffer;
            m_z.avail_out = sizeof buffer;
            const int r = inflate(&m_z, Z_NO_FLUSH);
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - m_z.avail_out);
            if (out.size() > ZU_MAX_DECOMPRESSED_OCTETS) return false;
            if (r == Z_STREAM_END) {
                m_bEnded = true;
                // Octets after the end of the coded data are no part of it.
                return m_z.avail_in == 0;
            }
            if (r == Z_BUF_ERROR && m_z.avail_in == 0) break;
            if (r != Z_OK) {
                ZuTrace("WARNING: HTTP/2 body, inflate()=%d", r);
                return false;
            }
            if (m_z.avail_in == 0 && m_z.avail_out != 0) break;
        }
        // The last frame must end the coded data.
        return !last;
    }

    bool FeedBrotli(const std::string& in, bool last, std::string& out)
    {
        const uint8_t* next = reinterpret_cast<const uint8_t*>(in.data());
        size_t avail = in.size();
        uint8_t buffer[16384];
        for (;;) {
            uint8_t* nextOut = buffer;
            size_t availOut = sizeof buffer;
            const BrotliDecoderResult r =
                BrotliDecoderDecompressStream(m_pBrotli, &avail, &next, &availOut, &nextOut, nullptr);
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - availOut);
            if (out.size() > ZU_MAX_DECOMPRESSED_OCTETS) return false;
            if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
            if (r == BROTLI_DECODER_RESULT_SUCCESS) return avail == 0;
            if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return !last;
            ZuTrace("WARNING: HTTP/2 body, BrotliDecoderDecompressStream()=%d", static_cast<int>(r));
            return false;
        }
    }

    int32_t m_nCoding;
    z_stream m_z{};
    bool m_bZlib = false;
    bool m_bEnded = false;
    BrotliDecoderState* m_pBrotli = nullptr;
    uint64_t m_nProduced = 0;
};

} // namespace

struct CHTTP2BodyInflaters::CImpl
{
    using CList = std::list<std::pair<int64_t, std::unique_ptr<CInflater>>>;
    mutable std::mutex lock;
    CList recent; // most recently used first
    std::unordered_map<int64_t, CList::iterator> byId;
    int64_t next = 1;

    void Erase(int64_t id)
    {
        auto it = byId.find(id);
        if (it == byId.end()) return;
        recent.erase(it->second);
        byId.erase(it);
    }
};

CHTTP2BodyInflaters& CHTTP2BodyInflaters::Shared()
{
    static CHTTP2BodyInflaters* s_shared = new CHTTP2BodyInflaters; // lives to process exit
    return *s_shared;
}

CHTTP2BodyInflaters::CHTTP2BodyInflaters() : m_p(std::make_unique<CImpl>()) {}

CHTTP2BodyInflaters::~CHTTP2BodyInflaters() = default;

int64_t CHTTP2BodyInflaters::Start(int32_t coding)
{
    if (coding != ZU_CODING_GZIP && coding != ZU_CODING_BR) return 0;
    auto inflater = std::make_unique<CInflater>(coding);
    if (!inflater->Begin()) return 0;
    std::lock_guard<std::mutex> guard(m_p->lock);
    if (m_p->recent.size() >= static_cast<size_t>(kHTTP2MaxStreamRecords)) {
        ZuTrace("WARNING: HTTP/2 body inflaters, the least recently used of %d dropped", kHTTP2MaxStreamRecords);
        m_p->byId.erase(m_p->recent.back().first);
        m_p->recent.pop_back();
    }
    const int64_t id = m_p->next++;
    m_p->recent.emplace_front(id, std::move(inflater));
    m_p->byId[id] = m_p->recent.begin();
    return id;
}

bool CHTTP2BodyInflaters::Has(int64_t id) const
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    return m_p->byId.count(id) != 0;
}

bool CHTTP2BodyInflaters::Feed(int64_t id, const std::string& in, bool last, std::string& out)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    auto it = m_p->byId.find(id);
    if (it == m_p->byId.end()) return false;
    m_p->recent.splice(m_p->recent.begin(), m_p->recent, it->second);
    const bool ok = it->second->second->Feed(in, last, out);
    if (!ok || last) m_p->Erase(id);
    return ok;
}

void CHTTP2BodyInflaters::Drop(int64_t id)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    m_p->Erase(id);
}

size_t CHTTP2BodyInflaters::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    return m_p->recent.size();
}
