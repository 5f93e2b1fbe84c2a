// HTTP/2 header blocks against independent coders: libnghttp2's deflater and inflater (through
// the test-only oracle program) with their dynamic tables kept across blocks, in both directions,
// over random header lists with literals, never-indexed fields and size updates to 0; and the
// blocks of python3-hpack.
#include "tests/http/HTTP2BlockFixture.h"

#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <unistd.h>

using namespace h2test;

namespace {

CDefinitions& D()
{
    return CDefinitions::Get();
}

std::string HexOf(const std::string& s)
{
    return s.empty() ? "-" : ToHex(Bytes(s.begin(), s.end()));
}

std::string TextOfHex(const std::string& hex)
{
    if (hex == "-") return "";
    const Bytes b = Hex(hex);
    return std::string(b.begin(), b.end());
}

Fields ParseFields(const std::string& line)
{
    Fields out;
    if (line == "-") return out;
    std::istringstream in(line);
    std::string item;
    while (std::getline(in, item, ';')) {
        std::istringstream f(item);
        std::string n, v;
        f >> n >> v;
        out.push_back({TextOfHex(n), TextOfHex(v)});
    }
    return out;
}

// Random header lists: a few recurring fields (so the tables are used), static names and values,
// new names, binary-ish values.
std::vector<Fields> RandomLists(std::mt19937& rng, int count)
{
    const std::vector<std::pair<std::string, std::string>> common = {{":method", "GET"},
                                                                     {":path", "/"},
                                                                     {":authority", "example.org"},
                                                                     {"user-agent", "probe/2"},
                                                                     {"x-trace", "abc123"},
                                                                     {"cookie", "a=b"},
                                                                     {"accept", "*/*"},
                                                                     {"content-type", "text/html"}};
    const std::string chars = "abcdefghijklmnopqrstuvwxyz0123456789-_./=;, %~";
    auto word = [&](size_t max) {
        std::string s(rng() % max, 'a');
        for (char& c : s)
            c = chars[rng() % chars.size()];
        return s;
    };
    // Static names whose values take any text (a value that a grammar rule rejects is reported).
    std::vector<std::string> freeNames;
    for (const CHPACKStaticEntry& e : hpack_static_table) {
        const CZuDTDStruct* st = D().Def(e.name)->GetType()->AsStruct();
        const int32_t k = st->GetMbrIdxByName("Value");
        if (k >= 0 && st->GetMbr(k).pDTD == CHPACKCharStr::Default()) freeNames.push_back(e.name);
    }
    std::vector<Fields> lists;
    for (int i = 0; i < count; ++i) {
        Fields f;
        const int n = 1 + static_cast<int>(rng() % 9);
        for (int k = 0; k < n; ++k) {
            switch (rng() % 4) {
            case 0: f.push_back(common[rng() % common.size()]); break;
            case 1: f.push_back({freeNames[rng() % freeNames.size()], word(12)}); break;
            case 2: f.push_back({"x-" + word(10), word(30)}); break;
            default: {
                std::string bin(rng() % 6, '\0');
                for (char& c : bin)
                    c = static_cast<char>(rng() % 256);
                f.push_back({"x-bin", bin});
            }
            }
        }
        lists.push_back(f);
    }
    return lists;
}

TEST(HTTP2HeaderBlockOracle, LibraryBlocksDecodeHereWithTheirTables)
{
#ifndef ZU_HPACK_ORACLE
    GTEST_SKIP() << "libnghttp2 is not installed";
#else
    std::mt19937 rng(7540);
    const std::vector<Fields> lists = RandomLists(rng, 300);
    std::string commands;
    std::vector<bool> sizeUpdate(lists.size(), false);
    for (size_t i = 0; i < lists.size(); ++i) {
        // Now and then the table goes to 0 and back (two size updates in the next block).
        if (i % 37 == 5) {
            commands += "hd-size 0\nhd-size 4096\n";
            sizeUpdate[i] = true;
        }
        commands += "hd-deflate";
        for (const auto& [n, v] : lists[i])
            commands += std::string(rng() % 5 == 0 ? " n " : " i ") + HexOf(n) + " " + HexOf(v);
        commands += "\n";
    }
    std::string output;
    ASSERT_EQ(ZuTestRunTool(ZU_HPACK_ORACLE, {}, commands, output), 0);
    std::istringstream answers(output);
    auto ctx = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    int updates = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        std::string line;
        if (sizeUpdate[i]) {
            std::getline(answers, line);
            std::getline(answers, line);
        }
        ASSERT_TRUE(std::getline(answers, line));
        ASSERT_EQ(line.rfind("error", 0), std::string::npos) << line;
        const Bytes block = Hex(line);
        int32_t code = -1;
        auto frame = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, block), 0, &code, ZU_CODE_PRESERVE);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(HeaderList(frame.get()), lists[i]);
        for (const CZuDVStructured* ie : WireOrder(frame.get()))
            updates += fieldtypes::FindSubVal(ie, "Table Update Prefix") != nullptr;
        // And our encoding of the decoded block is the library's.
        CZuBitString bits;
        D().headers.Encode(frame.get(), bits, ZU_CODE_PRESERVE);
        const Bytes again = OctetsOf(bits);
        ASSERT_EQ(ToHex(Bytes(again.begin() + 6, again.end())), line);
    }
    EXPECT_GT(updates, 0);
