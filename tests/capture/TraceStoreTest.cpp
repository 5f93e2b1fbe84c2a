// The trace store: blocks of 100 messages with call markers among them, the section 2 block
// table, reading messages back by number, the call index and records, the store's private
// folder and files, deletion on every path and the sweep of folders left by dead processes.
#include "capture/store/TraceStore.h"
#include "capture/parser/MsgHeader.h"
#include "platform/Exceptions.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<BYTE> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32At(const std::vector<BYTE>& b, size_t at)
{
    return zu_msg_header::U32(b.data() + at, 0);
}

// A frame message whose raw bytes carry its index, at the time seconds.nanoseconds.
void MakeFrame(stock_msg& m, int index, uint32_t seconds = 1000, uint32_t nanos = 0)
{
    m.m_Header[0] = 56;
    std::vector<BYTE> raw(20 + index % 7, static_cast<BYTE>(index));
    raw[0] = static_cast<BYTE>(index >> 8);
    ASSERT_TRUE(m.SetRaw(raw.data(), static_cast<int>(raw.size()), true));
    m.Set32(zu_msg_header::timeSeconds, static_cast<int32_t>(seconds));
    m.Set32(zu_msg_header::timeNanoseconds, static_cast<int32_t>(nanos));
}

void StoreFrames(CTraceStore& store, int count)
{
    for (int i = 0; i < count; ++i) {
        stock_msg m;
        MakeFrame(m, i, 1000 + i);
        store.StoreRecord(m);
    }
}

class TraceStoreTest : public TempFolderTest
{
protected:
    std::string Ocap() const { return P("t.ocap"); }
    bool Image(CTraceStoreImage& image) const
    {
        const std::vector<BYTE> bytes = FileBytes(Ocap());
        return ZuReadTraceStoreImage(bytes.data(), bytes.size(), image);
    }
    // With MARLOWIN_STORE_SEEDS set, the image goes there as a seed of the store reader's fuzz
    // target.
    void SaveSeed(const std::string& name) const
    {
        if (const char* dir = std::getenv("MARLOWIN_STORE_SEEDS"))
            fs::copy_file(Ocap(), std::string(dir) + "/" + name, fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        CTraceStore::SetWideOffsetLimitForTest(0xFFFFFFFFull);
        CTraceStore::SetBlockRoomForTest(CTraceStore::kBlockBudget);
        TempFolderTest::TearDown();
    }
};

// A call opened and maybe closed by its markers (the call is made with new and counted).
struct CCallOf
{
    stock_call* call = new stock_call;
    CCallOf() { call->AddRef(); }
    ~CCallOf() { stock_call::Release(call); }
    void Mark(CTraceStore& store, bool end) const
    {
        stock_msg* marker = stock_msg::MakeCallMarker(*call, end);
        marker->AddCall(call);
        store.StoreRecord(*marker);
        delete marker;
    }
};

} // namespace

TEST_F(TraceStoreTest, TwoHundredFiftyMessagesMakeThreeBlocksAndFourOffsets)
{
    CTraceStore store;
    ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
    CCallOf call;
    call.Mark(store, false); // a marker among the messages does not count toward the 100
    StoreFrames(store, 250);
    store.WriteTail(CDecodingSettings::GetTemplate());

    SaveSeed("store-250");
    CTraceStoreImage image;
    ASSERT_TRUE(Image(image));
    EXPECT_EQ(CLogDescriptor::kVersion, image.m_Version);
    ASSERT_EQ(4u, image.m_Offsets.size());
    EXPECT_EQ(0u, image.m_Offsets[0]);
    EXPECT_LT(image.m_Offsets[0], image.m_Offsets[1]);
    EXPECT_LT(image.m_Offsets[1], image.m_Offsets[2]);
    EXPECT_LT(image.m_Offsets[2], image.m_Offsets[3]);
    EXPECT_EQ(store.GetDescriptor()->GetSection1Length(), image.m_Offsets[3]);
    EXPECT_EQ(image.m_Fields.m_Section1Length, image.m_Offsets[3]);
    EXPECT_EQ(250u, image.m_Messages);
    EXPECT_EQ(1u, image.m_Markers);
    EXPECT_EQ(250u, image.m_Fields.m_Kept);
    EXPECT_EQ(251u, image.m_Fields.m_Records);
    EXPECT_EQ(250u, store.GetMessageCount());

    // The header: marker, version, section 1 from 40, section 2 right after it.
    const std::vector<BYTE> bytes = FileBytes(Ocap());
    EXPECT_EQ(0xFFu, bytes[0]);
    EXPECT_EQ(0xFFu, bytes[1]);
    EXPECT_EQ(40u, U32At(bytes, 8));
    EXPECT_EQ(40u + image.m_Offsets[3], U32At(bytes, 24));
    EXPECT_EQ(bytes.size(), U32At(bytes, 24) + U32At(bytes, 32));
}

