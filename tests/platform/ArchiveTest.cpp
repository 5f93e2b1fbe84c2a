#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {
std::vector<BYTE> Store(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return file.Detach();
}

std::string Hex(const std::vector<BYTE>& bytes, size_t max = 16)
{
    std::string s;
    for (size_t i = 0; i < bytes.size() && i < max; ++i)
        s += ZuFormat("%02X", bytes[i]).str();
    return s;
}
} // namespace

TEST(Archive, CountFormAtItsBoundaries)
{
    struct Case
    {
        ULONGLONG count;
        const char* hex;
    };
    const Case cases[] = {
        {0, "0000"},
        {65534, "FEFF"},
        {65535, "FFFFFFFF0000"},
        {4294967294ull, "FFFFFEFFFFFF"},
        {4294967295ull, "FFFFFFFFFFFFFFFFFFFF00000000"},
        {0x123456789Aull, "FFFFFFFFFFFF9A78563412000000"},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(Hex(bytes, 32), c.hex) << c.count;
        CMemFile in(bytes.data(), bytes.size());
        CArchive ar(&in, CArchive::load);
        EXPECT_EQ(ar.ReadCount(), c.count);
    }
}

TEST(Archive, StringFormAtItsBoundaries)
{
    struct Case
    {
        int length;
        const char* prefix;
    };
    const Case cases[] = {
        {0, "00"},
        {254, "FE"},
        {255, "FFFF00"},
        {65534, "FFFFFFFEFF0000"},
        {65535, "FFFFFFFFFF0000"},
        {70000, "FFFFFF70110100"},
    };
    for (const Case& c : cases) {
        const CString text('x', c.length);
        const std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar << text; });
        const std::string prefix = c.prefix;
        EXPECT_EQ(Hex(bytes, prefix.size() / 2), prefix) << c.length;
        EXPECT_EQ(bytes.size(), prefix.size() / 2 + static_cast<size_t>(c.length));
        CMemFile in(bytes.data(), bytes.size());
        CArchive ar(&in, CArchive::load);
        CString back;
        ar >> back;
        EXPECT_EQ(back, text);
    }
}

TEST(Archive, ScalarsAreLittleEndian)
{
    const std::vector<BYTE> bytes = Store([](CArchive& ar) {
        ar << static_cast<BYTE>(0x01) << static_cast<WORD>(0x0203) << static_cast<uint32_t>(0x04050607)
           << static_cast<int64_t>(-2) << 1.5;
    });
    EXPECT_EQ(Hex(bytes, 32), "01030207060504FEFFFFFFFFFFFFFF000000000000F83F");
}

