// The message copies of a connection record share its dynamic table: each copy reads, dumps and
// encodes as a deep copy made at the same moment would, the store behind the copies grows with
// the entries inserted (not with messages x table), and a change through one copy (or of the live
// table in any other way than the header blocks make) is seen by no other copy.
#include "tests/http/HTTP2BlockFixture.h"

#include "datatypes/values/ViewText.h"
#include "fieldtypes/http2/HPACKDynamicTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

using namespace h2test;
using fieldtypes::CHPACKDynamicTableVal;

namespace {

std::string Encoded(const CZuDV* v)
{
    CZuBitString bits;
    v->GetDTD()->Encode(v, bits, 0);
    return ToHex(OctetsOf(bits));
}

CHPACKDynamicTableVal* TableOf(CZuDV* context)
{
    return dynamic_cast<CHPACKDynamicTableVal*>(fieldtypes::FindSubVal(Record(context), "Dynamic Table"));
}

void Literal(Bytes& out, const std::string& s)
{
    PrefixInt(out, 0x00, 7, s.size());
    out.insert(out.end(), s.begin(), s.end());
}

// Header blocks of a long run on one connection: new names and static names with incremental
// indexing, references to dynamic entries, and now and then a size update that evicts. The model
// table (newest first) follows RFC 7541 section 4.4.
struct CBlockRun
{
    explicit CBlockRun(unsigned seed = 7541) : rng(seed) {}
    std::mt19937 rng;
    std::deque<std::pair<std::string, std::string>> model;
    int64_t maxSize = 4096;
    int64_t inserts = 0;

    int64_t ModelSize() const
    {
        int64_t n = 0;
        for (const auto& [a, b] : model)
            n += static_cast<int64_t>(a.size() + b.size() + 32);
        return n;
    }
    void Fit()
    {
        while (!model.empty() && ModelSize() > maxSize)
            model.pop_back();
    }
    Bytes Next()
    {
        Bytes b;
        if (rng() % 25 == 0) {
            const int64_t sizes[] = {0, 256, 4096, 1024};
            maxSize = sizes[rng() % 4];
            PrefixInt(b, 0x20, 5, static_cast<uint64_t>(maxSize));
            Fit();
        }
        const int fields = 1 + static_cast<int>(rng() % 6);
        for (int f = 0; f < fields; ++f) {
            const unsigned kind = rng() % 10;
            if (kind < 3 && !model.empty()) {
                PrefixInt(b, 0x80, 7, 62 + rng() % model.size());
                continue;
            }
            const std::string value(1 + rng() % 60, static_cast<char>('a' + rng() % 26));
            std::string name;
            if (kind < 6) {
                name = "x-name-" + std::to_string(rng() % 40);
                b.push_back(0x40);
                Literal(b, name);
            } else {
                // Static names whose grammar keeps any token as received.
                const uint64_t names[] = {8, 22, 28, 44, 45, 46, 60, 61};
                const uint64_t index = names[rng() % 8];
                name = hpack_static_table[index - 1].name;
                PrefixInt(b, 0x40, 6, index);
            }
            Literal(b, value);
            model.push_front({name, value});
            ++inserts;
            Fit();
        }
        return b;
    }
    Fields Table() const { return Fields(model.begin(), model.end()); }
};

// A deep copy of the record (the exact flags with one that changes nothing for them).
std::unique_ptr<CZuDV> DeepCopy(CZuDV* context)
{
    auto copy = CDefinitions::Get().NewContext();
    auto* conns = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(copy.get()), "Connections"));
    if (conns == nullptr) {
        auto* st = ZuAsStructuredDV(copy.get());
        conns = ZuAsArrayDV(st->CreateSubValByName("Connections", 3));
    }
    conns->SetSize(1);
    conns->GetElement(0)->CopyFrom(Record(context), ZU_COPY_EXACT | ZU_COPY_KEEP_UNDEFINED);
    return copy;
}

struct CMessages
{
    std::vector<std::unique_ptr<CZuDV>> shared, deep;
    std::vector<std::string> live;
    std::vector<Fields> tables;
};

void RunBlocks(CZuDV* ctx, CSegment& seg, CBlockRun& run, int count, CMessages& m)
{
    for (int i = 0; i < count; ++i) {
        // A random value of a static name may fail its grammar: it is kept as received.
        DecodeFrame(ctx, &seg, Frame(kEndHeaders, run.Next()));
        auto message = CDefinitions::Get().NewContext();
        CPr_HTTP::HTTP2_ExtractConnection(ctx, CArrayEx<CZuDV*>(), seg.tcpNode, message.get());
        ASSERT_EQ(RecordCount(message.get()), 1);
        m.shared.push_back(std::move(message));
        m.deep.push_back(DeepCopy(ctx));
        m.live.push_back(Dump(Record(ctx)));
        m.tables.push_back(run.Table());
    }
}

