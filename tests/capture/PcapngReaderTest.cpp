#include "capture/readers/PcapngReader.h"

#include "CaptureFileWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

struct Packet
{
    uint32_t iface, seconds, ns, caplen, origlen, link;
    std::string data, comment;
    int32_t commentLength;
    bool hasOptions;
    bool operator==(const Packet&) const = default;
};

struct ReadResult
{
    std::vector<Packet> packets;
    std::string error;
    pcapng_file_info info;
};

class PcapngReaderTest : public TempFolderTest
{
protected:
    ReadResult Read(const std::string& bytes, uint32_t capacity = 65536, uint16_t commentCapacity = 256)
    {
        Write("f.pcapng", bytes);
        ReadResult r;
        char error[zu_pcapng::errorBufferSize] = {};
        pcapng_handle* h = pcapng_open(P("f.pcapng").c_str(), error, &r.info);
        if (!h) {
            r.error = error;
            return r;
        }
        std::vector<uint8_t> buffer(capacity);
        std::vector<char> comment(commentCapacity);
        for (;;) {
            pcapng_packet_info pi;
            pi.comment = comment.data();
            pi.comment_capacity = commentCapacity;
            std::unique_ptr<pcapng_option_list> options;
            if (pcapng_read_packet(h, &pi, buffer.data(), capacity, &options) != 1) break;
            const size_t n = std::min<size_t>(pi.captured_length, capacity);
            r.packets.push_back({pi.interface_id, pi.seconds, pi.nanoseconds, pi.captured_length, pi.original_length,
                                 pi.link_type, std::string(buffer.begin(), buffer.begin() + static_cast<long>(n)),
                                 pi.comment
                                     ? std::string(pi.comment, std::min<size_t>(pi.comment_length, commentCapacity))
                                     : std::string(),
                                 pi.comment_length, options != nullptr});
        }
        r.error = pcapng_last_error(h).GetString();
        pcapng_close(h, false);
        return r;
    }
};

// A file with every kind of block, written in the given byte order.
CTestPcapng Sample(bool big)
{
    CTestPcapng f(big);
    f.Shb({{4, "test writer"}})
        .Idb(1, 65535, {{2, "lo"}, {9, std::string(1, '\x09')}})
        .Dsb(zu_pcapng::secretsTLSKeyLog, "CLIENT_RANDOM 00 11\n")
        .Idb(101, 1500)
        .Nrb({{1, std::string("\x7f\x00\x00\x01localhost\0", 14)}}, true)
        .Epb(0, 1700000000123456789ull, "abcdef", 60, {{1, "first"}})
        .Isb(1, 5000000, {{4, std::string(8, '\x01')}})
        .Epb(1, 1700000001000000ull, "xyz", 0, {{1, "second"}, {2, std::string(4, '\0')}})
        .Opb(0, 1700000002000000000ull, "obsolete")
        .Nrb({{1, std::string("\x0a\x00\x00\x01host\0", 9)}}, false)
        .Spb(100, "simple packet data")
        .Custom(0x40000BAD, "custom body");
    return f;
}

