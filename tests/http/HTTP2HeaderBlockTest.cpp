// HPACK header blocks on the real HTTP/2 header IEs: the 68 IEs and the static table, the entry
// codec and how a block finds its IEs, RFC 7541 Appendix C request by request in both directions
// with the dynamic table after each, eviction, the held value errors, padding, End Stream and the
// display of dynamic references.
#include "tests/http/HTTP2BlockFixture.h"

#include "foundation/trace/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace h2test;

namespace {

CDefinitions& D()
{
    return CDefinitions::Get();
}

const CZuDTDInteger* IndexType(const CHeaderFieldDef* def)
{
    const CZuDTDStruct* st = def->GetType()->AsStruct();
    return const_cast<CZuDTD*>(st->GetMbr(st->GetMbrIdxByName("Index")).pDTD)->AsInteger();
}

std::vector<int64_t> Named(const CZuDTDInteger* t)
{
    std::vector<int64_t> out;
    for (int32_t i = 0; i < t->GetNamedValCount(); ++i)
        out.push_back(IntOf(t->GetNamedVal(i).GetVal()));
    return out;
}

std::string NameOf(const CZuDTDInteger* t, int64_t n)
{
    for (int32_t i = 0; i < t->GetNamedValCount(); ++i)
        if (IntOf(t->GetNamedVal(i).GetVal()) == n) return t->GetNamedVal(i).ident.GetIdText();
    return "";
}

TEST(HTTP2HeaderIEs, SixtyEightInTheirOrderWithTheStaticIndexes)
{
    const auto& ies = D().http->GetHTTP2HeaderIEs();
    ASSERT_EQ(ies.size(), 68u);
    const std::pair<size_t, const char*> order[] = {{0, ":authority"},
                                                    {1, ":method"},
                                                    {2, ":method = GET"},
                                                    {3, ":method = POST"},
                                                    {4, ":path"},
                                                    {5, ":path = /"},
                                                    {6, ":path = /index.html"},
                                                    {7, ":scheme"},
                                                    {10, ":status"},
                                                    {11, ":status = 200"},
                                                    {17, ":status = 500"},
                                                    {18, "accept-charset"},
                                                    {19, "accept-encoding"},
                                                    {20, "accept-encoding = gzip, deflate"},
                                                    {21, "accept-language"},
                                                    {65, "www-authenticate"},
                                                    {66, "dynamic table size update"},
                                                    {67, "other"}};
    for (const auto& [i, id] : order)
        EXPECT_STREQ(ies[i].GetIdText(), id) << i;
    for (size_t i = 0; i < 66; ++i)
        EXPECT_EQ(ies[i].IsRepeated(), 0) << i;
    EXPECT_EQ(ies[66].IsRepeated(), 1);
    EXPECT_EQ(ies[67].IsRepeated(), 1);
    // The shared literal-name IEs admit the indexes of their name, named with the entry texts.
    EXPECT_EQ(Named(IndexType(&ies[1])), (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(Named(IndexType(&ies[10])), (std::vector<int64_t>{8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(NameOf(IndexType(&ies[10]), 14), ":status = 500");
    EXPECT_EQ(Named(IndexType(&ies[19])), (std::vector<int64_t>{16}));
    EXPECT_EQ(NameOf(IndexType(&ies[19]), 16), "accept-encoding = gzip, deflate");
    EXPECT_EQ(Named(IndexType(&ies[18])), (std::vector<int64_t>{15}));
    EXPECT_EQ(NameOf(IndexType(&ies[18]), 15), "accept-charset");
    // The two published integer types.
    EXPECT_EQ(NameOf(ZuGetHPACKStaticNameType(), 2), ":method");
    EXPECT_EQ(NameOf(ZuGetHPACKStaticNameType(), 3), ":method");
    EXPECT_EQ(NameOf(D().http->m_pHPACKStaticEntryType, 2), ":method = GET");
    EXPECT_EQ(NameOf(D().http->m_pHPACKStaticEntryType, 3), ":method = POST");
    EXPECT_EQ(ZuGetHPACKStaticNameType()->GetNamedValCount(), 61);
    // "other" names 0, the 61 entries and the range "dynamic".
    const CZuDTDInteger* other = IndexType(&ies[67]);
    EXPECT_EQ(NameOf(other, 0), "literal name");
    EXPECT_EQ(NameOf(other, 61), "www-authenticate");
    ASSERT_EQ(other->GetNamedRangeCount(), 1);
    EXPECT_STREQ(other->GetNamedRange(0).ident.GetIdText(), "dynamic");
    EXPECT_EQ(other->GetNamedRange(0).min, 62);
    // Values with a grammar rule are text types carried in HPACK strings; the others take any text.
    for (const char* id : {"etag", "link", "refresh", "strict-transport-security"}) {
        const CZuDTDStruct* st = D().Def(id)->GetType()->AsStruct();
        EXPECT_EQ(st->GetMbr(st->GetMbrIdxByName("Value")).pDTD, CHPACKCharStr::Default()) << id;
    }
}

// Sets the members of a new IE value; "Value" and "Name" by text.
std::unique_ptr<CZuDV> NewIE(const char* id, std::initializer_list<std::pair<const char*, int64_t>> ints,
                             const char* name = nullptr, const char* value = nullptr, DWORD coding = 0x200)
{
    const CHeaderFieldDef* def = D().Def(id);
    std::unique_ptr<CZuDV> v = def->GetType()->CreateDV(0, nullptr, -1);
    for (const auto& [m, n] : ints)
        CZuDVRef(v.get(), 0).GetSubValByName(m).SetVal(n);
    auto setText = [&](const char* m, const char* text) {
        CZuDV* sub = fieldtypes::FindSubVal(ZuAsStructuredDV(v.get()), m);
        if (sub == nullptr) {
            CZuDVRef(v.get(), 0).GetSubValByName(m).FromStr("");
            sub = fieldtypes::FindSubVal(ZuAsStructuredDV(v.get()), m);
        }
        ZuGetHTTP2Services()->DecodeText(sub, CString(text), ZU_TXT_KEEP_FORM);
        sub->SetOptFlags(coding);
    };
    if (name) setText("Name", name);
    if (value) setText("Value", value);
    return v;
}

std::string Encoded(const CZuDV* v, DWORD opts = ZU_HPACK_KEEP_FORM)
{
    CZuBitString bits;
    v->GetDTD()->Encode(v, bits, opts);
    return ToHex(OctetsOf(bits));
}

TEST(HTTP2HeaderIEs, EntryCodingTakesThePrefixFromThePatternBits)
{
    EXPECT_EQ(Encoded(NewIE(":method = GET", {{"Presentation", 1}, {"Index", 2}}).get()), "82");
    EXPECT_EQ(Encoded(NewIE(":status = 404", {{"Presentation", 1}, {"Index", 13}}).get()), "8d");
    EXPECT_EQ(Encoded(NewIE(":authority", {{"Presentation", 0}, {"Indexing", 1}, {"Index", 1}}, nullptr, "a").get()),
              "410161");
    EXPECT_EQ(
        Encoded(NewIE(":path", {{"Presentation", 0}, {"Indexing", 0}, {"Further indexing permission", 1}, {"Index", 4}},
                      nullptr, "/x")
                    .get()),
        "14022f78");
    EXPECT_EQ(
        Encoded(NewIE(":path", {{"Presentation", 0}, {"Indexing", 0}, {"Further indexing permission", 0}, {"Index", 4}},
                      nullptr, "/")
                    .get()),
        "04012f");
    EXPECT_EQ(Encoded(NewIE("accept-charset",
                            {{"Presentation", 0}, {"Indexing", 0}, {"Further indexing permission", 0}, {"Index", 15}},
                            nullptr, "")
                          .get()),
              "0f0000");
    // The size update with its defaults.
    std::unique_ptr<CZuDV> update =
        D().Def("dynamic table size update")->GetType()->CreateDV(ZU_DV_MBR_DEFAULTS | ZU_DV_SAMPLE, nullptr, -1);
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(ZuAsStructuredDV(update.get()), "Table Update Prefix")), 1);
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(ZuAsStructuredDV(update.get()), "Value")), 4096);
    EXPECT_EQ(Encoded(update.get()), "3fe11f");
    EXPECT_EQ(Encoded(NewIE("other", {{"Presentation", 1}, {"Index", 62}}).get()), "be");
    EXPECT_EQ(Encoded(NewIE("other", {{"Presentation", 0}, {"Indexing", 1}, {"Index", 0}}, "k", "v").get()),
              "40016b0176");
    // Decoding reads the members back, each with its encoding position; the empty accept-charset
    // value is no list of charsets: its mismatch is recorded and the value kept as received.
    for (const char* hex : {"82", "8d", "410161", "14022f78", "0f0000", "3fe11f", "be", "40016b0176"}) {
        const Bytes block = Hex(hex);
        const char* id = hex[0] == '8' && hex[1] == '2'   ? ":method = GET"
                         : hex[0] == '8'                  ? ":status = 404"
                         : std::string(hex) == "410161"   ? ":authority"
                         : std::string(hex) == "14022f78" ? ":path"
                         : std::string(hex) == "0f0000"   ? "accept-charset"
                         : std::string(hex) == "3fe11f"   ? "dynamic table size update"
                                                          : "other";
        std::unique_ptr<CZuDV> v = D().Def(id)->GetType()->CreateDV(0, nullptr, -1);
        int32_t pos = 0;
        CZuExceptions errors;
        D().Def(id)->GetType()->Decode(v.get(), Bits(block), pos, &errors, ZU_HPACK_KEEP_FORM);
        EXPECT_EQ(errors.GetSize(), std::string(hex) == "0f0000" ? 1 : 0) << hex;
        EXPECT_EQ(pos, static_cast<int32_t>(block.size() * 8)) << hex;
        EXPECT_EQ(Encoded(v.get()), hex);
    }
    // A cut-off index: 61265 without the prefix octet, 62023 inside the continuation octets.
    std::unique_ptr<CZuDV> v = D().Def("accept-charset")->GetType()->CreateDV(0, nullptr, -1);
    for (const auto& [hex, code] : {std::pair<const char*, int32_t>{"0f", 62023}, {"0fff", 62023}}) {
        int32_t pos = 0;
        CZuExceptions errors;
        D().Def("accept-charset")->GetType()->Decode(v.get(), Bits(Hex(hex)), pos, &errors, 0);
        ASSERT_GT(errors.GetSize(), 0) << hex;
        EXPECT_EQ(errors[0]->GetCode(), code) << hex;
    }
}

// The member that a single representation lands in.
std::string MemberOf(const Bytes& block, size_t k = 0)
{
    auto ctx = D().NewContext();
    auto frame = DecodeFrame(ctx.get(), nullptr, Frame(kEndHeaders, block));
    const auto ies = WireOrder(frame.get());
    if (k >= ies.size()) return "none";
    const CZuDV* ie = ies[k];
    const CZuDV* holder = ZuAsArrayDV(ie->GetParent()) ? ie->GetParent() : ie;
    return D().headers.GetMbr(holder->GetIdxInParent()).GetId().GetString();
}

TEST(HTTP2HeaderBlock, RepresentationsFindTheirIEs)
{
    EXPECT_EQ(MemberOf(Hex("82")), ":method = GET");
    EXPECT_EQ(MemberOf(Hex("be")), "other");
    EXPECT_EQ(MemberOf(Hex("4401 2f")), ":path");
    EXPECT_EQ(MemberOf(Hex("4001 6b01 76")), "other");
    EXPECT_EQ(MemberOf(Hex("0401 2f")), ":path");
    EXPECT_EQ(MemberOf(Hex("1401 2f")), ":path");
    EXPECT_EQ(MemberOf(Hex("3fe11f")), "dynamic table size update");
    // A second ":path" literal in the block, and the indexed form of a value-less entry.
    EXPECT_EQ(MemberOf(Hex("4401 2f 4401 2f"), 1), "other");
    EXPECT_EQ(MemberOf(Hex("81")), "other");
}

// Ordinary traffic that lands in "other" validates: two set-cookie, cookie crumbs, 0x81.
TEST(HTTP2HeaderBlock, RepeatedStaticHeadersAndValuelessIndexesValidate)
{
    for (const char* hex : {"7703 613d31 7703 623d32", "6003 613d31 6003 623d32 6003 633d33", "81", "82 82"}) {
        auto ctx = D().NewContext();
        int32_t code = -1;
        auto frame = DecodeFrame(ctx.get(), nullptr, Frame(kEndHeaders, Hex(hex)), 0, &code);
        EXPECT_EQ(code, 0) << hex;
        for (const CZuDVStructured* ie : WireOrder(frame.get()))
            EXPECT_EQ(CZuDVRef(ie, 1).Validate(0), nullptr) << hex;
    }
}

// RFC 7541 Appendix C: the three requests (C.3, C.4) and responses (C.5, C.6) of one direction.
struct CAppendixStep
{
    const char* block;
    Fields fields;
    Fields table; // newest first
    int64_t size;
};

const Fields kReq1 = {{":method", "GET"}, {":scheme", "http"}, {":path", "/"}, {":authority", "www.example.com"}};
const Fields kReq2 = {{":method", "GET"},
                      {":scheme", "http"},
                      {":path", "/"},
                      {":authority", "www.example.com"},
                      {"cache-control", "no-cache"}};
const Fields kReq3 = {{":method", "GET"},
                      {":scheme", "https"},
                      {":path", "/index.html"},
                      {":authority", "www.example.com"},
                      {"custom-key", "custom-value"}};
const Fields kTab1 = {{":authority", "www.example.com"}};
const Fields kTab2 = {{"cache-control", "no-cache"}, {":authority", "www.example.com"}};
const Fields kTab3 = {{"custom-key", "custom-value"}, {"cache-control", "no-cache"}, {":authority", "www.example.com"}};

const char* const kDate1 = "Mon, 21 Oct 2013 20:13:21 GMT";
const char* const kDate2 = "Mon, 21 Oct 2013 20:13:22 GMT";
const char* const kLoc = "https://www.example.com";
const char* const kCookie = "foo=ASDJKHQKBZXOQWEOPIUAXQWEOIU; max-age=3600; version=1";
const Fields kRes1 = {{":status", "302"}, {"cache-control", "private"}, {"date", kDate1}, {"location", kLoc}};
const Fields kRes2 = {{":status", "307"}, {"cache-control", "private"}, {"date", kDate1}, {"location", kLoc}};
const Fields kRes3 = {{":status", "200"}, {"cache-control", "private"}, {"date", kDate2},
                      {"location", kLoc}, {"content-encoding", "gzip"}, {"set-cookie", kCookie}};
const Fields kResTab1 = {{"location", kLoc}, {"date", kDate1}, {"cache-control", "private"}, {":status", "302"}};
const Fields kResTab2 = {{":status", "307"}, {"location", kLoc}, {"date", kDate1}, {"cache-control", "private"}};
const Fields kResTab3 = {{"set-cookie", kCookie}, {"content-encoding", "gzip"}, {"date", kDate2}};

const std::vector<CAppendixStep> kC3 = {
    {"8286 8441 0f77 7777 2e65 7861 6d70 6c65 2e63 6f6d", kReq1, kTab1, 57},
    {"8286 84be 5808 6e6f 2d63 6163 6865", kReq2, kTab2, 110},
    {"8287 85bf 400a 6375 7374 6f6d 2d6b 6579 0c63 7573 746f 6d2d 7661 6c75 65", kReq3, kTab3, 164}};
const std::vector<CAppendixStep> kC4 = {
    {"8286 8441 8cf1 e3c2 e5f2 3a6b a0ab 90f4 ff", kReq1, kTab1, 57},
    {"8286 84be 5886 a8eb 1064 9cbf", kReq2, kTab2, 110},
    {"8287 85bf 4088 25a8 49e9 5ba9 7d7f 8925 a849 e95b b8e8 b4bf", kReq3, kTab3, 164}};
const std::vector<CAppendixStep> kC5 = {
    {"4803 3330 3258 0770 7269 7661 7465 611d 4d6f 6e2c 2032 3120 4f63 7420 3230 3133 2032 303a 3133 3a32 3120 474d "
     "546e 1768 7474 7073 3a2f 2f77 7777 2e65 7861 6d70 6c65 2e63 6f6d",
     kRes1, kResTab1, 222},
    {"4803 3330 37c1 c0bf", kRes2, kResTab2, 222},
    {"88c1 611d 4d6f 6e2c 2032 3120 4f63 7420 3230 3133 2032 303a 3133 3a32 3220 474d 54c0 5a04 677a 6970 7738 666f "
     "6f3d 4153 444a 4b48 514b 425a 584f 5157 454f 5049 5541 5851 5745 4f49 553b 206d 6178 2d61 6765 3d33 3630 303b "
     "2076 6572 7369 6f6e 3d31",
     kRes3, kResTab3, 215}};
const std::vector<CAppendixStep> kC6 = {
    {"4882 6402 5885 aec3 771a 4b61 96d0 7abe 9410 54d4 44a8 2005 9504 0b81 66e0 82a6 2d1b ff6e 919d 29ad 1718 63c7 "
     "8f0b 97c8 e9ae 82ae 43d3",
     kRes1, kResTab1, 222},
    {"4883 640e ffc1 c0bf", kRes2, kResTab2, 222},
    {"88c1 6196 d07a be94 1054 d444 a820 0595 040b 8166 e084 a62d 1bff c05a 839b d9ab 77ad 94e7 821d d7f2 e6c7 b335 "
     "dfdf cd5b 3960 d5af 2708 7f36 72c1 ab27 0fb5 291f 9587 3160 65c0 03ed 4ee5 b106 3d50 07",
     kRes3, kResTab3, 215}};

// The header list with the text-typed values written in their received form (the case of the
// set-cookie attribute names).
Fields ReceivedHeaderList(const CZuDV* frame)
{
    Fields out = HeaderList(frame);
    size_t k = 0;
    for (const CZuDVStructured* ie : WireOrder(frame)) {
        if (fieldtypes::FindSubVal(ie, "Table Update Prefix")) continue;
        const CZuDV* value = fieldtypes::FindSubVal(ie, "Value");
        CString text;
        if (value && ZuGetHTTP2Services()->IsTextType(value->GetDTD()) &&
            ZuGetHTTP2Services()->EncodeText(value, text, ZU_TXT_KEEP_FORM))
            out[k].second = Str(text);
        ++k;
    }
    return out;
}

// The block of a decoded frame encoded again in received order with the received string codings.
Bytes Reencoded(const CZuDV* frame)
{
    CZuBitString bits;
    D().headers.Encode(frame, bits, ZU_CODE_PRESERVE);
    Bytes all = OctetsOf(bits);
    return Bytes(all.begin() + 6, all.end());
}

// A test encoder that makes the choices of the appendix's encoder: the indexed form of an entry
// in the static or dynamic table, else a literal with incremental indexing whose name is indexed
// when the static table has it. Its table evicts as the decoder's must.
class CAppendixEncoder
{
public:
    CAppendixEncoder(int64_t maxSize, bool huffman) : m_max(maxSize), m_coding(huffman ? 0x600 : 0x200) {}

    Bytes Encode(const Fields& fields)
    {
        std::unique_ptr<CZuDV> frame = D().headers.CreateDV(0, nullptr, -1);
        auto* sv = ZuAsStructuredDV(frame.get());
        CZuDVRef(frame.get(), 0).GetSubValByName("Stream Identifier").SetVal(1);
        CZuDVRef(frame.get(), 0).GetSubValByName("Pad Length").SetVal(0);
        for (const char* f : {"Unused", "Priority", "Unused2", "Padded", "End Headers", "Unused3", "End Stream"})
            CZuDVRef(frame.get(), 0).GetSubValByName("Flags").GetSubValByName(f).SetVal(f[0] == 'E' && f[4] == 'H');
        int32_t place = 0;
        std::vector<int32_t> used;
        for (const auto& [name, value] : fields) {
            int64_t full = 0, nameIdx = 0;
            for (int64_t i = 1; i <= 61 && full == 0; ++i)
                if (name == hpack_static_table[i - 1].name && value == hpack_static_table[i - 1].value) full = i;
            for (size_t k = 0; k < m_table.size() && full == 0; ++k)
                if (m_table[k] == std::make_pair(name, value)) full = 62 + static_cast<int64_t>(k);
            for (int64_t i = 1; i <= 61 && nameIdx == 0; ++i)
                if (name == hpack_static_table[i - 1].name) nameIdx = i;
            std::unique_ptr<CZuDV> ie;
            std::string id;
            if (full >= 1 && full <= 61) {
                id = HPACKStaticEntryText(full);
                ie = NewIE(id.c_str(), {{"Presentation", 1}, {"Index", full}});
            } else if (full) {
                id = "other";
                ie = NewIE("other", {{"Presentation", 1}, {"Index", full}});
            } else {
                id = nameIdx ? name : "other";
                const int32_t m = D().MbrIdx(id.c_str());
                if (std::find(used.begin(), used.end(), m) != used.end()) id = "other";
                ie = NewIE(id.c_str(), {{"Presentation", 0}, {"Indexing", 1}, {"Index", nameIdx}},
                           nameIdx ? nullptr : name.c_str(), value.c_str(), m_coding);
                Add(name, value);
            }
            const int32_t m = D().MbrIdx(id.c_str());
            used.push_back(m);
            CZuDV* target;
            if (auto* arr = ZuAsArrayDV(sv->GetOrCreateSubVal(m, 0))) {
                arr->SetSize(arr->GetSize() + 1);
                target = arr->GetElement(arr->GetSize() - 1);
            } else {
                target = sv->GetSubVal(m);
            }
            target->CopyFrom(ie.get(), ZU_COPY_EXACT);
            target->SetEncPos(CZuDV::EncPos(place * 8, place * 8 + 7));
            ++place;
        }
        return Reencoded(frame.get());
    }

private:
    void Add(const std::string& n, const std::string& v)
    {
        m_table.insert(m_table.begin(), {n, v});
        int64_t size = 0;
        for (size_t k = 0; k < m_table.size(); ++k) {
            size += static_cast<int64_t>(m_table[k].first.size() + m_table[k].second.size() + 32);
            if (size > m_max) {
                m_table.resize(k);
                break;
            }
        }
    }
    int64_t m_max;
    DWORD m_coding;
    std::vector<std::pair<std::string, std::string>> m_table;
};

void RunAppendix(const std::vector<CAppendixStep>& steps, int64_t tableSize, bool huffman)
{
    auto ctx = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    CZuDVStruct* record = nullptr;
    {
        CZuCurrentPDUNodeScope node(seg.tcpNode);
        record = CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, seg.tcpNode, TRUE);
    }
    ASSERT_NE(record, nullptr);
    if (tableSize != 4096) CZuDVRef(record, 0).GetSubValByName("Dynamic Table Size").SetVal(tableSize);
    CAppendixEncoder encoder(tableSize, huffman);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i + 1));
        const Bytes block = Hex(steps[i].block);
        int32_t code = -1;
        auto frame = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, block), 0, &code, ZU_CODE_PRESERVE);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ReceivedHeaderList(frame.get()), steps[i].fields);
        int64_t size = 0;
        EXPECT_EQ(DynamicTable(Record(ctx.get()), &size), steps[i].table);
        EXPECT_EQ(size, steps[i].size);
        EXPECT_EQ(ToHex(Reencoded(frame.get())), ToHex(block));
        EXPECT_EQ(ToHex(encoder.Encode(steps[i].fields)), ToHex(block));
    }
    EXPECT_EQ(RecordCount(ctx.get()), 1);
}

