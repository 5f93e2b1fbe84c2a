// The data of an HTTP/3 request stream sent as QUIC STREAM frames at their offsets, in any order,
// overlapping, sent again: the first input octet gives the number of pieces (1 to 16), the next
// two octets per piece its start and length within the data, the rest is the stream's data.
// Each piece is decoded at the "QUIC Frame" PCO with one reassembly cache; the HTTP/3 frames
// found are those of the data from 0 to the end of what the pieces cover without a gap, decoded
// as one STREAM frame, in the same order.
#include "tests/http/HTTP3StackRun.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace h3test;

void Check(bool ok)
{
    if (!ok) std::abort();
}

// The HTTP/3 frames (type and length) decoded from the pieces of a stream, in order.
std::vector<std::pair<int64_t, int64_t>> Frames(const Bytes& data, const std::vector<std::pair<size_t, size_t>>& pieces)
{
    std::vector<std::pair<int64_t, int64_t>> frames;
    CStackRun::s_onPDU = [&frames](const CZuDV* value, const CZuPCO* pco) {
        if (pco != Http().m_pcoHTTP3) return;
        const auto* st = ZuAsStructuredDV(const_cast<CZuDV*>(value));
        const auto* type = ZuAsIntegerDV(st ? st->GetSubValByName("Type") : nullptr);
        const auto* length = ZuAsIntegerDV(st ? st->GetSubValByName("Length") : nullptr);
        if (type && length) frames.emplace_back(type->GetVal(), length->GetVal());
    };
    CStackRun run;
    for (const auto& [start, length] : pieces)
        run.Decode(0, 0,
                   Bytes(data.begin() + static_cast<std::ptrdiff_t>(start),
                         data.begin() + static_cast<std::ptrdiff_t>(start + length)),
                   static_cast<int64_t>(start));
    CStackRun::s_onPDU = nullptr;
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size)
{
    if (size < 3) return 0;
    const size_t count = in[0] % 16 + 1;
    if (size < 1 + 2 * count + 1) return 0;
    const Bytes data(in + 1 + 2 * count, in + size);
    std::vector<std::pair<size_t, size_t>> pieces;
    for (size_t i = 0; i < count; ++i) {
        const size_t start = in[1 + 2 * i] % data.size();
        const size_t length = in[2 + 2 * i] % (data.size() - start) + 1;
        pieces.emplace_back(start, length);
    }
    // What the pieces cover from 0 without a gap.
    std::vector<std::pair<size_t, size_t>> sorted = pieces;
    std::sort(sorted.begin(), sorted.end());
    size_t covered = 0;
    for (const auto& [start, length] : sorted)
        if (start <= covered) covered = std::max(covered, start + length);
    const auto got = Frames(data, pieces);
    const auto whole = covered ? Frames(data, {{0, covered}}) : decltype(got)();
    Check(got == whole);
    return 0;
}