#endif
}

// Our encoder's blocks, as a script would build them, inflate in the library to the same lists.
class COurEncoder
{
public:
    explicit COurEncoder(std::mt19937& rng) : m_rng(rng), m_ctx(D().NewContext()), m_seg(1, 40000, 2, 80) {}

    Bytes Encode(const Fields& fields, const std::vector<int64_t>& sizeUpdates)
    {
        std::unique_ptr<CZuDV> frame = D().headers.CreateDV(0, nullptr, -1);
        auto* sv = ZuAsStructuredDV(frame.get());
        CZuDVRef(frame.get(), 0).GetSubValByName("Stream Identifier").SetVal(1);
        CZuDVRef(frame.get(), 0).GetSubValByName("Pad Length").SetVal(0);
        for (const char* f : {"Unused", "Priority", "Unused2", "Padded", "End Headers", "Unused3", "End Stream"})
            CZuDVRef(frame.get(), 0).GetSubValByName("Flags").GetSubValByName(f).SetVal(0);
        int32_t place = 0;
        std::vector<int32_t> used;
        auto put = [&](const char* id, CZuDV* ie) {
            const int32_t m = D().MbrIdx(id);
            used.push_back(m);
            CZuDV* target;
            if (auto* arr = ZuAsArrayDV(sv->GetOrCreateSubVal(m, 0))) {
                arr->SetSize(arr->GetSize() + 1);
                target = arr->GetElement(arr->GetSize() - 1);
            } else {
                target = sv->GetSubVal(m);
            }
            target->CopyFrom(ie, ZU_COPY_EXACT);
            target->SetEncPos(CZuDV::EncPos(place * 8, place * 8 + 7));
            ++place;
        };
        for (int64_t size : sizeUpdates) {
            std::unique_ptr<CZuDV> u = D().Def("dynamic table size update")->GetType()->CreateDV(0, nullptr, -1);
            CZuDVRef(u.get(), 0).GetSubValByName("Table Update Prefix").SetVal(1);
            CZuDVRef(u.get(), 0).GetSubValByName("Value").SetVal(size);
            put("dynamic table size update", u.get());
        }
        // Size updates at the block's start may evict: such a block refers to no dynamic entry.
        const Fields table = sizeUpdates.empty() ? DynamicTable(Record(m_ctx.get())) : Fields();
        for (const auto& [name, value] : fields) {
            int64_t full = 0, staticName = 0, dynName = 0;
            for (int64_t i = 1; i <= 61; ++i) {
                if (name != hpack_static_table[i - 1].name) continue;
                if (staticName == 0) staticName = i;
                if (value == hpack_static_table[i - 1].value && full == 0) full = i;
            }
            for (size_t k = 0; k < table.size(); ++k) {
                if (table[k].first != name) continue;
                if (dynName == 0) dynName = 62 + static_cast<int64_t>(k);
                if (table[k].second == value && full == 0) full = 62 + static_cast<int64_t>(k);
            }
            const DWORD coding = m_rng() % 2 ? 0x600 : 0x200;
            const int kind = static_cast<int>(m_rng() % 4); // indexed, incremental, without, never
            std::unique_ptr<CZuDV> ie;
            std::string id = "other";
            // A static entry's indexed IE holds one field: a second use of it goes as a literal.
            const bool indexedFree =
                full < 1 || full > 61 ||
                std::find(used.begin(), used.end(), D().MbrIdx(HPACKStaticEntryText(full))) == used.end();
            if (full && kind == 0 && indexedFree) {
                if (full <= 61) id = HPACKStaticEntryText(full);
                ie = NewIE(id, {{"Presentation", 1}, {"Index", full}});
            } else {
                // Incremental indexing changes the table in the middle of the list, so it is only
                // used for the last field; the others go without indexing or never indexed.
                const bool last = &name == &fields.back().first;
                const bool incremental = kind == 1 && last;
                const int64_t nameIdx = m_rng() % 2 && dynName ? dynName : staticName ? staticName : dynName;
                if (nameIdx >= 1 && nameIdx <= 61) id = name;
                std::initializer_list<std::pair<const char*, int64_t>> withIndexing = {
                    {"Presentation", 0}, {"Indexing", 1}, {"Index", nameIdx}};
                std::initializer_list<std::pair<const char*, int64_t>> without = {
                    {"Presentation", 0},
                    {"Indexing", 0},
                    {"Further indexing permission", kind == 3},
                    {"Index", nameIdx}};
                if (std::find(used.begin(), used.end(), D().MbrIdx(id.c_str())) != used.end()) id = "other";
                ie = NewIE(id, incremental ? withIndexing : without, nameIdx ? nullptr : &name, &value, coding);
            }
            put(id.c_str(), ie.get());
        }
        CZuBitString bits;
        D().headers.Encode(frame.get(), bits, ZU_CODE_PRESERVE);
        Bytes all = OctetsOf(bits);
        const Bytes block(all.begin() + 6, all.end());
        // Our decoder keeps the encoder's table (and checks the block on its way).
        int32_t code = -1;
        auto decoded = DecodeFrame(m_ctx.get(), &m_seg, Frame(kEndHeaders, block), 0, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(HeaderList(decoded.get()), fields);
        return block;
    }

private:
    static std::unique_ptr<CZuDV> NewIE(const std::string& id,
                                        std::initializer_list<std::pair<const char*, int64_t>> ints,
                                        const std::string* name = nullptr, const std::string* value = nullptr,
                                        DWORD coding = 0x200)
    {
        std::unique_ptr<CZuDV> v = D().Def(id.c_str())->GetType()->CreateDV(0, nullptr, -1);
        for (const auto& [m, n] : ints)
            CZuDVRef(v.get(), 0).GetSubValByName(m).SetVal(n);
        auto setText = [&](const char* m, const std::string& text) {
            CZuDVRef(v.get(), 0).GetSubValByName(m).FromStr("");
            CZuDV* sub = fieldtypes::FindSubVal(ZuAsStructuredDV(v.get()), m);
            ZuAsCharStrDV(sub)
                ? ZuAsCharStrDV(sub)->SetChars(CZuCharString(CString(text.data(), static_cast<int>(text.size()))))
                : void(ZuGetHTTP2Services()->DecodeText(sub, CString(text.data(), static_cast<int>(text.size())), 0));
            sub->SetOptFlags(coding);
        };
        if (name) setText("Name", *name);
        if (value) setText("Value", *value);
        return v;
    }

    std::mt19937& m_rng;
    std::unique_ptr<CZuDV> m_ctx;
    CSegment m_seg;
};

TEST(HTTP2HeaderBlockOracle, OurBlocksInflateInTheLibrary)
{
#ifndef ZU_HPACK_ORACLE
    GTEST_SKIP() << "libnghttp2 is not installed";
#else
    std::mt19937 rng(9113);
    const std::vector<Fields> lists = RandomLists(rng, 300);
    COurEncoder encoder(rng);
    std::string commands;
    for (size_t i = 0; i < lists.size(); ++i) {
        std::vector<int64_t> updates;
        if (i % 41 == 7) updates = {0, 4096};
        if (i % 53 == 11) updates = {1000};
        commands += "hd-inflate " + ToHex(encoder.Encode(lists[i], updates)) + "\n";
        if (HasFailure()) return;
    }
    commands += "hd-table\n";
    std::string output;
    ASSERT_EQ(ZuTestRunTool(ZU_HPACK_ORACLE, {}, commands, output), 0);
    std::istringstream answers(output);
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        std::string line;
        ASSERT_TRUE(std::getline(answers, line));
        ASSERT_EQ(line.rfind("error", 0), std::string::npos) << line;
        EXPECT_EQ(ParseFields(line), lists[i]);
    }
#endif
}

