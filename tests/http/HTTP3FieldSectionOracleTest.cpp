// QPACK field sections against libnghttp3, both ways. The library's encoder, given seeded random
// header lists, writes encoder streams and field sections (static entries, static and dynamic
// name references, duplicates, post-base references, the Required Insert Count wrapping many
// times): our decoder, fed the same encoder stream, resolves every section to the list that was
// encoded and writes it back byte for byte. Our encoder types build encoder instructions and
// field sections of every representation: the library's decoder reads them back to the lists we
// sent.
#include "tests/http/QPACKOracleRun.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <sstream>

namespace {

using namespace h3test;

struct CLibrarySection
{
    std::string encoderStream;
    std::string section;
    Fields fields;
};

// The output of the oracle's "sections" mode.
std::vector<CLibrarySection> LibrarySections(unsigned seed, int capacity, int lists)
{
    std::vector<CLibrarySection> out;
    std::string output;
    if (!RunQPACKOracle({"sections", std::to_string(seed), std::to_string(capacity), std::to_string(lists)}, "",
                        output))
        return {};
    std::istringstream in(output);
    std::string word;
    while (in >> word) {
        if (word == "enc") {
            out.emplace_back();
            in >> out.back().encoderStream;
            if (out.back().encoderStream == "-") out.back().encoderStream.clear();
        } else if (word == "sec" && !out.empty()) {
            in >> out.back().section;
        } else if (word == "field" && !out.empty()) {
            std::string n, v;
            in >> n >> v;
            out.back().fields.emplace_back(TextOfHex(n), TextOfHex(v));
        } else {
            return {};
        }
    }
    return out;
}

// The representations that a decoded section holds, counted by name.
void CountKinds(const CZuDV* frame, std::map<std::string, int>& kinds)
{
    const auto* lines = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(frame)), "Field Lines"));
    for (int32_t i = 0; lines && i < lines->GetSize(); ++i) {
        const auto* u = ZuAsUnionDV(lines->GetElement(i));
        std::string kind = Str(u->GetSubValName(u->GetChosen(), FALSE));
        const auto* st = ZuAsStructuredDV(u->GetChosenVal());
        if (fieldtypes::FindSubVal(st, "Static Index")) kind += " (static)";
        if (fieldtypes::FindSubVal(st, "Dynamic Index")) kind += " (dynamic)";
        ++kinds[kind];
    }
}

void CountInstructions(const CZuDV* run, std::map<std::string, int>& kinds)
{
    const auto* list = ZuAsArrayDV(const_cast<CZuDV*>(run));
    for (int32_t i = 0; list && i < list->GetSize(); ++i) {
        const auto* u = ZuAsUnionDV(list->GetElement(i));
        std::string kind = Str(u->GetSubValName(u->GetChosen(), FALSE));
        const auto* st = ZuAsStructuredDV(u->GetChosenVal());
        if (fieldtypes::FindSubVal(st, "Static Index")) kind += " (static)";
        if (fieldtypes::FindSubVal(st, "Dynamic Index")) kind += " (dynamic)";
        ++kinds[kind];
    }
}

TEST(QPACKFieldSectionOracle, LibrarySectionsResolveToTheirListsPastManyWraps)
{
#ifndef ZU_QPACK_ORACLE
    GTEST_SKIP() << "libnghttp3 is not installed";
#else
    const struct
    {
        unsigned seed;
        int capacity;
        int lists;
        int64_t minInserts;
    } cases[] = {{11, 4096, 1000, 601}, {12, 4096, 700, 257}, {13, 256, 200, 17}, {14, 1000, 400, 63}};
    std::map<std::string, int> kinds, instructions;
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + " capacity " + std::to_string(c.capacity));
        const std::vector<CLibrarySection> sections = LibrarySections(c.seed, c.capacity, c.lists);
        ASSERT_EQ(sections.size(), static_cast<size_t>(c.lists));
        CDirection dir;
        for (size_t k = 0; k < sections.size(); ++k) {
            SCOPED_TRACE("list " + std::to_string(k));
            const CLibrarySection& s = sections[k];
            if (!s.encoderStream.empty()) {
                CDecodedPDU e = dir.Instructions(Hex(s.encoderStream));
                ASSERT_EQ(e.errors, 0) << e.firstText;
                CountInstructions(e.value.get(), instructions);
            }
            const Bytes frame = Frame3(1, Hex(s.section));
            CDecodedPDU d = dir.Headers(frame);
            ASSERT_EQ(d.errors, 0) << d.firstText;
            EXPECT_EQ(FieldList(d.value.get()), s.fields);
            CZuBitString out;
            FrameType3("HEADERS")->Encode(d.value.get(), out, kKeepForm);
            EXPECT_EQ(ToHex(OctetsOf(out)), ToHex(frame));
            CountKinds(d.value.get(), kinds);
        }
        // More inserts than twice the entries the table can hold: the encoded count wrapped.
        const int64_t inserts = IntOf(fieldtypes::FindSubVal(dir.Record(), "Insert Count"));
        EXPECT_GE(inserts, c.minInserts);
        EXPECT_GT(inserts, 2 * (c.capacity / 32));
    }
    for (const auto& [kind, n] : kinds)
        std::printf("field lines: %s %d\n", kind.c_str(), n);
    for (const auto& [kind, n] : instructions)
        std::printf("instructions: %s %d\n", kind.c_str(), n);
    EXPECT_GT(kinds["Indexed (static)"], 0);
    EXPECT_GT(kinds["Indexed (dynamic)"], 0);
    EXPECT_GT(kinds["Indexed with Post-Base Index"], 0);
    EXPECT_GT(kinds["Literal with Name Reference (static)"] + kinds["Literal with Literal Name"], 0);
    EXPECT_GT(instructions["Insert with Name Reference (static)"], 0);
    EXPECT_GT(instructions["Duplicate"], 0);