TEST(Archive, TruncatedStringRaisesEndOfFileWithoutAllocating)
{
    // Claims a string of 0xFFFFFFFE bytes, holds three.
    const BYTE bytes[] = {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'};
    CMemFile in(bytes, sizeof bytes);
    CArchive ar(&in, CArchive::load);
    CString s;
    try {
        ar >> s;
        FAIL() << "no error";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST(Archive, WideStringsAreReadAndNarrowed)
{
    struct Case
    {
        std::vector<BYTE> bytes;
        std::string text;
    };
    std::vector<BYTE> longForm = {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01};
    for (int i = 0; i < 300; ++i) {
        longForm.push_back('w');
        longForm.push_back(0);
    }
    const Case cases[] = {
        {{0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 0xE9, 0, 0x3A, 0x04}, "a\xE9?"},
        {{0xFF, 0xFE, 0xFF, 0x00}, ""},
        {longForm, std::string(300, 'w')},
    };
    for (const Case& c : cases) {
        CMemFile in(c.bytes.data(), c.bytes.size());
        CArchive ar(&in, CArchive::load);
        CString back;
        ar >> back;
        EXPECT_EQ(std::string(back.GetString(), static_cast<size_t>(back.GetLength())), c.text);
    }
    // A wide string announcing more units than the bytes hold fails before allocating.
    const BYTE shortWide[] = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0};
    CMemFile in(shortWide, sizeof shortWide);
    CArchive ar(&in, CArchive::load);
    CString s;
    try {
        ar >> s;
        FAIL() << "no error";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST(Archive, WrongDirectionIsRefused)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    BYTE b;
    EXPECT_THROW(ar >> b, CArchiveException);
}

TEST(Archive, LargeWritesThroughAFileRoundTrip)
{
    char path[] = "/tmp/marlowin-archive-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store, 128);
        for (int i = 0; i < 10000; ++i)
            ar << static_cast<uint32_t>(i);
        ar << CString('z', 1000);
        ar.Close();
    }
    {
        CFile f(path, CFile::modeRead);
        CArchive ar(&f, CArchive::load, 128);
        for (int i = 0; i < 10000; ++i) {
            uint32_t v;
            ar >> v;
            ASSERT_EQ(v, static_cast<uint32_t>(i));
        }
        CString s;
        ar >> s;
        EXPECT_EQ(s.GetLength(), 1000);
        EXPECT_EQ(ar.GetRemaining(), 0u);
    }
    unlink(path);
}

namespace {

// A memory file that keeps the size of every write it is handed.
class CChunkFile : public CMemFile
{
public:
    void Write(const void* buffer, UINT count) override
    {
        chunks.push_back(count);
        CMemFile::Write(buffer, count);
    }
    std::vector<size_t> chunks;
};

// The store archive's rule written plainly: bytes wait in a buffer of the given room; a write that
// does not fit hands the waiting bytes on first, and one at least as large as the room then goes
// straight to the file.
struct CStoreModel
{
    size_t room;
    std::vector<BYTE> pending, bytes;
    std::vector<size_t> chunks;

    void Put(const std::vector<BYTE>& b)
    {
        if (pending.size() + b.size() > room) {
            Flush();
            if (b.size() >= room) {
                bytes.insert(bytes.end(), b.begin(), b.end());
                chunks.push_back(b.size());
                return;
            }
        }
        pending.insert(pending.end(), b.begin(), b.end());
    }
    void PutLE(uint64_t v, int n)
    {
        std::vector<BYTE> b;
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<BYTE>(v >> (8 * i)));
        Put(b);
    }
    void Flush()
    {
        if (pending.empty()) return;
        bytes.insert(bytes.end(), pending.begin(), pending.end());
        chunks.push_back(pending.size());
        pending.clear();
    }
};

} // namespace

// Random runs of every kind of write against the plain model, at rooms that put the scalars
// across the buffer's end: the same bytes, handed to the file in the same pieces.
TEST(Archive, StoreBufferMatchesThePlainRule)
{
    for (const int room : {128, 129, 131, 4096}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            uint32_t state = seed * 2654435761u + static_cast<uint32_t>(room);
            auto next = [&state] {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                return state;
            };
            CChunkFile file;
            CStoreModel model{static_cast<size_t>(room), {}, {}, {}};
            {
                CArchive ar(&file, CArchive::store, room);
                for (int op = 0; op < 400; ++op) {
                    const uint32_t r = next();
                    const uint64_t v = (static_cast<uint64_t>(next()) << 32) | next();
                    switch (r % 9) {
                    case 0:
                        ar << static_cast<BYTE>(v);
                        model.PutLE(v, 1);
                        break;
                    case 1:
                        ar << static_cast<WORD>(v);
                        model.PutLE(v, 2);
                        break;
                    case 2:
                        ar << static_cast<int32_t>(v);
                        model.PutLE(v, 4);
                        break;
                    case 3:
                        ar << v;
                        model.PutLE(v, 8);
                        break;
                    case 4: {
                        const ULONGLONG counts[] = {0, 65534, 65535, 4294967294ull, 4294967295ull};
                        const ULONGLONG c = counts[(r >> 8) % 5];
                        ar.WriteCount(c);
                        if (c <= 65534) {
                            model.PutLE(c, 2);
                        } else if (c <= 4294967294ull) {
                            model.PutLE(0xFFFF, 2);
                            model.PutLE(c, 4);
                        } else {
                            model.PutLE(0xFFFF, 2);
                            model.PutLE(0xFFFFFFFF, 4);
                            model.PutLE(c, 8);
                        }
                        break;
                    }
                    case 5: {
                        const int n = static_cast<int>((r >> 8) % 300);
                        const CString text('a' + static_cast<char>(r % 26), n);
                        ar << text;
                        if (n <= 254) {
                            model.PutLE(static_cast<uint64_t>(n), 1);
                        } else {
                            model.PutLE(0xFF, 1);
                            model.PutLE(static_cast<uint64_t>(n), 2);
                        }
                        model.Put(std::vector<BYTE>(static_cast<size_t>(n), static_cast<BYTE>('a' + r % 26)));
                        break;
                    }
                    case 6:
                    case 7: {
                        const size_t n = (r >> 8) % 16 == 0 ? 5000 + (r >> 12) % 100 : (r >> 8) % 200;
                        std::vector<BYTE> raw(n);
                        for (size_t i = 0; i < n; ++i)
                            raw[i] = static_cast<BYTE>(v + i * 7);
                        ar.Write(raw.data(), static_cast<UINT>(n));
                        model.Put(raw);
                        break;
                    }
                    default:
                        if ((r >> 8) % 4 == 0) {
                            ar.Flush();
                            model.Flush();
                        } else {
                            ar << ((v & 1) != 0);
                            model.PutLE(v & 1, 1);
                        }
                        break;
                    }
                }
                ar.Close();
                model.Flush();
            }
            ASSERT_EQ(file.GetData(), model.bytes) << "room " << room << " seed " << seed;
            ASSERT_EQ(file.chunks, model.chunks) << "room " << room << " seed " << seed;
        }
    }
}

// What is waiting when the archive is aborted is dropped; nothing is written once it is closed or
// aborted, and the destructor hands on what a store archive still holds.
TEST(Archive, PendingBytesAfterAbortCloseAndDestruction)
{
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        ar << uint32_t{0x01020304};
        ar.Abort();
        EXPECT_TRUE(file.GetData().empty());
        EXPECT_THROW(ar << BYTE{1}, CArchiveException);
    }
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        ar << WORD{0x0102};
        ar.Close();
        EXPECT_EQ(file.GetData(), (std::vector<BYTE>{0x02, 0x01}));
        EXPECT_THROW(ar << WORD{1}, CArchiveException);
        EXPECT_THROW(ar.WriteCount(1), CArchiveException);
    }
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << BYTE{7} << CString("ab");
        }
        EXPECT_EQ(file.GetData(), (std::vector<BYTE>{7, 2, 'a', 'b'}));
    }
    {
        const BYTE data[] = {1, 2, 3};
        CMemFile file(data, sizeof data);
        CArchive ar(&file, CArchive::load);
        EXPECT_THROW(ar << BYTE{1}, CArchiveException);
        EXPECT_THROW(ar << uint64_t{1}, CArchiveException);
    }
}