TEST_F(TraceStoreTest, ReadingMessagesByNumber)
{
    CTraceStore store;
    ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
    StoreFrames(store, 250);
    const struct
    {
        int32_t number;
        bool found;
    } cases[] = {{0, true}, {99, true}, {100, true}, {199, true}, {249, true}, {250, false}, {-1, false}};
    // Before the tail the last 50 messages are in the block being built; after it all are on disk.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            stock_msg out;
            ASSERT_EQ(c.found, store.ReadMessage(c.number, out)) << c.number << " pass " << pass;
            if (!c.found) continue;
            stock_msg expected;
            MakeFrame(expected, c.number);
            EXPECT_EQ(expected.GetRaw(), out.GetRaw()) << c.number;
            EXPECT_EQ(c.number, out.GetMessageNumber());
            EXPECT_EQ(c.number + 1, out.Get32(zu_msg_header::frameNumber));
            EXPECT_EQ(1000 + c.number, out.Get32(zu_msg_header::timeSeconds));
        }
        store.WriteTail(CDecodingSettings::GetTemplate());
    }
}

TEST_F(TraceStoreTest, TimeSincePreviousMessage)
{
    CTraceStore store;
    ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
    CCallOf call;
    const struct
    {
        bool marker;
        uint32_t seconds, nanos;
        int32_t deltaS, deltaNs;
    } cases[] = {
        {false, 10, 700000000, -1, -1},                                                // no previous message
        {false, 11, 200000000, 0, 500000000}, {true, 0, 0, -1, -1},                    // a marker has none
        {false, 11, 200000000, 0, 0},         {false, 0xFFFFFFFF, 0xFFFFFFFF, -1, -1}, // a message without time
        {false, 14, 200000001, 3, 1},
    };
    int number = 0;
    for (const auto& c : cases) {
        if (c.marker) {
            call.Mark(store, false);
            continue;
        }
        stock_msg m;
        MakeFrame(m, number, c.seconds, c.nanos);
        store.StoreRecord(m);
        stock_msg out;
        ASSERT_TRUE(store.ReadMessage(number++, out));
        EXPECT_EQ(c.deltaS, out.Get32(zu_msg_header::secondTime)) << c.seconds;
        EXPECT_EQ(c.deltaNs, out.Get32(zu_msg_header::secondTime + 4)) << c.seconds;
    }
}

TEST_F(TraceStoreTest, CallIndexAndRecords)
{
    CTraceStore store;
    ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
    CCallOf closed, open;
    closed.Mark(store, false);
    open.Mark(store, false);
    stock_msg m;
    MakeFrame(m, 0);
    m.AddCall(closed.call);
    store.StoreRecord(m);
    closed.Mark(store, true);
    EXPECT_FALSE(closed.call->m_Listed);
    store.WriteTail(CDecodingSettings::GetTemplate());
    store.GetCallFiles().Close();

    const std::vector<BYTE> cdx = FileBytes(P("t.cdx"));
    ASSERT_EQ(8u, cdx.size());
    EXPECT_EQ(0u, U32At(cdx, 0));          // the closed call's record at the start of .cdr
    EXPECT_EQ(0xFFFFFFFFu, U32At(cdx, 4)); // the call never closed has none
    const std::vector<BYTE> cdr = FileBytes(P("t.cdr"));
    const size_t number = 4 + 169 + 9 + 40 + 40 + 89;
    ASSERT_GT(cdr.size(), number + 12);
    EXPECT_EQ(CTraceCallFiles::kRecordVersion, U32At(cdr, 0));
    EXPECT_EQ(0u, U32At(cdr, number));     // call number
    EXPECT_EQ(1u, U32At(cdr, number + 4)); // one message
    EXPECT_EQ(0u, U32At(cdr, number + 8)); // message 0
}