TEST(HTTP2HeaderBlock, AppendixC3RequestsWithoutHuffman)
{
    RunAppendix(kC3, 4096, false);
}

TEST(HTTP2HeaderBlock, AppendixC4RequestsWithHuffman)
{
    RunAppendix(kC4, 4096, true);
}

TEST(HTTP2HeaderBlock, AppendixC5ResponsesWithoutHuffmanEvict)
{
    RunAppendix(kC5, 256, false);
}

TEST(HTTP2HeaderBlock, AppendixC6ResponsesWithHuffmanEvict)
{
    RunAppendix(kC6, 256, true);
}

// A value that its header's grammar rejects is kept as received: decoded with the mismatch in the
// error list, shown and encoded again as received; a value that fits is structured as before.
TEST(HTTP2HeaderBlock, RejectedValuesAreKeptAsReceived)
{
    struct Case
    {
        const char* id;
        const char* hex;
        int32_t code; // of the recorded mismatch, 0 none
        const char* text;
    };
    const Case cases[] = {
        {"set-cookie", "7701 61", 62004, "a"},                                    // no "=" in the cookie pair
        {"set-cookie", "7781 1f", 62004, "a"},                                    // the same, Huffman-coded
        {"accept-charset", "0f00 00", 62022, ""},                                 // an empty list
        {"content-length", "5c03 616263", 62007, "abc"},                          // no number
        {"content-length", "5c01 33", 0, "3"},                                    // fits
        {"set-cookie", "7703 613d31", 0, "a=1"},                                  // fits
        {"set-cookie", "770e 613d313b204d61782d4167653d31", 0, "a=1; Max-Age=1"}, // fits
        {"set-cookie", "770e 613d313b206d61782d6167653d31", 0, "a=1; max-age=1"}, // fits, case kept
    };
    for (const Case& c : cases) {
        const Bytes block = Hex(c.hex);
        const CZuDTD* type = D().Def(c.id)->GetType();
        std::unique_ptr<CZuDV> v = type->CreateDV(0, nullptr, -1);
        int32_t pos = 0;
        CZuExceptions errors;
        ASSERT_NO_THROW(type->Decode(v.get(), Bits(block), pos, &errors, ZU_HPACK_KEEP_FORM)) << c.hex;
        EXPECT_EQ(pos, static_cast<int32_t>(block.size() * 8)) << c.hex;
        ASSERT_EQ(errors.GetSize(), c.code ? 1 : 0) << c.hex;
        if (c.code) {
            EXPECT_EQ(errors[0]->GetCode(), c.code) << c.hex;
        }
        const CZuDV* value = fieldtypes::FindSubVal(ZuAsStructuredDV(v.get()), "Value");
        ASSERT_NE(value, nullptr) << c.hex;
        EXPECT_EQ(value->GetRawData() != nullptr, c.code != 0) << c.hex;
        CString text;
        EXPECT_TRUE(ZuGetHTTP2Services()->EncodeText(value, text, ZU_TXT_KEEP_FORM)) << c.hex;
        EXPECT_EQ(Str(text), c.text) << c.hex;
        EXPECT_EQ(Encoded(v.get()), ToHex(block)) << c.hex;
    }
    // In a block the representations after a rejected value are read from where it ends, and the
    // block encodes again as received.
    auto ctx = D().NewContext();
    CSegment seg(2, 80, 1, 40000);
    const Bytes block = Hex("7701 61 7701 62 5c01 33");
    int32_t code = -1;
    auto frame = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, block), 0, &code, ZU_CODE_PRESERVE);
    EXPECT_EQ(code, 62004);
    EXPECT_EQ(ReceivedHeaderList(frame.get()),
              (Fields{{"set-cookie", "a"}, {"set-cookie", "b"}, {"content-length", "3"}}));
    EXPECT_EQ(ToHex(Reencoded(frame.get())), ToHex(block));
    // Without an error list the mismatch is thrown, after the whole block was read.
    auto fresh = D().NewContext();
    std::unique_ptr<CZuDV> thrown = D().headers.CreateDV(0, nullptr, -1);
    {
        CZuCurrentEncocoScope scope(fresh.get(), 0);
        CZuCurrentPDUNodeScope node(seg.tcpNode);
        int32_t pos = 0;
        EXPECT_THROW(D().headers.Decode(thrown.get(), Bits(Frame(kEndHeaders, block)), pos, nullptr, 0), CExceptionEx);
    }
    EXPECT_EQ(HeaderList(thrown.get()), (Fields{{"set-cookie", "a"}, {"set-cookie", "b"}, {"content-length", "3"}}));
}

