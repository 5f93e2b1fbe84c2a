// The inflaters of HTTP/2 message bodies whose content coding (gzip or br) runs over several DATA
// frames of their stream: the stream's entry in the connection record keeps the number of its
// inflater ("Inflater"), and each DATA frame's body shows what its own octets inflate to, so that
// the frames' parts joined are the whole content. The inflater states (zlib's and Brotli's) live
// in one table of at most kHTTP2MaxStreamRecords, the least recently used going first; an
// inflater ends with the stream's last DATA frame.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <string>

class CHTTP2BodyInflaters
{
public:
    // The process-wide table (decoding threads share it).
    static CHTTP2BodyInflaters& Shared();

    CHTTP2BodyInflaters();
    ~CHTTP2BodyInflaters();
    CHTTP2BodyInflaters(const CHTTP2BodyInflaters&) = delete;
    CHTTP2BodyInflaters& operator=(const CHTTP2BodyInflaters&) = delete;

    // A new inflater for the coding (ZU_CODING_GZIP or ZU_CODING_BR): its number (above 0), or 0.
    int64_t Start(int32_t coding);
    // Whether the inflater of that number is still there.
    bool Has(int64_t id) const;
    // Inflates the octets, appending what they give to out. With last the coded data must end
    // with them and the inflater goes. False on a failure, after which the inflater is gone.
    bool Feed(int64_t id, const std::string& in, bool last, std::string& out);
    void Drop(int64_t id);
    // The number of inflaters held.
    size_t GetCount() const;

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_p;
};
