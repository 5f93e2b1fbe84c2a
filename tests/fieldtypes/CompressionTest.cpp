// zlib, gzip and Brotli wrappers: round trips, the flavours and their failures, multi-block
// streams, the size limit, and both directions against Python's zlib, gzip(1) and brotli.
#include "fieldtypes/compression/Compression.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const char* kPython = "/usr/bin/python3";

CZuOctetString Oct(const std::string& s)
{
    return CZuOctetString(s.data(), static_cast<int>(s.size()));
}

std::string Str(const CZuBitString& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetData()), b.GetLengthInBytes());
}

// Text-like data that compresses, with some randomness.
std::string Sample(size_t n, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    static const char* words[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ", "zeta ", "eta,", "theta "};
    std::string s;
    while (s.size() < n)
        s += words[rng() % 8];
    s.resize(n);
    return s;
}

bool HavePython(const char* module)
{
    if (access(kPython, X_OK) != 0) return false;
    std::string out;
    return ZuTestRunTool(kPython, {"-c", std::string("import ") + module}, "", out) == 0;
}

TEST(Compression, ZlibAndGzipRoundTrip)
{
    for (BOOL gzip : {0, 1})
        for (size_t n : {size_t(1), size_t(100), size_t(16384), size_t(100000)}) {
            const std::string text = Sample(n);
            CZuOctetString packed, unpacked;
            uint32_t check = 0;
            ASSERT_EQ(ZlibCompress(gzip, Oct(text), packed, &check, "f.txt", 0, 3, 7), 1);
            ASSERT_GT(packed.GetLengthInBytes(), 0u);
            const uint32_t expect = gzip ? crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size())
                                         : adler32(1, reinterpret_cast<const Bytef*>(text.data()), text.size());
            EXPECT_EQ(check, expect);
            BYTE xfl = 9, os = 9;
            ASSERT_EQ(ZlibDecompress(gzip, packed, unpacked, gzip ? &xfl : nullptr, gzip ? &os : nullptr), 1);
            EXPECT_EQ(Str(unpacked), text);
            if (gzip) {
                EXPECT_EQ(os, 3);
            }
        }
}

TEST(Compression, GzipExtraFlagsChooseTheLevel)
{
    const std::string text = Sample(50000);
    for (BYTE xfl : {BYTE(2), BYTE(4)}) {
        CZuOctetString packed, unpacked;
        ASSERT_EQ(ZlibCompress(1, Oct(text), packed, nullptr, nullptr, xfl, 255, 0), 1);
        EXPECT_EQ(packed.GetOctetAt(8), xfl); // XFL of the gzip member header
        BYTE gotXfl = 0, os = 0;
        ASSERT_EQ(ZlibDecompress(1, packed, unpacked, &gotXfl, &os), 1);
        EXPECT_EQ(gotXfl, xfl);
        EXPECT_EQ(os, 255);
    }
}