// A size update to 0 empties the table; a later one lets it grow again; references to evicted
// entries stay unresolved.
// A value that its grammar rejects enters the dynamic table as received (RFC 7541 section 4.1:
// the table holds the fields as the encoder sent them), so later references resolve to it and the
// table's size counts its octets; Huffman-coded text too.
TEST(HTTP2HeaderBlock, RejectedValuesEnterTheTableAsReceived)
{
    auto ctx = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    // ":method" (static 2) "dddd" and "accept-language" (17) of 20 letters with incremental
    // indexing, "content-length" (28) "abc" and the Huffman-coded value 'a' (0x1f).
    Bytes block{0x42, 0x04, 'd', 'd', 'd', 'd', 0x51, 20};
    block.insert(block.end(), 20, 'h');
    for (uint8_t o : Hex("5c03 616263 5c81 1f"))
        block.push_back(o);
    int32_t code = 0;
    DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, block), 0, &code);
    EXPECT_NE(code, 0);
    int64_t size = 0;
    EXPECT_EQ(DynamicTable(Record(ctx.get()), &size), (Fields{{"content-length", "a"},
                                                              {"content-length", "abc"},
                                                              {"accept-language", std::string(20, 'h')},
                                                              {":method", "dddd"}}));
    EXPECT_EQ(size, (14 + 1 + 32) + (14 + 3 + 32) + (15 + 20 + 32) + (7 + 4 + 32));
    auto next = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("c1 c0")));
    const auto ies = WireOrder(next.get());
    ASSERT_EQ(ies.size(), 2u);
    EXPECT_EQ(dynamic_cast<const CHTTP2HeaderVal*>(ies[0])->GetResolvedText(), CString(":method = dddd"));
    EXPECT_EQ(dynamic_cast<const CHTTP2HeaderVal*>(ies[1])->GetResolvedText(),
              CString(("accept-language = " + std::string(20, 'h')).c_str()));
}