// python3-hpack's blocks (its encoder indexes everything, changes the table size in the third)
// resolve to the lists it encoded.
TEST(HTTP2HeaderBlockOracle, PythonBlocksResolveToTheEncodedLists)
{
    const char* python = "/usr/bin/python3";
    std::string probe;
    if (access(python, X_OK) != 0 || ZuTestRunTool(python, {"-c", "import hpack"}, "", probe) != 0)
        GTEST_SKIP() << "python3-hpack missing";
    const char* code =
        "import hpack\n"
        "e=hpack.Encoder()\n"
        "blocks=[[(':method','POST'),(':path','/upload'),(':scheme','https'),(':authority','example.org'),\n"
        "         ('content-type','application/json'),('x-trace','abc123')],\n"
        "        [(':method','GET'),(':path','/other'),(':authority','example.org'),('x-trace','abc123'),\n"
        "         ('cookie','a=b'),('user-agent','probe/1.0')],\n"
        "        [(':status','200'),('x-trace','abc123'),('cookie','a=b'),('content-type','application/json'),\n"
        "         ('server','srv'),('x-trace','def456'),('set-cookie','x=1'),('set-cookie','y=2')],\n"
        "        [(':status','404'),('cookie','a=b'),('server','srv'),('user-agent','probe/1.0')]]\n"
        "for i,bl in enumerate(blocks):\n"
        "  if i == 2: e.header_table_size = 8192\n"
        "  print(e.encode(bl, huffman=(i%2==1)).hex())\n"
        "  print(';'.join(n.encode().hex()+' '+v.encode().hex() for n,v in bl))\n";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(python, {"-c", code}, "", out), 0);
    std::istringstream in(out);
    auto ctx = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    std::string hex, list;
    int n = 0;
    while (std::getline(in, hex) && std::getline(in, list)) {
        SCOPED_TRACE("block " + std::to_string(n));
        // Every other frame is padded.
        const int pad = n++ % 2 ? 7 : 0;
        int32_t code = -1;
        auto frame = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders | (pad ? kPadded : 0), Hex(hex), pad), 0, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(HeaderList(frame.get()), ParseFields(list));
        for (const CZuDVStructured* ie : WireOrder(frame.get()))
            EXPECT_EQ(CZuDVRef(ie, 1).Validate(0), nullptr);
    }
    EXPECT_EQ(n, 4);
}

} // namespace