TEST_F(TraceStoreTest, WideOffsetsPastTheLimit)
{
    for (const uint64_t limit : {uint64_t{0xFFFFFFFF}, uint64_t{100}}) {
        CTraceStore::SetWideOffsetLimitForTest(limit);
        {
            CTraceStore store;
            ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
            StoreFrames(store, 150);
            store.WriteTail(CDecodingSettings::GetTemplate());
            SaveSeed(limit == 100 ? "store-wide" : "store-150");
            CTraceStoreImage image;
            ASSERT_TRUE(Image(image)) << limit;
            EXPECT_EQ(limit == 100 ? CLogDescriptor::kVersionWide : CLogDescriptor::kVersion, image.m_Version);
            ASSERT_EQ(3u, image.m_Offsets.size());
            EXPECT_EQ(150u, image.m_Messages);
            stock_msg out;
            EXPECT_TRUE(store.ReadMessage(120, out));
        }
        EXPECT_FALSE(fs::exists(Ocap())); // the store's destructor deletes its files
    }
}

TEST_F(TraceStoreTest, BlockBufferGrowsAsItFillsAndRecordsStayInTheirBudget)
{
    CTraceStore store;
    ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
    StoreFrames(store, 3);
    EXPECT_LT(store.GetBlockCapacity(), size_t{1} << 20);
    // Snapshots far past a record's budget are left out, the raw bytes and codes stay.
    stock_msg big;
    MakeFrame(big, 3);
    big.m_Reass.assign(3 << 20, 0xAB);
    big.m_Block2.assign(1 << 20, 0xCD);
    store.StoreRecord(big);
    EXPECT_LE(store.GetBlockCapacity(), size_t{8} << 20);
    stock_msg out;
    ASSERT_TRUE(store.ReadMessage(3, out));
    EXPECT_EQ(big.GetRaw(), out.GetRaw());
    EXPECT_NE(0u, out.GetOmitted());
    EXPECT_LE(big.ToFlat().size(), CTraceStore::kRecordBudget);
}

TEST_F(TraceStoreTest, ClosingDeletesTheFilesAndTheTmpNames)
{
    CTraceStore never;
    never.CloseStore(true); // never opened: nothing happens

    for (const bool del : {false, true}) {
        CTraceStore store;
        ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
        StoreFrames(store, 5);
        store.WriteTail(CDecodingSettings::GetTemplate());
        for (const char* tmp : {"t.ocap.tmp", "t.cdx.tmp", "t.cdr.tmp"})
            Write(tmp, "x");
        store.CloseStore(del);
        for (const char* tmp : {"t.ocap.tmp", "t.cdx.tmp", "t.cdr.tmp"})
            EXPECT_FALSE(fs::exists(P(tmp))) << tmp;
        for (const char* name : {"t.ocap", "t.cdx", "t.cdr"})
            EXPECT_EQ(!del, fs::exists(P(name))) << name << " delete " << del;
        for (const char* name : {"t.ocap", "t.cdx", "t.cdr"})
            fs::remove(P(name));
    }
}

