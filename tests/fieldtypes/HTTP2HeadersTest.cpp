// HTTP/2 header blocks inside HEADERS frames: padding, HPACK resolution against the static and
// the direction's dynamic table, the display of dynamic references, the current MIME headers
// with the end-of-stream reset, values in error that do not stop the block, and blocks encoded
// by python3-hpack (no Huffman) that resolve to the lists encoded.
#include "HPACKPythonBlocks.h"
#include "HTTP2TestTypes.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TraceTail.h"

#include "fieldtypes/http2/StampedMbrSite.h"
#include "stack/provider/DecodingContext.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

using namespace ftest;

namespace {

constexpr int kEndStream = 0x01, kEndHeaders = 0x04, kPadded = 0x08;

Octs Lit(int prefixOctet, const std::string& name, const std::string& value)
{
    Octs b = {prefixOctet};
    if (!name.empty() || prefixOctet == 0x40 || prefixOctet == 0x00) {
        b.push_back(static_cast<int>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
    }
    b.push_back(static_cast<int>(value.size()));
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

Octs Cat(std::initializer_list<Octs> parts)
{
    Octs out;
    for (const Octs& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The header IEs of a decoded frame in wire order.
std::vector<CZuDVStructured*> HeaderIEs(CZuDV* frame)
{
    std::vector<CZuDVStructured*> out;
    for (const char* name : {"Indexed", "Incremental", "Literal", "Arbitrary Headers"})
        if (auto* arr =
                St(frame)->FindMbrIdx(name) < 0 ? nullptr : dynamic_cast<CZuDVArray*>(St(frame)->GetSubValByName(name)))
            for (int32_t k = 0; k < arr->GetSize(); ++k)
                out.push_back(St(arr->GetElement(k)));
    std::sort(out.begin(), out.end(), [](CZuDVStructured* a, CZuDVStructured* b) {
        return a->GetEncPos().valuePos.first < b->GetEncPos().valuePos.first;
    });
    return out;
}

CString Decorations(CZuDVStructured* ie, DWORD dispFlags = 0)
{
    CString text;
    ie->GetDTD()->FormatValDecorations(ie, text, dispFlags);
    return text;
}

CString Resolved(CZuDVStructured* ie)
{
    return dynamic_cast<CHTTP2HeaderVal*>(ie)->GetResolvedText();
}

TEST(HTTP2Headers, PaddedFrameExcludesThePadOctetsFromTheBlock)
{
    CH2Types t;
    std::unique_ptr<CZuDV> v;
    const Octs block = Cat({{0x82}, Lit(0x40, "x-a", "1")});
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(kPadded | kEndHeaders, block, 4), v).empty());
    EXPECT_EQ(GetOctets(v.get(), "Padding"), Octs(4, 0xEE));
    const auto ies = HeaderIEs(v.get());
    ASSERT_EQ(ies.size(), 2u);
    EXPECT_EQ(GetInt(ies[0], "Index"), 2);
    EXPECT_EQ(St(ies[1])->GetSubValByName("Value")->GetText(), CString("1"));
    const CZuDV::EncPos pp = St(v.get())->GetSubValByName("Padding")->GetEncPos();
    EXPECT_EQ(pp.valuePos.first, static_cast<int32_t>((6 + block.size()) * 8));
    // Unpadded: the same block decodes to the end.
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(kEndHeaders, block), v).empty());
    EXPECT_EQ(HeaderIEs(v.get()).size(), 2u);
}

TEST(HTTP2Headers, PadLengthBeyondTheFrameIsTracedAndTheFrameReadUnpadded)
{
    const Octs block = Cat({Lit(0x40, "x-a", "1"), {0xBE}});
    // Pad lengths of 40 and of 9 with no pad octets at all: 9 octets would fit in the frame from
    // its start, but not in what follows "Pad Length".
    for (int padLen : {40, 9}) {
        CZuTraceTail trace;
        CH2Types t;
        std::unique_ptr<CZuDV> v;
        ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(kPadded, block, padLen, 0), v).empty()) << padLen;
        const auto ies = HeaderIEs(v.get());
        ASSERT_EQ(ies.size(), 2u);
        EXPECT_EQ(Resolved(ies[1]), CString("x-a = 1"));
        if (trace.IsAvailable()) {
            EXPECT_EQ(trace.MessagesWith("WARNING: pos + padLen*8 > bs.GetLengthInBits()").size(), 1u);
        }
    }
}

