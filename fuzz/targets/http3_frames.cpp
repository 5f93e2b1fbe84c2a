// HTTP/3 request-stream frames against a filled connection record. The direction's table holds
// the entries of RFC 9204 Appendix B (capacity 220) and then the encoder instructions of the
// input: the first octet gives their length, the rest of the input is request-stream data. The
// data is cut into frames by the frame length callback and each frame of a registered type
// decodes with its type in the live context; HEADERS field sections resolve against the table.
// Decoding a frame never changes the dynamic table, and the per-PCO context stays as it was.
// Then the instructions come once more: the sections that waited for their inserts resolve, every
// section still held waits for more inserts than the direction has, and the frames decoded again
// against a copy of the context made before (as a message's own) leave that copy as it was.
#include "tests/http/HTTP3FrameFixture.h"

#include "protocols/http/HTTP3Streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace h3test;

void Check(bool ok)
{
    if (!ok) std::abort();
}

// The table's size and insert count.
std::pair<int32_t, int64_t> TableState(CDirection& dir)
{
    const CZuDVStructured* r = dir.Record();
    if (r == nullptr) return {-1, -1};
    const auto* dyn = ZuAsArrayDV(fieldtypes::FindSubVal(r, "Dynamic Table"));
    return {dyn ? dyn->GetSize() : 0, IntOf(fieldtypes::FindSubVal(r, "Insert Count"))};
}

void Frames(CDirection& dir, const Bytes& stream, int32_t perPCO)
{
    int32_t pos = 0;
    while (pos < static_cast<int32_t>(stream.size() * 8)) {
        const int32_t start = pos;
        if (CPr_HTTP::HTTP3_FrameLength(nullptr, Bits(stream), pos) != 2) break;
        Check(pos > start && pos % 8 == 0 && pos <= static_cast<int32_t>(stream.size() * 8));
        const Bytes frame(stream.begin() + start / 8, stream.begin() + pos / 8);
        size_t i = 0;
        const char* type = FrameTypeName(VarInt(frame, i));
        if (type == nullptr) continue;
        CDecodedPDU d = DecodeFrame3(type, frame, dir.ctx.get(), &dir.request, perPCO);
        (void)d;
    }
}

// Every section the record still holds waits for more inserts than it has.
void StillWaiting(CDirection& dir)
{
    const CZuDVStructured* r = dir.Record();
    const auto* list = r ? ZuAsArrayDV(fieldtypes::FindSubVal(r, "Blocked Sections")) : nullptr;
    const int64_t inserts = r ? IntOf(fieldtypes::FindSubVal(r, "Insert Count")) : 0;
    for (int32_t i = 0; list && i < list->GetSize(); ++i)
        Check(IntOf(fieldtypes::FindSubVal(ZuAsStructuredDV(list->GetElement(i)), "Required Insert Count")) > inserts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16384) return 0;
    const size_t n = std::min<size_t>(data[0], size - 1);
    const Bytes instructions(data + 1, data + 1 + n);
    const Bytes stream(data + 1 + n, data + size);
    CDirection dir;
    dir.Instructions(Hex("3fbd01 c00f 7777 772e 6578 616d 706c 652e 636f 6d c10c 2f73 616d 706c 652f 7061 7468"
                         "4a63 7573 746f 6d2d 6b65 790c 6375 7374 6f6d 2d76 616c 7565 02"));
    if (!instructions.empty()) dir.Instructions(instructions);
    const auto before = TableState(dir);
    Frames(dir, stream, 0);
    Check(TableState(dir) == before);
    auto held = NewContext();
    held->CopyFrom(dir.ctx.get(), ZU_COPY_EXACT);
    if (!instructions.empty()) dir.Instructions(instructions);
    StillWaiting(dir);
    // The frames decoded again against the context of their time take what became of their held
    // sections, and leave it as it was.
    auto heldKept = NewContext();
    heldKept->CopyFrom(held.get(), ZU_COPY_EXACT);
    std::swap(dir.ctx, held);
    Frames(dir, stream, 1);
    std::swap(dir.ctx, held);
    Check(held->IsEqualTo(heldKept.get(), 0) != FALSE);

    auto copy = NewContext();
    copy->CopyFrom(dir.ctx.get(), ZU_COPY_EXACT);
    auto kept = NewContext();
    kept->CopyFrom(copy.get(), ZU_COPY_EXACT);
    std::swap(dir.ctx, copy);
    Frames(dir, stream, 1);
    std::swap(dir.ctx, copy);
    Check(copy->IsEqualTo(kept.get(), 0) != FALSE);
    return 0;
}
