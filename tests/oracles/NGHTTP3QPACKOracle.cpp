// A test-only oracle over libnghttp3's QPACK coder. Three modes.
//
// "sections SEED CAPACITY LISTS": the encoder encodes LISTS seeded random header lists (static
// pairs, static names with new values, new names, repeated values), every section acknowledged
// at once. For each list:
//   enc HEX                -> the encoder stream that the list added ("-" when none)
//   sec HEX                -> the field section (prefix and field lines)
//   field NAMEHEX VALUEHEX -> the list as it was given
//
// "decode CAPACITY": a decoder of that capacity reads lines from the standard input:
//   enc HEX  -> more encoder stream
//   sec HEX  -> a field section of a new request stream; answered by its "field" lines and
//               "end", or by "error CODE" or "blocked"
//
// SEED CAPACITY LISTS (the table mode):
// The encoder, its table capacity CAPACITY, encodes LISTS seeded random header lists (every
// section acknowledged at once, so the encoder may evict); a decoder of the same capacity reads
// the encoder stream that they produced. Output, one item a line, for each list in turn:
//   enc HEX                -> the encoder stream that the list added ("-" when none)
//   icnt N                 -> the decoder's insert count after the stream so far
//   entry NAMEHEX VALUEHEX -> the decoder's dynamic table, newest first ("-" for an empty text)
// The library does not publish its table, so each entry is read back by decoding a field section
// of one indexed field line that refers to it by its absolute index; the first entry that does
// not decode has been evicted.
#include "NGHTTP3Coding.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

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

using ngh3::Field;

std::string RandomText(std::mt19937& rng, size_t most)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789-_/.=;";
    std::string s(1 + rng() % most, 'a');
    for (char& c : s)
        c = kChars[rng() % (sizeof kChars - 1)];
    return s;
}

// Names that the library knows, in the static table and not (only those it inserts), and new
// ones; values from a small pool (repeats give duplicates and name references) and fresh ones.
std::vector<std::vector<Field>> RandomLists(std::mt19937& rng, int count)
{
    const std::vector<std::string> staticNames = {":authority", "user-agent", "content-type", "accept",
                                                  "referer",    "origin",     "host",         "priority",
                                                  "te",         "upgrade",    "keep-alive",   "x-forwarded-for"};
    std::vector<std::string> names, values;
    for (int i = 0; i < 6; ++i)
        names.push_back("x-" + RandomText(rng, 12));
    for (int i = 0; i < 8; ++i)
        values.push_back(RandomText(rng, 30));
    std::vector<std::vector<Field>> lists;
    for (int l = 0; l < count; ++l) {
        std::vector<Field> fields;
        const int n = 1 + static_cast<int>(rng() % 5);
        for (int f = 0; f < n; ++f) {
            const std::string name = rng() % 2 ? staticNames[rng() % staticNames.size()] : names[rng() % names.size()];
            const std::string value = rng() % 3 ? values[rng() % values.size()] : RandomText(rng, 40);
            fields.emplace_back(name, value);
        }
        lists.push_back(fields);
    }
    return lists;
}