TEST(HTTP2Headers, DynamicReferencesResolveNewestFirstAndShowInTheDisplay)
{
    CH2Types t;
    std::unique_ptr<CZuDV> v;
    // Two incremental literals, then 62 (the newest), 63, 64 (beyond the table).
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(0, Cat({Lit(0x40, "a", "1"), Lit(0x40, "b", "2")})), v).empty());
    CZuTraceTail trace;
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(0, {0xBE, 0xBF, 0xC0}), v).empty());
    const auto ies = HeaderIEs(v.get());
    ASSERT_EQ(ies.size(), 3u);
    EXPECT_EQ(Resolved(ies[0]), CString("b = 2"));
    EXPECT_EQ(Resolved(ies[1]), CString("a = 1"));
    EXPECT_EQ(Resolved(ies[2]), CString());
    EXPECT_NE(Decorations(ies[0]).Find("dynamic value: b = 2"), -1) << Decorations(ies[0]).GetString();
    EXPECT_NE(Decorations(ies[2]).Find("dynamic value: unknown"), -1);
    EXPECT_EQ(Decorations(ies[0], 0x10).Find("dynamic value"), -1);
    EXPECT_EQ(Decorations(ies[0], 0x80).Find("dynamic value"), -1);
    if (trace.IsAvailable()) {
        EXPECT_TRUE(trace.MessagesWith("WARNING").empty());
    }
    // An incremental field with a static name enters the table as "Static Index".
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(0, Cat({Lit(0x40 | 32, "", "x=y"), {0xBE}})), v).empty());
    EXPECT_EQ(Resolved(HeaderIEs(v.get())[1]), CString("cookie = x=y"));
    auto* dyn = dynamic_cast<CZuDVArray*>(St(t.Conn())->GetSubValByName("Dynamic Table"));
    ASSERT_EQ(dyn->GetSize(), 3);
    EXPECT_EQ(dynamic_cast<CZuDVUnion*>(St(dyn->GetElement(2))->GetSubValByName("Name"))
                  ->GetSubValName(
                      dynamic_cast<CZuDVUnion*>(St(dyn->GetElement(2))->GetSubValByName("Name"))->GetChosen(), FALSE),
              CString("Static Index"));
}

TEST(HTTP2Headers, MimeHeadersAreCollectedAndResetAfterEndOfStream)
{
    CH2Types t;
    std::unique_ptr<CZuDV> v;
    // "Content-Type" with a literal name (compared without case) and content-length (static 28).
    const Octs block2 = Cat({Lit(0x00, "Content-Type", "text/plain"), {0x0F, 0x0D, 2, '1', '2'}});
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(kEndStream, block2), v).empty());
    EXPECT_EQ(Sub(t.Mime(), "content-type")->GetText(), CString("text/plain"));
    EXPECT_EQ(GetInt(t.Mime(), "content-length"), 12);
    EXPECT_NE(ZuAsBooleanDV(St(t.Conn())->GetSubValByName("EndOfStream"))->GetVal(), 0);
    // The next header block of the direction starts afresh.
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(0, Lit(0x00, "content-encoding", "gzip")), v).empty());
    EXPECT_EQ(St(t.Mime())->GetSubValByName("content-type"), nullptr);
    EXPECT_EQ(St(t.Mime())->GetSubValByName("content-length"), nullptr);
    EXPECT_EQ(Sub(t.Mime(), "content-encoding")->GetText(), CString("gzip"));
    EXPECT_EQ(ZuAsBooleanDV(St(t.Conn())->GetSubValByName("EndOfStream"))->GetVal(), 0);
    // A value that its text type cannot read leaves the member as it was.
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(0, {0x0F, 0x0D, 2, 'x', 'y'}), v).empty());
    EXPECT_EQ(St(t.Mime())->GetSubValByName("content-length"), nullptr);
}