TEST_F(PcapngReaderTest, BigEndianTwinGivesTheSamePacketsAndInterfaces)
{
    const ReadResult little = Read(Sample(false).Bytes());
    const ReadResult big = Read(Sample(true).Bytes());
    ASSERT_EQ("", little.error);
    ASSERT_EQ(4u, little.packets.size());
    EXPECT_EQ(little.packets, big.packets);
    EXPECT_FALSE(little.info.byte_swapped);
    EXPECT_TRUE(big.info.byte_swapped);
    for (const ReadResult* r : {&little, &big}) {
        ASSERT_EQ(2, r->info.interfaces.GetSize());
        EXPECT_EQ(1, r->info.interfaces[0].link_type);
        EXPECT_EQ(1000000000u, r->info.interfaces[0].resolution);
        EXPECT_EQ(101, r->info.interfaces[1].link_type);
        EXPECT_EQ(1500u, r->info.interfaces[1].snapshot_length);
        EXPECT_TRUE(r->info.interfaces[1].statistics_present);
        EXPECT_EQ(5u, r->info.interfaces[1].statistics_seconds);
        EXPECT_TRUE(r->info.section_length_unspecified);
        EXPECT_EQ(1u, r->info.secrets_count);
        EXPECT_EQ("CLIENT_RANDOM 00 11\n", std::string(r->info.secrets[0].data.begin(), r->info.secrets[0].data.end()));
        EXPECT_TRUE(r->info.secrets_after_interface);
        ASSERT_EQ(2, r->info.name_resolution.GetSize());
        EXPECT_TRUE(r->info.name_resolution_among_packets);
        // The second block had no end record: one is appended.
        const auto& records = r->info.name_resolution[1].records;
        ASSERT_EQ(2, records.GetSize());
        EXPECT_EQ(0, records[1].record_type);
        EXPECT_EQ(9, records[0].value_length);
    }
    const Packet& first = little.packets[0];
    EXPECT_EQ(1700000000u, first.seconds);
    EXPECT_EQ(123456789u, first.ns);
    EXPECT_EQ(6u, first.caplen);
    EXPECT_EQ(60u, first.origlen);
    EXPECT_EQ("first", first.comment);
    EXPECT_FALSE(first.hasOptions); // a comment alone is no option list
    EXPECT_TRUE(little.packets[1].hasOptions);
    EXPECT_EQ(101u, little.packets[1].link);
    // The obsolete packet block on interface 0 (nanoseconds).
    EXPECT_EQ(1700000002u, little.packets[2].seconds);
    EXPECT_EQ("obsolete", little.packets[2].data);
    // The simple packet: interface 0, time 0, captured length limited to its data.
    const Packet& simple = little.packets[3];
    EXPECT_EQ(0u, simple.iface);
    EXPECT_EQ(0u, simple.seconds);
    EXPECT_EQ(0u, simple.ns);
    EXPECT_EQ(100u, simple.origlen);
    EXPECT_EQ(20u, simple.caplen); // the 18 data bytes padded to 20 are all the block holds
    EXPECT_EQ(1u, simple.link);
    EXPECT_EQ(-1, simple.commentLength);
}

TEST_F(PcapngReaderTest, TimeResolutions)
{
    struct Case
    {
        uint8_t tsresol;
        uint64_t units;
        uint64_t resolution;
        uint32_t seconds, ns;
    } cases[] = {
        {9, 1234567890123456789ull, 1000000000ull, 1234567890u, 123456789u},
        {6, 1500000ull, 1000000ull, 1u, 500000000u},
        {0x86, 65, 64, 1u, 15625000u},
        {0x80 | 10, 1024 * 3 + 1, 1024, 3u, 976562u},
        {19, 10000000000000000000ull, 10000000000000000000ull, 1u, 0u},
        {20, 5, zu_pcapng::invalidResolution, 0u, 0u},
        {0xC0, 5, zu_pcapng::invalidResolution, 0u, 0u},
        {0xBF, UINT64_MAX, 1ull << 63, 1u, 999999999u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tsresol));
        CTestPcapng f;
        f.Shb().Idb(1, 65535, {{9, std::string(1, static_cast<char>(c.tsresol))}}).Epb(0, c.units, "x");
        const ReadResult r = Read(f.Bytes());
        ASSERT_EQ(1u, r.packets.size());
        EXPECT_EQ(c.resolution, r.info.interfaces[0].resolution);
        EXPECT_EQ(c.seconds, r.packets[0].seconds);
        EXPECT_EQ(c.ns, r.packets[0].ns);
    }
    // Exact at the largest resolution.
    pcapng_file_info info;
    light_pcapng_iface_info iface;
    iface.resolution = UINT64_MAX;
    info.interfaces.Add(iface);
    uint32_t s = 0, ns = 0;
    pcapng_time_of(0xFFFFFFFF, 0xFFFFFFFE, info, 0, s, ns);
    EXPECT_EQ(0u, s);
    EXPECT_EQ(999999999u, ns);
    pcapng_time_of(0, 1500000, info, 7, s, ns); // unknown interface: microseconds
    EXPECT_EQ(1u, s);
    EXPECT_EQ(500000000u, ns);
}

TEST_F(PcapngReaderTest, CommentCutToCapacityWithFullLength)
{
    CTestPcapng f;
    f.Shb().Idb(1).Epb(0, 1, "x", 0, {{1, std::string(40, 'c')}});
    const ReadResult r = Read(f.Bytes(), 65536, 16);
    ASSERT_EQ(1u, r.packets.size());
    EXPECT_EQ(40, r.packets[0].commentLength);
    EXPECT_EQ(std::string(16, 'c'), r.packets[0].comment);
}

