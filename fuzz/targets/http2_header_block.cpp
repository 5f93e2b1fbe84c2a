// One HTTP/2 header block in a HEADERS-shaped frame (flags octet, stream identifier, pad length,
// the block, padding) decoded on the real HPACK header IEs against a fresh connection record and
// against one whose dynamic table the RFC 7541 Appendix C requests filled; then with the
// per-PCO context, which must change nothing. Whatever decodes is encoded again in received
// order. Every failure must be a decoding error; the dynamic table never outgrows the size in
// force.
#include "tests/http/HTTP2BlockFixture.h"

#include "fieldtypes/http2/HPACKResolution.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace h2test;

void Check(bool ok)
{
    if (!ok) std::abort();
}

CSegment& Segment()
{
    static CSegment* s_seg = new CSegment(1, 40000, 2, 80); // lives to process exit
    return *s_seg;
}

// A context whose record holds the entries of the three Appendix C.3 requests.
const CZuDV* Filled()
{
    static CZuDV* s_ctx = [] {
        CZuDV* ctx = CDefinitions::Get().NewContext().release(); // lives to process exit
        for (const char* block :
             {"8286 8441 0f77 7777 2e65 7861 6d70 6c65 2e63 6f6d", "8286 84be 5808 6e6f 2d63 6163 6865",
              "8287 85bf 400a 6375 7374 6f6d 2d6b 6579 0c63 7573 746f 6d2d 7661 6c75 65"})
            DecodeFrame(ctx, &Segment(), Frame(kEndHeaders, Hex(block)));
        return ctx;
    }();
    return s_ctx;
}

void Bounded(CZuDV* ctx)
{
    for (int32_t i = 0; i < RecordCount(ctx); ++i) {
        int64_t size = 0;
        DynamicTable(Record(ctx, i), &size);
        Check(size <= fieldtypes::CHPACKResolution::MaxTableSize(Record(ctx, i)));
    }
}

void Reencode(const CZuDV* frame)
{
    CZuBitString bits;
    try {
        CDefinitions::Get().headers.Encode(frame, bits, ZU_CODE_PRESERVE);
    } catch (const CExceptionEx&) {
        // A value that failed to decode may fail to encode.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    const Bytes frame(data, data + size);
    auto fresh = CDefinitions::Get().NewContext();
    auto v = DecodeFrame(fresh.get(), &Segment(), frame);
    HeaderList(v.get());
    Reencode(v.get());
    Bounded(fresh.get());

    auto filled = CDefinitions::Get().NewContext();
    filled->CopyFrom(Filled(), ZU_COPY_EXACT);
    auto w = DecodeFrame(filled.get(), &Segment(), frame);
    HeaderList(w.get());
    Reencode(w.get());
    Bounded(filled.get());

    // Read-only with the per-PCO context: the record keeps its entries.
    auto message = CDefinitions::Get().NewContext();
    message->CopyFrom(Filled(), ZU_COPY_EXACT);
    const size_t before = DynamicTable(Record(message.get())).size();
    auto r = DecodeFrame(message.get(), &Segment(), frame, 1);
    HeaderList(r.get());
    Check(DynamicTable(Record(message.get())).size() == before);
    return 0;
}
