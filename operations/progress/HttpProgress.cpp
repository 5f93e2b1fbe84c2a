#include "operations/progress/HttpProgress.h"

#include "engine/core/Engine.h"
#include "foundation/text/StringHelpers.h"
#include "stack/model/PCO.h"
#include "stack/model/Transformer.h"
#include "stack/provider/Provider.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/transceivers/TransceiverRun.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The transformer from 'TCP/IP Control' up to "HTTP", found once per registry.
const CZuPCO::CTransformer* FindHttpTransformer(const CZuDataTypeRegistry& registry)
{
    static const CZuDataTypeRegistry* s_registry = nullptr;
    static const CZuPCO::CTransformer* s_transformer = nullptr;
    if (s_registry == &registry) return s_transformer;
    s_registry = &registry;
    s_transformer = nullptr;
    const CZuPCO* control = registry.FindPCO("TCP/IP Control");
    const CZuPCO* http = registry.FindPCO("HTTP");
    if (!control || !http) return nullptr;
    for (const CZuPCO::CTransformer* t : control->GetTransformersUp()) {
        if (t->GetUpper() == http) {
            s_transformer = t;
            break;
        }
    }
    return s_transformer;
}

// The value of a "Content-Length:" header within the first 1000 bytes; the offset just past the
// untrimmed value goes to valueEnd. False when absent or not a 64-bit decimal number.
bool ParseContentLength(const BYTE* data, size_t size, int64_t& length, int32_t& valueEnd)
{
    static const char kName[] = "Content-Length:";
    const std::string head(reinterpret_cast<const char*>(data), size < 1000 ? size : 1000);
    const size_t p = head.find(kName);
    if (p == std::string::npos) return false;
    const size_t start = p + sizeof(kName) - 1;
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    const CString value = ZuTrim(head.substr(start, end - start).c_str());
    if (value.IsEmpty()) return false;
    errno = 0;
    char* stop = nullptr;
    const long long n = std::strtoll(value.GetString(), &stop, 10);
    if (errno != 0 || *stop != '\0') return false;
    length = static_cast<int64_t>(n);
    valueEnd = static_cast<int32_t>(end);
    return true;
}

} // namespace

int32_t ZuGetHttpReceiveProgress(int64_t& received, int64_t& expected, int32_t& headerOffset, int64_t& contentLength)
{
    CZuEngine* engine = CZuEngine::GetCurrent();
    if (!engine || !engine->GetTransceiverSet() || !engine->GetProvider()) return 0;
    return ZuGetHttpReceiveProgressIn(engine->GetProvider()->GetRegistry(), *engine->GetTransceiverSet(), received,
                                      expected, headerOffset, contentLength);
}

int32_t ZuGetHttpReceiveProgressIn(const CZuDataTypeRegistry& registry, CZuRunTransceivers& run, int64_t& received,
                                   int64_t& expected, int32_t& headerOffset, int64_t& contentLength)
{
    const CZuPCO::CTransformer* transformer = FindHttpTransformer(registry);
    if (!transformer) return 0;
    CZuReassCache::CStreams* streams = run.reassCache.FindStreams(transformer->GetSDUCacheKey());
    if (!streams || streams->empty()) return 0;
    // One message in progress: the first entry.
    const CZuBitString& pending = streams->begin()->second->pending;
    const UINT held = pending.GetLengthInBytes();
    if (contentLength == -1 && held > 1000) {
        int64_t length = -1;
        int32_t valueEnd = 0;
        if (ParseContentLength(pending.GetData(), held, length, valueEnd)) {
            contentLength = length;
            headerOffset = valueEnd;
        }
    }
    if (contentLength == -1) return 0;
    // A length near the 64-bit end gives no size.
    if (contentLength > INT64_MAX - headerOffset) return 0;
    const int64_t total = contentLength + headerOffset;
    if (total <= 0) return 0;
    expected = total;
    received = static_cast<int64_t>(held);
    return 1;
}