TEST_F(PcapngReaderTest, InterfacesAfterTheHeaderBlocksAreSkipped)
{
    CTestPcapng f;
    f.Shb().Custom(0x40000001, "first other block").Idb(1, 65535, {{9, std::string(1, '\x09')}}).Epb(0, 2500000, "a");
    const ReadResult r = Read(f.Bytes());
    ASSERT_EQ(1u, r.packets.size());
    EXPECT_EQ(0, r.info.interfaces.GetSize());
    EXPECT_EQ(0u, r.packets[0].link);
    EXPECT_EQ(2u, r.packets[0].seconds); // microseconds for an unknown interface
    EXPECT_EQ(500000000u, r.packets[0].ns);
}

TEST_F(PcapngReaderTest, SecretsAfterAnInterfaceAndAtMost64)
{
    CTestPcapng f;
    f.Shb().Idb(1);
    for (int i = 0; i < 70; ++i)
        f.Dsb(zu_pcapng::secretsTLSKeyLog, "k" + std::to_string(i));
    f.Epb(0, 1, "x");
    const ReadResult r = Read(f.Bytes());
    EXPECT_EQ(64u, r.info.secrets_count);
    EXPECT_TRUE(r.info.secrets_after_interface);
    EXPECT_EQ("k63", std::string(r.info.secrets[63].data.begin(), r.info.secrets[63].data.end()));
}

TEST_F(PcapngReaderTest, OpenFailures)
{
    EXPECT_EQ("failed to read SHB", Read("").error);
    CTestPcapng notShb;
    notShb.Idb(1);
    EXPECT_EQ("first block is not SHB", Read(notShb.Bytes()).error);
    char error[zu_pcapng::errorBufferSize] = {};
    EXPECT_EQ(nullptr, pcapng_open(P("missing.pcapng").c_str(), error, nullptr));
    EXPECT_STREQ("No such file or directory", error);
}

// Damaged blocks end the stream with the byte offset; the packets before them are kept.
TEST_F(PcapngReaderTest, DamagedBlocksEndTheStreamWithTheirOffset)
{
    CTestPcapng head;
    head.Shb().Idb(1).Epb(0, 1, "good packet");
    const size_t offset = head.Size();
    const std::string at = "byte offset " + std::to_string(offset);
    struct Case
    {
        const char* name;
        std::string tail;
        std::string error;
    };
    CTestPcapng w; // encodes numbers only
    const std::vector<Case> cases = {
        {"length below 12", w.U32(6) + w.U32(8), "damaged block at " + at + ": total length 8 outside 12 to 16777216"},
        {"length above 16 MiB", w.U32(6) + w.U32(0x1000004),
         "damaged block at " + at + ": total length 16777220 outside 12 to 16777216"},
        {"length not a multiple of 4", w.U32(6) + w.U32(30) + std::string(22, '\0'),
         "damaged block at " + at + ": total length 30 is not a multiple of 4"},
        {"captured length beyond the block",
         w.U32(6) + w.U32(36) + w.U32(0) + w.U32(0) + w.U32(0) + w.U32(1000) + w.U32(1000) + w.U32(36),
         "damaged block at " + at + ": captured length 1000 reaches past the block"},
        {"huge captured length",
         w.U32(6) + w.U32(36) + w.U32(0) + w.U32(0) + w.U32(0) + w.U32(0xFFFFFFFF) + w.U32(4) + w.U32(36),
         "damaged block at " + at + ": captured length 4294967295 reaches past the block"},
        {"fixed part missing", w.U32(6) + w.U32(16) + w.U32(0) + w.U32(16),
         "damaged block at " + at + ": body shorter than the fixed part of its type"},
        {"name record beyond the block", w.U32(4) + w.U32(20) + w.U16(1) + w.U16(200) + w.U32(0) + w.U32(20),
         "damaged block at " + at + ": name-resolution record reaches past the block"},
        {"secrets beyond the block", w.U32(10) + w.U32(24) + w.U32(1) + w.U32(64) + w.U32(0) + w.U32(24),
         "damaged block at " + at + ": secrets length 64 reaches past the block"},
        {"file cut in the header", w.U32(6) + w.U16(0), "the file ends inside the block header at " + at},
        {"file cut in the block", w.U32(6) + w.U32(64) + std::string(20, '\0'),
         "the file ends inside the block at " + at},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Blocks after the damaged one are never reached (a cut file has none).
        const bool cut = c.error.rfind("the file ends", 0) == 0;
        const ReadResult r = Read(head.Bytes() + c.tail + (cut ? "" : CTestPcapng().Epb(0, 2, "never read").Bytes()));
        ASSERT_EQ(1u, r.packets.size());
        EXPECT_EQ("good packet", r.packets[0].data);
        EXPECT_EQ(c.error, r.error);
    }
}