// One connection direction, its block run and the messages kept so far.
struct CConnectionRun
{
    std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
    CSegment seg{1, 40000, 2, 80};
    CBlockRun run;
    CMessages m;
    explicit CConnectionRun(unsigned seed = 7541) : run(seed) {}
    void Blocks(int count, CMessages& into) { RunBlocks(context.get(), seg, run, count, into); }
};

TEST(HTTP2TableSharing, EveryCopyDumpsAndEncodesAsTheRecordWasAndTheStoreGrowsWithTheInserts)
{
    CConnectionRun c;
    ASSERT_NO_FATAL_FAILURE(c.Blocks(600, c.m));
    CMessages& m = c.m;
    int64_t cells = 0;
    for (size_t i = 0; i < m.shared.size(); ++i) {
        ASSERT_TRUE(TableOf(m.shared[i].get())->IsShared()) << i;
        cells += static_cast<int64_t>(m.tables[i].size());
    }
    // One store behind every copy, holding at most the entries ever inserted; the copies' tables
    // together are many times that.
    const int64_t stored = TableOf(m.shared.back().get())->StoreEntryCount();
    EXPECT_EQ(TableOf(m.shared.front().get())->StoreEntryCount(), stored);
    EXPECT_LE(stored, c.run.inserts);
    EXPECT_GT(cells, 5 * stored);
    for (size_t i = 0; i < m.shared.size(); ++i) {
        CZuDVStructured* copy = Record(m.shared[i].get());
        EXPECT_EQ(Encoded(copy), Encoded(Record(m.deep[i].get()))) << i;
        const std::string dump = Dump(copy);
        EXPECT_EQ(dump, m.live[i]) << i;
        EXPECT_EQ(dump, Dump(Record(m.deep[i].get()))) << i;
        EXPECT_EQ(DynamicTable(copy), m.tables[i]) << i;
    }
}

// The live table stays a ring while header blocks decode and messages take their copies: nothing
// on that path turns it into entry values; the copies share its store, and the table read as
// values at the end (and every copy) holds what the model holds.
TEST(HTTP2TableSharing, TheLiveTableStaysARingAsBlocksDecodeAndMessagesCopyIt)
{
    CConnectionRun c(11);
    std::vector<std::unique_ptr<CZuDV>> copies;
    std::vector<Fields> tables;
    for (int i = 0; i < 300; ++i) {
        DecodeFrame(c.context.get(), &c.seg, Frame(kEndHeaders, c.run.Next()));
        auto message = CDefinitions::Get().NewContext();
        CPr_HTTP::HTTP2_ExtractConnection(c.context.get(), CArrayEx<CZuDV*>(), c.seg.tcpNode, message.get());
        ASSERT_TRUE(TableOf(c.context.get())->IsRing()) << i;
        ASSERT_TRUE(TableOf(message.get())->IsShared()) << i;
        copies.push_back(std::move(message));
        tables.push_back(c.run.Table());
    }
    EXPECT_EQ(TableOf(copies.front().get())->StoreEntryCount(), TableOf(c.context.get())->StoreEntryCount());
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(DynamicTable(Record(copies[i].get())), tables[i]) << i;
    EXPECT_EQ(DynamicTable(Record(c.context.get())), tables.back());
    EXPECT_FALSE(TableOf(c.context.get())->IsRing());
    // Read as values, the table is a ring again at the next block, which goes on from it.
    DecodeFrame(c.context.get(), &c.seg, Frame(kEndHeaders, c.run.Next()));
    EXPECT_TRUE(TableOf(c.context.get())->IsRing());
    EXPECT_EQ(DynamicTable(Record(c.context.get())), c.run.Table());
}