TEST(HTTP2HeaderBlock, SizeUpdatesEvictAndIndexesStayStable)
{
    auto ctx = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("4001 61 0131 4001 62 0132")));
    EXPECT_EQ(DynamicTable(Record(ctx.get())), (Fields{{"b", "2"}, {"a", "1"}}));
    // Size 34 holds only the newest entry: index 62 still names it, 63 resolves nothing.
    auto frame = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("3f03 be bf")));
    EXPECT_EQ(DynamicTable(Record(ctx.get())), (Fields{{"b", "2"}}));
    const auto ies = WireOrder(frame.get());
    ASSERT_EQ(ies.size(), 3u);
    EXPECT_EQ(dynamic_cast<const CHTTP2HeaderVal*>(ies[1])->GetResolvedText(), CString("b = 2"));
    EXPECT_TRUE(dynamic_cast<const CHTTP2HeaderVal*>(ies[2])->GetResolvedText().IsEmpty());
    // Two size updates in one block (RFC 7541 section 4.2): 0, then 4096.
    DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("20 3fe11f 4001 63 0133")));
    EXPECT_EQ(DynamicTable(Record(ctx.get())), (Fields{{"c", "3"}}));
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(Record(ctx.get()), "Dynamic Table Size")), 4096);
}

// A block built by a script, encoded in member order: the size update comes first.
TEST(HTTP2HeaderBlock, MemberOrderPutsTheSizeUpdateFirst)
{
    std::unique_ptr<CZuDV> frame = D().headers.CreateDV(0, nullptr, -1);
    for (const char* f : {"Unused", "Priority", "Unused2", "Padded", "End Headers", "Unused3", "End Stream"})
        CZuDVRef(frame.get(), 0).GetSubValByName("Flags").GetSubValByName(f).SetVal(0);
    CZuDVRef(frame.get(), 0).GetSubValByName("Stream Identifier").SetVal(1);
    CZuDVRef(frame.get(), 0).GetSubValByName("Pad Length").SetVal(0);
    auto* sv = ZuAsStructuredDV(frame.get());
    sv->GetOrCreateSubVal(D().MbrIdx(":method = GET"), 0)
        ->CopyFrom(NewIE(":method = GET", {{"Presentation", 1}, {"Index", 2}}).get(), ZU_COPY_EXACT);
    auto* updates = ZuAsArrayDV(sv->GetOrCreateSubVal(D().MbrIdx("dynamic table size update"), 0));
    updates->SetSize(1);
    CZuDVRef(updates->GetElement(0), 0).GetSubValByName("Table Update Prefix").SetVal(1);
    CZuDVRef(updates->GetElement(0), 0).GetSubValByName("Value").SetVal(0);
    CZuBitString bits;
    D().headers.Encode(frame.get(), bits, 0);
    const Bytes all = OctetsOf(bits);
    EXPECT_EQ(ToHex(Bytes(all.begin() + 6, all.end())), "2082");
}

