// The pairing of HTTP/1.x responses with their requests over arbitrary directions and methods: a
// stream of operations (note a request's method in a direction, ask for the last method of a
// direction or of its opposite, forget all) on directions whose source and destination addresses
// are octet strings taken from the input, compared with a plain map. Addresses that differ only
// in where one ends and the other begins ("ab", "c" and "a", "bc") are different directions.
// Among the operations: a piece's notes of answered methods (as a stored result brings them back)
// read at a stream position, from octets of the input; what they answer lies within them.
#include "protocols/http/HTTPRequestPairing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct CInput
{
    const uint8_t* p;
    size_t n;
    uint8_t Byte() { return n ? (--n, *p++) : 0; }
    std::string Text(size_t most)
    {
        const size_t length = std::min<size_t>(Byte() % (most + 1), n);
        std::string s(reinterpret_cast<const char*>(p), length);
        p += length;
        n -= length;
        return s;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInput in{data, size};
    ZuHTTPForgetRequests();
    // A handful of addresses, so that directions meet again.
    std::vector<std::string> addresses;
    for (int i = in.Byte() % 6 + 1; i > 0; --i)
        addresses.push_back(in.Text(8));
    std::map<std::pair<std::string, std::string>, std::string> model;
    CZuHTTPDirection none;
    if (ZuHTTPDirectionOf(nullptr, none)) std::abort();
    while (in.n > 0) {
        const uint8_t op = in.Byte();
        CZuHTTPDirection d;
        d.source = addresses[(op >> 2) % addresses.size()];
        d.destination = addresses[(op >> 5) % addresses.size()];
        switch (op & 3) {
        case 0: {
            const std::string method = in.Text(12);
            ZuHTTPNoteRequest(d, method);
            model[{d.source, d.destination}] = method;
            break;
        }
        case 1:
        case 2: {
            const bool opposite = (op & 3) == 2;
            const auto key =
                opposite ? std::make_pair(d.destination, d.source) : std::make_pair(d.source, d.destination);
            const auto it = model.find(key);
            if (ZuHTTPLastRequestMethod(d, opposite) != (it == model.end() ? std::string() : it->second)) std::abort();
            break;
        }
        default: {
            const uint8_t what = in.Byte();
            if (what == 0) {
                ZuHTTPForgetRequests();
                model.clear();
            } else if (what == 1) {
                const std::string notes = in.Text(255);
                const int32_t pos = static_cast<int32_t>(in.Byte()) | static_cast<int32_t>(in.Byte()) << 8;
                const std::string method = ZuHTTPNotedMethod(notes, pos);
                if (method.size() > 255 || (!method.empty() && notes.find(method) == std::string::npos)) std::abort();
            }
            break;
        }
        }
    }
    ZuHTTPForgetRequests();
    return 0;
}
