// The guards of the readers of outside bytes.
#include "platform/ReadGuards.h"

#include <gtest/gtest.h>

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

} // namespace