#endif
}

// Our side of the encoder: a table model that evicts as the decoder does, encoder instructions
// and field lines built as values of our types and encoded by them.
class COurEncoder
{
public:
    COurEncoder(int64_t capacity, unsigned seed) : m_capacity(capacity), m_rng(seed)
    {
        auto* run = ZuAsArrayDV(m_instructions.get());
        run->SetSize(0);
        ZuSetMbrInt(Instruction(0), "Capacity", capacity);
    }

    // Encodes one list; answers the encoder stream and the field section as hex.
    void Encode(const Fields& fields, std::string& encoderHex, std::string& sectionHex)
    {
        const int64_t base = m_inserted;
        m_pinned = INT64_MAX;
        std::unique_ptr<CZuDV> frame = FrameType3("HEADERS")->CreateDV(3, nullptr, -1);
        auto* lines = ZuAsArrayDV(ZuAsStructuredDV(frame.get())->CreateSubValByName("Field Lines", 3));
        lines->SetSize(0);
        int64_t ric = 0;
        for (const auto& [name, value] : fields) {
            const int64_t abs = Choose(name, value, base, lines);
            if (abs >= 0 && abs + 1 > ric) ric = abs + 1;
        }
        const int64_t maxEntries = m_capacity / 32;
        ZuSetMbrInt(frame.get(), "Type", 1);
        ZuSetMbrInt(frame.get(), "Required Insert Count", ric == 0 ? 0 : ric % (2 * maxEntries) + 1);
        if (ric == 0 || base >= ric) {
            ZuSetMbrInt(frame.get(), "S", 0);
            ZuSetMbrInt(frame.get(), "Delta Base", ric == 0 ? 0 : base - ric);
        } else {
            ZuSetMbrInt(frame.get(), "S", 1);
            ZuSetMbrInt(frame.get(), "Delta Base", ric - base - 1);
        }
        CZuBitString out;
        FrameType3("HEADERS")->Encode(frame.get(), out, 0);
        Bytes bytes = OctetsOf(out);
        // The frame header: one type octet and the length varint.
        const size_t head = 1 + (size_t{1} << (bytes[1] >> 6));
        sectionHex = ToHex(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(head), bytes.end()));
        CZuBitString ins;
        StreamType("QPACK Encoder Stream")->Encode(m_instructions.get(), ins, 0);
        encoderHex = ToHex(OctetsOf(ins));
        ZuAsArrayDV(m_instructions.get())->SetSize(0);
    }

    std::map<std::string, int> m_used;

