// HPACK resolution: blocks encoded by python3-hpack (no Huffman) resolve, through the static
// and a growing dynamic table, to the header lists that were encoded; index 62 names the newest
// entry; a negative index ends the walk.
#include "FieldTestTypes.h"
#include "HPACKPythonBlocks.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <sstream>
#include <string_view>

using namespace ftest;

namespace {

struct CHPACKTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger i64{FALSE, 64, FALSE, 0};
    CZuDTDCharStr text;
    CZuDTDStruct ie;
    CZuDTDUnion entryName;
    CZuDTDStruct entry;
    CZuDTDArray table{&entry};
    CZuDTDStruct conn;
    CHPACKTypes()
    {
        ie.AddMbr(CZuIdentified("Presentation"), &u8, FALSE, nullptr);
        ie.AddMbr(CZuIdentified("Index"), &i64, FALSE, nullptr);
        ie.AddMbr(CZuIdentified("Indexing"), &u8, TRUE, nullptr);
        ie.AddMbr(CZuIdentified("Name"), &text, TRUE, nullptr);
        ie.AddMbr(CZuIdentified("Value"), &text, TRUE, nullptr);
        entryName.AddAlt(CZuIdentified("Static Index"), &u8);
        entryName.AddAlt(CZuIdentified("Literal"), &text);
        entry.AddMbr(CZuIdentified("Name"), &entryName, FALSE, nullptr);
        entry.AddMbr(CZuIdentified("Value"), &text, FALSE, nullptr);
        conn.AddMbr(CZuIdentified("Dynamic Table"), &table, TRUE, nullptr);
    }
};

void SetText(CZuDV* v, const char* name, const std::string& s)
{
    Sub(v, name)->FromStr(s.c_str(), nullptr);
}

// A small HPACK block parser (no Huffman) that fills IE values as the TLV decoding would.
bool ParseBlock(const std::vector<int>& b, CHPACKTypes& t, std::vector<std::unique_ptr<CZuDV>>& ies)
{
    size_t p = 0;
    auto integer = [&](int prefix, int64_t& out) {
        const int max = (1 << prefix) - 1;
        out = b[p++] & max;
        if (out < max) return;
        int shift = 0;
        while (p < b.size()) {
            const int c = b[p++];
            out += int64_t(c & 0x7F) << shift;
            shift += 7;
            if (!(c & 0x80)) break;
        }
    };
    auto str = [&](std::string& s) {
        if (b[p] & 0x80) return false; // Huffman
        int64_t len;
        integer(7, len);
        s.assign(b.begin() + p, b.begin() + p + len);
        p += static_cast<size_t>(len);
        return true;
    };
    while (p < b.size()) {
        const int c = b[p];
        if ((c & 0xE0) == 0x20) { // table size update
            int64_t ignored;
            integer(5, ignored);
            continue;
        }
        auto v = NewDV(t.ie);
        int64_t idx;
        if (c & 0x80) {
            integer(7, idx);
            SetInt(v.get(), "Presentation", 1);
            SetInt(v.get(), "Index", idx);
        } else {
            const bool incremental = (c & 0x40) != 0;
            integer(incremental ? 6 : 4, idx);
            SetInt(v.get(), "Presentation", 0);
            SetInt(v.get(), "Index", idx);
            SetInt(v.get(), "Indexing", incremental ? 1 : 0);
            std::string name, value;
            if (idx == 0) {
                if (!str(name)) return false;
                SetText(v.get(), "Name", name);
            }
            if (!str(value)) return false;
            SetText(v.get(), "Value", value);
        }
        ies.push_back(std::move(v));
    }
    return true;
}

