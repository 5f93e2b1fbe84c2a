// A test-only oracle over libnghttp2's HPACK coder. One command per input line, one answer line:
//   deflate NAMEHEX VALUEHEX  -> the header block of that one field, never indexed, in hex
//   inflate BLOCKHEX          -> "NAMEHEX VALUEHEX" per field, separated by ";", or "error CODE"
// ("-" stands for an empty hex text). A fresh deflater and inflater serve each line.
// A connection's coders that keep their dynamic tables from line to line:
//   hd-size N                   -> the deflater's table size becomes N (its next block starts with
//                                  the size updates); answers "ok"
//   hd-deflate K NAMEHEX VALUEHEX ... -> one block of the fields, K per field: "i" indexable, "n"
//                                  never indexed; in hex
//   hd-inflate BLOCKHEX         -> the fields of the block as for inflate
//   hd-table                    -> the deflater's and the inflater's dynamic table sizes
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

nghttp2_hd_deflater* g_deflater = nullptr;
nghttp2_hd_inflater* g_inflater = nullptr;

std::string SessionDeflate(std::istringstream& in)
{
    std::vector<std::vector<uint8_t>> texts;
    std::vector<uint8_t> flags;
    std::string kind, name, value;
    while (in >> kind >> name >> value) {
        flags.push_back(kind == "n" ? NGHTTP2_NV_FLAG_NO_INDEX : NGHTTP2_NV_FLAG_NONE);
        texts.push_back(FromHex(name));
        texts.push_back(FromHex(value));
    }
    std::vector<nghttp2_nv> nvs;
    for (size_t i = 0; i < flags.size(); ++i)
        nvs.push_back(
            {texts[2 * i].data(), texts[2 * i + 1].data(), texts[2 * i].size(), texts[2 * i + 1].size(), flags[i]});
    std::vector<uint8_t> out(nghttp2_hd_deflate_bound(g_deflater, nvs.data(), nvs.size()) + 16);
    const ssize_t n = nghttp2_hd_deflate_hd(g_deflater, out.data(), out.size(), nvs.data(), nvs.size());
    if (n < 0) return "error " + std::to_string(n);
    return ToHex(out.data(), static_cast<size_t>(n));
}

std::string SessionInflate(const std::vector<uint8_t>& block)
{
    std::string out;
    const uint8_t* p = block.data();
    size_t left = block.size();
    for (;;) {
        nghttp2_nv nv;
        int flags = 0;
        const ssize_t used = nghttp2_hd_inflate_hd2(g_inflater, &nv, &flags, p, left, 1);
        if (used < 0) return "error " + std::to_string(used);
        p += used;
        left -= static_cast<size_t>(used);
        if (flags & NGHTTP2_HD_INFLATE_EMIT) {
            if (!out.empty()) out += ";";
            out += ToHex(nv.name, nv.namelen) + " " + ToHex(nv.value, nv.valuelen);
        }
        if (flags & NGHTTP2_HD_INFLATE_FINAL) break;
        if (used == 0 && left == 0) break;
    }
    nghttp2_hd_inflate_end_headers(g_inflater);
    return out.empty() ? "-" : out;
}

} // namespace

int main()
{
    if (nghttp2_hd_deflate_new(&g_deflater, 4096) != 0 || nghttp2_hd_inflate_new(&g_inflater) != 0) return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd, a, b;
        in >> cmd;
        if (cmd == "hd-deflate") {
            std::cout << SessionDeflate(in) << "\n";
            continue;
        }
        in >> a >> b;
        if (cmd == "deflate")
            std::cout << Deflate(FromHex(a), FromHex(b)) << "\n";
        else if (cmd == "inflate")
            std::cout << Inflate(FromHex(a)) << "\n";
        else if (cmd == "hd-size")
            std::cout << (nghttp2_hd_deflate_change_table_size(g_deflater, std::stoul(a)) == 0 ? "ok" : "error")
                      << "\n";
        else if (cmd == "hd-inflate")
            std::cout << SessionInflate(FromHex(a)) << "\n";
        else if (cmd == "hd-table")
            std::cout << nghttp2_hd_deflate_get_dynamic_table_size(g_deflater) << " "
                      << nghttp2_hd_inflate_get_dynamic_table_size(g_inflater) << "\n";
        else
            std::cout << "error command\n";
    }
    nghttp2_hd_deflate_del(g_deflater);
    nghttp2_hd_inflate_del(g_inflater);
    return 0;
}