TEST(HTTP2Headers, AValueInErrorIsHeldAndTheBlockGoesOn)
{
    CH2Types t;
    std::unique_ptr<CZuDV> v;
    CZuExceptions errors;
    const Octs block = Cat({Lit(0x40, "x-bad", std::string("a\x01", 2)), Lit(0x40, "x-good", "g"), {0xBE}});
    const auto codes = t.DecodeFrame(CH2Types::Frame(kEndStream, block), v, 0, &errors);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_NE(errors[0]->GetErrorText().Find("bad header value"), -1);
    const auto ies = HeaderIEs(v.get());
    ASSERT_EQ(ies.size(), 3u);
    EXPECT_EQ(Resolved(ies[2]), CString("x-good = g"));
    // The end-of-stream update still happened.
    EXPECT_NE(ZuAsBooleanDV(St(t.Conn())->GetSubValByName("EndOfStream"))->GetVal(), 0);
}

TEST(HTTP2Headers, ACutOffFieldEndsTheBlockButTheFieldsBeforeItAreWalked)
{
    CH2Types t;
    std::unique_ptr<CZuDV> v;
    const Octs block = Cat({Lit(0x40, "x-a", "1"), {0x40, 3, 'x', '-'}});
    const auto codes = t.DecodeFrame(CH2Types::Frame(0, block), v);
    EXPECT_EQ(codes, std::vector<int32_t>{61265});
    auto* dyn = dynamic_cast<CZuDVArray*>(St(t.Conn())->GetSubValByName("Dynamic Table"));
    ASSERT_NE(dyn, nullptr);
    EXPECT_EQ(dyn->GetSize(), 1);
}

// An invalid (negative) index ends the walk, but the end-of-stream update and the held error follow.
TEST(HTTP2Headers, NegativeIndexEndsOnlyTheWalk)
{
    CZuTraceTail trace;
    CH2Types t;
    std::unique_ptr<CZuDV> v;
    const Octs block =
        Cat({Lit(0x40, "x-bad", std::string("\x01", 1)), Lit(0x40, "a", "1"), {0x80}, Lit(0x40, "b", "2")});
    const auto codes = t.DecodeFrame(CH2Types::Frame(kEndStream, block), v);
    EXPECT_EQ(codes.size(), 1u);
    auto* dyn = dynamic_cast<CZuDVArray*>(St(t.Conn())->GetSubValByName("Dynamic Table"));
    EXPECT_EQ(dyn->GetSize(), 2); // x-bad and a; b comes after the invalid index
    EXPECT_NE(ZuAsBooleanDV(St(t.Conn())->GetSubValByName("EndOfStream"))->GetVal(), 0);
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: index < 0").size(), 1u);
    }
}

TEST(HTTP2Headers, PerPCOContextResolvesButChangesNothing)
{
    CH2Types t;
    std::unique_ptr<CZuDV> v;
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(0, Lit(0x40, "a", "1")), v).empty());
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(kEndStream, Cat({Lit(0x40, "b", "2"), {0xBE}})), v, 1).empty());
    EXPECT_EQ(Resolved(HeaderIEs(v.get())[1]), CString("a = 1"));
    auto* dyn = dynamic_cast<CZuDVArray*>(St(t.Conn())->GetSubValByName("Dynamic Table"));
    EXPECT_EQ(dyn->GetSize(), 1);
    EXPECT_EQ(St(t.Conn())->GetSubValByName("EndOfStream"), nullptr);
}

