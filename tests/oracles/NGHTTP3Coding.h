// libnghttp3's QPACK coder as the oracle program and the benchmarks drive it: one header list
// encoded into its encoder-stream bytes and field section, and one field section decoded on a new
// stream context, field by field.
#pragma once

#include <nghttp3/nghttp3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ngh3 {

using Field = std::pair<std::string, std::string>;

// The library's view of the fields (pointing into them).
inline std::vector<nghttp3_nv> NVs(std::vector<Field>& fields)
{
    std::vector<nghttp3_nv> nva;
    for (auto& [n, v] : fields) {
        nghttp3_nv nv{};
        nv.name = reinterpret_cast<uint8_t*>(n.data());
        nv.value = reinterpret_cast<uint8_t*>(v.data());
        nv.namelen = n.size();
        nv.valuelen = v.size();
        nv.flags = NGHTTP3_NV_FLAG_NONE;
        nva.push_back(nv);
    }
    return nva;
}

// Encodes the list on the stream: the encoder-stream bytes go to the end of encoder, the field
// section (prefix and field lines) to section. Answers the library's result (0 on success).
inline int EncodeList(nghttp3_qpack_encoder* enc, int64_t stream, std::vector<nghttp3_nv>& nva,
                      std::vector<uint8_t>& encoder, std::vector<uint8_t>& section)
{
    const nghttp3_mem* mem = nghttp3_mem_default();
    nghttp3_buf pbuf, rbuf, ebuf;
    nghttp3_buf_init(&pbuf);
    nghttp3_buf_init(&rbuf);
    nghttp3_buf_init(&ebuf);
    const int rv = nghttp3_qpack_encoder_encode(enc, &pbuf, &rbuf, &ebuf, stream, nva.data(), nva.size());
    if (rv == 0) {
        encoder.insert(encoder.end(), ebuf.pos, ebuf.last);
        section.assign(pbuf.pos, pbuf.last);
        section.insert(section.end(), rbuf.pos, rbuf.last);
    }
    nghttp3_buf_free(&pbuf, mem);
    nghttp3_buf_free(&rbuf, mem);
    nghttp3_buf_free(&ebuf, mem);
    return rv;
}

enum class SectionEnd
{
    end,
    blocked,
    truncated,
    error
};

// Decodes the section on a new stream context; onField(name, value) receives each field as the
// library's vectors. error receives the library's code when the result is SectionEnd::error.
template <class OnField>
SectionEnd DecodeSection(nghttp3_qpack_decoder* dec, int64_t stream, const uint8_t* data, size_t size,
                         OnField&& onField, long long* error = nullptr)
{
    const nghttp3_mem* mem = nghttp3_mem_default();
    nghttp3_qpack_stream_context* sctx = nullptr;
    if (nghttp3_qpack_stream_context_new(&sctx, stream, mem) != 0) return SectionEnd::error;
    SectionEnd end = SectionEnd::truncated;
    for (;;) {
        nghttp3_qpack_nv nv;
        uint8_t flags = 0;
        const nghttp3_ssize used = nghttp3_qpack_decoder_read_request(dec, sctx, &nv, &flags, data, size, 1);
        if (used < 0) {
            if (error) *error = static_cast<long long>(used);
            end = SectionEnd::error;
            break;
        }
        data += used;
        size -= static_cast<size_t>(used);
        if (flags & NGHTTP3_QPACK_DECODE_FLAG_EMIT) {
            onField(nghttp3_rcbuf_get_buf(nv.name), nghttp3_rcbuf_get_buf(nv.value));
            nghttp3_rcbuf_decref(nv.name);
            nghttp3_rcbuf_decref(nv.value);
        }
        if (flags & NGHTTP3_QPACK_DECODE_FLAG_BLOCKED) {
            end = SectionEnd::blocked;
            break;
        }
        if (flags & NGHTTP3_QPACK_DECODE_FLAG_FINAL) {
            end = SectionEnd::end;
            break;
        }
        if (used == 0 && size == 0) break;
    }
    nghttp3_qpack_stream_context_del(sctx);
    return end;
}

} // namespace ngh3