private:
    struct CEntry
    {
        std::string name, value;
        int64_t abs;
    };

    CZuDVStructured* Instruction(int32_t alt)
    {
        auto* run = ZuAsArrayDV(m_instructions.get());
        run->SetSize(run->GetSize() + 1);
        return ZuAsStructuredDV(ZuAsUnionDV(run->GetElement(run->GetSize() - 1))->SelectAlt(alt, 3));
    }
    static CZuDVStructured* Line(CZuDVArray* lines, int32_t alt)
    {
        lines->SetSize(lines->GetSize() + 1);
        return ZuAsStructuredDV(ZuAsUnionDV(lines->GetElement(lines->GetSize() - 1))->SelectAlt(alt, 3));
    }
    static void SetText(CZuDVStructured* v, const char* member, const std::string& text)
    {
        ZuAsCharStrDV(v->CreateSubValByName(member, 3))->SetChars(CZuCharString(text.c_str()));
    }
    static int64_t StaticName(const std::string& name)
    {
        for (int64_t i = 0; i < kQPACKStaticCount; ++i)
            if (name == QPACKStaticName(i)) return i;
        return -1;
    }
    static int64_t StaticPair(const std::string& name, const std::string& value)
    {
        for (int64_t i = 0; i < kQPACKStaticCount; ++i)
            if (name == qpack_static_table[i].name && value == qpack_static_table[i].value) return i;
        return -1;
    }
    // Whether an entry of the size fits without evicting one that this section refers to.
    bool CanInsert(const std::string& name, const std::string& value) const
    {
        int64_t size = m_size + 32 + static_cast<int64_t>(name.size() + value.size());
        for (const CEntry& e : m_table) {
            if (size <= m_capacity) return true;
            if (e.abs >= m_pinned) return false;
            size -= 32 + static_cast<int64_t>(e.name.size() + e.value.size());
        }
        return size <= m_capacity;
    }
    // Adds an entry to the model, evicting the oldest as the decoder will.
    int64_t Insert(const std::string& name, const std::string& value)
    {
        const int64_t size = 32 + static_cast<int64_t>(name.size() + value.size());
        m_pinned = std::min(m_pinned, m_inserted);
        while (!m_table.empty() && m_size + size > m_capacity) {
            m_size -= 32 + static_cast<int64_t>(m_table.front().name.size() + m_table.front().value.size());
            m_table.pop_front();
        }
        m_table.push_back({name, value, m_inserted});
        m_size += size;
        return m_inserted++;
    }
    // An entry older than the base (referable by a relative index) with the name, or null.
    const CEntry* Old(const std::string& name, const std::string* value, int64_t base) const
    {
        for (auto it = m_table.rbegin(); it != m_table.rend(); ++it)
            if (it->abs < base && it->name == name && (value == nullptr || it->value == value[0])) return &*it;
        return nullptr;
    }
    int64_t Literal(const std::string& name, const std::string& value, CZuDVArray* lines)
    {
        CZuDVStructured* l = Line(lines, 4);
        ZuSetMbrInt(l, "N", m_rng() % 2);
        SetText(l, "Name", name);
        SetText(l, "Value", value);
        ++m_used["literal name"];
        return -1;
    }
    // Adds the field's line (and the instructions it needs); answers the largest absolute index
    // it refers to, or -1.
    int64_t Choose(const std::string& name, const std::string& value, int64_t base, CZuDVArray* lines)
    {
        const unsigned pick = m_rng() % 8;
        const int64_t sp = StaticPair(name, value), sn = StaticName(name);
        const bool fits = 32 + static_cast<int64_t>(name.size() + value.size()) <= m_capacity / 4 &&
                          CanInsert(name, value) && CanInsert(name, "v");
        if (pick == 0 && sp >= 0) {
            CZuDVStructured* l = Line(lines, 0);
            ZuSetMbrInt(l, "T", 1);
            ZuSetMbrInt(l, "Static Index", sp);
            ++m_used["indexed static"];
            return -1;
        }
        if (pick == 1 && sn >= 0) {
            CZuDVStructured* l = Line(lines, 2);
            ZuSetMbrInt(l, "N", m_rng() % 2);
            ZuSetMbrInt(l, "T", 1);
            ZuSetMbrInt(l, "Static Index", sn);
            SetText(l, "Value", value);
            ++m_used["name reference static"];
            return -1;
        }
        if (pick == 2 || !fits) return Literal(name, value, lines);
        if (const CEntry* e = Old(name, &value, base); e && pick == 3) {
            CZuDVStructured* l = Line(lines, 0);
            ZuSetMbrInt(l, "T", 0);
            ZuSetMbrInt(l, "Dynamic Index", base - 1 - e->abs);
            m_pinned = std::min(m_pinned, e->abs);
            ++m_used["indexed dynamic"];
            return e->abs;
        }
        if (const CEntry* e = Old(name, nullptr, base); e && pick == 4) {
            const int64_t abs = e->abs;
            m_pinned = std::min(m_pinned, abs);
            CZuDVStructured* l = Line(lines, 2);
            ZuSetMbrInt(l, "N", 0);
            ZuSetMbrInt(l, "T", 0);
            ZuSetMbrInt(l, "Dynamic Index", base - 1 - abs);
            SetText(l, "Value", value);
            ++m_used["name reference dynamic"];
            return abs;
        }
        if (const CEntry* e = Old(name, &value, base); e && pick == 5) {
            // A duplicate of an old entry, referred to after the base.
            const int64_t relative = m_inserted - 1 - e->abs;
            m_pinned = std::min(m_pinned, e->abs);
            if (!CanInsert(name, value)) return Literal(name, value, lines);
            ZuSetMbrInt(Instruction(3), "Index", relative);
            const int64_t abs = Insert(name, value);
            ZuSetMbrInt(Line(lines, 1), "Index", abs - base);
            ++m_used["duplicate"];
            return abs;
        }
        if (pick == 6) {
            // An entry with the name and another value; the line refers to its name only.
            CZuDVStructured* ins = Instruction(2);
            SetText(ins, "Name", name);
            SetText(ins, "Value", "v");
            const int64_t abs = Insert(name, "v");
            CZuDVStructured* l = Line(lines, 3);
            ZuSetMbrInt(l, "N", 0);
            ZuSetMbrInt(l, "Index", abs - base);
            SetText(l, "Value", value);
            ++m_used["post-base name reference"];
            return abs;
        }
        // A new entry, by a static name reference when there is one, referred to after the base.
        if (sn >= 0) {
            CZuDVStructured* ins = Instruction(1);
            ZuSetMbrInt(ins, "T", 1);
            ZuSetMbrInt(ins, "Static Index", sn);
            SetText(ins, "Value", value);
        } else {
            CZuDVStructured* ins = Instruction(2);
            SetText(ins, "Name", name);
            SetText(ins, "Value", value);
        }
        const int64_t abs = Insert(name, value);
        ZuSetMbrInt(Line(lines, 1), "Index", abs - base);
        ++m_used["post-base indexed"];
        return abs;
    }

    int64_t m_capacity;
    std::mt19937 m_rng;
    std::deque<CEntry> m_table;
    int64_t m_size = 0;
    int64_t m_inserted = 0;
    // The oldest entry that the section being built refers to: no insert may evict it.
    int64_t m_pinned = INT64_MAX;
    std::unique_ptr<CZuDV> m_instructions = StreamType("QPACK Encoder Stream")->CreateDV(3, nullptr, -1);
};

