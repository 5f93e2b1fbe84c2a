// One HTTP/3 unidirectional stream (its stream-type octet, then its data) split across STREAM
// frames: the first input octet gives the frame size (0: one frame). Each frame's data joins what
// the segmentation left; the segment-length callback cuts it, the stream type discriminator
// chooses the type and the type decodes the segment against the live context; then the same
// segments against the per-PCO context, which must change nothing, and each frame's data cut
// again as decoded from its records (the callback's notes, the per-PCO context), which must cut
// them as live. The dynamic table never
// outgrows the encoder's capacity, and a stream's record keeps the type of its first octet.
#include "tests/http/HTTP3StreamFixture.h"

#include "fieldtypes/http3/HTTP3StreamSegments.h"
#include "protocols/http/HTTP3Streams.h"
#include "stack/reassembly/SegCallbackState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace h3test;

void Check(bool ok)
{
    if (!ok) std::abort();
}

CStreamPDU& At()
{
    static CStreamPDU* s_at = new CStreamPDU(1, 50000, 2, 443, 2); // lives to process exit
    return *s_at;
}

CDiscrRun& Discr()
{
    static CDiscrRun* s_run = new CDiscrRun(); // lives to process exit
    return *s_run;
}

const char* const kTypes[] = {"Start", "Control Stream", "Push Stream", "QPACK Encoder Stream", "QPACK Decoder Stream"};

// What one frame's piece was cut from: the data the segmentation held with it, what the callback
// noted and the ends of the cuts (in bits).
struct CPiece
{
    Bytes data;
    std::string notes;
    std::vector<int32_t> cuts;
};

// The ends of the cuts the segment-length callback makes in data, asked at each cut's end.
std::vector<int32_t> Cut(CZuDV* ctx, int32_t perPCO, const Bytes& data, CZuSegCallbackNotes* notes)
{
    CZuCurrentEncocoScope scope(ctx, perPCO);
    CZuCurrentPDUNodeScope node(At().node);
    const CZuSegCallbackNotesScope noted(notes);
    const CZuBitString bits = Bits(data);
    std::vector<int32_t> cuts;
    for (int32_t pos = 0; pos < static_cast<int32_t>(data.size() * 8);) {
        const int32_t from = pos;
        const int32_t r = ZuHTTP3UniStreamSegmentLength(nullptr, bits, pos);
        Check(r == 0 || r == 2);
        if (r == 0) {
            Check(pos == from);
            break;
        }
        Check(pos > from && pos % 8 == 0 && static_cast<size_t>(pos / 8) <= data.size());
        cuts.push_back(pos);
    }
    return cuts;
}

// Runs the stream through segmentation, discrimination and decoding; answers the segments cut
// (and, when asked, each frame's piece).
std::vector<Bytes> Run(CZuDV* ctx, int32_t perPCO, const Bytes& stream, size_t frame, const std::vector<Bytes>* given,
                       std::vector<CPiece>* pieces = nullptr)
{
    std::vector<Bytes> segments;
    auto decode = [&](const Bytes& seg) {
        const int32_t idx = Discr().Get(ctx, At(), seg, perPCO);
        if (idx < 0 || idx > 4) return;
        const CZuDTD* t = StreamType(kTypes[idx]);
        std::unique_ptr<CZuDV> v = t->CreateDV(3, nullptr, -1);
        CZuCurrentEncocoScope scope(ctx, perPCO);
        CZuCurrentPDUNodeScope node(At().node);
        CZuExceptions errors;
        int32_t pos = 0;
        try {
            t->Decode(v.get(), Bits(seg), pos, &errors, 0);
        } catch (const CExceptionEx&) {
            // A decoding error that the value does not keep.
        }
    };
    if (given) {
        for (const Bytes& seg : *given)
            decode(seg);
        return segments;
    }
    Bytes pending;
    for (size_t off = 0; off < stream.size(); off += frame) {
        pending.insert(pending.end(), stream.begin() + static_cast<std::ptrdiff_t>(off),
                       stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), off + frame)));
        // As the reassembly asks: at each cut's end over the same data, what the callback notes
        // kept with the frame's piece.
        std::string notes;
        CZuSegCallbackNotes recording{&notes, nullptr};
        const std::vector<int32_t> cuts = Cut(ctx, perPCO, pending, &recording);
        if (pieces) pieces->push_back(CPiece{pending, notes, cuts});
        int32_t from = 0;
        for (const int32_t to : cuts) {
            segments.emplace_back(pending.begin() + from / 8, pending.begin() + to / 8);
            decode(segments.back());
            from = to;
        }
        pending.erase(pending.begin(), pending.begin() + from / 8);
    }
    return segments;
}

void Bounded(CZuDV* ctx)
{
    const CZuDVStruct* r = CPr_HTTP::HTTP2_GetConnection(ctx, FALSE, At().seg.tcpNode, FALSE);
    if (r == nullptr) return;
    const auto* dyn = ZuAsArrayDV(fieldtypes::FindSubVal(r, "Dynamic Table"));
    const auto* cap = ZuAsIntegerDV(fieldtypes::FindSubVal(r, "Dynamic Table Capacity"));
    if (dyn == nullptr) return;
    if (cap == nullptr || cap->IsUndefined()) {
        Check(dyn->GetSize() <= http3streams::kMaxEntriesWithoutCapacity);
        return;
    }
    Check(static_cast<int64_t>(dyn->GetSize()) * 32 <= cap->GetVal());
    Check(http3streams::FirstAbsoluteIndex(r) >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 16384) return 0;
    const size_t frame = data[0] ? data[0] : size;
    const Bytes stream(data + 1, data + size);
    auto live = NewContext();
    std::vector<CPiece> pieces;
    const std::vector<Bytes> segments = Run(live.get(), 0, stream, frame, nullptr, &pieces);
    Bounded(live.get());
    const CZuDVStruct* s = http3streams::FindStream(
        "Non-Request Streams", CPr_HTTP::HTTP2_GetConnection(live.get(), FALSE, At().seg.tcpNode, FALSE), 2, FALSE,
        nullptr);
    if (s != nullptr) {
        const auto* t = ZuAsIntegerDV(fieldtypes::FindSubVal(s, "Stream Type"));
        Check(t != nullptr && t->GetVal() == stream[0]);
    }

    // The per-PCO context: a copy of the live one, which the same segments do not change.
    auto copy = NewContext();
    copy->CopyFrom(live.get(), ZU_COPY_EXACT);
    auto before = NewContext();
    before->CopyFrom(copy.get(), ZU_COPY_EXACT);
    Run(copy.get(), 1, stream, frame, &segments);
    Check(copy->IsEqualTo(before.get(), 0) != FALSE);
    // Each piece cut again from its records with that copy (taken after the stream, its type octet
    // read) is cut as live.
    for (const CPiece& piece : pieces) {
        CZuSegCallbackNotes records{nullptr, &piece.notes};
        Check(Cut(copy.get(), 1, piece.data, &records) == piece.cuts);
    }
    return 0;
}