TEST(Compression, EmptyInputsSucceedWithoutOutput)
{
    CZuOctetString empty, out;
    EXPECT_EQ(ZlibCompress(0, empty, out, nullptr, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(out.GetLengthInBytes(), 0u);
    EXPECT_EQ(ZlibDecompress(1, empty, out, nullptr, nullptr), 1);
    EXPECT_EQ(out.GetLengthInBytes(), 0u);
    out = Oct("keep");
    EXPECT_EQ(BrotliCompress(empty, out, 0), 1);
    EXPECT_EQ(Str(out), "keep");
    EXPECT_EQ(BrotliDecompress(empty, out, nullptr), 1);
    EXPECT_EQ(Str(out), "keep");
}

TEST(Compression, WrongFlavourAndTrailingOctetsFailWithATrace)
{
    CZuTraceTail trace;
    const std::string text = Sample(3000);
    CZuOctetString gz, zl, out;
    ASSERT_EQ(ZlibCompress(1, Oct(text), gz, nullptr, nullptr, 0, 3, 0), 1);
    ASSERT_EQ(ZlibCompress(0, Oct(text), zl, nullptr, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(ZlibDecompress(0, gz, out, nullptr, nullptr), 0);
    EXPECT_EQ(out.GetLengthInBytes(), 0u);
    EXPECT_EQ(ZlibDecompress(1, zl, out, nullptr, nullptr), 0);
    CZuOctetString extra = zl;
    extra.Append(Oct("XYZ"), 0);
    EXPECT_EQ(ZlibDecompress(0, extra, out, nullptr, nullptr), 0);
    EXPECT_EQ(out.GetLengthInBytes(), 0u);
    if (trace.IsAvailable()) {
        EXPECT_GE(trace.MessagesWith("WARNING: ZlibDecompress_Block(), inflate()=").size(), 2u);
        EXPECT_EQ(trace.MessagesWith("WARNING: ZlibDecompress_Block(), strm.avail_in()=3").size(), 1u);
    }
}

// Records sync-flushed through one stream inflate through one stream, block by block; a record
// of exactly 16384 octets (one full output step) included.
TEST(Compression, SyncFlushedBlocksThroughOneStream)
{
    const std::vector<std::string> records = {Sample(700, 1), Sample(16384, 2), Sample(32768, 3), Sample(5, 4)};
    z_stream deflater, inflater;
    ASSERT_EQ(ZlibCompress_Begin(deflater, 0, nullptr, nullptr, 0, 0, 0), 1);
    ASSERT_EQ(ZlibDecompress_Begin(inflater, 0, nullptr), 1);
    for (const auto& rec : records) {
        CZuOctetString packed, unpacked;
        ASSERT_EQ(ZlibCompress_Block(deflater, Oct(rec), packed, 0), 1);
        ASSERT_EQ(ZlibDecompress_Block(inflater, packed, unpacked), 1) << rec.size();
        EXPECT_EQ(Str(unpacked), rec);
    }
    uint32_t check = 0;
    EXPECT_EQ(ZlibCompress_End(deflater, &check, 0), 1);
    EXPECT_EQ(ZlibDecompress_End(inflater, nullptr, nullptr, nullptr), 1);
}

TEST(Compression, BlockAppendsToEarlierOutput)
{
    CZuOctetString packed, out = Oct("head:");
    ASSERT_EQ(ZlibCompress(0, Oct("tail"), packed, nullptr, nullptr, 0, 0, 0), 1);
    z_stream s;
    ASSERT_EQ(ZlibDecompress_Begin(s, 0, nullptr), 1);
    ASSERT_EQ(ZlibDecompress_Block(s, packed, out), 1);
    EXPECT_EQ(ZlibDecompress_End(s, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Str(out), "head:tail");
}

TEST(Compression, BrotliRoundTripAndWindowBits)
{
    const std::string text = Sample(200000, 5);
    for (BYTE wbits : {BYTE(0), BYTE(10), BYTE(16), BYTE(18), BYTE(24)}) {
        CZuOctetString packed, unpacked;
        ASSERT_EQ(BrotliCompress(Oct(text), packed, wbits), 1);
        BYTE got = 0;
        ASSERT_EQ(BrotliDecompress(packed, unpacked, &got), 1);
        EXPECT_EQ(Str(unpacked), text);
        EXPECT_EQ(got, wbits ? wbits : 22);
    }
}

// A ratio far above 64 decodes (the output grows as needed); past the limit it fails.
TEST(Compression, BrotliHighRatioAndSizeLimit)
{
    const std::string zeros(3u * 1024 * 1024, '\0');
    CZuOctetString packed, unpacked;
    ASSERT_EQ(BrotliCompress(Oct(zeros), packed, 0), 1);
    ASSERT_LT(packed.GetLengthInBytes(), 1000u);
    ASSERT_EQ(BrotliDecompress(packed, unpacked, nullptr), 1);
    EXPECT_EQ(unpacked.GetLengthInBytes(), zeros.size());

    // A bomb: metablocks of repeated zeros past the limit, made by the encoder over a stream.
    CZuTraceTail trace;
    std::string bomb;
    {
        BrotliEncoderState* enc = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
        BrotliEncoderSetParameter(enc, BROTLI_PARAM_QUALITY, 1);
        const std::string chunk(1 << 20, '\0');
        uint8_t buf[65536];
        for (UINT i = 0; i <= ZU_MAX_DECOMPRESSED_OCTETS / chunk.size(); ++i) {
            const uint8_t* in = reinterpret_cast<const uint8_t*>(chunk.data());
            size_t availIn = chunk.size();
            const bool last = i == ZU_MAX_DECOMPRESSED_OCTETS / chunk.size();
            do {
                uint8_t* out = buf;
                size_t availOut = sizeof buf;
                BrotliEncoderCompressStream(enc, last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS, &availIn,
                                            &in, &availOut, &out, nullptr);
                bomb.append(reinterpret_cast<char*>(buf), sizeof buf - availOut);
            } while (availIn != 0 || BrotliEncoderHasMoreOutput(enc) || (last && !BrotliEncoderIsFinished(enc)));
        }
        BrotliEncoderDestroyInstance(enc);
    }
    EXPECT_EQ(BrotliDecompress(Oct(bomb), unpacked, nullptr), 0);
    EXPECT_EQ(unpacked.GetLengthInBytes(), 0u);
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: BrotliDecompress(), total_out >").size(), 1u);
    }
}

TEST(Compression, ZlibBombStopsAtTheLimit)
{
    z_stream d;
    ASSERT_EQ(ZlibCompress_Begin(d, 0, nullptr, nullptr, 0, 0, 0), 1);
    const std::string chunk(1 << 20, '\0');
    std::string bomb;
    CZuOctetString part;
    for (UINT i = 0; i <= ZU_MAX_DECOMPRESSED_OCTETS / chunk.size(); ++i) {
        ASSERT_EQ(ZlibCompress_Block(d, Oct(chunk), part, 0), 1);
        bomb += Str(part);
    }
    ZlibCompress_End(d, nullptr, 0);
    CZuOctetString out;
    EXPECT_EQ(ZlibDecompress(0, Oct(bomb), out, nullptr, nullptr), 0);
    EXPECT_EQ(out.GetLengthInBytes(), 0u);
}

TEST(Compression, BrotliTruncatedAndGarbageFail)
{
    const std::string text = Sample(5000, 9);
    CZuOctetString packed, out;
    ASSERT_EQ(BrotliCompress(Oct(text), packed, 0), 1);
    const std::string cut = Str(packed).substr(0, packed.GetLengthInBytes() / 2);
    EXPECT_EQ(BrotliDecompress(Oct(cut), out, nullptr), 0);
    EXPECT_EQ(BrotliDecompress(Oct(std::string(40, '\xff')), out, nullptr), 0);
    EXPECT_EQ(out.GetLengthInBytes(), 0u);
}

TEST(Compression, BrotliHeaderWindowBits)
{
    struct Case
    {
        std::vector<BYTE> head;
        int32_t bits;
    } cases[] = {{{0x00}, 16},       {{0x0B}, 22},      {{0x0F}, 24}, {{0x01, 0x00}, 17}, {{0x21}, 10}, {{0x71}, 15},
                 {{0x11, 0x1E}, 30}, {{0x91, 0x1E}, 0}, {{}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(fieldtypes::BrotliStreamWindowBits(c.head.data(), c.head.size()), c.bits);
}

// Against independent implementations.
TEST(CompressionOracle, PythonZlibAndGzipBothWays)
{
    if (!HavePython("zlib, gzip")) GTEST_SKIP() << "python3 missing";
    const std::string text = Sample(70000, 11);
    // Ours -> Python.
    for (const char* mode : {"zlib", "gzip"}) {
        CZuOctetString packed;
        ASSERT_EQ(ZlibCompress(std::string(mode) == "gzip", Oct(text), packed, nullptr, "n", 0, 3, 0), 1);
        std::string out;
        const std::string code =
            std::string("import sys,zlib,gzip;d=sys.stdin.buffer.read();sys.stdout.buffer.write(") +
            (std::string(mode) == "gzip" ? "gzip.decompress(d))" : "zlib.decompress(d))");
        ASSERT_EQ(ZuTestRunTool(kPython, {"-c", code}, Str(packed), out), 0) << mode;
        EXPECT_EQ(out, text);
    }
    // Python -> ours.
    std::string zl, gz;
    ASSERT_EQ(ZuTestRunTool(kPython,
                            {"-c", "import sys,zlib;sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read(),9))"},
                            text, zl),
              0);
    ASSERT_EQ(ZuTestRunTool(kPython,
                            {"-c", "import sys,gzip;sys.stdout.buffer.write(gzip.compress(sys.stdin.buffer.read()))"},
                            text, gz),
              0);
    CZuOctetString out;
    ASSERT_EQ(ZlibDecompress(0, Oct(zl), out, nullptr, nullptr), 1);
    EXPECT_EQ(Str(out), text);
    ASSERT_EQ(ZlibDecompress(1, Oct(gz), out, nullptr, nullptr), 1);
    EXPECT_EQ(Str(out), text);
}

TEST(CompressionOracle, GzipToolLevelsAndExtraFlags)
{
    ZU_REQUIRE_TOOL("gzip");
    const std::string text = Sample(60000, 12);
    for (auto [level, xfl] : {std::pair<const char*, BYTE>{"-9", 2}, {"-1", 4}}) {
        std::string gz;
        ASSERT_EQ(ZuTestRunTool("gzip", {"-c", "-n", level}, text, gz), 0);
        BYTE gotXfl = 0, os = 0;
        CZuOctetString out;
        ASSERT_EQ(ZlibDecompress(1, Oct(gz), out, &gotXfl, &os), 1);
        EXPECT_EQ(Str(out), text);
        EXPECT_EQ(gotXfl, xfl) << level;
        // Ours with the same extra-flags byte: gzip reads it back.
        CZuOctetString ours;
        ASSERT_EQ(ZlibCompress(1, Oct(text), ours, nullptr, nullptr, xfl, 3, 0), 1);
        EXPECT_EQ(ours.GetOctetAt(8), xfl);
        std::string back;
        ASSERT_EQ(ZuTestRunTool("gzip", {"-d", "-c"}, Str(ours), back), 0);
        EXPECT_EQ(back, text);
    }
}

// Records sync-flushed by Python's zlib through one compressor, one of exactly 16384 octets,
// inflate through one stream of ours block by block.
TEST(CompressionOracle, PythonSyncFlushedRecords)
{
    if (!HavePython("zlib")) GTEST_SKIP() << "python3 missing";
    const char* code = "import sys,zlib,random\n"
                       "random.seed(3)\n"
                       "c=zlib.compressobj()\n"
                       "for n in (300,16384,16384,9000,1):\n"
                       "  d=bytes(random.choice(b'abcdefgh ') for _ in range(n))\n"
                       "  b=c.compress(d)+c.flush(zlib.Z_SYNC_FLUSH)\n"
                       "  print(d.hex(),b.hex())\n";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {"-c", code}, "", out), 0);
    auto unhex = [](const std::string& h) {
        std::string s;
        for (size_t i = 0; i + 1 < h.size(); i += 2)
            s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
        return s;
    };
    z_stream s;
    ASSERT_EQ(ZlibDecompress_Begin(s, 0, nullptr), 1);
    std::istringstream lines(out);
    std::string plainHex, packedHex;
    int n = 0;
    while (lines >> plainHex >> packedHex) {
        CZuOctetString got;
        ASSERT_EQ(ZlibDecompress_Block(s, Oct(unhex(packedHex)), got), 1) << "record " << n;
        EXPECT_EQ(Str(got), unhex(plainHex)) << "record " << n;
        ++n;
    }
    EXPECT_EQ(n, 5);
    EXPECT_EQ(ZlibDecompress_End(s, nullptr, nullptr, nullptr), 1);
}

TEST(CompressionOracle, BrotliToolAndPythonBothWays)
{
    ZU_REQUIRE_TOOL("brotli");
    if (!HavePython("brotli")) GTEST_SKIP() << "python3-brotli missing";
    const std::string text = Sample(120000, 13);
    const std::string zeros(2000000, 'a'); // ratio far above 64
    for (const std::string* t : {&text, &zeros}) {
        CZuOctetString ours, out;
        ASSERT_EQ(BrotliCompress(Oct(*t), ours, 0), 1);
        std::string back;
        ASSERT_EQ(ZuTestRunTool("brotli", {"-d", "-c"}, Str(ours), back), 0);
        EXPECT_EQ(back, *t);
        ASSERT_EQ(ZuTestRunTool(
                      kPython,
                      {"-c", "import sys,brotli;sys.stdout.buffer.write(brotli.decompress(sys.stdin.buffer.read()))"},
                      Str(ours), back),
                  0);
        EXPECT_EQ(back, *t);
        std::string theirs;
        ASSERT_EQ(ZuTestRunTool("brotli", {"-c", "-w", "19"}, *t, theirs), 0);
        BYTE wbits = 0;
        ASSERT_EQ(BrotliDecompress(Oct(theirs), out, &wbits), 1);
        EXPECT_EQ(Str(out), *t);
        EXPECT_EQ(wbits, 19);
        ASSERT_EQ(
            ZuTestRunTool(
                kPython,
                {"-c", "import sys,brotli;sys.stdout.buffer.write(brotli.compress(sys.stdin.buffer.read(),lgwin=12))"},
                *t, theirs),
            0);
        ASSERT_EQ(BrotliDecompress(Oct(theirs), out, &wbits), 1);
        EXPECT_EQ(Str(out), *t);
        EXPECT_EQ(wbits, 12);
    }
}

} // namespace