// The whole frame: the 24-bit length covers the payload after the 9-octet frame header.
TEST(HTTP2Headers, LengthWrappedFrameAndItsDeepClone)
{
    CH2Types t;
    CZuDTDInteger u24(FALSE, 24, TRUE, 0);
    CWrapInLen<CHTTP2HeadersPDU> frame;
    frame.AddNonIEMbr(CZuIdentified("Length"), &u24);
    frame.SetLastMemberAsLen(nullptr);
    frame.AddNonIEMbr(CZuIdentified("Type"), &t.u8);
    frame.AddNonIEMbr(CZuIdentified("Flags"), &t.flags);
    frame.AddNonIEMbr(CZuIdentified("Stream Identifier"), &t.u32);
    frame.AddNonIEMbr(CZuIdentified("Pad Length"), &t.u8);
    frame.AddOptionalIE(CZuIdentified("Indexed"), &t.fIndexed, TRUE);
    frame.AddOptionalIE(CZuIdentified("Arbitrary Headers"), &t.fNewName, TRUE);
    frame.AddNonIEMbr(CZuIdentified("Padding"), &t.octets, TRUE);
    frame.SetLenRangeByNames("Pad Length", "Padding");
    frame.RecordFrameMbrs();
    frame.SetArbitraryHeaderIdx(frame.GetMbrIdxByName("Arbitrary Headers"));
    const Octs payload = CH2Types::Frame(kPadded | kEndHeaders, Cat({Lit(0x40, "x-a", "1"), {0xBE}}), 3);
    Octs wire = {0, 0, static_cast<int>(payload.size() - 5), 1};
    wire.insert(wire.end(), payload.begin(), payload.end());
    std::unique_ptr<CZuDTD> clone = frame.Clone(TRUE);
    for (const CZuDTD* type : {static_cast<const CZuDTD*>(&frame), static_cast<const CZuDTD*>(clone.get())}) {
        auto v = NewDV(*type);
        CZuCurrentEncocoScope scope(t.ctx.get(), 0);
        ASSERT_TRUE(Decode(v.get(), FromOctets(wire)).empty());
        EXPECT_EQ(GetOctets(v.get(), "Padding"), Octs(3, 0xEE));
        const auto ies = HeaderIEs(v.get());
        ASSERT_EQ(ies.size(), 2u);
        EXPECT_EQ(Resolved(ies[1]), CString("x-a = 1"));
    }
}

TEST(HTTP2Headers, PythonBlocksInHeadersFramesResolveToTheEncodedLists)
{
    if (const std::string why = HPACKPythonMissing(); !why.empty()) GTEST_SKIP() << why;
    const char* code =
        "import hpack\n"
        "from hpack.table import HeaderTable\n"
        "for i,(n,v) in enumerate(HeaderTable.STATIC_TABLE):\n"
        "  print('S', i+1, n.decode(), v.decode().replace(' ','_') or '-')\n"
        "e=hpack.Encoder()\n"
        "blocks=[[(':method','POST'),(':path','/upload'),(':scheme','https'),(':authority','example.org'),\n"
        "         ('content-type','application/json'),('x-trace','abc123')],\n"
        "        [(':method','GET'),(':path','/other'),(':authority','example.org'),('x-trace','abc123'),\n"
        "         ('cookie','a=b'),('user-agent','probe/1.0')],\n"
        "        [(':status','200'),('x-trace','abc123'),('cookie','a=b'),('content-type','application/json'),\n"
        "         ('server','srv'),('x-trace','def456')],\n"
        "        [(':status','404'),('cookie','a=b'),('server','srv'),('user-agent','probe/1.0')]]\n"
        "for i,bl in enumerate(blocks):\n"
        "  if i == 2: e.header_table_size = 8192\n"
        "  print('B', e.encode(bl, huffman=False).hex())\n"
        "  print('L', len(bl), ' '.join(n+'='+v for n,v in bl))\n";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kHPACKPython, {"-c", code}, "", out), 0);
    std::map<int64_t, std::string> staticValues;
    HPACKBlocks blocks;
    std::istringstream in(out);
    std::string tag;
    while (in >> tag) {
        if (tag == "S") {
            int64_t i;
            std::string n, val;
            in >> i >> n >> val;
            ASSERT_EQ(n, kStaticNames[i - 1]);
            std::replace(val.begin(), val.end(), '_', ' ');
            staticValues[i] = val == "-" ? "" : val;
        } else {
            ReadBlockOrList(tag, in, blocks);
        }
    }
    ASSERT_EQ(staticValues.size(), 61u);
    ASSERT_EQ(blocks.size(), 4u);

    CH2Types t;
    int n = 0;
    for (const auto& [block, expect] : blocks) {
        // Every other frame is padded.
        const int padLen = (n++ % 2) ? 7 : 0;
        std::unique_ptr<CZuDV> v;
        ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame((padLen ? kPadded : 0) | kEndHeaders, block, padLen), v).empty());
        if (padLen) {
            EXPECT_EQ(GetOctets(v.get(), "Padding"), Octs(7, 0xEE));
        }
        // The third block starts with a dynamic table size update, which the resolution skips.
        auto* update = dynamic_cast<CZuDVArray*>(St(v.get())->GetSubValByName("Table Size Update"));
        EXPECT_EQ(update ? update->GetSize() : 0, n == 3 ? 1 : 0);
        const auto ies = HeaderIEs(v.get());
        ASSERT_EQ(ies.size(), expect.size());
        for (size_t k = 0; k < ies.size(); ++k) {
            const int64_t idx = GetInt(ies[k], "Index");
            std::string got;
            if (idx > 61) {
                ASSERT_NO_FATAL_FAILURE(PairOfDisplay(Resolved(ies[k]).GetString(), got));
            } else {
                CZuDV* nm = St(ies[k])->GetSubValByName("Name");
                CZuDV* vl = St(ies[k])->GetSubValByName("Value");
                got = std::string(nm ? nm->GetText().GetString() : kStaticNames[idx - 1]) + "=" +
                      (vl ? vl->GetText().GetString() : staticValues[idx].c_str());
            }
            EXPECT_EQ(got, expect[k]) << "block " << n << " header " << k;
        }
    }
    EXPECT_EQ(Sub(t.Mime(), "content-type")->GetText(), CString("application/json"));
}