TEST(HTTP2TableSharing, AChangeThroughOneCopyIsSeenByNoOther)
{
    CConnectionRun c(2);
    ASSERT_NO_FATAL_FAILURE(c.Blocks(40, c.m));
    CZuDV* ctx = c.context.get();
    CMessages& m = c.m;
    size_t k = 20;
    while (k + 2 < m.tables.size() && m.tables[k].size() < 2)
        ++k;
    ASSERT_GE(m.tables[k].size(), 2u);
    // A script writes a value, removes an entry, adds one; another copy empties its table.
    auto* table = TableOf(m.shared[k].get());
    auto* value = ZuAsCharStrDV(fieldtypes::FindSubVal(ZuAsStructuredDV(table->GetSubValAt(0)), "Value"));
    ASSERT_NE(value, nullptr);
    value->SetChars(CZuCharString(CString("changed")));
    value->MarkChanged(1);
    table->RemoveAt(0, 1);
    table->SetSize(table->GetSize() + 1);
    TableOf(m.shared[k + 1].get())->SetSize(0);
    EXPECT_EQ(TableOf(m.shared[k + 1].get())->GetSize(), 0);
    for (size_t i = 0; i < m.shared.size(); ++i)
        if (i != k && i != k + 1) {
            EXPECT_EQ(Dump(Record(m.shared[i].get())), m.live[i]) << i;
        }
    EXPECT_EQ(Dump(Record(ctx)), m.live.back());
    // The connection goes on: later copies are right.
    CMessages later;
    ASSERT_NO_FATAL_FAILURE(c.Blocks(40, later));
    for (size_t i = 0; i < later.shared.size(); ++i)
        EXPECT_EQ(Dump(Record(later.shared[i].get())), later.live[i]) << i;
}

TEST(HTTP2TableSharing, ALiveTableChangedByAScriptIsCopiedAsItStands)
{
    CConnectionRun c;
    ASSERT_NO_FATAL_FAILURE(c.Blocks(30, c.m));
    CZuDV* ctx = c.context.get();
    CMessages& m = c.m;
    // The table in force back at 4096 octets, and two entries more.
    DecodeFrame(ctx, &c.seg, Frame(kEndHeaders, Hex("3fe11f 4001 63 0133 4001 64 0134")));
    auto* live = ZuAsArrayDV(fieldtypes::FindSubVal(Record(ctx), "Dynamic Table"));
    ASSERT_GE(live->GetSize(), 2);
    // An entry's value written in place, then the newest entry removed, then the live table
    // replaced by an older message's copy.
    auto* value =
        ZuAsCharStrDV(fieldtypes::FindSubVal(ZuAsStructuredDV(live->GetElement(live->GetSize() - 2)), "Value"));
    value->SetChars(CZuCharString(CString("edited")));
    const auto expectCopy = [&](const char* step) {
        auto message = CDefinitions::Get().NewContext();
        CPr_HTTP::HTTP2_ExtractConnection(ctx, CArrayEx<CZuDV*>(), c.seg.tcpNode, message.get());
        EXPECT_EQ(Dump(Record(message.get())), Dump(Record(ctx))) << step;
        EXPECT_EQ(Dump(Record(message.get())), Dump(Record(DeepCopy(ctx).get()))) << step;
        return message;
    };
    expectCopy("edited");
    live->RemoveAt(live->GetSize() - 1, 1);
    expectCopy("removed");
    live->CopyFrom(fieldtypes::FindSubVal(Record(m.shared[10].get()), "Dynamic Table"), ZU_COPY_EXACT);
    EXPECT_EQ(DynamicTable(Record(ctx)), m.tables[10]);
    expectCopy("replaced");
    // Header blocks go on from the replaced table.
    DecodeFrame(ctx, &c.seg, Frame(kEndHeaders, Hex("4001 61 0131")));
    EXPECT_EQ(DynamicTable(Record(ctx)).front(), (std::pair<std::string, std::string>("a", "1")));
    expectCopy("appended");
    for (size_t i = 0; i < m.shared.size(); ++i)
        EXPECT_EQ(Dump(Record(m.shared[i].get())), m.live[i]) << i;
}

// Read-only decoding against a message's copy resolves its dynamic references from the shared
// entries and leaves the copy shared.
TEST(HTTP2TableSharing, ReadOnlyDecodingReadsTheSharedEntries)
{
    auto ctx = CDefinitions::Get().NewContext();
    CSegment seg(1, 40000, 2, 80);
    DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("4001 61 0131 4001 62 0132")));
    auto message = CDefinitions::Get().NewContext();
    CPr_HTTP::HTTP2_ExtractConnection(ctx.get(), CArrayEx<CZuDV*>(), seg.tcpNode, message.get());
    auto frame = DecodeFrame(message.get(), &seg, Frame(kEndHeaders, Hex("be bf")), 1);
    EXPECT_EQ(dynamic_cast<const CHTTP2HeaderVal*>(WireOrder(frame.get())[0])->GetResolvedText(), CString("b = 2"));
    EXPECT_EQ(dynamic_cast<const CHTTP2HeaderVal*>(WireOrder(frame.get())[1])->GetResolvedText(), CString("a = 1"));
    EXPECT_TRUE(TableOf(message.get())->IsShared());
    EXPECT_EQ(DynamicTable(Record(message.get())), (Fields{{"b", "2"}, {"a", "1"}}));
}

} // namespace
