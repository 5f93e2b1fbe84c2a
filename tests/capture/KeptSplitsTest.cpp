// The splits a parser keeps in memory: values that differ from a recent one in numbers only share
// it, every other value is a base of its own, and each restore gives the value as it was kept, a
// copy of its own.
#include "capture/parser/KeptSplits.h"

#include "datatypes/datatypes.h"
#include "datatypes/model/ValueCasts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A context value as a connection's: an array of records of a number, a flag and octets, and a
// count beside the array.
class KeptSplitsTest : public ::testing::Test
{
protected:
    KeptSplitsTest()
    {
        record.AddMbr(CZuIdentified("Seq"), &integer, TRUE, nullptr);
        record.AddMbr(CZuIdentified("Flag"), &boolean, TRUE, nullptr);
        record.AddMbr(CZuIdentified("Key"), &octets, TRUE, nullptr);
        group.AddMbr(CZuIdentified("Conns"), &records, TRUE, nullptr);
        group.AddMbr(CZuIdentified("Count"), &integer, TRUE, nullptr);
    }

    // A value: records of (seq, flag, key); seq -1 is present but undefined, -2 absent; count -1
    // absent.
    struct CRecord
    {
        int seq;
        bool flag;
        std::string key;
    };
    std::unique_ptr<CZuDV> Value(const std::vector<CRecord>& recs, int count = -1)
    {
        std::unique_ptr<CZuDV> v(group.CreateDV(0, nullptr, -1));
        auto* g = ZuAsStructuredDV(v.get());
        auto* conns = ZuAsArrayDV(g->CreateSubValByName("Conns", 0));
        conns->SetSize(static_cast<int32_t>(recs.size()));
        for (size_t i = 0; i < recs.size(); ++i) {
            auto* r = ZuAsStructuredDV(conns->GetElement(static_cast<int32_t>(i)));
            if (recs[i].seq != -2) {
                CZuDV* s = r->CreateSubValByName("Seq", 0);
                if (recs[i].seq >= 0) ZuAsIntegerDV(s)->SetVal(recs[i].seq);
            }
            ZuAsBooleanDV(r->CreateSubValByName("Flag", 0))->SetVal(recs[i].flag ? 1 : 0);
            auto* k = ZuAsOctetStrDV(r->CreateSubValByName("Key", 0));
            k->SetSize(static_cast<int32_t>(recs[i].key.size()));
            if (!recs[i].key.empty()) std::memcpy(k->GetData(), recs[i].key.data(), recs[i].key.size());
        }
        if (count >= 0) ZuAsIntegerDV(g->CreateSubValByName("Count", 0))->SetVal(count);
        // As a decoder's copy leaves them: none marked changed.
        Unmark(v.get());
        return v;
    }
    static void Unmark(CZuDV* v)
    {
        if (!v) return;
        v->ClearFlags(ZU_DV_CHANGED);
        for (int32_t i = 0; i < v->GetSubValCount(); ++i)
            Unmark(v->GetSubValAt(i));
    }
    // Keeps one value as a message's split.
    void Keep(CKeptSplits& kept, int32_t msg, std::unique_ptr<CZuDV> v, int32_t key = 0)
    {
        CZuPCO::CEncocoSplit split;
        split.Set(Pco(), key, std::move(v));
        kept.Keep(msg, split);
        EXPECT_TRUE(split.IsEmpty());
    }
    // The text of every member of the restored value, undefined ones as "?".
    static std::string Describe(const CZuDV* v)
    {
        if (!v) return "-";
        if (v->Kind() == ZuDVKind::integer || v->Kind() == ZuDVKind::boolean) {
            if (!(v->GetFlags() & ZU_DV_DEFINED)) return "?";
            CString text;
            v->ToStr(text, 0);
            return text.GetString();
        }
        if (v->Kind() == ZuDVKind::octetStr) {
            CString text;
            v->ToStr(text, 0);
            return text.GetString();
        }
        std::string out = "{";
        for (int32_t i = 0; i < v->GetSubValCount(); ++i)
            out += Describe(v->GetSubValAt(i)) + ",";
        return out + "}";
    }
    std::string Restored(const CKeptSplits& kept, int32_t msg, int32_t key = 0)
    {
        CZuPCO::CEncocoSplit out;
        if (!kept.Restore(msg, out)) return "none";
        return Describe(out.Find(Pco(), key));
    }
    // A member of the first record.
    static CZuDV* Member(CZuDV* v, int32_t idx)
    {
        CZuDV* conns = v ? v->GetSubValAt(0) : nullptr;
        CZuDV* r = conns ? conns->GetSubValAt(0) : nullptr;
        return r ? r->GetSubValAt(idx) : nullptr;
    }
    static const CZuPCO* Pco() { return reinterpret_cast<const CZuPCO*>(&kPcoTag); }

    static inline const int kPcoTag = 0;
    CZuDTDInteger integer{TRUE, 32, TRUE, 0};
    CZuDTDBoolean boolean;
    CZuDTDOctetStr octets;
    CZuDTDStruct record;
    CZuDTDArray records{&record};
    CZuDTDStruct group;
};

} // namespace

