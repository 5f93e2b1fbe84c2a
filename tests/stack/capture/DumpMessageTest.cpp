// The text dump of decoded messages built by hand: PCO rows and their levels, the summary in item
// and list modes with filters, error classification and wrapping, text-dump lines, output trees
// with their keep decision, event codes; and the hex-view position mapping and field listing.
#include "foundation/bits/TextStyle.h"
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"

#include <gtest/gtest.h>

#include <random>

using namespace stacktest;

namespace {

struct CSpec
{
    const char* pco;
    std::vector<const char*> firstEvents{};
    std::vector<const char*> otherEvents{};
    std::vector<CSpec> children{};
    bool value = true;
    std::vector<const char*> texts{};
    int32_t error = 0;
    int32_t reass = 0;
};

class DumpMessage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pdu.AddMbr(CZuIdentified("F"), &u8, FALSE, nullptr);
        for (const char* id : {"Ethernet II", "IPv4", "UDP", "DNS", "A", "B", "C"}) {
            CZuPCO* p = AddTestPCO(reg, id);
            types.push_back(std::make_unique<CZuDTDStruct>());
            types.back()->AddMbr(CZuIdentified("F"), &u8, FALSE, nullptr);
            reg.RegisterType(CZuIdentified("Msg"), types.back().get(), 0x30, p);
            pcos[id] = p;
        }
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
    }
    void TearDown() override
    {
        ZuSetCurrentRegistry(nullptr);
        ZuSetTextStyle(0);
    }

    void Add(CZuProvider::CDecodedMessage& rec, const CSpec& s, CZuPDUNode* v, CZuTree<CZuPCO*>* p,
             CZuTree<CZuPCO::CTransformer*>* t, CZuTree<int32_t>* e, CZuTree<CZuFormatted>* x,
             CZuTree<CZuEncPosRec>* pos, CZuTree<uint32_t>* num, CZuTree<CZuBitString>* bits,
             CZuTree<CZuReassInfo>* reass, CZuTree<CZuProvider::CEvsAtPCO>* ev, CZuTree<CEventList>* el)
    {
        CZuPCO* pco = pcos.at(s.pco);
        CZuDV* val = s.value ? pco->GetRegisteredType(0)->GetType()->CreateDV(16, nullptr, -1).release() : nullptr;
        auto* nv = new CZuPDUNode(val);
        v->InsertChild(nv);
        auto* np = new CZuTree<CZuPCO*>(pco);
        p->InsertChild(np);
        auto* nt = new CZuTree<CZuPCO::CTransformer*>(nullptr);
        t->InsertChild(nt);
        auto* ne = new CZuTree<int32_t>(s.error);
        e->InsertChild(ne);
        CZuFormatted f;
        for (const char* text : s.texts)
            f.Add(CZuFormatted(text));
        auto* nx = new CZuTree<CZuFormatted>(f);
        x->InsertChild(nx);
        auto* npos = new CZuTree<CZuEncPosRec>(CZuEncPosRec{3, 0, 63});
        pos->InsertChild(npos);
        auto* nn = new CZuTree<uint32_t>(0);
        num->InsertChild(nn);
        auto* nb = new CZuTree<CZuBitString>(CZuBitString());
        bits->InsertChild(nb);
        auto* nr = new CZuTree<CZuReassInfo>(CZuReassInfo(s.reass));
        reass->InsertChild(nr);
        CZuProvider::CEvsAtPCO evs;
        evs.strFirstSetId = s.pco;
        for (const char* n : s.firstEvents)
            evs.firstSetEvents.Add(n);
        for (const char* n : s.otherEvents) {
            evs.otherSetEvents.Add(n);
            evs.otherSetIds.Add("Other");
        }
        auto* nev = new CZuTree<CZuProvider::CEvsAtPCO>(evs);
        ev->InsertChild(nev);
        CEventList codes;
        codes.Add(static_cast<uint32_t>(100 + counter++));
        auto* nel = new CZuTree<CEventList>(codes);
        el->InsertChild(nel);
        for (const CSpec& c : s.children)
            Add(rec, c, nv, np, nt, ne, nx, npos, nn, nb, nr, nev, nel);
    }
    void Build(CZuProvider::CDecodedMessage& rec, const std::vector<CSpec>& tops)
    {
        for (const CSpec& s : tops)
            Add(rec, s, &rec.values, &rec.pcos, &rec.transformers, &rec.errors, &rec.texts, &rec.positions,
                &rec.numbers, &rec.bits, &rec.reass, &rec.events, &rec.eventLists);
    }
    CString Summary(const std::vector<CSpec>& tops, DWORD optFlags, DWORD flags = 0, BYTE filter = 0,
                    std::vector<std::pair<const char*, BYTE>> names = {}, CString* pcoNames = nullptr)
    {
        CZuProvider::CDecodedMessage rec;
        Build(rec, tops);
        CZuDumpOptions opt;
        opt.dwFlags = optFlags;
        opt.nSummaryFilterMode = filter;
        for (auto& [n, m] : names) {
            opt.filterNames.Add(n);
            opt.filterModes.Add(m);
        }
        CString summary, list;
        CZuDumpReceivers r;
        r.pSummary = &summary;
        r.pPCONames = &list;
        CZuProvider::DumpMessage(nullptr, rec, frame, 0, opt, flags, r);
        if (pcoNames) *pcoNames = list;
        return summary;
    }

    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct pdu;
    std::vector<std::unique_ptr<CZuDTDStruct>> types;
    std::map<std::string, CZuPCO*> pcos;
    CZuBitString frame{std::vector<uint8_t>(64, 0xA5).data(), 64};
    int counter = 0;
};

