// The clipboard's byte forms: raw bytes with their count, text, and object blocks that accept
// only their own class.
#include "ui/widgets/trees/model/ClipboardBlocks.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/ReadGuards.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

class CClipSample : public CObject
{
public:
    DECLARE_SERIAL(CClipSample)
    CString name;
    std::vector<int32_t> values;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << name;
            ar.WriteCount(values.size());
            for (int32_t v : values)
                ar << v;
        } else {
            ar >> name;
            const ULONGLONG n = ar.ReadCount();
            ZuEnsureRemaining(ar, n, 4);
            values.resize(static_cast<size_t>(n));
            for (int32_t& v : values)
                ar >> v;
        }
    }
};
IMPLEMENT_SERIAL(CClipSample, CObject, 1)

class CClipOther : public CClipSample
{
public:
    DECLARE_SERIAL(CClipOther)
};
IMPLEMENT_SERIAL(CClipOther, CClipSample, 1)

// A class whose reader fails as readers with a fault do: the name it reads says how.
class CClipFaulty : public CClipSample
{
public:
    DECLARE_SERIAL(CClipFaulty)
    void Serialize(CArchive& ar) override
    {
        CClipSample::Serialize(ar);
        if (ar.IsStoring()) return;
        if (name == "alloc") throw std::bad_alloc();
        if (name == "length") values.resize(values.max_size() + 1);
        if (name == "range") (void)std::vector<int32_t>().at(1);
    }
};
IMPLEMENT_SERIAL(CClipFaulty, CClipSample, 1)

TEST(BinaryBlock, CountThenBytesAndClampedOnRead)
{
    const BYTE bytes[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00};
    const std::vector<BYTE> block = ZuMakeBinaryBlock(bytes, 5);
    EXPECT_EQ(block, (std::vector<BYTE>{5, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF, 0x00}));
    struct Case
    {
        std::vector<BYTE> block;
        bool ok;
        std::vector<BYTE> want;
    };
    const Case cases[] = {
        {block, true, {0xDE, 0xAD, 0xBE, 0xEF, 0x00}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, true, {1, 2}},
        {{2, 0, 0, 0, 1, 2, 3}, true, {1, 2}},
        {{0, 0, 0, 0}, true, {}},
        {{9, 0, 0}, false, {}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> out{42};
        EXPECT_EQ(ZuReadBinaryBlock(c.block.data(), c.block.size(), out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.want);
        }
    }
}

TEST(TextBlock, EndsAtTheFirstZero)
{
    EXPECT_EQ(ZuMakeTextBlock("ab\tc"), (std::vector<BYTE>{'a', 'b', '\t', 'c', 0}));
    const BYTE withZero[] = {'x', 'y', 0, 'z'};
    EXPECT_EQ(ZuReadTextBlock(withZero, 4), CString("xy"));
    EXPECT_EQ(ZuReadTextBlock(withZero, 2), CString("xy"));
}

TEST(ObjectBlock, RoundTripsByValue)
{
    CClipSample s;
    s.name = "frame";
    s.values = {1, -2, 3};
    std::vector<BYTE> block;
    ASSERT_TRUE(ZuWriteObjectBlock(s, block));
    // The class record: tag, schema, name length, name.
    EXPECT_EQ(std::vector<BYTE>(block.begin(), block.begin() + 6), (std::vector<BYTE>{0xFF, 0xFF, 1, 0, 11, 0}));
    std::unique_ptr<CObject> back(ZuReadObjectBlock(block.data(), block.size(), RUNTIME_CLASS(CClipSample), nullptr));
    auto* read = dynamic_cast<CClipSample*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, CString("frame"));
    EXPECT_EQ(read->values, s.values);
    CClipSample into;
    EXPECT_EQ(ZuReadObjectBlock(block.data(), block.size(), RUNTIME_CLASS(CClipSample), &into), &into);
}

TEST(ObjectBlock, RefusesOtherClassesCountsTrailingBytesAndBigBlocks)
{
    CClipSample s;
    s.values = {7};
    std::vector<BYTE> good;
    ASSERT_TRUE(ZuWriteObjectBlock(s, good));
    CClipOther o;
    std::vector<BYTE> other;
    ASSERT_TRUE(ZuWriteObjectBlock(o, other));
    std::vector<BYTE> trailing = good;
    trailing.push_back(0);
    std::vector<BYTE> hugeCount = good;
    // The count of values (after the tag, schema, name and the empty name string) claims 60000.
    const size_t countAt = 6 + 11 + 1;
    hugeCount[countAt] = 0x60;
    hugeCount[countAt + 1] = 0xEA;
    // A 64-bit count of 2^62 values: four octets each would be 2^64, which wraps to 0.
    std::vector<BYTE> wrappingCount(good.begin(), good.begin() + countAt);
    for (BYTE b : {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x40})
        wrappingCount.push_back(b);
    wrappingCount.insert(wrappingCount.end(), good.end() - 4, good.end());
    std::vector<BYTE> badSchema = good;
    badSchema[2] = 2;
    std::vector<BYTE> big(kZuDragObjectBlockCap + 1, 0);
    struct Case
    {
        const char* what;
        const std::vector<BYTE>* block;
        size_t cap;
    };
    const Case cases[] = {{"other class", &other, kZuObjectBlockCap},
                          {"trailing", &trailing, kZuObjectBlockCap},
                          {"count beyond bytes", &hugeCount, kZuObjectBlockCap},
                          {"count that wraps", &wrappingCount, kZuObjectBlockCap},
                          {"schema", &badSchema, kZuObjectBlockCap},
                          {"over the cap", &big, kZuDragObjectBlockCap},
                          {"truncated", &good, kZuObjectBlockCap}};
    for (const Case& c : cases) {
        const size_t size = std::string(c.what) == "truncated" ? c.block->size() - 2 : c.block->size();
        EXPECT_THROW(ZuReadObjectBlock(c.block->data(), size, RUNTIME_CLASS(CClipSample), nullptr, c.cap),
                     CArchiveException)
            << c.what;
    }
    // An object of another class than the format's is not read into.
    CClipOther wrongTarget;
    EXPECT_THROW(ZuReadObjectBlock(good.data(), good.size(), RUNTIME_CLASS(CClipSample), &wrongTarget),
                 CArchiveException);
}

// An exception of the standard library out of the class's reader is a bad block, as the
// archive's own errors are: it never reaches the caller, which knows only the class library's.
TEST(ObjectBlock, WhatElseTheClassesReaderRaisesIsABadBlock)
{
    for (const char* how : {"alloc", "length", "range"}) {
        CClipFaulty s;
        s.name = how;
        s.values = {1, 2};
        std::vector<BYTE> block;
        ASSERT_TRUE(ZuWriteObjectBlock(s, block));
        try {
            std::unique_ptr<CObject> o(
                ZuReadObjectBlock(block.data(), block.size(), RUNTIME_CLASS(CClipFaulty), nullptr));
            ADD_FAILURE() << how << ": read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex) << how;
        } catch (const std::exception& e) {
            ADD_FAILURE() << how << ": " << e.what();
        }
    }
}

} // namespace
