#include "protocols/http/HTTPRequestPairing.h"

#include "foundation/trace/Trace.h"
#include "stack/reassembly/SegCallbackState.h"
#include "transport/tls/TLSConnections.h"

#include <algorithm>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

std::string Encoded(const CZuDV& address)
{
    CZuBitString bits;
    address.Encode(bits, 0);
    const BYTE* data = bits.GetData();
    return data ? std::string(reinterpret_cast<const char*>(data), bits.GetLengthInBytes()) : std::string();
}

std::string KeyOf(const void* owner, const std::string& from, const std::string& to)
{
    std::string key;
    key.reserve(sizeof owner + from.size() + to.size() + 9);
    key.append(reinterpret_cast<const char*>(&owner), sizeof owner);
    key += std::to_string(from.size());
    key += ':';
    key += from;
    key += to;
    return key;
}

std::string RequestKey(const CZuHTTPDirection& d)
{
    return KeyOf(d.owner, d.source, d.destination);
}

// The requests' direction of a response's direction.
std::string AnsweredKey(const CZuHTTPDirection& d)
{
    return KeyOf(d.owner, d.destination, d.source);
}

bool Interim(int32_t status)
{
    return status >= 100 && status < 200 && status != 101;
}

// The notes of one request direction.
struct CDirectionNotes
{
    std::deque<std::string> pending; // unanswered requests, oldest first
    std::string last;                // the method of the last request noted
};

class CRequestNotes
{
public:
    void NoteRequest(const std::string& key, const std::string& method)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CDirectionNotes& n = Touch(key);
        if (n.pending.size() >= kMaxPendingRequests) {
            ZuTrace(
                "WARNING: HTTP request pairing holds %zu unanswered requests in one direction; the oldest is dropped",
                n.pending.size());
            n.pending.pop_front();
        }
        n.pending.push_back(method);
        n.last = method;
    }
    std::string Answered(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CDirectionNotes* n = Find(key);
        return n && !n->pending.empty() ? n->pending.front() : std::string();
    }
    void NoteResponse(const std::string& key, int32_t status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Interim(status)) return;
        CDirectionNotes* n = Find(key);
        if (n && !n->pending.empty()) n->pending.pop_front();
    }
    std::string Last(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CDirectionNotes* n = Find(key);
        return n ? n->last : std::string();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_index.clear();
        m_order.clear();
    }

private:
    using COrder = std::list<std::pair<std::string, CDirectionNotes>>;

    CDirectionNotes* Find(const std::string& key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end()) return nullptr;
        m_order.splice(m_order.begin(), m_order, it->second);
        return &it->second->second;
    }
    CDirectionNotes& Touch(const std::string& key)
    {
        if (CDirectionNotes* n = Find(key)) return *n;
        if (m_index.size() >= kMaxHTTPDirections) {
            ZuTrace("WARNING: HTTP request pairing holds %zu directions; the least recently used is dropped",
                    m_index.size());
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
        m_order.emplace_front(key, CDirectionNotes());
        m_index.emplace(key, m_order.begin());
        return m_order.front().second;
    }

    std::mutex m_mutex;
    COrder m_order;
    std::unordered_map<std::string, COrder::iterator> m_index;
};

// The notes of a decode pass, kept with its reassembly cache.
struct CPassNotes : CZuSegCallbackState
{
    CRequestNotes notes;
};

const char kPassNotesKey = 0;

CZuSegCallbackSlot MakePassNotes()
{
    return std::make_unique<CPassNotes>();
}

// The notes of the pass whose cache cuts the stream; outside one (no cache, a direct call), the
// process's own.
CRequestNotes& Notes()
{
    if (CZuSegPassState* pass = ZuSegPassState())
        return static_cast<CPassNotes&>(pass->Get(&kPassNotesKey, &MakePassNotes)).notes;
    static CRequestNotes* notes = new CRequestNotes();
    return *notes;
}

// The notes of the piece being decoded from its records, or null.
const std::string* KeptNotes()
{
    const CZuSegCallbackNotes* n = ZuSegCallbackNotes();
    return n && n->pKept ? n->pKept : nullptr;
}

// One entry of a piece's notes: the stream position (four octets, least significant first), the
// method's length (one octet) and its octets (a longer method is cut; only "HEAD" changes a cut).
void AppendNote(std::string& notes, int32_t streamPos, const std::string& method)
{
    const uint32_t pos = static_cast<uint32_t>(streamPos);
    for (int i = 0; i < 4; ++i)
        notes += static_cast<char>((pos >> (8 * i)) & 0xFF);
    const size_t length = std::min<size_t>(method.size(), 255);
    notes += static_cast<char>(length);
    notes.append(method, 0, length);
}

} // namespace

bool ZuHTTPDirectionOf(CZuPDUNode* node, CZuHTTPDirection& direction)
{
    std::unique_ptr<CZuDV> src, dst;
    if (node == nullptr || !GetSrcAndDst(node, src, dst)) return false;
    direction.source = Encoded(*src);
    direction.destination = Encoded(*dst);
    return true;
}

void ZuHTTPNoteRequest(const CZuHTTPDirection& direction, const std::string& method)
{
    if (KeptNotes()) return;
    Notes().NoteRequest(RequestKey(direction), method);
}

std::string ZuHTTPAnsweredMethod(const CZuHTTPDirection& responseDirection, int32_t streamPos)
{
    if (streamPos < 0) return Notes().Answered(AnsweredKey(responseDirection));
    CZuSegCallbackNotes* piece = ZuSegCallbackNotes();
    if (piece && piece->pKept) return ZuHTTPNotedMethod(*piece->pKept, streamPos);
    std::string method = Notes().Answered(AnsweredKey(responseDirection));
    // Noted once per place: the callback may be asked at the same place again.
    if (piece && piece->pRecording && !method.empty() && ZuHTTPNotedMethod(*piece->pRecording, streamPos).empty())
        AppendNote(*piece->pRecording, streamPos, method);
    return method;
}

void ZuHTTPNoteResponse(const CZuHTTPDirection& responseDirection, int32_t status)
{
    if (KeptNotes()) return;
    Notes().NoteResponse(AnsweredKey(responseDirection), status);
}

std::string ZuHTTPNotedMethod(const std::string& notes, int32_t streamPos)
{
    const auto* p = reinterpret_cast<const uint8_t*>(notes.data());
    const size_t n = notes.size();
    for (size_t at = 0; n - at >= 5;) {
        const uint32_t pos =
            uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
        const size_t length = p[at + 4];
        if (length > n - at - 5) break;
        if (pos == static_cast<uint32_t>(streamPos)) return notes.substr(at + 5, length);
        at += 5 + length;
    }
    return std::string();
}

std::string ZuHTTPLastRequestMethod(const CZuHTTPDirection& direction, bool opposite)
{
    return Notes().Last(opposite ? AnsweredKey(direction) : RequestKey(direction));
}

void ZuHTTPForgetRequests()
{
    Notes().Clear();
}