CSpec Chain4()
{
    return CSpec{"Ethernet II", {}, {}, {CSpec{"IPv4", {}, {}, {CSpec{"UDP", {}, {}, {CSpec{"DNS", {"QUERY"}}}}}}}};
}

TEST_F(DumpMessage, SummaryItemsAndNames)
{
    CString names;
    EXPECT_EQ(Summary({Chain4()}, 0, 0, 0, {}, &names), "QUERY");
    EXPECT_EQ(names, "Ethernet II, IPv4, UDP, DNS");
    EXPECT_EQ(Summary({Chain4()}, 8), "Ethernet II.IPv4.UDP.DNS [QUERY]");
    EXPECT_EQ(Summary({Chain4()}, 8, 0x100, 0, {}, &names), "Eth II.IPv4.UDP.DNS [QUERY]");
    EXPECT_EQ(names, "Eth II, IPv4, UDP, DNS");
    const CSpec fork{"A", {"a"}, {}, {CSpec{"B", {"b"}}, CSpec{"C", {"c"}}}};
    EXPECT_EQ(Summary({fork}, 0), "a.{b, c}");
    // Further event sets.
    EXPECT_EQ(Summary({CSpec{"A", {}, {"x", "y"}}}, 0), "A [x, y]");
    EXPECT_EQ(Summary({CSpec{"A", {"A"}, {"x"}}}, 8), "A [x]");
    // Items in list mode, merged with their counts.
    const CSpec three{"A", {"e"}, {}, {CSpec{"B", {"e"}}, CSpec{"C", {"e"}}}};
    EXPECT_EQ(Summary({three}, 0x10), "e (3)");
    // An unrecognised PDU.
    EXPECT_EQ(Summary({CSpec{"A", {}, {}, {}, false}}, 0), "A [UNRECOGNIZED]");
}

TEST_F(DumpMessage, SummaryFilters)
{
    const CSpec fork{
        "A", {"a"}, {}, {CSpec{"B", {"b"}, {}, {CSpec{"DNS", {"d"}}}}, CSpec{"C", {"c"}, {}, {CSpec{"UDP", {"u"}}}}}};
    // Mode 2, one name of mode byte 0: only that PCO's subtree; elsewhere the innermost PDU.
    EXPECT_EQ(Summary({fork}, 0, 0, 2, {{"B", 0}}), "{b.d, u}");
    EXPECT_EQ(Summary({fork}, 0, 0, 2, {{"IPv4", 0}}), "{d, u}");
    // Mode 1: the innermost PDU of each branch.
    EXPECT_EQ(Summary({fork}, 0, 0, 1), "{d, u}");
}

