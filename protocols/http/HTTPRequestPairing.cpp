#include "protocols/http/HTTPRequestPairing.h"

#include "foundation/trace/Trace.h"
#include "transport/tls/TLSConnections.h"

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

std::string KeyOf(const std::string& from, const std::string& to)
{
    std::string key;
    key.reserve(from.size() + to.size() + 9);
    key += std::to_string(from.size());
    key += ':';
    key += from;
    key += to;
    return key;
}

class CRequestNotes
{
public:
    void Note(const std::string& key, const std::string& method)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_index.find(key);
        if (it != m_index.end()) {
            it->second->second = method;
            m_order.splice(m_order.begin(), m_order, it->second);
            return;
        }
        if (m_index.size() >= kMaxHTTPDirections) {
            ZuTrace("WARNING: HTTP request pairing holds %zu directions; the least recently used is dropped",
                    m_index.size());
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
        m_order.emplace_front(key, method);
        m_index.emplace(key, m_order.begin());
    }
    std::string Find(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_index.find(key);
        if (it == m_index.end()) return std::string();
        m_order.splice(m_order.begin(), m_order, it->second);
        return it->second->second;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_index.clear();
        m_order.clear();
    }

private:
    using COrder = std::list<std::pair<std::string, std::string>>;
    std::mutex m_mutex;
    COrder m_order;
    std::unordered_map<std::string, COrder::iterator> m_index;
};

CRequestNotes& Notes()
{
    static CRequestNotes* notes = new CRequestNotes();
    return *notes;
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
    Notes().Note(KeyOf(direction.source, direction.destination), method);
}

std::string ZuHTTPLastRequestMethod(const CZuHTTPDirection& direction, bool opposite)
{
    return Notes().Find(opposite ? KeyOf(direction.destination, direction.source)
                                 : KeyOf(direction.source, direction.destination));
}

void ZuHTTPForgetRequests()
{
    Notes().Clear();
}