Fields RandomList(std::mt19937& rng, const std::vector<std::string>& names, const std::vector<std::string>& values)
{
    Fields f;
    const int n = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
        if (rng() % 5 == 0) {
            const CQPACKStaticEntry& e = qpack_static_table[rng() % kQPACKStaticCount];
            f.emplace_back(e.name, e.value);
        } else {
            f.emplace_back(names[rng() % names.size()], values[rng() % values.size()]);
        }
    }
    return f;
}

TEST(QPACKFieldSectionOracle, OurSectionsDecodeInTheLibraryToTheListsWeSent)
{
#ifndef ZU_QPACK_ORACLE
    GTEST_SKIP() << "libnghttp3 is not installed";
#else
    for (const int capacity : {4096, 300}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        std::mt19937 rng(static_cast<unsigned>(capacity));
        std::vector<std::string> names = {":authority", "user-agent", "content-type", "cookie", "accept"};
        for (int i = 0; i < 8; ++i)
            names.push_back("x-h" + std::to_string(i));
        std::vector<std::string> values;
        for (int i = 0; i < 40; ++i)
            values.push_back("value-" + std::to_string(rng() % 100000) + (i % 3 ? "" : "/with more text"));
        COurEncoder encoder(capacity, static_cast<unsigned>(capacity) + 1);
        std::vector<Fields> sent;
        std::string input;
        CDirection ours;
        for (int l = 0; l < 400; ++l) {
            sent.push_back(RandomList(rng, names, values));
            std::string enc, sec;
            encoder.Encode(sent.back(), enc, sec);
            input += "enc " + (enc.empty() ? std::string("-") : enc) + "\nsec " + sec + "\n";
            // Our own decoder agrees.
            if (!enc.empty()) {
                ASSERT_EQ(ours.Instructions(Hex(enc)).errors, 0);
            }
            CDecodedPDU d = ours.Headers(Frame3(1, Hex(sec)));
            ASSERT_EQ(d.errors, 0) << d.firstText;
            EXPECT_EQ(FieldList(d.value.get()), sent.back()) << l;
        }
        for (const auto& [kind, n] : encoder.m_used)
            std::printf("ours: %s %d\n", kind.c_str(), n);
        // Every representation and instruction kind; the small table evicts before an exact
        // value comes back.
        EXPECT_EQ(encoder.m_used.size(), capacity == 4096 ? 8u : 7u);
        const std::vector<Fields> decoded = LibraryDecodes(capacity, input);
        ASSERT_EQ(decoded.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(decoded[i], sent[i]) << "list " << i;
        EXPECT_GT(IntOf(fieldtypes::FindSubVal(ours.Record(), "Insert Count")), 2 * (capacity / 32));
    }
#endif
}

} // namespace