// Each direction of a connection has its own record: what the client indexes is not seen when
// the server's frames are decoded.
TEST(HTTP2HeaderBlock, DirectionsKeepTheirOwnTables)
{
    auto ctx = D().NewContext();
    CSegment up(1, 40000, 2, 80), down(2, 80, 1, 40000);
    DecodeFrame(ctx.get(), &up, Frame(kEndHeaders, Hex("4001 61 0131")));
    auto frame = DecodeFrame(ctx.get(), &down, Frame(kEndHeaders, Hex("be")));
    ASSERT_EQ(RecordCount(ctx.get()), 2);
    EXPECT_EQ(DynamicTable(Record(ctx.get(), 0)).size(), 1u);
    EXPECT_EQ(DynamicTable(Record(ctx.get(), 1)).size(), 0u);
    EXPECT_TRUE(dynamic_cast<const CHTTP2HeaderVal*>(WireOrder(frame.get())[0])->GetResolvedText().IsEmpty());
    // "Current MIME Headers" of a new record holds none of its members.
    const auto* mime = ZuAsStructuredDV(fieldtypes::FindSubVal(Record(ctx.get(), 1), "Current MIME Headers"));
    for (int32_t i = 0; mime && i < mime->GetMemberedDTD()->GetMbrCount(); ++i)
        EXPECT_EQ(mime->GetSubVal(i), nullptr);
}