TEST(HPACK, PythonBlocksResolveToTheEncodedLists)
{
    if (const std::string why = HPACKPythonMissing(); !why.empty()) GTEST_SKIP() << why;
    const char* code =
        "import hpack\n"
        "from hpack.table import HeaderTable\n"
        "for i,(n,v) in enumerate(HeaderTable.STATIC_TABLE):\n"
        "  print('S', i+1, n.decode())\n"
        "e=hpack.Encoder()\n"
        "blocks=[[(':method','GET'),(':path','/"
        "index.html'),(':scheme','https'),(':authority','example.org'),('x-trace','abc123'),('content-type','text/"
        "plain')],\n"
        "        "
        "[(':method','GET'),(':path','/other'),(':authority','example.org'),('x-trace','abc123'),('cookie','a=b')],\n"
        "        "
        "[(':status','200'),('x-trace','abc123'),('cookie','a=b'),('content-type','text/plain'),('server','srv')]]\n"
        "for bl in blocks:\n"
        "  print('B', e.encode(bl, huffman=False).hex())\n"
        "  print('L', len(bl), ' '.join(n+'='+v for n,v in bl))\n";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kHPACKPython, {"-c", code}, "", out), 0);
    std::map<int64_t, std::string> statics;
    HPACKBlocks blocks;
    std::istringstream in(out);
    std::string tag;
    while (in >> tag) {
        if (tag == "S") {
            int64_t i;
            std::string n;
            in >> i >> n;
            statics[i] = n;
        } else {
            ReadBlockOrList(tag, in, blocks);
        }
    }
    ASSERT_EQ(statics.size(), 61u);
    ASSERT_EQ(blocks.size(), 3u);
    const fieldtypes::CHPACKResolution::StaticNameFn staticName = [&](int64_t i) {
        auto it = statics.find(i);
        return it == statics.end() ? CString() : CString(it->second.c_str());
    };
    // Static values for indexed static references (the entries python's encoder refers to).
    const char* code2 = "from hpack.table import HeaderTable\n"
                        "for i,(n,v) in enumerate(HeaderTable.STATIC_TABLE):\n"
                        "  print(i+1, v.decode() or '-')\n";
    std::string sv;
    ASSERT_EQ(ZuTestRunTool(kHPACKPython, {"-c", code2}, "", sv), 0);
    std::map<int64_t, std::string> staticValues;
    std::istringstream svin(sv);
    int64_t si;
    std::string svv;
    while (svin >> si >> svv)
        staticValues[si] = svv == "-" ? "" : svv;

    CHPACKTypes t;
    auto conn = NewDV(t.conn);
    for (const auto& [octets, expect] : blocks) {
        std::vector<std::unique_ptr<CZuDV>> owned;
        ASSERT_TRUE(ParseBlock(octets, t, owned));
        std::vector<CZuDVStructured*> ies;
        for (auto& v : owned)
            ies.push_back(St(v.get()));
        std::vector<CString> resolved;
        ASSERT_TRUE(fieldtypes::CHPACKResolution::Walk(ies, St(conn.get()), nullptr, staticName, resolved));
        ASSERT_EQ(ies.size(), expect.size());
        for (size_t k = 0; k < ies.size(); ++k) {
            const int64_t idx = GetInt(ies[k], "Index");
            std::string got;
            if (idx > 61) {
                // "name = value" as the display shows it.
                ASSERT_NO_FATAL_FAILURE(PairOfDisplay(resolved[k].GetString(), got));
            } else {
                CZuDV* n = St(ies[k])->GetSubValByName("Name");
                CZuDV* v = St(ies[k])->GetSubValByName("Value");
                got = std::string(n ? n->GetText().GetString() : statics[idx].c_str()) + "=" +
                      (v ? v->GetText().GetString() : staticValues[idx].c_str());
            }
            EXPECT_EQ(got, expect[k]) << "header " << k;
        }
    }
}

