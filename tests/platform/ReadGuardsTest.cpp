// The guards of the readers of outside bytes.
#include "platform/ReadGuards.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Counts of elements checked against the bytes left, including counts whose product with the
// element size wraps past 2^64 to a number the bytes would hold.
TEST(ReadGuards, ACountIsCheckedAgainstTheBytesLeftWithoutWrapping)
{
    const BYTE bytes[12] = {};
    struct CCase
    {
        ULONGLONG count;
        ULONGLONG elementBytes;
        bool fits;
    };
    const CCase cases[] = {
        {3, 4, true},
        {4, 3, true},
        {0, 4, true},
        {7, 0, true},
        {4, 4, false},
        {13, 1, false},
        {1ull << 62, 4, false},            // 2^64: wraps to 0
        {0x1C71C71C71C71C72ull, 9, false}, // wraps to 2
        {(1ull << 63) + 1, 2, false},      // wraps to 2
        {~0ull, ~0ull, false},
    };
    for (const CCase& c : cases) {
        CMemFile file(bytes, sizeof bytes);
        CArchive ar(&file, CArchive::load);
        ar.m_strFileName = "counted.bin";
        if (c.fits) {
            EXPECT_NO_THROW(ZuEnsureRemaining(ar, c.count, c.elementBytes)) << c.count << " x " << c.elementBytes;
            continue;
        }
        try {
            ZuEnsureRemaining(ar, c.count, c.elementBytes);
            ADD_FAILURE() << "no error for " << c.count << " x " << c.elementBytes;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
            EXPECT_EQ(e.m_strFileName, CString("counted.bin"));
        }
    }
}

// What a reader lets escape besides the class library's exceptions becomes its format error,
// named after its file; the class library's exceptions and the reader's answer pass unchanged.
TEST(ReadGuards, OtherExceptionsOfAReaderBecomeItsFormatError)
{
    const std::function<void()> escapes[] = {
        [] { throw std::bad_alloc(); },
        [] { throw std::length_error("vector::_M_default_append"); },
        [] { throw std::out_of_range("array::at"); },
        [] { throw std::runtime_error("anything else"); },
    };
    for (const auto& escape : escapes) {
        try {
            ZuReadOutsideBytes("damaged.qdl", escape);
            ADD_FAILURE() << "nothing raised";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
            EXPECT_EQ(e.m_strFileName, CString("damaged.qdl"));
        }
    }
    try {
        ZuReadOutsideBytes("x", [] { AfxThrowFileException(CFileException::accessDenied, 13, "y"); });
        ADD_FAILURE() << "nothing raised";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
    EXPECT_THROW(ZuReadOutsideBytes(nullptr, [] { AfxThrowMemoryException(); }), CMemoryException);
    EXPECT_EQ(ZuReadOutsideBytes(nullptr, [] { return 42; }), 42);
}

} // namespace