// The two directions' blocks, interleaved at random, against a plain model of each direction's
// table: literals with new names (indexed or not, values up to a few hundred characters) and
// indexed fields that refer to the static or the dynamic table. Every field reads as the model
// has it, every dynamic reference shows "name = value" of its entry, and the tables end as the
// models (newest first, oldest evicted past 4096 octets).
TEST(HTTP2HeaderBlock, InterleavedDirectionsResolveAsPlainTableModels)
{
    auto ctx = D().NewContext();
    CSegment up(1, 40000, 2, 80), down(2, 80, 1, 40000);
    CSegment* segments[2] = {&up, &down};
    Fields models[2];
    std::mt19937 rng(7541);
    auto word = [&rng](size_t min, size_t max) {
        std::string s(min + rng() % (max - min + 1), 'a');
        for (char& c : s)
            c = static_cast<char>(' ' + rng() % 95);
        return s;
    };
    auto raw = [](Bytes& out, const std::string& s) {
        PrefixInt(out, 0x00, 7, s.size());
        out.insert(out.end(), s.begin(), s.end());
    };
    int references = 0, firstDir = -1;
    for (int b = 0; b < 400; ++b) {
        SCOPED_TRACE("block " + std::to_string(b));
        const int dir = static_cast<int>(rng() % 2);
        if (firstDir < 0) firstDir = dir;
        Fields& model = models[dir];
        Bytes block;
        Fields expected;
        std::vector<std::string> resolved;
        const int n = 1 + static_cast<int>(rng() % 7);
        for (int k = 0; k < n; ++k) {
            const int kind = static_cast<int>(rng() % 4);
            if (kind == 0 && !model.empty()) {
                const size_t j = rng() % model.size();
                PrefixInt(block, 0x80, 7, 62 + j);
                expected.push_back(model[j]);
                resolved.push_back(model[j].first + " = " + model[j].second);
            } else if (kind == 1) {
                block.push_back(0x82);
                expected.push_back({":method", "GET"});
                resolved.push_back("");
            } else {
                const std::pair<std::string, std::string> f{"x-" + word(1, 12),
                                                            rng() % 8 ? word(0, 40) : word(100, 400)};
                const bool indexing = kind == 2;
                block.push_back(indexing ? 0x40 : 0x00);
                raw(block, f.first);
                raw(block, f.second);
                expected.push_back(f);
                resolved.push_back("");
                if (indexing) {
                    model.insert(model.begin(), f);
                    size_t size = 0;
                    for (const auto& [name, value] : model)
                        size += name.size() + value.size() + 32;
                    while (size > 4096) {
                        size -= model.back().first.size() + model.back().second.size() + 32;
                        model.pop_back();
                    }
                }
            }
        }
        int32_t code = -1;
        auto frame = DecodeFrame(ctx.get(), segments[dir], Frame(kEndHeaders, block), 0, &code);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(HeaderList(frame.get()), expected);
        const std::vector<const CZuDVStructured*> ies = WireOrder(frame.get());
        ASSERT_EQ(ies.size(), resolved.size());
        for (size_t i = 0; i < ies.size(); ++i) {
            EXPECT_EQ(Str(dynamic_cast<const CHTTP2HeaderVal*>(ies[i])->GetResolvedText()), resolved[i]) << i;
            references += !resolved[i].empty();
        }
    }
    ASSERT_EQ(RecordCount(ctx.get()), 2);
    // The records stand in the order of their directions' first blocks.
    EXPECT_EQ(DynamicTable(Record(ctx.get(), 0)), models[firstDir]);
    EXPECT_EQ(DynamicTable(Record(ctx.get(), 1)), models[1 - firstDir]);
    EXPECT_GT(references, 200);
}

// Small tables (size updates at block starts) where a literal with incremental indexing names a
// dynamic entry that its own insertion evicts, body headers among the fields, one stream: every
// field, resolved text, table and the current body headers are those of plain models.
TEST(HTTP2HeaderBlock, FieldsNamingEntriesTheyEvictResolveAsPlainModels)
{
    auto ctx = D().NewContext();
    CSegment seg(2, 80, 1, 40000);
    Fields model;
    int64_t max = 4096;
    auto evict = [&] {
        int64_t size = 0;
        size_t keep = 0;
        for (const auto& [name, value] : model) {
            size += static_cast<int64_t>(name.size() + value.size()) + 32;
            if (size > max) break;
            ++keep;
        }
        model.resize(keep);
    };
    const std::vector<std::pair<std::string, int>> bodyNames = {
        {"content-type", 31}, {"content-encoding", 26}, {"content-length", 28}};
    const std::vector<std::vector<std::string>> bodyValues = {
        {"text/plain", "text/html", "application/json"}, {"gzip", "deflate", "br"}, {"0", "17", "4096"}};
    std::map<std::string, std::string> body;
    std::mt19937 rng(7541);
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    auto raw = [](Bytes& out, const std::string& s) {
        PrefixInt(out, 0x00, 7, s.size());
        out.insert(out.end(), s.begin(), s.end());
    };
    int selfEvicting = 0, references = 0;
    for (int b = 0; b < 600; ++b) {
        SCOPED_TRACE("block " + std::to_string(b));
        Bytes block;
        Fields expected;
        std::vector<std::string> resolved;
        if (pick(3) == 0) {
            max = static_cast<int64_t>(40 + pick(160));
            PrefixInt(block, 0x20, 5, static_cast<uint64_t>(max));
            evict();
            expected.push_back({"", ""});
            resolved.push_back("");
        }
        const size_t n = 1 + pick(6);
        for (size_t k = 0; k < n; ++k) {
            const size_t kind = pick(5);
            const size_t which = pick(bodyNames.size());
            // A body header takes one of its values, any other name a text of its own.
            auto valueFor = [&](const std::string& name) {
                for (size_t i = 0; i < bodyNames.size(); ++i)
                    if (bodyNames[i].first == name) return bodyValues[i][pick(3)];
                return "v" + std::string(pick(30), 'x');
            };
            if (kind == 0 && !model.empty()) {
                // An indexed dynamic reference.
                const size_t j = pick(model.size());
                PrefixInt(block, 0x80, 7, 62 + j);
                expected.push_back(model[j]);
                resolved.push_back(model[j].first + " = " + model[j].second);
                if (std::any_of(bodyNames.begin(), bodyNames.end(),
                                [&](const auto& bn) { return bn.first == model[j].first; }))
                    body[model[j].first] = model[j].second;
                ++references;
                continue;
            }
            std::pair<std::string, std::string> f;
            if (kind == 1 && !model.empty()) {
                // A literal with a dynamic name, indexed: its insertion may evict the entry named.
                const size_t j = pick(model.size());
                f = {model[j].first, valueFor(model[j].first)};
                PrefixInt(block, 0x40, 6, 62 + j);
                raw(block, f.second);
                resolved.push_back(f.first + " = " + f.second);
                int64_t size = static_cast<int64_t>(f.first.size() + f.second.size()) + 32;
                for (size_t e = 0; e < j && size <= max; ++e)
                    size += static_cast<int64_t>(model[e].first.size() + model[e].second.size()) + 32;
                selfEvicting += size + static_cast<int64_t>(model[j].first.size() + model[j].second.size()) + 32 > max;
            } else if (kind == 2) {
                // A literal with a static body-header name, indexed or not.
                f = {bodyNames[which].first, valueFor(bodyNames[which].first)};
                const bool indexing = pick(2) == 0;
                PrefixInt(block, indexing ? 0x40 : 0x00, indexing ? 6 : 4,
                          static_cast<uint64_t>(bodyNames[which].second));
                raw(block, f.second);
                resolved.push_back("");
                if (!indexing) {
                    expected.push_back(f);
                    body[f.first] = f.second;
                    continue;
                }
            } else {
                // A literal with a new name (now and then a body header's), indexed.
                f.first = pick(2) ? bodyNames[which].first : "x-" + std::to_string(pick(4));
                f.second = valueFor(f.first);
                block.push_back(0x40);
                raw(block, f.first);
                raw(block, f.second);
                resolved.push_back("");
            }
            expected.push_back(f);
            if (std::any_of(bodyNames.begin(), bodyNames.end(), [&f](const auto& bn) { return bn.first == f.first; }))
                body[f.first] = f.second;
            model.insert(model.begin(), f);
            evict();
        }
        int32_t code = -1;
        auto frame = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, block), 0, &code);
        Fields list = HeaderList(frame.get());
        // A size update shows as a field without name and value.
        for (size_t i = 0; i < expected.size() && i < list.size(); ++i)
            if (expected[i].first.empty()) list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), {"", ""});
        ASSERT_EQ(list, expected);
        const std::vector<const CZuDVStructured*> ies = WireOrder(frame.get());
        ASSERT_EQ(ies.size(), resolved.size());
        for (size_t i = 0; i < ies.size(); ++i)
            EXPECT_EQ(Str(dynamic_cast<const CHTTP2HeaderVal*>(ies[i])->GetResolvedText()), resolved[i]) << i;
        ASSERT_EQ(DynamicTable(Record(ctx.get())), model);
        const auto* mime = ZuAsStructuredDV(fieldtypes::FindSubVal(Record(ctx.get()), "Current MIME Headers"));
        for (const auto& [name, index] : bodyNames) {
            const auto found = body.find(name);
            EXPECT_EQ(TextOf(mime ? fieldtypes::FindSubVal(mime, name.c_str()) : nullptr),
                      found == body.end() ? "" : found->second)
                << name;
        }
    }
    EXPECT_GT(selfEvicting, 20);
    EXPECT_GT(references, 200);
}