TEST_F(TraceStoreTest, FilesArePrivateAndNeverReplaceWhatExists)
{
    {
        CTraceStore store;
        ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
        for (const char* name : {"t.ocap", "t.cdx", "t.cdr"}) {
            struct stat st;
            ASSERT_EQ(0, stat(P(name).c_str(), &st));
            EXPECT_EQ(0600u, st.st_mode & 0777) << name;
        }
    }
    // A name that exists (a file, or a link planted to another file) fails the store and
    // leaves nothing behind; the planted target is untouched.
    Write("victim", "keep");
    const char* cases[] = {"t.ocap", "t.cdx", "t.cdr"};
    for (const char* planted : cases) {
        fs::create_symlink(P("victim"), P(planted));
        CTraceStore store;
        EXPECT_FALSE(store.CreateStore(Ocap().c_str())) << planted;
        EXPECT_EQ(std::string("Unable to open ") + Ocap(), static_cast<const char*>(store.GetError()));
        for (const char* name : cases)
            EXPECT_EQ(name == std::string(planted), fs::is_symlink(P(name))) << planted << " " << name;
        fs::remove(P(planted));
        const std::vector<BYTE> victim = FileBytes(P("victim"));
        EXPECT_EQ("keep", std::string(victim.begin(), victim.end()));
    }
}

TEST_F(TraceStoreTest, DescriptorRefusesSectionsOutOfOrder)
{
    const struct
    {
        const char* name;
        void (*misuse)(CLogDescriptor&, CStoreFile&, CStoreFile&);
    } cases[] = {
        {"section 1 begun twice", [](CLogDescriptor& d, CStoreFile&, CStoreFile&) { d.BeginSection1(); }},
        {"section 2 ended unbegun", [](CLogDescriptor& d, CStoreFile&, CStoreFile&) { d.EndSection2(); }},
        {"seek through another file", [](CLogDescriptor& d, CStoreFile&, CStoreFile& other) { d.Seek(other, 0, 0); }},
        {"section 2 begun twice",
         [](CLogDescriptor& d, CStoreFile& f, CStoreFile&) {
             f.Write("abcd", 4);
             d.EndSection1();
             d.BeginSection2();
             d.BeginSection2();
         }},
    };
    for (const auto& c : cases) {
        CStoreFile file, other;
        ASSERT_TRUE(file.Create(P("d.ocap").c_str()));
        ASSERT_TRUE(other.Create(P("o.ocap").c_str()));
        CLogDescriptor d(file);
        d.BeginSection1();
        EXPECT_THROW(c.misuse(d, file, other), CFileException) << c.name;
        file.Close();
        other.Close();
        fs::remove(P("d.ocap"));
        fs::remove(P("o.ocap"));
    }
}

// An image with the header, the settings and trace fields of a written one, and the given
// section 1 and block table (4-octet offsets), section 2 right after section 1 and nothing after.
std::vector<BYTE> ImageWith(const std::vector<BYTE>& written, const std::vector<BYTE>& section1,
                            const std::vector<uint32_t>& offsets)
{
    const size_t s2 = U32At(written, 24), s2len = U32At(written, 32);
    // Section 2 ends with the block count, the offsets and a zero word: find the count of the
    // written image's table (at least one block; its first offset is 0).
    size_t count = 1;
    while (U32At(written, s2 + s2len - 4 - 4 * (count + 1) - 4) != count) {
        ++count;
        if (4 * (count + 2) > s2len) return {};
    }
    std::vector<BYTE> out(written.begin(), written.begin() + 40);
    out.insert(out.end(), section1.begin(), section1.end());
    const size_t prefix = s2len - 4 - 4 * (count + 1) - 4;
    out.insert(out.end(), written.begin() + static_cast<std::ptrdiff_t>(s2),
               written.begin() + static_cast<std::ptrdiff_t>(s2 + prefix));
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    put32(static_cast<uint32_t>(offsets.size() - 1));
    for (uint32_t o : offsets)
        put32(o);
    put32(0);
    auto set64 = [&](size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    };
    set64(16, section1.size());
    set64(24, 40 + section1.size());
    set64(32, out.size() - 40 - section1.size());
    return out;
}