TEST(HPACK, NewestEntryIsIndex62AndNegativeIndexEndsTheWalk)
{
    CHPACKTypes t;
    auto conn = NewDV(t.conn);
    auto lit = [&](const char* name, const char* value) {
        auto v = NewDV(t.ie);
        SetInt(v.get(), "Presentation", 0);
        SetInt(v.get(), "Index", 0);
        SetInt(v.get(), "Indexing", 1);
        SetText(v.get(), "Name", name);
        SetText(v.get(), "Value", value);
        return v;
    };
    auto ref = [&](int64_t idx) {
        auto v = NewDV(t.ie);
        SetInt(v.get(), "Presentation", 1);
        SetInt(v.get(), "Index", idx);
        return v;
    };
    auto a = lit("a", "1"), b = lit("b", "2"), r62 = ref(62), r63 = ref(63), r64 = ref(64), neg = ref(-1),
         after = lit("c", "3");
    std::vector<CZuDVStructured*> ies = {St(a.get()),   St(b.get()),   St(r62.get()),  St(r63.get()),
                                         St(r64.get()), St(neg.get()), St(after.get())};
    std::vector<CString> resolved;
    const auto none = [](int64_t) { return CString(); };
    EXPECT_FALSE(fieldtypes::CHPACKResolution::Walk(ies, St(conn.get()), nullptr, none, resolved));
    EXPECT_EQ(resolved[2], CString("b = 2"));
    EXPECT_EQ(resolved[3], CString("a = 1"));
    EXPECT_EQ(resolved[4], CString()); // beyond the table: left alone
    auto* dyn = dynamic_cast<CZuDVArray*>(St(conn.get())->GetSubValByName("Dynamic Table"));
    EXPECT_EQ(dyn->GetSize(), 2); // the literal after the negative index was not walked
}

// The record and its entries laid out the other way: "Value" before "Name", the name's
// alternatives in the other order, a maximum size before the table.
struct CHPACKOtherTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger i64{FALSE, 64, FALSE, 0};
    CZuDTDCharStr text;
    CZuDTDUnion entryName;
    CZuDTDStruct entry;
    CZuDTDArray table{&entry};
    CZuDTDStruct conn;
    CHPACKOtherTypes()
    {
        entryName.AddAlt(CZuIdentified("Literal"), &text);
        entryName.AddAlt(CZuIdentified("Static Index"), &u8);
        entry.AddMbr(CZuIdentified("Value"), &text, FALSE, nullptr);
        entry.AddMbr(CZuIdentified("Name"), &entryName, FALSE, nullptr);
        conn.AddMbr(CZuIdentified("Dynamic Table Size"), &i64, TRUE, nullptr);
        conn.AddMbr(CZuIdentified("Dynamic Table"), &table, TRUE, nullptr);
    }
};

// Appends and evictions that alternate between records of two layouts find each record's own
// members: every entry keeps its name and value, and each table keeps what its own maximum size
// admits.
TEST(HPACK, AppendsAndEvictionsAlternatingBetweenLayoutsKeepEachTable)
{
    CHPACKTypes a;
    CHPACKOtherTypes b;
    auto connA = NewDV(a.conn), connB = NewDV(b.conn);
    // ":method" + "v4" + 32 and "n5" + "v5" + 32: the newest two entries fit.
    SetInt(connB.get(), "Dynamic Table Size", 41 + 36);
    const fieldtypes::CHPACKResolution::StaticNameFn staticName = [](int64_t i) {
        return i == 2 ? CString(":method") : CString();
    };
    for (int i = 0; i < 6; ++i)
        for (CZuDV* c : {connA.get(), connB.get()}) {
            const bool isStatic = i % 2 == 0;
            const std::string n = "n" + std::to_string(i), v = "v" + std::to_string(i);
            fieldtypes::CHPACKResolution::Append(St(c), isStatic, 2, CString(n.c_str()), CString(v.c_str()));
            fieldtypes::CHPACKResolution::Evict(St(c), staticName);
        }
    auto texts = [&](CZuDV* c) {
        std::vector<std::string> out;
        auto* dyn = dynamic_cast<CZuDVArray*>(St(c)->GetSubValByName("Dynamic Table"));
        for (int32_t i = 0; dyn && i < dyn->GetSize(); ++i) {
            CZuDV* e = dyn->GetElement(i);
            const CString name = fieldtypes::CHPACKResolution::EntryName(e, staticName);
            const auto* value = ZuAsCharStrDV(Sub(e, "Value"));
            out.push_back(std::string(name.GetString()) + "=" +
                          (value ? std::string(value->GetChars().GetStr().GetString()) : std::string("?")));
        }
        return out;
    };
    EXPECT_EQ(texts(connA.get()),
              (std::vector<std::string>{":method=v0", "n1=v1", ":method=v2", "n3=v3", ":method=v4", "n5=v5"}));
    EXPECT_EQ(texts(connB.get()), (std::vector<std::string>{":method=v4", "n5=v5"}));
}