TEST_F(DumpMessage, RowsLevelsAndRowTexts)
{
    CZuProvider::CDecodedMessage rec;
    Build(rec, {Chain4(), CSpec{"A", {"a"}, {}, {CSpec{"B", {"b"}}, CSpec{"C", {}, {"z"}}}}});
    CViewList rows;
    CZuDumpReceivers r;
    r.pRows = &rows;
    CZuProvider::DumpMessage(nullptr, rec, frame, 0, CZuDumpOptions(), 0x800, r);
    std::vector<std::pair<int, std::string>> pcoRows;
    for (const view_data& v : rows)
        if (v.kind == view_data::kindPCO) pcoRows.emplace_back(v.level, v.text.GetString());
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "Ethernet II"}, {0, "IPv4"}, {0, "UDP"}, {0, "DNS:  QUERY"}, {0, "A:  a"}, {1, "B:  b"}, {1, "C:  [z]"}};
    EXPECT_EQ(pcoRows, expected);
}

TEST_F(DumpMessage, ClassifyParseError)
{
    struct CCase
    {
        const char* text;
        const char* pco;
        DWORD flags;
        int lower;
        const char* line; // null: suppressed
        int32_t error;
        int32_t tolerable;
    };
    const CCase cases[] = {
        {"Incorrect checksum 0x1", "UDP", 0, 0, "Warning: Incorrect checksum 0x1", 0, 1},
        {"Incorrect checksum 0x1", "UDP", 0x8000000, 0, nullptr, 0, 0},
        {"Incorrect checksum 0x1", "A", 0, 0, "Error during decoding: Incorrect checksum 0x1", 1, 1},
        {"Incorrect checksum", "IPv4", 0x1000000, 0, nullptr, 0, 0},
        {"CRLF expected, but only LF", "A", 0, 0, "Warning: CRLF expected, but only LF", 0, 1},
        {"trailing stray data past PDU end", "A", 0, 0, "Error during decoding: trailing stray data past PDU end", 1,
         1},
        {"trailing stray data past PDU end", "A", 0, 1, "Warning: trailing stray data past PDU end", 0, 1},
        {"3 octets of trailing stray data", "A", 0, 0, "Warning: 3 octets of trailing stray data", 0, 1},
        {"bad length", "A", 0, 0, "Error during decoding: bad length", 1, 0},
        {"bad length", "A", 0x20, 0, "Warning: discrepancy in encoding: bad length", 1, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.text);
        ZuSetTextStyle(c.lower);
        int32_t error = -1, tolerable = -1;
        const CString line =
            CZuProvider::ClassifyParseError(c.text, FALSE, FALSE, pcos.at(c.pco), c.flags, TRUE, error, tolerable);
        if (!c.line) {
            EXPECT_TRUE(line.IsEmpty());
            continue;
        }
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(tolerable, c.tolerable);
    }
    int32_t error = 0, tolerable = 0;
    EXPECT_EQ(CZuProvider::ClassifyParseError("v", TRUE, TRUE, nullptr, 0, TRUE, error, tolerable), "Warning: v");
    EXPECT_EQ(CZuProvider::ClassifyParseError("v", TRUE, FALSE, nullptr, 0, TRUE, error, tolerable),
              "Error in contents: v");
    EXPECT_EQ(CZuProvider::ClassifyParseError("v", TRUE, FALSE, nullptr, 0x20, TRUE, error, tolerable),
              "Warning: discrepancy in contents: v");
}

TEST_F(DumpMessage, ErrorLinesWrapAndTextDumpPairs)
{
    // The line is 250 characters; its only blanks and periods lie in its first 60.
    std::string longText = "Short one. Then";
    while (longText.size() + std::string("Error during decoding: ").size() < 250)
        longText += 'x';
    for (DWORD flags : {0u, 0x2000u}) {
        CZuProvider::CDecodedMessage rec;
        Build(rec, {CSpec{"A", {}, {}, {}, true, {"*", "first dump", "*", "second", longText.c_str()}, 1}});
        CViewList rows;
        int32_t errors = 0, warnings = 0;
        CZuTree<CZuProvider::CTextDump> dumps;
        CZuTree<CArrayEx<CZuProvider::CParseError>> lines;
        CZuDumpOutputs o;
        o.pTextDumps = &dumps;
        o.pErrorLines = &lines;
        CZuDumpReceivers r;
        r.pRows = &rows;
        r.pErrorCount = &errors;
        r.pWarningCount = &warnings;
        r.pOutputs = &o;
        CZuProvider::DumpMessage(nullptr, rec, frame, 0, CZuDumpOptions(), 0x800 | flags, r);
        std::vector<size_t> widths;
        std::vector<WORD> rowFlags;
        std::vector<std::string> dumpRows;
        for (const view_data& v : rows) {
            if (v.kind == view_data::kindError) {
                widths.push_back(v.text.GetLength());
                rowFlags.push_back(v.flags);
            }
            if (v.kind == view_data::kindTextDump) dumpRows.push_back(v.text.GetString());
        }
        EXPECT_EQ(dumpRows, (std::vector<std::string>{"first dump", "second"}));
        const size_t lineLength = 250;
        if (flags)
            EXPECT_EQ(widths, (std::vector<size_t>{lineLength}));
        else
            EXPECT_EQ(widths, (std::vector<size_t>{100, 100, lineLength - 200}));
        EXPECT_EQ(rowFlags.front(), view_data::flagError);
        for (size_t i = 1; i < rowFlags.size(); ++i)
            EXPECT_EQ(rowFlags[i], view_data::flagContinuation);
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(warnings, 0);
        EXPECT_TRUE(rows.front().flags & view_data::flagError);
        ASSERT_EQ(dumps.GetChildCount(), 1);
        EXPECT_EQ(dumps.GetChild(0)->GetValue().GetSize(), 2);
        ASSERT_EQ(lines.GetChildCount(), 1);
        ASSERT_EQ(lines.GetChild(0)->GetValue().GetSize(), 1);
        EXPECT_EQ(lines.GetChild(0)->GetValue()[0].nError, 1);
    }
}