void AppendInt(std::vector<uint8_t>& out, uint8_t first, int prefix, uint64_t v)
{
    const uint64_t max = (1u << prefix) - 1;
    if (v < max) {
        out.push_back(static_cast<uint8_t>(first | v));
        return;
    }
    out.push_back(static_cast<uint8_t>(first | max));
    v -= max;
    while (v >= 128) {
        out.push_back(static_cast<uint8_t>(0x80 | (v & 0x7f)));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// The entry of absolute index ABS read by a fresh decoder fed the encoder stream; false when it
// does not decode.
bool ReadEntry(const std::vector<uint8_t>& enc, size_t capacity, uint64_t abs, std::string& out)
{
    nghttp3_qpack_decoder* dec = nullptr;
    if (nghttp3_qpack_decoder_new(&dec, capacity, 100, nghttp3_mem_default()) != 0) return false;
    bool ok = nghttp3_qpack_decoder_read_encoder(dec, enc.data(), enc.size()) == static_cast<nghttp3_ssize>(enc.size());
    // Required Insert Count ABS + 1, Base equal to it, one indexed field line of relative index 0.
    std::vector<uint8_t> block;
    const uint64_t maxEntries = capacity / 32;
    AppendInt(block, 0, 8, (abs + 1) % (2 * maxEntries) + 1);
    block.push_back(0x00);
    block.push_back(0x80);
    bool emitted = false;
    if (ok) {
        const ngh3::SectionEnd e =
            ngh3::DecodeSection(dec, 0, block.data(), block.size(), [&](const nghttp3_vec& n, const nghttp3_vec& v) {
                out = ToHex(n.base, n.len) + " " + ToHex(v.base, v.len);
                emitted = true;
            });
        ok = e == ngh3::SectionEnd::end && emitted;
    }
    nghttp3_qpack_decoder_del(dec);
    return ok;
}

// The decoder's insert count and table after reading the encoder stream so far.
bool PrintTable(const std::vector<uint8_t>& stream, size_t capacity)
{
    nghttp3_qpack_decoder* dec = nullptr;
    if (nghttp3_qpack_decoder_new(&dec, capacity, 100, nghttp3_mem_default()) != 0) return false;
    if (nghttp3_qpack_decoder_read_encoder(dec, stream.data(), stream.size()) !=
        static_cast<nghttp3_ssize>(stream.size())) {
        std::printf("error encoder stream\n");
        nghttp3_qpack_decoder_del(dec);
        return false;
    }
    const uint64_t icnt = nghttp3_qpack_decoder_get_icnt(dec);
    nghttp3_qpack_decoder_del(dec);
    std::printf("icnt %llu\n", static_cast<unsigned long long>(icnt));
    for (uint64_t k = icnt; k > 0; --k) {
        std::string entry;
        if (!ReadEntry(stream, capacity, k - 1, entry)) break;
        std::printf("entry %s\n", entry.c_str());
    }
    return true;
}

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    if (hex == "-") return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

// Lists that exercise every representation: whole static entries, static names with values of
// a pool or new ones, new names, and many fresh values so that the table wraps and evicts.
std::vector<std::vector<Field>> SectionLists(std::mt19937& rng, int count)
{
    const std::vector<Field> staticPairs = {{":method", "GET"},
                                            {":method", "POST"},
                                            {":scheme", "https"},
                                            {":path", "/"},
                                            {"accept", "*/*"},
                                            {":status", "200"},
                                            {"accept-encoding", "gzip, deflate, br"},
                                            {"content-type", "text/html"}};
    const std::vector<std::string> staticNames = {":authority", "user-agent", "content-type", "referer",
                                                  "cookie",     "origin",     ":path",        "x-forwarded-for"};
    std::vector<std::string> names, values;
    for (int i = 0; i < 10; ++i)
        names.push_back("x-" + RandomText(rng, 12));
    for (int i = 0; i < 12; ++i)
        values.push_back(RandomText(rng, 30));
    std::vector<std::vector<Field>> lists;
    for (int l = 0; l < count; ++l) {
        std::vector<Field> fields;
        const int n = 1 + static_cast<int>(rng() % 7);
        for (int f = 0; f < n; ++f) {
            const unsigned kind = rng() % 4;
            if (kind == 0) {
                fields.push_back(staticPairs[rng() % staticPairs.size()]);
                continue;
            }
            const std::string name = kind == 1 ? staticNames[rng() % staticNames.size()] : names[rng() % names.size()];
            const std::string value = rng() % 2 ? values[rng() % values.size()] : RandomText(rng, 40);
            fields.emplace_back(name, value);
        }
        lists.push_back(fields);
    }
    return lists;
}

int Sections(unsigned seed, size_t capacity, int count)
{
    std::mt19937 rng(seed);
    const nghttp3_mem* mem = nghttp3_mem_default();
    nghttp3_qpack_encoder* enc = nullptr;
    if (nghttp3_qpack_encoder_new(&enc, capacity, mem) != 0) return 1;
    nghttp3_qpack_encoder_set_max_dtable_capacity(enc, capacity);
    nghttp3_qpack_encoder_set_max_blocked_streams(enc, 100);
    auto lists = SectionLists(rng, count);
    for (size_t i = 0; i < lists.size(); ++i) {
        std::vector<nghttp3_nv> nva = ngh3::NVs(lists[i]);
        std::vector<uint8_t> encoder, section;
        const int rv = ngh3::EncodeList(enc, static_cast<int64_t>(4 * i), nva, encoder, section);
        if (rv != 0) {
            std::printf("error %d\n", rv);
            return 1;
        }
        std::printf("enc %s\n", ToHex(encoder.data(), encoder.size()).c_str());
        std::printf("sec %s\n", ToHex(section.data(), section.size()).c_str());
        for (const auto& [n, v] : lists[i])
            std::printf("field %s %s\n", ToHex(reinterpret_cast<const uint8_t*>(n.data()), n.size()).c_str(),
                        ToHex(reinterpret_cast<const uint8_t*>(v.data()), v.size()).c_str());
        nghttp3_qpack_encoder_ack_everything(enc);
    }
    nghttp3_qpack_encoder_del(enc);
    return 0;
}

// Decodes one field section on a new stream context, printing its fields and how it ended.
void PrintSection(nghttp3_qpack_decoder* dec, int64_t streamId, const std::vector<uint8_t>& block)
{
    long long code = 0;
    const ngh3::SectionEnd e = ngh3::DecodeSection(
        dec, streamId, block.data(), block.size(),
        [](const nghttp3_vec& n, const nghttp3_vec& v) {
            std::printf("field %s %s\n", ToHex(n.base, n.len).c_str(), ToHex(v.base, v.len).c_str());
        },
        &code);
    switch (e) {
    case ngh3::SectionEnd::end: std::printf("end\n"); break;
    case ngh3::SectionEnd::blocked: std::printf("blocked\n"); break;
    case ngh3::SectionEnd::truncated: std::printf("error truncated\n"); break;
    case ngh3::SectionEnd::error: std::printf("error %lld\n", code); break;
    }
}

int Decode(size_t capacity)
{
    nghttp3_qpack_decoder* dec = nullptr;
    if (nghttp3_qpack_decoder_new(&dec, capacity, 100, nghttp3_mem_default()) != 0) return 1;
    char line[1 << 16];
    int64_t streamId = 0;
    while (std::fgets(line, sizeof line, stdin)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const size_t sp = text.find(' ');
        if (sp == std::string::npos) continue;
        const std::string tag = text.substr(0, sp);
        const std::vector<uint8_t> data = FromHex(text.substr(sp + 1));
        if (tag == "enc") {
            if (nghttp3_qpack_decoder_read_encoder(dec, data.data(), data.size()) !=
                static_cast<nghttp3_ssize>(data.size()))
                std::printf("error encoder stream\n");
        } else if (tag == "sec") {
            PrintSection(dec, streamId, data);
            streamId += 4;
        }
        std::fflush(stdout);
    }
    nghttp3_qpack_decoder_del(dec);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "sections")
        return Sections(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)), std::strtoul(argv[3], nullptr, 10),
                        std::atoi(argv[4]));
    if (argc == 3 && std::string(argv[1]) == "decode") return Decode(std::strtoul(argv[2], nullptr, 10));
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SEED CAPACITY LISTS\n", argv[0]);
        return 2;
    }
    std::mt19937 rng(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)));
    const size_t capacity = std::strtoul(argv[2], nullptr, 10);
    const int count = std::atoi(argv[3]);
    if (capacity < 32) return 2;
    const nghttp3_mem* mem = nghttp3_mem_default();
    nghttp3_qpack_encoder* enc = nullptr;
    if (nghttp3_qpack_encoder_new(&enc, capacity, mem) != 0) return 1;
    nghttp3_qpack_encoder_set_max_dtable_capacity(enc, capacity);
    nghttp3_qpack_encoder_set_max_blocked_streams(enc, 100);
    std::vector<uint8_t> stream;
    const auto lists = RandomLists(rng, count);
    for (size_t i = 0; i < lists.size(); ++i) {
        std::vector<Field> fields = lists[i];
        std::vector<nghttp3_nv> nva = ngh3::NVs(fields);
        std::vector<uint8_t> encoder, section;
        const int rv = ngh3::EncodeList(enc, static_cast<int64_t>(4 * i), nva, encoder, section);
        if (rv != 0) {
            std::printf("error %d\n", rv);
            return 1;
        }
        stream.insert(stream.end(), encoder.begin(), encoder.end());
        std::printf("enc %s\n", ToHex(encoder.data(), encoder.size()).c_str());
        nghttp3_qpack_encoder_ack_everything(enc);
        if (!PrintTable(stream, capacity)) return 1;
    }
    nghttp3_qpack_encoder_del(enc);
    return 0;
}