TEST_F(KeptSplitsTest, ValuesThatDifferInNumbersShareABase)
{
    struct CCase
    {
        const char* name;
        std::vector<CRecord> first;
        int firstCount;
        std::vector<CRecord> second;
        int secondCount;
        bool shared;
    };
    const std::vector<CCase> cases = {
        {"sequence number", {{4, true, "k1"}}, -1, {{5, true, "k1"}}, -1, true},
        {"flag and count", {{4, false, "k1"}}, 1, {{4, true, "k1"}}, 2, true},
        {"number set undefined", {{4, true, "k1"}}, -1, {{-1, true, "k1"}}, -1, true},
        {"undefined number set", {{-1, true, "k1"}}, -1, {{7, true, "k1"}}, -1, true},
        {"second record's number", {{1, true, "a"}, {2, false, "b"}}, 3, {{1, true, "a"}, {9, false, "b"}}, 3, true},
        {"octets", {{4, true, "k1"}}, -1, {{4, true, "k2"}}, -1, false},
        {"presence of a number", {{4, true, "k1"}}, -1, {{-2, true, "k1"}}, -1, false},
        {"presence of the count", {{4, true, "k1"}}, -1, {{4, true, "k1"}}, 0, false},
        {"another record", {{4, true, "k1"}}, -1, {{4, true, "k1"}, {4, true, "k1"}}, -1, false},
        {"more numbers than a window holds",
         {{1, true, ""}, {2, true, ""}, {3, true, ""}, {4, true, ""}, {5, true, ""}},
         -1,
         {{11, false, ""}, {12, false, ""}, {13, false, ""}, {14, false, ""}, {15, false, ""}},
         -1,
         false},
    };
    for (const CCase& c : cases) {
        CKeptSplits kept;
        const std::string first = Describe(Value(c.first, c.firstCount).get());
        const std::string second = Describe(Value(c.second, c.secondCount).get());
        Keep(kept, 1, Value(c.first, c.firstCount));
        Keep(kept, 2, Value(c.second, c.secondCount));
        EXPECT_EQ(2u, kept.ValueCount()) << c.name;
        EXPECT_EQ(c.shared ? 1u : 2u, kept.BaseCount()) << c.name;
        EXPECT_EQ(first, Restored(kept, 1)) << c.name;
        EXPECT_EQ(second, Restored(kept, 2)) << c.name;
    }
}

TEST_F(KeptSplitsTest, ARestoredValueIsItsOwn)
{
    CKeptSplits kept;
    Keep(kept, 1, Value({{4, true, "k1"}}));
    Keep(kept, 2, Value({{5, true, "k1"}}));
    ASSERT_EQ(1u, kept.BaseCount());
    {
        CZuPCO::CEncocoSplit out;
        ASSERT_TRUE(kept.Restore(1, out));
        CZuDV* v = out.Find(Pco(), 0);
        ASSERT_NE(nullptr, v);
        // A write into the restored value of the base's message and into the other's.
        Member(v, 0)->SetValueFromText("99", nullptr, 0);
        CZuPCO::CEncocoSplit other;
        ASSERT_TRUE(kept.Restore(2, other));
        ZuAsOctetStrDV(Member(other.Find(Pco(), 0), 2))->SetSize(0);
    }
    EXPECT_EQ(Describe(Value({{4, true, "k1"}}).get()), Restored(kept, 1));
    EXPECT_EQ(Describe(Value({{5, true, "k1"}}).get()), Restored(kept, 2));
}

TEST_F(KeptSplitsTest, RecentBasesServeInterleavedConnectionsAndMessagesGoAlone)
{
    CKeptSplits kept;
    // Two connections in turn: each record shares its own connection's first value.
    for (int32_t m = 0; m < 8; ++m)
        Keep(kept, m, Value({{m, true, m % 2 ? "b" : "a"}}));
    EXPECT_EQ(8u, kept.Count());
    EXPECT_EQ(2u, kept.BaseCount());
    for (int32_t m = 0; m < 8; ++m)
        EXPECT_EQ(Describe(Value({{m, true, m % 2 ? "b" : "a"}}).get()), Restored(kept, m)) << m;
    // Two values of one message, under their keys.
    CZuPCO::CEncocoSplit split;
    split.Set(Pco(), 0, Value({{20, true, "a"}}));
    split.Set(Pco(), 1, Value({{21, true, "c"}}));
    kept.Keep(20, split);
    EXPECT_EQ(Describe(Value({{20, true, "a"}}).get()), Restored(kept, 20, 0));
    EXPECT_EQ(Describe(Value({{21, true, "c"}}).get()), Restored(kept, 20, 1));
    // An empty split drops what a message kept; a message never kept has nothing.
    CZuPCO::CEncocoSplit empty;
    kept.Keep(3, empty);
    EXPECT_EQ("none", Restored(kept, 3));
    EXPECT_EQ("none", Restored(kept, 99));
    kept.Clear();
    EXPECT_EQ(0u, kept.Count());
    EXPECT_EQ("none", Restored(kept, 0));
}
