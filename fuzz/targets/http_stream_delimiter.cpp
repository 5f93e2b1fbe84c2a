// HTTP/1.x messages, the HTTP/2 preface and HTTP/2 frames as they arrive over TCP: octet 0 picks
// the method the responses answer (odd: HEAD) and the rest is the byte stream. The stream is cut
// in one piece, then split at every point (a sample of them for long streams) and octet by octet;
// every cut must give the units of the whole (up to a response that the data end delimits), and
// a unit never moves backwards or past the data.
#include "tests/http/HTTPSegCutter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace httpseg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::vector<std::string> methods(8, (data[0] & 1) ? "HEAD" : "GET");
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<CUnit> all = CutWhole(stream, methods);
    size_t last = 0;
    for (const CUnit& u : all) {
        if (u.from != last || u.to <= u.from || u.to > stream.size()) std::abort();
        last = u.to;
    }
    const std::vector<CUnit> whole = UpToDataEnd(all);
    const size_t step = stream.size() <= 512 ? 1 : stream.size() / 128;
    for (size_t k = 1; k < stream.size(); k += step)
        if (UpToDataEnd(CutPieces(stream, {k}, methods)) != whole) std::abort();
    if (stream.size() <= 4096 &&
        UpToDataEnd(CutPieces(stream, std::vector<size_t>(stream.size(), 1), methods)) != whole)
        std::abort();
    return 0;
}