// Padding, End Stream, held value errors and the display line, on the real types.
TEST(HTTP2HeaderBlock, PaddedFramesExcludeThePadding)
{
    auto ctx = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    int32_t code = -1;
    auto frame = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders | kPadded, Hex("82 4001 61 0131"), 5), 0, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(HeaderList(frame.get()), (Fields{{":method", "GET"}, {"a", "1"}}));
    const CZuDV* padding = CZuDVRef(frame.get(), 1).GetSubValByName("Padding").GetVal();
    ASSERT_NE(padding, nullptr);
    EXPECT_EQ(ZuAsSizedDV(const_cast<CZuDV*>(padding))->GetSize(), 5);
    // A pad length beyond the frame: the frame is read unpadded.
    Bytes beyond = Frame(kEndHeaders | kPadded, Hex("82"));
    beyond[5] = 50;
    auto unpadded = DecodeFrame(ctx.get(), &seg, beyond);
    EXPECT_EQ(HeaderList(unpadded.get()), (Fields{{":method", "GET"}}));
}

TEST(HTTP2HeaderBlock, EndStreamResetsTheMimeHeadersOfTheNextBlock)
{
    auto ctx = D().NewContext();
    CSegment seg(2, 80, 1, 40000);
    // content-type and content-length as literals with static names (31, 28).
    DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders | kEndStream, Hex("5f0a 7465 7874 2f70 6c61 696e 5c01 33")));
    auto* mime = ZuAsStructuredDV(fieldtypes::FindSubVal(Record(ctx.get()), "Current MIME Headers"));
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(TextOf(fieldtypes::FindSubVal(mime, "content-type")), "text/plain");
    EXPECT_EQ(TextOf(fieldtypes::FindSubVal(mime, "content-length")), "3");
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(Record(ctx.get()), "EndOfStream")), 1);
    // The next block starts without them.
    DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("88")));
    EXPECT_EQ(fieldtypes::FindSubVal(mime, "content-type"), nullptr);
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(Record(ctx.get()), "EndOfStream")), 0);
}

// Interleaved streams keep their own body headers: DATA of stream 1 reads text/plain without a
// coding while stream 3's gzip JSON is announced; a stream whose HEADERS end it is dropped.
TEST(HTTP2HeaderBlock, BodyHeadersAreKeptPerStream)
{
    auto ctx = D().NewContext();
    CSegment seg(2, 80, 1, 40000);
    DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("88 5f0a 7465 7874 2f70 6c61 696e"), 0, 1));
    DecodeFrame(ctx.get(), &seg,
                Frame(kEndHeaders, Hex("88 5f10 6170 706c 6963 6174 696f 6e2f 6a73 6f6e 5a04 677a 6970"), 0, 3));
    CZuDVStructured* record = Record(ctx.get());
    const CZuDVStructured* one = ZuHTTP2StreamMIMEHeaders(record, 1);
    const CZuDVStructured* three = ZuHTTP2StreamMIMEHeaders(record, 3);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(TextOf(fieldtypes::FindSubVal(one, "content-type")), "text/plain");
    EXPECT_EQ(fieldtypes::FindSubVal(one, "content-encoding"), nullptr);
    EXPECT_EQ(TextOf(fieldtypes::FindSubVal(three, "content-type")), "application/json");
    EXPECT_EQ(TextOf(fieldtypes::FindSubVal(three, "content-encoding")), "gzip");
    // "Current MIME Headers" shows the stream of the last block.
    const auto* current = ZuAsStructuredDV(fieldtypes::FindSubVal(record, "Current MIME Headers"));
    EXPECT_EQ(TextOf(fieldtypes::FindSubVal(current, "content-encoding")), "gzip");
    // Trailers that end stream 1: its entry goes, stream 3 stays.
    DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders | kEndStream, Hex("4001 61 0131"), 0, 1));
    EXPECT_EQ(ZuHTTP2StreamMIMEHeaders(record, 1), nullptr);
    EXPECT_NE(ZuHTTP2StreamMIMEHeaders(record, 3), nullptr);
    ZuHTTP2EndStream(record, 3);
    EXPECT_EQ(ZuHTTP2StreamMIMEHeaders(record, 3), nullptr);
}

TEST(HTTP2HeaderBlock, AValueInErrorIsHeldAndTheBlockGoesOn)
{
    auto ctx = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    // The first literal's Huffman value holds EOS bits (0xff 0xff 0xff 0xff); the next field decodes.
    int32_t code = -1;
    auto frame = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("4001 61 84ffffffff 4001 62 0132")), 0, &code);
    EXPECT_EQ(code, 62023);
    const Fields fields = HeaderList(frame.get());
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"b", "2"}));
}

TEST(HTTP2HeaderBlock, DynamicReferencesShowTheirResolvedText)
{
    auto ctx = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("4001 61 0131")));
    auto frame = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("be c6")));
    const auto ies = WireOrder(frame.get());
    ASSERT_EQ(ies.size(), 2u);
    CString shown, unknown;
    ies[0]->GetDTD()->FormatValDecorations(ies[0], shown, 0);
    ies[1]->GetDTD()->FormatValDecorations(ies[1], unknown, 0);
    EXPECT_NE(std::string(shown.GetString()).find("dynamic value: a = 1"), std::string::npos) << shown.GetString();
    EXPECT_NE(std::string(unknown.GetString()).find("dynamic value: unknown"), std::string::npos)
        << unknown.GetString();
    CString hidden;
    ies[0]->GetDTD()->FormatValDecorations(ies[0], hidden, 0x10);
    EXPECT_EQ(std::string(hidden.GetString()).find("dynamic value"), std::string::npos);
    // A static index in "other" gets no such text.
    auto stat = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("81")));
    CString plain;
    WireOrder(stat.get())[0]->GetDTD()->FormatValDecorations(WireOrder(stat.get())[0], plain, 0);
    EXPECT_EQ(std::string(plain.GetString()).find("dynamic value"), std::string::npos);
}

