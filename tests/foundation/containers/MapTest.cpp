#include "foundation/containers/Map2012.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using zutest::BytesOfHex;
using zutest::HexOf;
using zutest::LoadFromBytes;
using zutest::StoreToBytes;

namespace {

using IntMap = CMap2012<int32_t, int32_t, int32_t, int32_t>;
using StrMap = CMap2012<CString, const char*, CString, const char*>;

// Exposes the bucket array and the node blocks, to see what is allocated.
template <typename Base> struct Inspect : Base
{
    using Base::Base;
    bool HasTable() const { return this->m_pHashTable != nullptr; }
    bool HasBlocks() const { return this->m_pBlocks != nullptr; }
};

template <typename K, typename V, typename M> std::vector<std::pair<K, V>> Entries(const M& map)
{
    std::vector<std::pair<K, V>> out;
    POSITION pos = map.GetStartPosition();
    while (pos) {
        K k{};
        V v{};
        map.GetNextAssoc(pos, k, v);
        out.emplace_back(k, v);
    }
    return out;
}

TEST(MapHash, IntegerKeys)
{
    struct Case
    {
        int64_t key;
        UINT hash;
        UINT bucket17;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 16807, 11},
        {17, 285719, 0},
        {127773, 2147483647u - 2836u, (2147483647u - 2836u) % 17},
        {-1, 2147483647u - 16807u, (2147483647u - 16807u) % 17},
        {0x100000001ll, 16807, 11}, // only the low 32 bits count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZuHashKey(c.key), c.hash) << c.key;
        EXPECT_EQ(ZuHashKey(c.key) % 17, c.bucket17) << c.key;
    }
    // For 0 <= k < 2^31-1 the hash is 16807*k mod (2^31-1).
    for (int64_t k : {2ll, 1000ll, 123456789ll, 2147483646ll})
        EXPECT_EQ(ZuHashKey(static_cast<int32_t>(k)), static_cast<UINT>(16807 * k % 2147483647)) << k;
}

TEST(MapHash, StringKeys)
{
    EXPECT_EQ(ZuHashKey(CString("")), 2166136261u);
    EXPECT_EQ(ZuHashKey(CString("a")), 84696446u);
    EXPECT_EQ(ZuHashKey("a"), 84696446u);
    // A byte above 127 enters as a negative 8-bit value: 233 as 0xFFFFFFE9.
    const char high[] = {static_cast<char>(233), 0};
    EXPECT_EQ(ZuHashKey(CString(high)), (2166136261u * 16777619u) ^ 0xFFFFFFE9u);
    // Sampling: 11 bytes take positions 0, 2, 4, 6, 8, 10; the odd positions do not count.
    EXPECT_EQ(ZuHashKey(CString("aXaXaXaXaXa")), ZuHashKey(CString("aYaYaYaYaYa")));
    EXPECT_NE(ZuHashKey(CString("aXaXaXaXaXa")), ZuHashKey(CString("bXaXaXaXaXa")));
    // Nine bytes: every byte counts; ten bytes: step 2, the last byte is off the grid.
    EXPECT_NE(ZuHashKey(CString("abcdefghi")), ZuHashKey(CString("abcdefghX")));
    EXPECT_EQ(ZuHashKey(CString("abcdefghij")), ZuHashKey(CString("abcdefghiX")));
    uint32_t h = 2166136261u;
    for (char c : std::string("abc"))
        h = (h * 16777619u) ^ static_cast<uint32_t>(c);
    EXPECT_EQ(ZuHashKey(CString("abc")), h);
}

TEST(MapHash, TableSizes)
{
    struct Case
    {
        int64_t n;
        UINT size;
    };
    const Case cases[] = {{0, 17},
                          {-5, 17},
                          {17, 17},
                          {18, 23},
                          {1031, 1031},
                          {1032, 1291},
                          {1201, 1291},
                          {2000, 2053},
                          {2053, 2053},
                          {2054, 2591},
                          {13316089, 13316089},
                          {13316090, 2147483647u},
                          {INT64_MAX, 2147483647u}};
    for (const Case& c : cases)
        EXPECT_EQ(ZuGetHashTableSize(c.n), c.size) << c.n;
}