TEST_F(DumpMessage, TextDumpLinePositions)
{
    CZuProvider::CDecodedMessage rec;
    Build(rec, {CSpec{"A", {}, {}, {}, true, {"*", "fourteen chars\r\nseven c\r\n"}}});
    rec.values.GetChild(0)->GetValue()->StoreEncPos(CZuDV::EncPos(0, 8 * 40 - 1));
    CZuTree<CZuProvider::CTextDump> dumps;
    CZuDumpOutputs o;
    o.pTextDumps = &dumps;
    CZuDumpReceivers r;
    r.pOutputs = &o;
    CZuProvider::DumpMessage(nullptr, rec, frame, 0, CZuDumpOptions(), 0x800, r);
    ASSERT_EQ(dumps.GetChildCount(), 1);
    const CZuProvider::CTextDump& d = dumps.GetChild(0)->GetValue();
    ASSERT_EQ(d.GetSize(), 3);
    EXPECT_EQ(d[0].line, "fourteen chars");
    EXPECT_EQ(d[0].pos.nStart, 0);
    EXPECT_EQ(d[0].pos.nEnd, 16 * 8 - 1);
    EXPECT_EQ(d[1].pos.nStart, 16 * 8);
    EXPECT_EQ(d[1].pos.nEnd, 25 * 8 - 1);
    EXPECT_EQ(d[2].line, "");
}

TEST_F(DumpMessage, OutputTreesKeepDecision)
{
    struct CCase
    {
        DWORD flags;
        std::vector<std::string> kept;
    };
    const CCase cases[] = {
        {0, {"A", "B", "UDP", "C"}},
        {0x4, {"A", "C"}},        // B is reassembled: B and UDP below it go
        {0x8, {"A", "B", "UDP"}}, // C has no value
    };
    for (const CCase& c : cases) {
        CZuProvider::CDecodedMessage rec;
        CSpec b{"B", {}, {}, {CSpec{"UDP"}}};
        b.reass = 1;
        CSpec cc{"C"};
        cc.value = false;
        Build(rec, {CSpec{"A", {}, {}, {b, cc}}});
        CZuTree<CString> texts;
        CZuPDUNode values(nullptr);
        std::vector<std::unique_ptr<CZuDV>> owner;
        CZuDumpOutputs o;
        o.pPCOTexts = &texts;
        o.pValues = &values;
        o.pValueOwner = &owner;
        CZuDumpReceivers r;
        r.pOutputs = &o;
        CZuProvider::DumpMessage(nullptr, rec, frame, 0, CZuDumpOptions(), 0x800 | c.flags, r);
        std::vector<std::string> kept;
        std::vector<const CZuTree<CString>*> stack{&texts};
        while (!stack.empty()) {
            const CZuTree<CString>* n = stack.back();
            stack.pop_back();
            if (n != &texts)
                kept.push_back(
                    n->GetValue().Left(n->GetValue().Find(" ") < 0 ? 99 : n->GetValue().Find(" ")).GetString());
            for (int64_t i = n->GetChildCount() - 1; i >= 0; --i)
                stack.push_back(n->GetChild(i));
        }
        EXPECT_EQ(kept, c.kept) << c.flags;
        // The values receiver's owner took the kept values over; the record keeps the others.
        size_t withValue = 0;
        for (const std::string& k : kept)
            withValue += k != "C";
        EXPECT_EQ(owner.size(), withValue);
    }
}