TEST_F(PcapngReaderTest, PacketLongerThanTheCapacityIsCut)
{
    CTestPcapng f;
    f.Shb().Idb(1).Epb(0, 1, std::string(100, 'p')).Epb(0, 2, "next");
    const ReadResult r = Read(f.Bytes(), 10);
    ASSERT_EQ(2u, r.packets.size());
    EXPECT_EQ(100u, r.packets[0].caplen); // the block's length; the caller uses at most its capacity
    EXPECT_EQ(std::string(10, 'p'), r.packets[0].data);
    EXPECT_EQ("next", r.packets[1].data);
}

TEST_F(PcapngReaderTest, OptionsFlattenBackToTheFileEncoding)
{
    for (bool big : {false, true}) {
        CTestPcapng f(big);
        f.Shb().Idb(1).Epb(0, 1, "x", 0, {{1, "hello"}, {2, std::string("\x00\x00\x00\x01", 4)}, {0x8001, "abc"}});
        Write("o.pcapng", f.Bytes());
        char error[zu_pcapng::errorBufferSize] = {};
        pcapng_handle* h = pcapng_open(P("o.pcapng").c_str(), error, nullptr);
        ASSERT_NE(nullptr, h);
        pcapng_packet_info pi;
        uint8_t b[16];
        std::unique_ptr<pcapng_option_list> options;
        ASSERT_EQ(1, pcapng_read_packet(h, &pi, b, sizeof b, &options));
        ASSERT_TRUE(options);
        ASSERT_EQ(4u, options->size()); // the end of options is kept
        const std::vector<uint8_t> flat = pcapng_flatten_options(*options, big);
        const std::string expected = f.U16(1) + f.U16(5) + std::string("hello\0\0\0", 8) + f.U16(2) + f.U16(4) +
                                     std::string("\x00\x00\x00\x01", 4) + f.U16(0x8001) + f.U16(3) +
                                     std::string("abc\0", 4) + f.U32(0);
        EXPECT_EQ(expected, std::string(flat.begin(), flat.end()));
        EXPECT_EQ(0, pcapng_read_packet(h, &pi, b, sizeof b, nullptr));
        EXPECT_EQ("", std::string(pcapng_last_error(h).GetString()));
        pcapng_close(h, true);
    }
}

TEST_F(PcapngReaderTest, FileInfoCopiesDeepAndLinkTypeOfUnknownInterface)
{
    const ReadResult r = Read(Sample(false).Bytes());
    pcapng_file_info copy;
    pcapng_file_info_copy(copy, r.info);
    EXPECT_EQ(2, copy.interfaces.GetSize());
    EXPECT_EQ(r.info.name_resolution[0].records[0].value, copy.name_resolution[0].records[0].value);
    EXPECT_EQ(101, pcapng_link_type_of(copy, 1));
    EXPECT_EQ(-1, pcapng_link_type_of(copy, 2));
    pcapng_file_info_clear(copy);
    EXPECT_EQ(0, copy.major_version);
    pcapng_file_info_destroy(copy);
    EXPECT_EQ(0, copy.interfaces.GetSize());
    EXPECT_EQ(0u, copy.secrets_count);
}

TEST_F(PcapngReaderTest, ReadBlockKeepsBodiesAndOptions)
{
    Write("b.pcapng", Sample(true).Bytes());
    std::FILE* file = std::fopen(P("b.pcapng").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    std::unique_ptr<pcapng_block> shb = pcapng_read_block(file, nullptr, 0);
    ASSERT_TRUE(shb);
    EXPECT_EQ(zu_pcapng::blockSectionHeader, shb->type);
    EXPECT_EQ(zu_pcapng::byteOrderMagicSwapped, shb->magic); // as read
    EXPECT_EQ(-1, shb->section_length);
    const pcapng_option* shbHardware = pcapng_find_option(*shb, 4);
    ASSERT_NE(nullptr, shbHardware);
    EXPECT_EQ(11, shbHardware->length);
    EXPECT_EQ(12u, shbHardware->value.size()); // padded
    const bool swap = true;
    std::unique_ptr<pcapng_block> idb = pcapng_read_block(file, &swap, shb->total_length);
    ASSERT_TRUE(idb);
    EXPECT_EQ(1, idb->link_type);
    EXPECT_EQ(65535u, idb->snapshot_length);
    idb->next = std::move(shb);
    pcapng_free_block(std::move(idb));
    std::fclose(file);
}

} // namespace
