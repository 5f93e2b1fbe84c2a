// A test-only oracle over libnghttp2's HPACK coder. One command per input line, one answer line:
//   deflate NAMEHEX VALUEHEX  -> the header block of that one field, never indexed, in hex
//   inflate BLOCKHEX          -> "NAMEHEX VALUEHEX" per field, separated by ";", or "error CODE"
// ("-" stands for an empty hex text). A fresh deflater and inflater serve each line.
#include <nghttp2/nghttp2.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    if (hex == "-") return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const uint8_t* p, size_t n)
{
    if (n == 0) return "-";
    std::string out;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        out += b;
    }
    return out;
}

std::string Deflate(std::vector<uint8_t> name, std::vector<uint8_t> value)
{
    nghttp2_hd_deflater* d = nullptr;
    if (nghttp2_hd_deflate_new(&d, 4096) != 0) return "error alloc";
    nghttp2_nv nv{name.data(), value.data(), name.size(), value.size(), NGHTTP2_NV_FLAG_NO_INDEX};
    std::vector<uint8_t> out(nghttp2_hd_deflate_bound(d, &nv, 1));
    const ssize_t n = nghttp2_hd_deflate_hd(d, out.data(), out.size(), &nv, 1);
    nghttp2_hd_deflate_del(d);
    if (n < 0) return "error " + std::to_string(n);
    return ToHex(out.data(), static_cast<size_t>(n));
}

std::string Inflate(const std::vector<uint8_t>& block)
{
    nghttp2_hd_inflater* inf = nullptr;
    if (nghttp2_hd_inflate_new(&inf) != 0) return "error alloc";
    std::string out;
    const uint8_t* p = block.data();
    size_t left = block.size();
    for (;;) {
        nghttp2_nv nv;
        int flags = 0;
        const ssize_t used = nghttp2_hd_inflate_hd2(inf, &nv, &flags, p, left, 1);
        if (used < 0) {
            nghttp2_hd_inflate_del(inf);
            return "error " + std::to_string(used);
        }
        p += used;
        left -= static_cast<size_t>(used);
        if (flags & NGHTTP2_HD_INFLATE_EMIT) {
            if (!out.empty()) out += ";";
            out += ToHex(nv.name, nv.namelen) + " " + ToHex(nv.value, nv.valuelen);
        }
        if (flags & NGHTTP2_HD_INFLATE_FINAL) break;
        if (used == 0 && left == 0) break;
    }
    nghttp2_hd_inflate_end_headers(inf);
    nghttp2_hd_inflate_del(inf);
    return out;
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd, a, b;
        in >> cmd >> a >> b;
        if (cmd == "deflate")
            std::cout << Deflate(FromHex(a), FromHex(b)) << "\n";
        else if (cmd == "inflate")
            std::cout << Inflate(FromHex(a)) << "\n";
        else
            std::cout << "error command\n";
    }
    return 0;
}