TEST_F(DumpMessage, EventCodesNoPCOAndDecodedLength)
{
    CZuProvider::CDecodedMessage rec;
    Build(rec, {Chain4(), CSpec{"A"}});
    int32_t codes[2] = {-1, -1};
    int32_t length = -1;
    rec.values.GetChild(1)->GetValue()->StoreEncPos(CZuDV::EncPos(0, 99));
    CZuDumpReceivers r;
    r.pEventCodes = codes;
    r.nEventCodeCapacity = 2;
    r.pDecodedLength = &length;
    CZuProvider::DumpMessage(nullptr, rec, frame, 0, CZuDumpOptions(), 0x800, r);
    EXPECT_EQ(codes[0], 100);
    EXPECT_EQ(codes[1], 104);
    EXPECT_EQ(length, 100);

    CZuProvider::CDecodedMessage none;
    none.nNoPCO = 1;
    CString summary = "x ";
    CViewList rows;
    CZuDumpReceivers r2;
    r2.pSummary = &summary;
    r2.pRows = &rows;
    CZuProvider::DumpMessage(nullptr, none, frame, 0, CZuDumpOptions(), 0, r2);
    EXPECT_EQ(summary, "x [UNRECOGNIZED]");
    EXPECT_TRUE(rows.empty());
}

TEST(HexView, PositionsAndPatterns)
{
    const std::vector<uint8_t> bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xA7, 0};
    const CZuBitString msg(bytes.data(), static_cast<int>(bytes.size()));
    struct CCase
    {
        CZuEncPosRec pos;
        uint32_t sdu;
        DWORD flags;
        int32_t first, last;
        const char* pattern;
    };
    const CCase cases[] = {
        {{3, 164, 167}, 0, 0, 164, 167, "....0111"},
        {{3, 160, 160}, 0, 0, 160, 160, "1......."},
        {{3, 160, 175}, 0, 0, 160, 175, ""},
        {{3, 8, 15}, 16, 0, -1, -1, ""},              // below the SDU number: no bits
        {{3, 8, 15}, 16, 0x10000, 8, 15, "00000001"}, // PDU-relative positions
        {{3, 9, 8}, 0, 0, -1, -1, ""},                // reversed
    };
    for (const CCase& c : cases) {
        view_data row;
        DVEncPos2ViewData(row, c.pos, 0, 0, c.sdu, &msg, c.flags);
        EXPECT_EQ(row.nFirstBit, c.first) << c.pos.nStart;
        EXPECT_EQ(row.nLastBit, c.last) << c.pos.nStart;
        EXPECT_EQ(row.strBitPattern, c.pattern) << c.pos.nStart;
    }
    view_data row;
    DVEncPos2ViewData(row, CZuEncPosRec{3, 4, 7}, 2, 8, 0, nullptr, 0);
    EXPECT_EQ(row.nFirstBit, 4 + 8 + 16);
}

TEST(HexView, NameWidthsAndFieldListing)
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("TenLetters"), &u8, FALSE, nullptr);
    s.AddMbr(CZuIdentified("B"), &u8, FALSE, nullptr);
    auto v = s.CreateDV(16, nullptr, -1);
    CZuDVRef(v.get(), 0).GetRefByPath(CZuValPath("TenLetters"))->SetValueFromText("5", nullptr, 0);
    CZuDVRef(v.get(), 0).GetRefByPath(CZuValPath("B"))->SetValueFromText("6", nullptr, 0);
    CViewList rows;
    CZuViewListArgs args;
    args.bWithPositions = false;
    DV2ViewList(rows, "PDU", v.get(), args, 2, false, nullptr);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "PDU");
    EXPECT_EQ(rows[1].level, 3);
    // Level 3: a name width of 44, so 34 fill characters and a blank after ten letters.
    EXPECT_EQ(rows[1].text, "TenLetters" + std::string(34, '.') + " 5");
    CViewList deep;
    DV2ViewList(deep, "X", v.get(), args, 25, true, nullptr);
    EXPECT_EQ(deep[0].text.Find(" 5"), 50);

    CString listing;
    DV2FieldList(listing, v.get(), CZuValPath("P", "0"), nullptr);
    EXPECT_EQ(listing, "P,0,TenLetters,,,,,,5,,P,0,B,,,,,,6,,");
    CString ten;
    CZuValPath path;
    for (int i = 0; i < 10; ++i)
        path.Add(CString("n"));
    DV2FieldList(ten, CZuDVRef(v.get(), 1).FindByPathReadOnly(CZuValPath("B")), path, nullptr);
    EXPECT_EQ(ten, "n,n,n,n,n,n,n,n,more field names...,6,,");
    EXPECT_EQ(ZuCsvField("a,b"), "\"a,b\",");
    EXPECT_EQ(ZuCsvField("say \"hi\""), "\"say \"\"hi\"\"\",");
}

} // namespace