// A dynamic table size update IE.
struct CHPACKUpdateIE
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger i64{FALSE, 64, FALSE, 0};
    CZuDTDStruct ie;
    CHPACKUpdateIE()
    {
        ie.AddMbr(CZuIdentified("Table Update Prefix"), &u8, FALSE, nullptr);
        ie.AddMbr(CZuIdentified("Value"), &i64, FALSE, nullptr);
    }
};

// The member of that name when the IE has it and it is present, else null.
const CZuDV* Present(const CZuDVStructured* ie, const char* name)
{
    const int32_t idx = ie->FindMbrIdx(name);
    return idx >= 0 ? ie->GetSubVal(idx) : nullptr;
}

// A plain model of a connection's table: newest entry first, with its maximum size.
struct CModelTable
{
    std::deque<std::pair<std::string, std::string>> entries;
    int64_t max = 4096;
    int64_t evicted = 0;
    void Evict()
    {
        int64_t size = 0, keep = 0;
        for (const auto& [n, v] : entries) {
            size += static_cast<int64_t>(n.size() + v.size()) + 32;
            if (size > max) break;
            ++keep;
        }
        evicted += static_cast<int64_t>(entries.size()) - keep;
        entries.resize(static_cast<size_t>(keep));
    }
};

// Random header blocks (names and values drawn from small sets, so that they come back; literal
// names, static and dynamic name references; indexed dynamic references, some beyond the table;
// size updates that evict) walked alternately on records of both layouts: every resolved text
// and every table after each block is the model's.
TEST(HPACK, RandomBlocksOnBothLayoutsResolveAsTheModelTable)
{
    CHPACKUpdateIE updates;
    CHPACKTypes a;
    CHPACKOtherTypes b;
    auto connA = NewDV(a.conn), connB = NewDV(b.conn);
    SetInt(connB.get(), "Dynamic Table Size", 4096);
    CModelTable modelA, modelB;
    const fieldtypes::CHPACKResolution::StaticNameFn staticName = [](int64_t i) {
        return i >= 1 && i <= 61 ? CString(("static-" + std::to_string(i)).c_str()) : CString();
    };
    // The static names as kept texts, for the side that takes them from the hooks.
    std::vector<std::string> kept(62);
    for (int64_t i = 1; i <= 61; ++i)
        kept[static_cast<size_t>(i)] = staticName(i).GetString();
    // The dynamic references resolved and the entries evicted, on each side.
    int64_t hits[2] = {};
    std::mt19937 rng(7541);
    auto pick = [&rng](int n) { return static_cast<int64_t>(rng() % static_cast<uint32_t>(n)); };
    for (int block = 0; block < 300; ++block) {
        std::vector<std::unique_ptr<CZuDV>> owned;
        const int fields = 1 + static_cast<int>(pick(8));
        for (int f = 0; f < fields; ++f) {
            const int64_t kind = pick(10);
            auto v = kind == 0 ? NewDV(updates.ie) : NewDV(a.ie);
            const std::string value =
                "value-" + std::to_string(pick(6)) + std::string(static_cast<size_t>(pick(40)), 'x');
            if (kind == 0) {
                SetInt(v.get(), "Table Update Prefix", 1);
                SetInt(v.get(), "Value", 40 + pick(400));
            } else if (kind <= 3) {
                // An indexed reference, now and then beyond the table.
                SetInt(v.get(), "Presentation", 1);
                SetInt(v.get(), "Index", 62 + pick(14));
            } else {
                // A literal: new name, static name or dynamic name; indexed or not.
                const int64_t nameKind = pick(3);
                SetInt(v.get(), "Presentation", 0);
                SetInt(v.get(), "Index", nameKind == 0 ? 0 : nameKind == 1 ? 1 + pick(61) : 62 + pick(8));
                SetInt(v.get(), "Indexing", pick(3) == 0 ? 0 : 1);
                if (nameKind == 0) SetText(v.get(), "Name", "name-" + std::to_string(pick(5)));
                SetText(v.get(), "Value", value);
            }
            owned.push_back(std::move(v));
        }
        std::vector<CZuDVStructured*> ies;
        for (auto& v : owned)
            ies.push_back(St(v.get()));
        for (int side = 0; side < 2; ++side) {
            CZuDV* conn = side == 0 ? connA.get() : connB.get();
            CModelTable& model = side == 0 ? modelA : modelB;
            // The expected texts and the fields each IE gives, from the model.
            std::vector<std::string> expect, expectFields;
            for (CZuDVStructured* ie : ies) {
                std::string text;
                if (Present(ie, "Table Update Prefix")) {
                    // A record without "Dynamic Table Size" keeps 4096.
                    if (side == 1) model.max = GetInt(ie, "Value");
                    model.Evict();
                    expect.push_back(text);
                    continue;
                }
                const int64_t idx = GetInt(ie, "Index");
                const CZuDV* nameV = Present(ie, "Name");
                const CZuDV* valueV = Present(ie, "Value");
                std::string name = nameV                   ? nameV->GetText().GetString()
                                   : idx >= 1 && idx <= 61 ? staticName(idx).GetString()
                                                           : "";
                std::string value = valueV ? valueV->GetText().GetString() : "";
                if (idx > 61 && static_cast<size_t>(idx - 62) < model.entries.size()) {
                    const auto& e = model.entries[static_cast<size_t>(idx - 62)];
                    name = e.first;
                    if (valueV == nullptr) value = e.second;
                    text = name + " = " + value;
                    ++hits[side];
                }
                if (valueV && Present(ie, "Indexing") && GetInt(ie, "Indexing") == 1) {
                    model.entries.push_front({name, value});
                    model.Evict();
                }
                expect.push_back(text);
                expectFields.push_back(name + "|" + value);
            }
            // Both sides see every field through the step after it; one side also takes the
            // value texts from its own step.
            std::vector<std::string> fieldsSeen;
            fieldtypes::CHPACKResolution::CHooks hooks;
            hooks.afterField = [](void* context, CZuDVStructured*, std::string_view name, std::string_view value) {
                static_cast<std::vector<std::string>*>(context)->push_back(std::string(CString(name).GetString()) +
                                                                           "|" + CString(value).GetString());
            };
            hooks.afterFieldContext = &fieldsSeen;
            if (side == 1)
                hooks.valueText = [](const void*, const CZuDV* v, CString& text) -> std::string_view {
                    text = v->GetText();
                    return text.view();
                };
            // That side also takes static names from kept texts (every other index has none:
            // staticName answers).
            if (side == 1) {
                hooks.staticNameText = [](const void* context, int64_t i) -> const char* {
                    const auto& texts = *static_cast<const std::vector<std::string>*>(context);
                    return i % 2 == 0 ? texts[static_cast<size_t>(i)].c_str() : nullptr;
                };
                hooks.staticNameContext = &kept;
            }
            std::vector<CString> resolved;
            ASSERT_TRUE(fieldtypes::CHPACKResolution::Walk(ies, St(conn), nullptr, staticName, resolved, &hooks));
            EXPECT_EQ(fieldsSeen, expectFields) << "block " << block << " side " << side;
            ASSERT_EQ(resolved.size(), expect.size());
            for (size_t k = 0; k < expect.size(); ++k)
                EXPECT_EQ(std::string(resolved[k].GetString()), expect[k]) << "block " << block << " field " << k;
            // The record's table, oldest first, as the model holds it newest first.
            std::vector<std::string> table, modelTable;
            auto* dyn = dynamic_cast<CZuDVArray*>(St(conn)->GetSubValByName("Dynamic Table"));
            for (int32_t i = dyn ? dyn->GetSize() - 1 : -1; i >= 0; --i) {
                CZuDV* e = dyn->GetElement(i);
                const auto* value = ZuAsCharStrDV(Sub(e, "Value"));
                table.push_back(std::string(fieldtypes::CHPACKResolution::EntryName(e, staticName).GetString()) + "=" +
                                (value ? value->GetChars().GetStr().GetString() : "?"));
            }
            for (const auto& [n, v] : model.entries)
                modelTable.push_back(n + "=" + v);
            ASSERT_EQ(table, modelTable) << "block " << block << " side " << side;
        }
    }
    for (int side = 0; side < 2; ++side) {
        EXPECT_GT(hits[side], 100) << side;
        EXPECT_GT((side == 0 ? modelA : modelB).evicted, 20) << side;
    }
}

} // namespace
