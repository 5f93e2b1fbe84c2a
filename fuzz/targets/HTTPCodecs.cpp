// HTTP/2 header blocks, HTTP/3 encoder-stream segmentation and IPv6 options areas as they
// arrive. Octet 0 picks the reader: 0 a run of HEADERS frame payloads of one connection direction
// (each behind one length octet) whose HPACK references resolve against the growing dynamic
// table; 1 the segments of a QPACK encoder stream, cut until no complete segment is left (each
// cut must move forward); 2 an IPv6 options area, decoded with "Preserve" and written again.
// Every failure must be a kept decoding error of the value.
#include "tests/fieldtypes/HTTP2TestTypes.h"
#include "tests/fieldtypes/HTTP3TestTypes.h"
#include "tests/fieldtypes/IPv6OptionTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace ftest;

namespace {

void HeaderFrames(const uint8_t* data, size_t size)
{
    CH2Types t;
    size_t p = 0;
    for (int frames = 0; p < size && frames < 16; ++frames) {
        const size_t want = data[p++];
        const size_t len = std::min<size_t>(want, size - p);
        const Octs frame(data + p, data + p + len);
        p += len;
        std::unique_ptr<CZuDV> v;
        try {
            t.DecodeFrame(frame, v);
            for (const char* name : {"Indexed", "Incremental", "Literal", "Arbitrary Headers"})
                if (auto* arr = dynamic_cast<CZuDVArray*>(St(v.get())->GetSubValByName(name)))
                    for (int32_t k = 0; k < arr->GetSize(); ++k) {
                        CString text;
                        arr->GetElement(k)->GetDTD()->FormatValDecorations(arr->GetElement(k), text, 0);
                    }
        } catch (const CException&) {
        }
    }
}

void EncoderStream(const uint8_t* data, size_t size)
{
    CQPACKTypes t;
    t.type = 2;
    t.known = TRUE;
    t.atStart = (data[0] & 0x10) ? TRUE : FALSE;
    const std::vector<int> stream(data + 1, data + size);
    int32_t pos = 0;
    for (size_t cuts = 0; cuts <= size; ++cuts) {
        const int32_t before = pos;
        if (t.Segment(stream, pos) != 2) break;
        if (pos <= before) abort(); // a segment that does not move forward would repeat for ever
        t.atStart = FALSE;
    }
}

void OptionsArea(const uint8_t* data, size_t size)
{
    static COptionTypes s_types;
    std::unique_ptr<CZuDV> v(s_types.area.CreateDV(0, nullptr, -1));
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        v->Decode(CZuBitString(data + 1, static_cast<int>(size - 1)), pos, &errors, ZU_CODE_PRESERVE);
        if (errors.GetSize() == 0) {
            CZuBitString again;
            v->Encode(again, ZU_CODE_PRESERVE);
        }
    } catch (const CException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096) return 0;
    switch (data[0] % 3) {
    case 0: HeaderFrames(data + 1, size - 1); break;
    case 1: EncoderStream(data, size); break;
    default: OptionsArea(data, size); break;
    }
    return 0;
}