// The block table is checked against section 1 before a block is read: an offset past section
// 1's end, or one below the offset before it, refuses the image even when the table ends at the
// right length; the first record is cut after 100 of its octets, so reading a block that runs
// past section 1 would read far past the image.
TEST_F(TraceStoreTest, ImageWithBlocksOutsideSectionOneIsRefused)
{
    CTraceStore store;
    ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
    stock_msg big;
    big.m_Header[0] = 56;
    const std::vector<BYTE> raw(60000, 0x5A);
    ASSERT_TRUE(big.SetRaw(raw.data(), static_cast<int>(raw.size()), true));
    store.StoreRecord(big);
    StoreFrames(store, 3);
    store.WriteTail(CDecodingSettings::GetTemplate());
    const std::vector<BYTE> written = FileBytes(Ocap());
    CTraceStoreImage image;
    ASSERT_TRUE(ZuReadTraceStoreImage(written.data(), written.size(), image));
    ASSERT_EQ(2u, image.m_Offsets.size());
    const uint32_t s1len = static_cast<uint32_t>(image.m_Offsets[1]);
    const std::vector<BYTE> section1(written.begin() + 40, written.begin() + 40 + s1len);
    const std::vector<BYTE> rebuilt = ImageWith(written, section1, {0, s1len});
    ASSERT_FALSE(rebuilt.empty());
    ASSERT_TRUE(ZuReadTraceStoreImage(rebuilt.data(), rebuilt.size(), image)) << "the rebuilt image itself is sound";
    const std::vector<BYTE> cut(section1.begin(), section1.begin() + 100);

    const struct
    {
        const char* name;
        std::vector<BYTE> section1;
        std::vector<uint32_t> offsets;
    } cases[] = {
        {"a block past the end of section 1", cut, {0, 0xFFFFFFF0u, 100}},
        {"a block just past the end of section 1", cut, {0, 101, 100}},
        {"a block past the end of the image", cut, {0, 65535, 100}},
        {"offsets that go back", section1, {0, 200, 100, s1len}},
        {"a table that ends before section 1 does", section1, {0, 100}},
        {"a table that starts inside section 1", section1, {100, s1len}},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> bytes = ImageWith(written, c.section1, c.offsets);
        ASSERT_FALSE(bytes.empty()) << c.name;
        // An exact copy on the heap, so that a read past its end is caught.
        std::unique_ptr<BYTE[]> exact(new BYTE[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        CTraceStoreImage refused;
        EXPECT_FALSE(ZuReadTraceStoreImage(exact.get(), bytes.size(), refused)) << c.name;
    }
}

TEST_F(TraceStoreTest, BufferedFileMatchesAPlainByteModel)
{
    // Writes in place, across the disk end, inside the tail, across the tail's end, past it with
    // a gap, and longer than the tail; reads across every boundary.
    const struct
    {
        uint64_t at;
        size_t count;
    } writes[] = {{0, 100}, {50, 100}, {120, 10}, {140, 300}, {900, 5}, {10, 1000}, {1010, 700}, {1700, 3}};
    CStoreFile file;
    ASSERT_TRUE(file.Create(P("b.bin").c_str()));
    std::vector<BYTE> model;
    int fill = 1;
    for (const auto& w : writes) {
        std::vector<BYTE> data(w.count);
        for (auto& b : data)
            b = static_cast<BYTE>(fill++);
        file.Seek(w.at);
        file.Write(data.data(), data.size());
        if (model.size() < w.at + w.count) model.resize(w.at + w.count);
        std::copy(data.begin(), data.end(), model.begin() + static_cast<long>(w.at));
        ASSERT_EQ(model.size(), file.GetLength());
        for (uint64_t from : {uint64_t{0}, w.at / 2, w.at, model.size() - 1}) {
            std::vector<BYTE> got(model.size() + 10);
            file.Seek(from);
            const size_t n = file.Read(got.data(), got.size());
            ASSERT_EQ(model.size() - from, n);
            EXPECT_TRUE(
                std::equal(got.begin(), got.begin() + static_cast<long>(n), model.begin() + static_cast<long>(from)));
        }
    }
    file.Close();
    EXPECT_EQ(model, FileBytes(P("b.bin")));
}

TEST_F(TraceStoreTest, AppendsLeaveWholeTailBuffersOnDiskAndTheRestBuffered)
{
    // The store's files collect their appends 256 octets at a time.
    static_assert(CStoreFile::kTailSize == 256);
    {
        CStoreFile small;
        ASSERT_TRUE(small.Create(P("s.bin").c_str()));
        const std::vector<BYTE> bytes(255, 1);
        small.Write(bytes.data(), bytes.size());
        EXPECT_EQ(0u, fs::file_size(P("s.bin")));
        small.Seek(255);
        small.Write(bytes.data(), 1);
        EXPECT_EQ(256u, fs::file_size(P("s.bin")));
    }
    // Appends of every size around the tail's: the disk file always holds the whole buffers
    // written so far, the rest waits in the tail, and the bytes read back are the bytes written.
    const size_t tail = CStoreFile::kTailSize;
    const size_t appends[] = {1, tail - 1, tail, 2, tail + 1, 2 * tail, 3 * tail + 17, 0, 40 * tail - 3, tail - 5, 5};
    CStoreFile file;
    ASSERT_TRUE(file.Create(P("t.bin").c_str()));
    std::vector<BYTE> model;
    for (const size_t count : appends) {
        std::vector<BYTE> data(count);
        for (auto& b : data)
            b = static_cast<BYTE>(model.size() * 7 + (&b - data.data()) * 13 + 1);
        file.Seek(model.size());
        file.Write(data.data(), data.size());
        model.insert(model.end(), data.begin(), data.end());
        SCOPED_TRACE(count);
        ASSERT_EQ(model.size(), file.GetLength());
        EXPECT_EQ(model.size() / tail * tail, fs::file_size(P("t.bin")));
        std::vector<BYTE> got(model.size());
        file.Seek(0);
        ASSERT_EQ(model.size(), file.Read(got.data(), got.size()));
        EXPECT_EQ(model, got);
    }
    file.Close();
    EXPECT_EQ(model, FileBytes(P("t.bin")));
}

TEST_F(TraceStoreTest, RandomWritesReadsAndGrowthMatchAPlainByteModel)
{
    // Two thousand operations at places around the tail's size, the disk's end and the logical
    // end: writes in place, across both ends and past the end with a gap, growths, flushes and
    // reads of every length. The file always reads as the model and never keeps a whole tail
    // buffer unwritten.
    const size_t tail = CStoreFile::kTailSize;
    std::mt19937 random(20261228);
    const auto below = [&random](size_t n) { return static_cast<size_t>(random() % n); };
    CStoreFile file;
    ASSERT_TRUE(file.Create(P("r.bin").c_str()));
    std::vector<BYTE> model;
    int fill = 1;
    for (int step = 0; step < 2000; ++step) {
        SCOPED_TRACE(step);
        const size_t disk = static_cast<size_t>(fs::file_size(P("r.bin")));
        // Near the start, near a tail boundary, near the disk's end or near the logical end.
        const size_t bases[] = {0, below(4) * tail, disk, model.size()};
        const size_t base = bases[below(4)];
        const size_t at = below(3) == 0 ? base : std::max<size_t>(base, 40) - 40 + below(80);
        const size_t counts[] = {1 + below(16), 1 + below(tail), tail - 1 + below(3), 1 + below(3 * tail)};
        const size_t count = counts[below(4)];
        switch (below(8)) {
        case 0:
            file.GrowTo(at + count);
            if (model.size() < at + count) model.resize(at + count);
            break;
        case 1: file.Flush(); break;
        case 2: {
            std::vector<BYTE> got(count);
            file.Seek(at);
            const size_t n = file.Read(got.data(), got.size());
            ASSERT_EQ(at < model.size() ? std::min(count, model.size() - at) : 0, n);
            ASSERT_TRUE(
                std::equal(got.begin(), got.begin() + static_cast<long>(n), model.begin() + static_cast<long>(at)));
            break;
        }
        default: {
            std::vector<BYTE> data(count);
            for (auto& b : data)
                b = static_cast<BYTE>(fill++ % 251 + 1);
            file.Seek(at);
            file.Write(data.data(), data.size());
            ASSERT_EQ(at + count, file.GetPosition());
            if (model.size() < at + count) model.resize(at + count);
            std::copy(data.begin(), data.end(), model.begin() + static_cast<long>(at));
        }
        }
        ASSERT_EQ(model.size(), file.GetLength());
        const size_t onDisk = static_cast<size_t>(fs::file_size(P("r.bin")));
        ASSERT_LE(onDisk, model.size());
        ASSERT_LT(model.size() - onDisk, tail);
    }
    std::vector<BYTE> whole(model.size());
    file.Seek(0);
    ASSERT_EQ(model.size(), file.Read(whole.data(), whole.size()));
    EXPECT_EQ(model, whole);
    file.Close();
    EXPECT_EQ(model, FileBytes(P("r.bin")));
}

TEST_F(TraceStoreTest, PrivateFolderAndSweepOfDeadOwners)
{
    std::string kept;
    {
        CTraceStoreFolder folder(m_dir.c_str());
        ASSERT_TRUE(folder.IsValid());
        kept = static_cast<const char*>(folder.GetPath());
        struct stat st;
        ASSERT_EQ(0, stat(kept.c_str(), &st));
        EXPECT_EQ(0700u, st.st_mode & 0777);
        std::ofstream(kept + "/t.ocap") << "x";
        // A live owner (this process) keeps its folder.
        EXPECT_EQ(0, ZuSweepStaleTraceStores(m_dir.c_str()));
        EXPECT_TRUE(fs::exists(kept));
    }
    EXPECT_FALSE(fs::exists(kept)); // the owner removes it with its files

    // Folders whose owner is gone: a dead process, an old folder without a mark; a fresh one
    // without a mark may still be being made.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string dead = P(std::string(CTraceStoreFolder::kPrefix) + "dead");
    const std::string old = P(std::string(CTraceStoreFolder::kPrefix) + "old");
    const std::string fresh = P(std::string(CTraceStoreFolder::kPrefix) + "fresh");
    const std::string other = P("unrelated");
    for (const auto& d : {dead, old, fresh, other})
        fs::create_directory(d);
    std::ofstream(dead + "/owner") << child << "\n";
    std::ofstream(dead + "/t.ocap") << "frames";
    std::ofstream(other + "/owner") << child << "\n";
    const timeval past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(0, utimes(old.c_str(), past));
    EXPECT_EQ(2, ZuSweepStaleTraceStores(m_dir.c_str()));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(TraceStoreTest, StoreRootFollowsTheEnvironment)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    const char* tmp = getenv("TMPDIR");
    const std::string saveRuntime = runtime ? runtime : "", saveTmp = tmp ? tmp : "";
    const struct
    {
        const char* runtime;
        const char* tmp;
        std::string expected;
    } cases[] = {
        {"R", "T", P("r")}, {nullptr, "T", P("t")}, {"/nonexistent/x", nullptr, "/tmp"}, {nullptr, nullptr, "/tmp"}};
    fs::create_directory(P("r"));
    fs::create_directory(P("t"));
    for (const auto& c : cases) {
        if (c.runtime)
            setenv("XDG_RUNTIME_DIR", c.runtime[0] == 'R' ? P("r").c_str() : c.runtime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        if (c.tmp)
            setenv("TMPDIR", P("t").c_str(), 1);
        else
            unsetenv("TMPDIR");
        EXPECT_EQ(c.expected, static_cast<const char*>(ZuTraceStoreRoot()));
    }
    if (runtime)
        setenv("XDG_RUNTIME_DIR", saveRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    if (tmp)
        setenv("TMPDIR", saveTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(TraceStoreKinds, ExportKindAndPacketRecords)
{
    const struct
    {
        const char* path;
        int kind;
    } cases[] = {{"/a/b.qdl", 5}, {"B.QDL", 5}, {".qdl", 5}, {"b.qdlx", 0}, {"qdl", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, CTraceStore::GetExportKind(c.path)) << (c.path ? c.path : "null");
    stock_msg m;
    for (const BYTE kind : {56, 5, 101}) {
        m.m_Header[0] = kind;
        EXPECT_TRUE(CTraceStore::IsPacketRecord(m)) << int(kind);
    }
    m.m_Header[0] = 100;
    EXPECT_FALSE(CTraceStore::IsPacketRecord(m));
}

TEST_F(TraceStoreTest, BlockWithoutRoomForAnotherRecordIsWrittenEarly)
{
    // Room for one record of the most size and about 3,000 bytes more: call markers and
    // messages fill a block long before its 100 messages; every message is still found.
    CTraceStore::SetBlockRoomForTest(CTraceStore::kRecordBudget + 3000);
    CTraceStore store;
    ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
    std::vector<std::unique_ptr<CCallOf>> calls;
    for (int i = 0; i < 120; ++i) {
        if (i % 3 == 0) {
            calls.push_back(std::make_unique<CCallOf>());
            calls.back()->Mark(store, false);
        }
        stock_msg m;
        MakeFrame(m, i, 1000 + i);
        store.StoreRecord(m);
    }
    EXPECT_GT(store.GetBlockCount(), 5u);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 120; ++i) {
            stock_msg out;
            ASSERT_TRUE(store.ReadMessage(i, out)) << i << " pass " << pass;
            EXPECT_EQ(1000 + i, out.Get32(zu_msg_header::timeSeconds)) << i;
        }
        store.WriteTail(CDecodingSettings::GetTemplate());
    }
    SaveSeed("store-early-blocks");
    CTraceStoreImage image;
    ASSERT_TRUE(Image(image));
    EXPECT_EQ(120u, image.m_Messages);
    EXPECT_EQ(40u, image.m_Markers);
    EXPECT_EQ(store.GetBlockCount() + 1, image.m_Offsets.size());
}

TEST_F(TraceStoreTest, BlocksHoldEveryRecordsFlatFormInStoreOrder)
{
    // Frames with and without snapshots (one past a record's budget), frames of calls and the
    // calls' markers, in the ordinary block room and in one that writes blocks early: the blocks
    // laid end to end are the flat forms of the records as stored, each block ending at a record.
    for (const size_t room : {CTraceStore::kBlockBudget, CTraceStore::kRecordBudget + 3000}) {
        SCOPED_TRACE(room);
        CTraceStore::SetBlockRoomForTest(room);
        CTraceStore store;
        ASSERT_TRUE(store.CreateStore(Ocap().c_str()));
        std::vector<BYTE> expected;
        std::vector<size_t> recordEnds;
        std::vector<std::unique_ptr<CCallOf>> calls;
        const auto stored = [&](stock_msg& m) {
            store.StoreRecord(m);
            const std::vector<BYTE> flat = m.ToFlat();
            expected.insert(expected.end(), flat.begin(), flat.end());
            recordEnds.push_back(expected.size());
        };
        for (int i = 0; i < 260; ++i) {
            if (i % 9 == 0) {
                calls.push_back(std::make_unique<CCallOf>());
                stock_msg* marker = stock_msg::MakeCallMarker(*calls.back()->call, false);
                marker->AddCall(calls.back()->call);
                stored(*marker);
                delete marker;
            }
            stock_msg m;
            MakeFrame(m, i, 1000 + i / 3, static_cast<uint32_t>(i));
            if (i % 4 == 1) m.m_Reass.assign(static_cast<size_t>(i * 3), static_cast<BYTE>(i));
            if (i % 5 == 2) m.m_Block2.assign(static_cast<size_t>(600 + i), static_cast<BYTE>(i + 1));
            if (i == 77) m.m_Block2.assign(CTraceStore::kRecordBudget + 10, 0xCD);
            if (!calls.empty() && i % 2 == 0) m.AddCall(calls.back()->call);
            stored(m);
            if (i % 9 == 8) {
                stock_msg* marker = stock_msg::MakeCallMarker(*calls.back()->call, true);
                marker->AddCall(calls.back()->call);
                stored(*marker);
                delete marker;
            }
        }
        std::vector<BYTE> blocks;
        for (size_t b = 0; b <= store.GetBlockCount(); ++b) {
            const BYTE* data = nullptr;
            size_t size = 0;
            if (!store.GetBlockBytes(b, data, size)) continue;
            EXPECT_LE(size, room);
            blocks.insert(blocks.end(), data, data + size);
            EXPECT_TRUE(std::binary_search(recordEnds.begin(), recordEnds.end(), blocks.size())) << "block " << b;
        }
        EXPECT_EQ(expected, blocks);
        if (room != CTraceStore::kBlockBudget) {
            EXPECT_GT(store.GetBlockCount(), 5u);
        }
    }
}
