// A stream of HTTP/2 frames as one direction of a connection sends it: the HTTP length callback
// cuts it into the preface and frames, the HTTP/2 PCO's discriminator chooses each one's type
// and the frame is decoded against one live connection record (the HPACK dynamic table and the
// body headers go on from frame to frame), then encoded again in received order. Every failure
// must be a decoding error of that frame; the frames after it still decode; the dynamic table
// never outgrows the size in force.
#include "tests/http/HTTP2BlockFixture.h"
#include "tests/http/HTTPSegCutter.h"

#include "fieldtypes/http2/HPACKResolution.h"
#include "protocols/http/HTTP2Preface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

h2test::CSegment& Segment()
{
    static h2test::CSegment* s_seg = new h2test::CSegment(1, 40000, 2, 80); // lives to process exit
    return *s_seg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const h2test::CDefinitions& d = h2test::CDefinitions::Get();
    const CZuPCO* pco = d.http->m_pcoHTTP2;
    std::unique_ptr<CZuDV> context = d.NewContext();
    const std::string stream(reinterpret_cast<const char*>(data), size);
    for (const httpseg::CUnit& u : httpseg::CutWhole(stream)) {
        if (u.result != 2) continue;
        const std::string unit = stream.substr(u.from, u.to - u.from);
        const CZuBitString bits(unit.data(), static_cast<int>(unit.size()));
        const int32_t idx = pco->GetTypeDiscrs()[0]->Get(bits, nullptr);
        if (idx < 0) continue;
        Check(idx < pco->GetRegisteredTypeCount());
        const CZuDTD* type = pco->GetRegisteredType(idx)->GetType();
        std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1).release());
        CZuCurrentEncocoScope scope(context.get(), 0);
        CZuCurrentPDUNodeScope node(Segment().tcpNode);
        CZuExceptions errors;
        int32_t pos = 0;
        try {
            type->Decode(v.get(), bits, pos, &errors, 0);
        } catch (const CExceptionEx&) {
            // A decoding error of this frame.
        }
        Check(pos >= 0 && static_cast<UINT>(pos) <= bits.GetLengthInBits());
        CZuBitString out;
        try {
            v->Encode(out, ZU_CODE_PRESERVE);
        } catch (const CExceptionEx&) {
            // A value that failed to decode may fail to encode.
        }
        for (int32_t i = 0; i < h2test::RecordCount(context.get()); ++i) {
            int64_t table = 0;
            h2test::DynamicTable(h2test::Record(context.get(), i), &table);
            Check(table <= fieldtypes::CHPACKResolution::MaxTableSize(h2test::Record(context.get(), i)));
        }
    }
    return 0;
}
