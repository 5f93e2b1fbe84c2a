#include "fieldtypes/http3/HTTP3StreamSegments.h"

#include "fieldtypes/wrappers/StructKinds.h"
#include "stack/provider/DecodingContext.h"
#include "stack/reassembly/SegCallbackState.h"

#include <atomic>
#include <optional>

namespace {

std::atomic<const CHTTP3Services*> g_services{nullptr};

constexpr int64_t kQPACKEncoderStream = 2;

// What the length callback notes with a piece whose cut depends on the stream's state
// (CZuSegCallbackNotes): whether its stream begins with the stream type octet (0 or 1) and the
// stream type the cut went by (kNoType: none).
constexpr size_t kNoteOctets = 2;
constexpr BYTE kNoType = 0xFF;

// A prefix integer (RFC 7541 section 5.1) at data[i] with an n-bit prefix: 1 with i past it and
// its value, 0 when the data end inside it, -1 past 62 bits.
int ScanInt(const BYTE* data, size_t size, size_t& i, int n, uint64_t& value)
{
    if (i >= size) return 0;
    const uint64_t max = (1u << n) - 1;
    value = data[i++] & max;
    if (value < max) return 1;
    for (int shift = 0;; shift += 7) {
        if (i >= size) return 0;
        if (shift > 56) return -1;
        const BYTE b = data[i++];
        value += static_cast<uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return 1;
    }
}

// A string literal whose length has an n-bit prefix (the H bit above it).
int ScanStr(const BYTE* data, size_t size, size_t& i, int n)
{
    uint64_t len = 0;
    const int r = ScanInt(data, size, i, n, len);
    if (r != 1) return r;
    if (len > size - i) return 0;
    i += static_cast<size_t>(len);
    return 1;
}

} // namespace

int ZuQPACKEncoderInstructionLength(const BYTE* data, size_t size, size_t& length)
{
    if (size == 0) return 0;
    size_t i = 0;
    uint64_t v = 0;
    int r = 0;
    const BYTE b = data[0];
    if (b & 0x80) {
        r = ScanInt(data, size, i, 6, v);
        if (r == 1) r = ScanStr(data, size, i, 7);
    } else if (b & 0x40) {
        r = ScanStr(data, size, i, 5);
        if (r == 1) r = ScanStr(data, size, i, 7);
    } else {
        r = ScanInt(data, size, i, 5, v);
    }
    if (r == 1) length = i;
    return r;
}

void ZuSetHTTP3Services(const CHTTP3Services* services)
{
    g_services.store(services);
}

const CHTTP3Services* ZuGetHTTP3Services()
{
    return g_services.load();
}

int32_t ZuHTTP3UniStreamSegmentLength(const CZuPCO::CTransformer* /*transformer*/, const CZuBitString& stream,
                                      int32_t& pos)
{
    const int64_t total = stream.GetLengthInBits();
    if (pos < 0 || total - pos < 8) return 0;
    auto wholeRest = [&] {
        pos = static_cast<int32_t>(total);
        return 2;
    };
    const CHTTP3Services* services = g_services.load();
    if (services == nullptr) return wholeRest();
    const int64_t first = static_cast<int64_t>(stream.GetBits(0, 8, 0));

    // Whether the piece's stream begins with its stream type octet, and the stream's type. A piece
    // decoded from its records is cut as the live decoding cut it, from what that noted: the
    // context a message keeps is its connection's state after the message, when the stream's type
    // octet has been read.
    bool start = false;
    int64_t type = -1;
    CZuSegCallbackNotes* notes = ZuSegCallbackNotes();
    const std::string* kept = notes ? notes->pKept : nullptr;
    if (kept && kept->size() >= kNoteOctets) {
        start = (*kept)[0] != 0;
        const auto noted = static_cast<BYTE>((*kept)[1]);
        type = noted == kNoType ? -1 : noted;
    } else {
        int32_t perPCO = 0;
        CZuDV* ctx = GetCurrentEncoco(&perPCO);
        CZuPDUNode* node = GetCurrentPDUNode();
        if (ctx == nullptr || node == nullptr) return wholeRest();
        BOOL known = FALSE, atStart = FALSE;
        try {
            if (!services->GetNonRequestStream(ctx, node, perPCO, type, known, atStart)) type = -1;
        } catch (const CExceptionEx&) {
            return wholeRest();
        }
        // From records without notes the piece did not begin its stream (or was stored without
        // them): only the stream's type counts.
        start = kept == nullptr && (atStart || (known && type != -1 && first == type));
        if (start) type = first;
        // Noted when it decides the cut, once per piece.
        if (notes && notes->pRecording && notes->pRecording->empty() && (start || type == kQPACKEncoderStream)) {
            *notes->pRecording += static_cast<char>(start ? 1 : 0);
            *notes->pRecording += static_cast<char>(type >= 0 && type < kNoType ? type : kNoType);
        }
    }
    if (start && pos == 0) {
        pos = 8;
        return 2;
    }
    if (type != kQPACKEncoderStream) return wholeRest();

    const CZuDTD* instr = services->QPACKEncoderInstructionType();
    if (instr == nullptr) return wholeRest();
    std::unique_ptr<CZuDV> scratch = instr->CreateDV(0, nullptr, -1);
    int32_t p = pos;
    int32_t lastEnd = -1;
    bool malformed = false;
    while (p < total) {
        const int32_t before = p;
        try {
            scratch->DecodeSpecific(stream, p, 0);
        } catch (const CExceptionEx& e) {
            // A prefix integer or string literal cut by the end of the data may fail with another
            // code than insufficient data: the octets tell whether the instruction is only cut.
            size_t length = 0;
            const UINT at = static_cast<UINT>(before) / 8;
            // The octets are read from the data: a stream whose bit 0 lies inside an octet of its
            // data is looked at through a copy of its bits.
            std::optional<CZuBitString> copy;
            if (stream.GetFirstBit() != 0) copy.emplace(stream);
            const CZuBitString& octets = copy ? *copy : stream;
            malformed = !fieldtypes::IsInsufficientData(e) &&
                        (before % 8 != 0 || ZuQPACKEncoderInstructionLength(
                                                octets.GetData() + at, octets.GetLengthInBytes() - at, length) != 0);
            break;
        } catch (...) {
            malformed = true;
            break;
        }
        if (p <= before) break;
        lastEnd = p;
    }
    if (lastEnd < 0) return malformed ? wholeRest() : 0;
    pos = lastEnd;
    return 2;
}
