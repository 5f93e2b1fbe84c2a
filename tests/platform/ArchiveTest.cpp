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