namespace {

TEST(HexView, ExtensionMembersStandInItsPlace)
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct inner;
    inner.AddMbr(CZuIdentified("p"), &u8, FALSE, nullptr);
    inner.AddMbr(CZuIdentified("q"), &u8, FALSE, nullptr);
    CZuDTDStruct outer;
    outer.AddMbr(CZuIdentified("must"), &u8, FALSE, nullptr);
    outer.AddExtMarker(nullptr, CZuIdentified());
    auto v = outer.CreateDV(0, nullptr, -1);
    CZuDVRef(v.get(), 0).GetRefByPath(CZuValPath("must"))->SetValueFromText("1", nullptr, 0);
    auto in = inner.CreateDV(0, nullptr, -1);
    CZuDVRef(in.get(), 0).GetRefByPath(CZuValPath("p"))->SetValueFromText("2", nullptr, 0);
    CZuDVRef(in.get(), 0).GetRefByPath(CZuValPath("q"))->SetValueFromText("3", nullptr, 0);
    ZuAsStructDV(v.get())->SetExtVal(std::move(in));
    CViewList rows;
    CZuViewListArgs args;
    args.bWithPositions = false;
    DV2ViewList(rows, "PDU", v.get(), args, 0, true, nullptr);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text.Find("must."), 0);
    // The extension's display name followed by each member's.
    const CString ext = v->GetSubValName(1, FALSE);
    EXPECT_EQ(rows[1].text.Find(ext + "p."), 0) << rows[1].text.GetString();
    EXPECT_EQ(rows[2].text.Find(ext + "q."), 0) << rows[2].text.GetString();
    EXPECT_NE(rows[2].text.Find(" 3"), -1);
}

// The event codes of random event trees, in pre-order, against a walk with a stack of its own;
// the last slot of a full array keeps the last code.
TEST(DumpMessageEventCodes, PreOrderIntoArraysOfEveryCapacity)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        CZuProvider::CDecodedMessage rec;
        uint32_t nextCode = 1;
        std::vector<CZuTree<CEventList>*> nodes{&rec.eventLists};
        const int count = static_cast<int>(rng() % 30);
        for (int i = 0; i < count; ++i) {
            CEventList codes;
            for (uint32_t k = rng() % 4; k > 0; --k)
                codes.Add(nextCode++);
            auto* node = new CZuTree<CEventList>(codes);
            nodes[rng() % nodes.size()]->InsertChild(node);
            nodes.push_back(node);
        }
        std::vector<int32_t> order;
        std::vector<const CZuTree<CEventList>*> stack{&rec.eventLists};
        while (!stack.empty()) {
            const CZuTree<CEventList>* n = stack.back();
            stack.pop_back();
            for (uint32_t code : n->GetValue())
                order.push_back(static_cast<int32_t>(code));
            for (int64_t i = n->GetChildCount() - 1; i >= 0; --i)
                stack.push_back(n->GetChild(i));
        }
        for (int32_t capacity : {1, 2, 5, 200}) {
            std::vector<int32_t> expected(static_cast<size_t>(capacity), -1);
            for (size_t k = 0; k < order.size(); ++k)
                expected[std::min(k, static_cast<size_t>(capacity - 1))] = order[k];
            std::vector<int32_t> codes(static_cast<size_t>(capacity), -1);
            CZuDumpReceivers r;
            r.pEventCodes = codes.data();
            r.nEventCodeCapacity = capacity;
            CZuProvider::DumpMessage(nullptr, rec, CZuBitString(), 0, CZuDumpOptions(), 0, r);
            ASSERT_EQ(codes, expected) << "round " << round << ", capacity " << capacity;
        }
    }
}

} // namespace