TEST(Map, PointerKeysDifferingInUpperBitsShareABucket)
{
    CMap2012<void*, void*, int, int> map;
    void* a = reinterpret_cast<void*>(0x0000000100001000ull);
    void* b = reinterpret_cast<void*>(0x0000000200001000ull);
    EXPECT_EQ(ZuHashKey(a), ZuHashKey(b));
    map[a] = 1;
    map[b] = 2;
    EXPECT_EQ(map.GetCount(), 2);
    int v = 0;
    EXPECT_TRUE(map.Lookup(a, v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(map.Lookup(b, v));
    EXPECT_EQ(v, 2);
}

TEST(Map, IterationOrderIsBucketThenNewestFirst)
{
    IntMap map;
    for (int32_t k : {0, 1, 17, 34, 2})
        map[k] = k * 10;
    // Buckets: 0 -> 34, 17, 0 (newest first); 2 -> hash 33614 % 17 = 5; 1 -> 11.
    const auto entries = Entries<int32_t, int32_t>(map);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{34, 340}, {17, 170}, {0, 0}, {2, 20}, {1, 10}};
    EXPECT_EQ(entries, expected);
}

TEST(Map, LookupSetRemove)
{
    Inspect<StrMap> map;
    CString v;
    EXPECT_FALSE(map.Lookup("x", v));
    EXPECT_FALSE(map.RemoveKey("x"));
    EXPECT_FALSE(map.HasTable()); // never allocated
    map.SetAt("x", "1");
    map["y"] = "2";
    map.SetAt("x", "3");
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_TRUE(map.Lookup("x", v));
    EXPECT_EQ(v, "3");
    EXPECT_FALSE(map.Lookup("X", v)); // case-sensitive
    EXPECT_TRUE(map.RemoveKey("x"));
    EXPECT_FALSE(map.RemoveKey("x"));
    EXPECT_TRUE(map.HasTable());
    EXPECT_TRUE(map.RemoveKey("y"));
    // The last entry gone: bucket array and blocks freed; the bucket count stays.
    EXPECT_FALSE(map.HasTable());
    EXPECT_FALSE(map.HasBlocks());
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    map["z"] = "4";
    EXPECT_TRUE(map.HasTable());
    EXPECT_EQ(map.GetHashTableSize(), 17u);
}

TEST(Map, NodesComeFromBlocksFirstNodeFirst)
{
    CMapEx<int32_t, int32_t, int32_t, int32_t> map;
    map[5] = 1;
    map[6] = 2;
    auto* first = map.GetAssocAt(5);
    auto* second = map.GetAssocAt(6);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(map.GetAssocAt(7), nullptr);
    EXPECT_EQ(map.GetCount(), 2);
    // A removed node is reused first.
    map.RemoveKey(5);
    map[8] = 3;
    EXPECT_EQ(map.GetAssocAt(8), first);
}

TEST(Map, SizingForAnExpectedCount)
{
    CMapEx<int32_t, int32_t, int32_t, int32_t> map(1000);
    EXPECT_EQ(map.GetHashTableSize(), 1291u);
    EXPECT_EQ(map.GetBlockSize(), 1000);
    CMapEx<int32_t, int32_t, int32_t, int32_t> plain;
    EXPECT_EQ(plain.GetHashTableSize(), 17u);
    EXPECT_EQ(plain.GetBlockSize(), 10);
    for (int32_t k = 0; k < 1000; ++k)
        map[k] = k;
    auto* a0 = map.GetAssocAt(0);
    auto* a999 = map.GetAssocAt(999);
    EXPECT_EQ(a999, a0 + 999); // one block holds them all
}

TEST(Map, InitHashTableKeepsEntries)
{
    IntMap map;
    for (int32_t k = 0; k < 100; ++k)
        map[k] = -k;
    map.InitHashTable(100);
    EXPECT_EQ(map.GetHashTableSize(), 131u);
    EXPECT_EQ(map.GetCount(), 100);
    for (int32_t k = 0; k < 100; ++k) {
        int32_t v = 1;
        ASSERT_TRUE(map.Lookup(k, v));
        EXPECT_EQ(v, -k);
    }
    // The new table's order is that of the buckets of the new count.
    const auto entries = Entries<int32_t, int32_t>(map);
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(ZuHashKey(entries[i - 1].first) % 131, ZuHashKey(entries[i].first) % 131);

    // Sizing a CMapEx that already holds entries keeps them too.
    CMapEx<CString, const char*, int, int> ex;
    ex["a"] = 1;
    ex["b"] = 2;
    ex.InitHashTable(50);
    EXPECT_EQ(ex.GetHashTableSize(), 67u); // 50*6/5+1 = 61 -> 67
    EXPECT_EQ(ex.GetCount(), 2);
    int v = 0;
    EXPECT_TRUE(ex.Lookup("b", v));
    EXPECT_EQ(v, 2);
    EXPECT_EQ(ex.GetBlockSize(), 50);
}

TEST(MapArchive, ByteExactInIterationOrder)
{
    IntMap map;
    map[0] = 5;
    map[17] = 6;
    map[1] = 7;
    EXPECT_EQ(HexOf(StoreToBytes([&](CArchive& ar) { map.Serialize(ar); })), "0300"
                                                                             "1100000006000000"
                                                                             "0000000005000000"
                                                                             "0100000007000000");
    IntMap empty;
    EXPECT_EQ(HexOf(StoreToBytes([&](CArchive& ar) { empty.Serialize(ar); })), "0000");

    StrMap strings;
    strings["k"] = "vv";
    EXPECT_EQ(HexOf(StoreToBytes([&](CArchive& ar) { strings.Serialize(ar); })), "0100"
                                                                                 "016B"
                                                                                 "027676");
}

TEST(MapArchive, LoadIntoEmptyAndIntoFilled)
{
    StrMap map;
    for (int i = 0; i < 30; ++i)
        map[ZuFormat("key%d", i)] = ZuFormat("value%d", i);
    const auto bytes = StoreToBytes([&](CArchive& ar) { map.Serialize(ar); });

    StrMap copy;
    LoadFromBytes(bytes, [&](CArchive& ar) { copy.Serialize(ar); });
    EXPECT_EQ(copy.GetCount(), 30);
    using Pairs = std::map<std::string, std::string>;
    auto asMap = [](const StrMap& m) {
        Pairs out;
        for (const auto& [k, v] : Entries<CString, CString>(m))
            out[k.str()] = v.str();
        return out;
    };
    EXPECT_EQ(asMap(copy), asMap(map));
    // Loading in iteration order puts each bucket's chain in reverse; a second round restores it.
    StrMap again;
    LoadFromBytes(StoreToBytes([&](CArchive& ar) { copy.Serialize(ar); }), [&](CArchive& ar) { again.Serialize(ar); });
    EXPECT_EQ(HexOf(StoreToBytes([&](CArchive& ar) { again.Serialize(ar); })), HexOf(bytes));

    StrMap filled;
    filled["key3"] = "old";
    filled["extra"] = "kept";
    LoadFromBytes(bytes, [&](CArchive& ar) { filled.Serialize(ar); });
    EXPECT_EQ(filled.GetCount(), 31);
    CString v;
    EXPECT_TRUE(filled.Lookup("key3", v));
    EXPECT_EQ(v, "value3");
    EXPECT_TRUE(filled.Lookup("extra", v));
    EXPECT_EQ(v, "kept");
}

TEST(MapArchive, UnderflowKeepsEntriesLoadedSoFar)
{
    IntMap map;
    // A count of 2^32-2 with two entries present: no allocation for the count.
    EXPECT_THROW(LoadFromBytes(BytesOfHex("FFFFFEFFFFFF"
                                          "0100000002000000"
                                          "0300000004000000"
                                          "05"),
                               [&](CArchive& ar) { map.Serialize(ar); }),
                 CArchiveException);
    EXPECT_EQ(map.GetCount(), 2);
}

// Maps of pointers have no archive form: their Serialize does not compile.
template <typename M>
concept ArchivableMap = requires
{
    &M::Serialize;
};
static_assert(ArchivableMap<IntMap>);
static_assert(ArchivableMap<StrMap>);
static_assert(!ArchivableMap<CMap2012<void*, void*, int, int>>);
static_assert(!ArchivableMap<CMap2012<int, int, CString*, CString*>>);
static_assert(!ArchivableMap<CMapEx<int, int, const char*, const char*>>);

} // namespace