// Member tables changed between look-ups at random (members added and removed, aliases given, two
// types taking turns at the same sites): every index a site answers is FindMbrIdx's.
TEST(HTTP2Headers, StampedMemberSitesAnswerAsTheLookUpWhileTablesChange)
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    // Each type keeps its first member (the tables are never empty); the first type has members
    // removed, the second aliases given (an alias of a member removed later is not looked up).
    CZuDTDStruct types[2];
    for (CZuDTDStruct& t : types)
        t.AddMbr(CZuIdentified("First"), &u8, FALSE, nullptr);
    const char* names[] = {"Streams", "Stream Id", "MIME Headers", "EndOfStream", "a", "b", "c", "s", "extension"};
    // Aliases are script identifiers.
    const char* aliases[] = {"a", "b", "c", "s"};
    constexpr size_t kNames = sizeof names / sizeof names[0];
    fieldtypes::CStampedMbrSite sites[kNames];
    std::mt19937 rng(7541);
    int found = 0, changes = 0;
    for (int step = 0; step < 6000; ++step) {
        const uint32_t which = rng() % 2;
        CZuDTDStruct& t = types[which];
        const uint32_t op = rng() % 10;
        const char* name = names[rng() % kNames];
        auto probe = t.CreateDV(0, nullptr, -1);
        if (op == 0 && ZuAsStructuredDV(probe.get())->FindMbrIdx(name) < 0) {
            t.AddMbr(CZuIdentified(name), &u8, FALSE, nullptr);
            ++changes;
        } else if (op == 1 && which == 0 && t.GetMbrCount() > 1) {
            t.RemoveMbr(1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(t.GetMbrCount() - 1)));
            ++changes;
        } else if (op == 2 && which == 1) {
            const int32_t k = static_cast<int32_t>(rng() % static_cast<uint32_t>(t.GetMbrCount()));
            t.AddMbrAlias(CString(t.GetMbr(k).ident.GetIdText()).GetString(), aliases[rng() % 4]);
            ++changes;
        }
        auto v = t.CreateDV(0, nullptr, -1);
        const auto* sv = ZuAsStructuredDV(v.get());
        for (int look = 0; look < 3; ++look) {
            const size_t n = rng() % kNames;
            const int32_t expect = sv->FindMbrIdx(names[n]);
            found += expect >= 0;
            ASSERT_EQ(fieldtypes::StampedMbrIdx(sites[n], sv, names[n]), expect) << "step " << step << " " << names[n];
        }
    }
    EXPECT_GT(changes, 600);
    EXPECT_GT(found, 3000);
}

} // namespace