// With a context from the per-PCO map nothing changes, but references still resolve.
TEST(HTTP2HeaderBlock, PerPCOContextResolvesButChangesNothing)
{
    auto ctx = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("4001 61 0131")));
    auto message = D().NewContext();
    CPr_HTTP::HTTP2_ExtractConnection(ctx.get(), CArrayEx<CZuDV*>(), seg.tcpNode, message.get());
    ASSERT_EQ(RecordCount(message.get()), 1);
    auto frame = DecodeFrame(message.get(), &seg, Frame(kEndHeaders, Hex("be 4001 62 0132")), 1);
    EXPECT_EQ(dynamic_cast<const CHTTP2HeaderVal*>(WireOrder(frame.get())[0])->GetResolvedText(), CString("a = 1"));
    EXPECT_EQ(DynamicTable(Record(message.get())).size(), 1u);
}

} // namespace

// The body headers are taken by their names with ASCII letters compared without case: every
// member name of "Current MIME Headers" in a random case lands in its member (with a value that
// the member's type reads), and names that differ from a member's in one letter, or are one letter
// longer or shorter, land nowhere unless they are another member's name.
// The body headers' type gains and loses members between blocks (its member table takes a new
// stamp each time): a header is collected exactly while the type has a member of its name.
TEST(HTTP2HeaderBlock, BodyHeadersFollowTheirTypeAsItsMembersChange)
{
    CZuDTDStruct* type = nullptr;
    CZuDTD* tokenType = nullptr;
    {
        auto ctx = D().NewContext();
        CSegment seg(2, 80, 1, 40000);
        DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("88")));
        const auto* mime = ZuAsStructuredDV(fieldtypes::FindSubVal(Record(ctx.get()), "Current MIME Headers"));
        ASSERT_NE(mime, nullptr);
        type = dynamic_cast<CZuDTDStruct*>(mime->GetMemberedDTD());
        ASSERT_NE(type, nullptr);
        const int32_t coding = type->GetMbrIdxByName("content-encoding");
        ASSERT_GE(coding, 0);
        tokenType = type->GetMbr(coding).pDTD;
    }
    const int32_t original = type->GetMbrCount();
    const char* extra[] = {"x-first", "x-second"};
    std::mt19937 rng(7541);
    int collected = 0;
    for (int b = 0; b < 120; ++b) {
        SCOPED_TRACE("block " + std::to_string(b));
        // A member added or the last added one removed.
        if (type->GetMbrCount() == original || (type->GetMbrCount() < original + 2 && rng() % 2)) {
            const char* name = extra[rng() % 2];
            if (type->GetMbrIdxByName(name) < 0) type->AddMbr(CZuIdentified(name), tokenType, TRUE, nullptr);
        } else {
            type->RemoveMbr(type->GetMbrCount() - 1);
        }
        auto ctx = D().NewContext();
        CSegment seg(2, 80, 1, 40000);
        DecodeFrame(
            ctx.get(), &seg,
            Frame(kEndHeaders, Block({{"x-first", "gzip"}, {"content-type", "text/plain"}, {"x-second", "br"}})));
        const auto* mime = ZuAsStructuredDV(fieldtypes::FindSubVal(Record(ctx.get()), "Current MIME Headers"));
        ASSERT_NE(mime, nullptr);
        EXPECT_EQ(TextOf(fieldtypes::FindSubVal(mime, "content-type")), "text/plain");
        for (const char* name : extra) {
            const bool member = type->GetMbrIdxByName(name) >= 0;
            EXPECT_EQ(TextOf(member ? fieldtypes::FindSubVal(mime, name) : nullptr),
                      member ? (name == extra[0] ? "gzip" : "br") : "")
                << name;
            collected += member;
        }
    }
    while (type->GetMbrCount() > original)
        type->RemoveMbr(type->GetMbrCount() - 1);
    EXPECT_GT(collected, 60);
}

TEST(HTTP2HeaderBlock, BodyHeadersAreFoundByNameWithoutCase)
{
    std::mt19937 rng(7230);
    auto caseOf = [&rng](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z' && rng() % 2) c = static_cast<char>(c - 32);
        return s;
    };
    auto lowerOf = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return s;
    };
    // The member names and a value that each member's type reads, from a record made once.
    std::vector<std::string> members, values;
    {
        auto ctx = D().NewContext();
        CSegment seg(2, 80, 1, 40000);
        DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Hex("88")));
        const auto* mime = ZuAsStructuredDV(fieldtypes::FindSubVal(Record(ctx.get()), "Current MIME Headers"));
        ASSERT_NE(mime, nullptr);
        const CHTTP2Services* services = ZuGetHTTP2Services();
        ASSERT_NE(services, nullptr);
        const CZuDTDMembered* type = mime->GetMemberedDTD();
        for (int32_t k = 0; k < type->GetMbrCount(); ++k) {
            members.push_back(type->GetMbr(k).ident.GetIdText());
            std::string accepted;
            for (const char* v : {"3", "text/plain", "gzip", "a", "<a@b.c>", "Mon, 21 Oct 2013 20:13:21 GMT"}) {
                std::unique_ptr<CZuDV> fresh = type->GetMbr(k).pDTD->CreateDV(0, nullptr, -1);
                bool ok = false;
                try {
                    ok = services->DecodeText(fresh.get(), v, 0) != 0;
                } catch (const CExceptionEx&) {
                }
                if (ok) {
                    accepted = v;
                    break;
                }
            }
            values.push_back(accepted);
        }
    }
    ASSERT_GE(members.size(), 3u);
    // The member the model takes for a name: the first whose name folds to the same text.
    auto modelIdx = [&](const std::string& name) {
        for (size_t k = 0; k < members.size(); ++k)
            if (lowerOf(members[k]) == lowerOf(name)) return static_cast<int32_t>(k);
        return -1;
    };
    std::vector<std::string> names;
    for (const std::string& m : members) {
        for (int round = 0; round < 3; ++round)
            names.push_back(caseOf(m));
        std::string changed = m;
        changed[rng() % changed.size()] = '~';
        names.push_back(caseOf(changed));
        names.push_back(caseOf(m + "x"));
        if (m.size() > 1) names.push_back(caseOf(m.substr(0, m.size() - 1)));
    }
    int landed = 0;
    for (const std::string& name : names) {
        const int32_t expected = modelIdx(name);
        const std::string value = expected >= 0 ? values[static_cast<size_t>(expected)] : "3";
        if (expected >= 0 && value.empty()) continue;
        auto ctx = D().NewContext();
        CSegment seg(2, 80, 1, 40000);
        DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, Block({{name, value}})));
        const auto* mime = ZuAsStructuredDV(fieldtypes::FindSubVal(Record(ctx.get()), "Current MIME Headers"));
        ASSERT_NE(mime, nullptr) << name;
        for (int32_t k = 0; k < static_cast<int32_t>(members.size()); ++k)
            EXPECT_EQ(mime->GetSubVal(k) != nullptr, k == expected) << name << ": " << members[static_cast<size_t>(k)];
        landed += expected >= 0 ? 1 : 0;
    }
    EXPECT_GE(landed, 9);
}
