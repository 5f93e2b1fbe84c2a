#include "fieldtypes/http3/HTTP3StreamSegments.h"

#include "fieldtypes/wrappers/StructKinds.h"
#include "stack/provider/DecodingContext.h"

#include <atomic>

namespace {

std::atomic<const CHTTP3Services*> g_services{nullptr};

constexpr int64_t kQPACKEncoderStream = 2;

} // namespace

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
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    CZuPDUNode* node = GetCurrentPDUNode();
    if (services == nullptr || ctx == nullptr || node == nullptr) return wholeRest();

    int64_t type = -1;
    BOOL known = FALSE, atStart = FALSE;
    try {
        if (!services->GetNonRequestStream(ctx, node, perPCO, type, known, atStart)) type = -1;
    } catch (const CExceptionEx&) {
        return wholeRest();
    }
    const int64_t first = static_cast<int64_t>(stream.GetBits(0, 8, 0));
    if (atStart || (known && type != -1 && first == type)) {
        if (pos == 0) {
            pos = 8;
            return 2;
        }
        type = first;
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
            malformed = !fieldtypes::IsInsufficientData(e);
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
