#include "protocols/http/HTTP3StreamsTypeDiscr.h"

#include "fieldtypes/http3/HTTP3StreamMessages.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "foundation/trace/Trace.h"
#include "protocols/http/HTTP3Streams.h"
#include "stack/provider/DecodingContext.h"

using namespace fieldtypes;

namespace {

int64_t RecordedType(const CZuDVStruct* s)
{
    const auto* i = ZuAsIntegerDV(FindSubVal(s, "Stream Type"));
    return i && !i->IsUndefined() ? i->GetVal() : -1;
}

bool RecordedStart(const CZuDVStruct* s)
{
    const auto* b = ZuAsBooleanDV(FindSubVal(s, "Stream Start"));
    return b == nullptr || b->GetVal();
}

} // namespace

void CHTTP3StreamsTypeDiscr::AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal)
{
    if (const auto* m = dynamic_cast<const CHTTP3StreamMessage*>(alt)) m_StreamTypeToIndex[m->GetStreamType()] = idx;
    if (ordinal) *ordinal = idx;
}

int32_t CHTTP3StreamsTypeDiscr::IndexOf(int64_t streamType) const
{
    if (streamType < 0 || streamType > 255) return -1;
    const auto it = m_StreamTypeToIndex.find(static_cast<unsigned char>(streamType));
    return it == m_StreamTypeToIndex.end() ? -1 : it->second;
}

int32_t CHTTP3StreamsTypeDiscr::Get(const CZuBitString& bits, CString*)
{
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    CZuPDUNode* node = GetCurrentPDUNode();
    if (ctx == nullptr || node == nullptr) return -1;
    int64_t type = -1;
    BOOL fromPeer = FALSE, atStart = FALSE, created = FALSE;
    CZuDVStruct* stream =
        http3streams::GetNonRequestStream(ctx, node, perPCO, perPCO, type, fromPeer, atStart, &created);

    if (atStart || (fromPeer && bits.GetLengthInBits() == 8)) {
        if (bits.GetLengthInBits() < 8) return 0;
        const int64_t c = static_cast<int64_t>(bits.GetBits(0, 8, 0));
        if (stream == nullptr) return 0;
        if (created) http3streams::SetStreamState(stream, &c, nullptr);
        if (!(RecordedType(stream) == c && RecordedStart(stream)))
            ZuTrace("WARNING: CHTTP3StreamsTypeDiscr::Get(), !(wStream[Stream Type] == streamType && "
                    "wStream[Stream Start].GetAsBool())");
        return 0;
    }
    const int32_t idx = IndexOf(type);
    if (idx < 0) return -1;
    if (stream == nullptr) return idx;
    const BOOL notStart = FALSE;
    http3streams::SetStreamState(stream, created ? &type : nullptr, perPCO == 0 ? &notStart : nullptr);
    if (!(RecordedType(stream) == type && !RecordedStart(stream)))
        ZuTrace("WARNING: CHTTP3StreamsTypeDiscr::Get(), !(wStream[Stream Type] == streamType && "
                "!wStream[Stream Start].GetAsBool())");
    return idx;
}
