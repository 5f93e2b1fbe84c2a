// HTTP/2 header blocks inside HEADERS frames: padding, HPACK resolution against the static and
// the direction's dynamic table, the display of dynamic references, the current MIME headers
// with the end-of-stream reset, values in error that do not stop the block, and blocks encoded
// by python3-hpack (no Huffman) that resolve to the lists encoded.
#include "FieldTestTypes.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TraceTail.h"

#include "stack/provider/DecodingContext.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <unistd.h>

using namespace ftest;

namespace {

const char* kPython = "/usr/bin/python3";

using Bytes = std::vector<int>;

int Octet(const CZuBitString& in, int32_t pos)
{
    if (pos < 0 || static_cast<UINT>(pos) + 8 > in.GetLengthInBits())
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, pos + 8, in.GetLengthInBits());
    return static_cast<int>(in.GetBits(static_cast<UINT>(pos), 8, 0));
}

// An HPACK integer with an n-bit prefix (RFC 7541 5.1), at most 5 continuation octets.
int64_t HpackInt(const CZuBitString& in, int32_t& pos, int prefix)
{
    const int max = (1 << prefix) - 1;
    int64_t v = Octet(in, pos) & max;
    pos += 8;
    if (v < max) return v;
    for (int shift = 0; shift <= 28; shift += 7) {
        const int c = Octet(in, pos);
        pos += 8;
        v += int64_t(c & 0x7F) << shift;
        if (!(c & 0x80)) return v;
    }
    throw CZuExceptionDV(nullptr, ZuErr::text, "integer too long");
}

// A header value text that refuses the octet 0x01 (a value in error).
class CCheckedText : public CZuDTDCharStr
{
public:
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override
    {
        CZuDTDCharStr::DecodeValSpecific(val, in, pos, opts);
        const CZuCharString& chars = ZuAsCharStrDV(val)->GetChars();
        for (int32_t i = 0; i < chars.GetLength(); ++i)
            if (chars.GetAt(i) == 1) throw CZuExceptionDV(val, ZuErr::text, "bad header value");
    }
};

// The header field representations (no Huffman). The kind picks the first-octet pattern:
// indexed (1xxxxxxx), incremental indexing with an indexed name (01, index > 0), literal without
// indexing with an indexed name (0000), a literal name (01 or 0000 with index 0), table size
// update (001). An indexed field with index 0 reads as index -1 (no valid index).
class CHpackField : public CHTTP2Header, public CIEWithComplexIEI
{
public:
    enum Kind
    {
        indexed,
        incremental,
        literal,
        newName,
        sizeUpdate
    };
    CHpackField(Kind k, CZuDTD& u8, CZuDTD& i64, CZuDTD& text, CZuDTD& valueText) : m_kind(k)
    {
        AddMbr(CZuIdentified("Presentation"), &u8, FALSE, nullptr);
        AddMbr(CZuIdentified("Index"), &i64, FALSE, nullptr);
        AddMbr(CZuIdentified("Indexing"), &u8, TRUE, nullptr);
        AddMbr(CZuIdentified("Name"), &text, TRUE, nullptr);
        AddMbr(CZuIdentified("Value"), &valueText, TRUE, nullptr);
    }
    BOOL IsIEAt(const CZuBitString& in, int32_t pos) const override
    {
        if (static_cast<UINT>(pos) + 8 > in.GetLengthInBits()) return FALSE;
        const int c = Octet(in, pos);
        switch (m_kind) {
        case indexed: return (c & 0x80) != 0;
        case incremental: return (c & 0xC0) == 0x40 && (c & 0x3F) != 0;
        case literal: return (c & 0xE0) == 0 && (c & 0x0F) != 0;
        case newName: return c == 0x40 || c == 0x00 || c == 0x10;
        case sizeUpdate: return (c & 0xE0) == 0x20;
        }
        return FALSE;
    }
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override
    {
        CZuDVStructured* s = St(val);
        const int c = Octet(in, pos);
        auto setInt = [&](const char* name, int64_t v) {
            ZuAsIntegerDV(s->GetOrCreateSubVal(s->FindMbrIdx(name), 0))->SetVal(v);
        };
        if (m_kind == indexed || m_kind == sizeUpdate) {
            int64_t idx = HpackInt(in, pos, m_kind == indexed ? 7 : 5);
            if (m_kind == indexed && idx == 0) idx = -1;
            setInt("Presentation", m_kind == indexed ? 1 : 0);
            setInt("Index", idx);
            return;
        }
        const bool incr = (c & 0xC0) == 0x40;
        setInt("Presentation", 0);
        setInt("Index", HpackInt(in, pos, incr ? 6 : 4));
        setInt("Indexing", incr ? 1 : 0);
        if (m_kind == newName) ReadString(s, "Name", in, pos, opts);
        ReadString(s, "Value", in, pos, opts);
    }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

private:
    static void ReadString(CZuDVStructured* s, const char* name, const CZuBitString& in, int32_t& pos, DWORD opts)
    {
        if (Octet(in, pos) & 0x80) throw CZuExceptionDV(s, ZuErr::text, "Huffman strings are not read here");
        const int64_t len = HpackInt(in, pos, 7);
        if (len * 8 > static_cast<int64_t>(in.GetLengthInBits()) - pos)
            throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, pos + len * 8, in.GetLengthInBits());
        CZuDV* v = s->GetOrCreateSubVal(s->FindMbrIdx(name), 0);
        ZuAsSizedDV(v)->SetSize(static_cast<int32_t>(len));
        v->DecodeSpecific(in, pos, opts);
    }
    Kind m_kind;
};

const char* const kStaticNames[61] = {":authority",
                                      ":method",
                                      ":method",
                                      ":path",
                                      ":path",
                                      ":scheme",
                                      ":scheme",
                                      ":status",
                                      ":status",
                                      ":status",
                                      ":status",
                                      ":status",
                                      ":status",
                                      ":status",
                                      "accept-charset",
                                      "accept-encoding",
                                      "accept-language",
                                      "accept-ranges",
                                      "accept",
                                      "access-control-allow-origin",
                                      "age",
                                      "allow",
                                      "authorization",
                                      "cache-control",
                                      "content-disposition",
                                      "content-encoding",
                                      "content-language",
                                      "content-length",
                                      "content-location",
                                      "content-range",
                                      "content-type",
                                      "cookie",
                                      "date",
                                      "etag",
                                      "expect",
                                      "expires",
                                      "from",
                                      "host",
                                      "if-match",
                                      "if-modified-since",
                                      "if-none-match",
                                      "if-range",
                                      "if-unmodified-since",
                                      "last-modified",
                                      "link",
                                      "location",
                                      "max-forwards",
                                      "proxy-authenticate",
                                      "proxy-authorization",
                                      "range",
                                      "referer",
                                      "refresh",
                                      "retry-after",
                                      "server",
                                      "set-cookie",
                                      "strict-transport-security",
                                      "transfer-encoding",
                                      "user-agent",
                                      "vary",
                                      "via",
                                      "www-authenticate"};

// A HEADERS frame payload with its flags in front: Flags, "Stream Identifier", "Pad Length",
// the header fields, "Padding"; the connection state of one direction in an encoding context.
struct CH2Types : CHTTP2Services
{
    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDInteger u2{FALSE, 2, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDTDInteger i64{FALSE, 64, FALSE, 0};
    CZuDTDBoolean boolean;
    CZuDTDCharStr text;
    CCheckedText valueText;
    CZuDTDOctetStr octets;
    CZuDTDStruct flags;
    CHpackField fIndexed{CHpackField::indexed, u8, i64, text, valueText};
    CHpackField fIncremental{CHpackField::incremental, u8, i64, text, valueText};
    CHpackField fLiteral{CHpackField::literal, u8, i64, text, valueText};
    CHpackField fNewName{CHpackField::newName, u8, i64, text, valueText};
    CHpackField fSizeUpdate{CHpackField::sizeUpdate, u8, i64, text, valueText};
    CHTTP2HeadersPDU headers;
    // Connection state.
    CZuDTDUnion entryName;
    CZuDTDStruct entry;
    CZuDTDArray table{&entry};
    CZuDTDStruct mime;
    CZuDTDStruct conn;
    CZuDTDArray conns{&conn};
    CZuDTDStruct group;
    std::unique_ptr<CZuDV> ctx;

    CH2Types()
    {
        const char* flagNames[] = {"Unused", "Priority", "Unused2", "Padded", "End Headers", "Unused3", "End Stream"};
        CZuDTDInteger* widths[] = {&u2, &u1, &u1, &u1, &u1, &u1, &u1};
        for (int i = 0; i < 7; ++i)
            flags.AddMbr(CZuIdentified(flagNames[i]), widths[i], FALSE, nullptr);
        headers.AddNonIEMbr(CZuIdentified("Flags"), &flags);
        headers.AddNonIEMbr(CZuIdentified("Stream Identifier"), &u32);
        headers.AddNonIEMbr(CZuIdentified("Pad Length"), &u8);
        headers.AddOptionalIE(CZuIdentified("Table Size Update"), &fSizeUpdate, TRUE);
        headers.AddOptionalIE(CZuIdentified("Indexed"), &fIndexed, TRUE);
        headers.AddOptionalIE(CZuIdentified("Incremental"), &fIncremental, TRUE);
        headers.AddOptionalIE(CZuIdentified("Literal"), &fLiteral, TRUE);
        headers.AddOptionalIE(CZuIdentified("Arbitrary Headers"), &fNewName, TRUE);
        headers.AddNonIEMbr(CZuIdentified("Padding"), &octets, TRUE);
        headers.RecordFrameMbrs();
        headers.SetTableUpdateIdx(headers.GetMbrIdxByName("Table Size Update"));
        headers.SetArbitraryHeaderIdx(headers.GetMbrIdxByName("Arbitrary Headers"));

        entryName.AddAlt(CZuIdentified("Static Index"), &u8);
        entryName.AddAlt(CZuIdentified("Literal"), &text);
        entry.AddMbr(CZuIdentified("Name"), &entryName, FALSE, nullptr);
        entry.AddMbr(CZuIdentified("Value"), &text, FALSE, nullptr);
        mime.AddMbr(CZuIdentified("content-type"), &text, TRUE, nullptr);
        mime.AddMbr(CZuIdentified("content-length"), &i64, TRUE, nullptr);
        mime.AddMbr(CZuIdentified("content-encoding"), &text, TRUE, nullptr);
        mime.AddMbr(CZuIdentified("transfer-encoding"), &text, TRUE, nullptr);
        conn.AddMbr(CZuIdentified("Current MIME Headers"), &mime, TRUE, nullptr);
        conn.AddMbr(CZuIdentified("EndOfStream"), &boolean, TRUE, nullptr);
        conn.AddMbr(CZuIdentified("Dynamic Table"), &table, TRUE, nullptr);
        group.AddMbr(CZuIdentified("Connections"), &conns, FALSE, nullptr);
        ctx = NewDV(group);
        ZuSetHTTP2Services(this);
    }
    ~CH2Types() override { ZuSetHTTP2Services(nullptr); }
    CH2Types(const CH2Types&) = delete;
    CH2Types& operator=(const CH2Types&) = delete;

    // The services.
    CZuDVStruct* HTTP2_GetConnection(CZuDV* encoco, int32_t, CZuPDUNode*, BOOL create) const override
    {
        auto* arr = dynamic_cast<CZuDVArray*>(Sub(encoco, "Connections"));
        if (arr->GetSize() == 0 && create) arr->SetSize(1);
        return arr->GetSize() ? dynamic_cast<CZuDVStruct*>(arr->GetElement(0)) : nullptr;
    }
    CString StaticName(int64_t index) const override
    {
        return index >= 1 && index <= 61 ? CString(kStaticNames[index - 1]) : CString();
    }
    BOOL IsTextType(const CZuDTD* dtd) const override { return dtd == &i64; }
    BOOL EncodeText(const CZuDV* val, CString& out, DWORD) const override
    {
        out.Format("%lld", static_cast<long long>(ZuAsIntegerDV(const_cast<CZuDV*>(val))->GetVal()));
        return TRUE;
    }
    BOOL DecodeText(CZuDV* val, const CString& t, DWORD) const override
    {
        if (auto* i = ZuAsIntegerDV(val)) {
            const std::string s = t.GetString();
            if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return FALSE;
            i->SetVal(std::stoll(s));
            return TRUE;
        }
        val->FromStr(t.GetString(), nullptr);
        return TRUE;
    }

    CZuDV* Conn() const { return dynamic_cast<CZuDVArray*>(Sub(ctx.get(), "Connections"))->GetElement(0); }
    CZuDV* Mime() const { return St(Conn())->GetSubValByName("Current MIME Headers"); }

    // A frame: flags octet, stream 1, pad length, block, padding octets (0xEE).
    static Bytes Frame(int flagBits, const Bytes& block, int padLen = 0, int padOctets = -1)
    {
        Bytes f = {flagBits, 0, 0, 0, 1, padLen};
        f.insert(f.end(), block.begin(), block.end());
        f.insert(f.end(), static_cast<size_t>(padOctets < 0 ? padLen : padOctets), 0xEE);
        return f;
    }
    std::vector<int32_t> DecodeFrame(const Bytes& frame, std::unique_ptr<CZuDV>& out, int32_t perPCO = 0,
                                     CZuExceptions* keep = nullptr)
    {
        out = NewDV(headers);
        CZuCurrentEncocoScope scope(ctx.get(), perPCO);
        return Decode(out.get(), FromOctets(frame), 0, keep);
    }
};

constexpr int kEndStream = 0x01, kEndHeaders = 0x04, kPadded = 0x08;

Bytes Lit(int prefixOctet, const std::string& name, const std::string& value)
{
    Bytes b = {prefixOctet};
    if (!name.empty() || prefixOctet == 0x40 || prefixOctet == 0x00) {
        b.push_back(static_cast<int>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
    }
    b.push_back(static_cast<int>(value.size()));
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The header IEs of a decoded frame in wire order.
std::vector<CZuDVStructured*> HeaderIEs(CZuDV* frame)
{
    std::vector<CZuDVStructured*> out;
    for (const char* name : {"Indexed", "Incremental", "Literal", "Arbitrary Headers"})
        if (auto* arr = dynamic_cast<CZuDVArray*>(St(frame)->GetSubValByName(name)))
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
    const Bytes block = Cat({{0x82}, Lit(0x40, "x-a", "1")});
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(kPadded | kEndHeaders, block, 4), v).empty());
    EXPECT_EQ(GetOctets(v.get(), "Padding"), Bytes(4, 0xEE));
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
    CZuTraceTail trace;
    CH2Types t;
    std::unique_ptr<CZuDV> v;
    const Bytes block = Cat({Lit(0x40, "x-a", "1"), {0xBE}});
    // A pad length of 40 with no pad octets at all.
    ASSERT_TRUE(t.DecodeFrame(CH2Types::Frame(kPadded, block, 40, 0), v).empty());
    const auto ies = HeaderIEs(v.get());
    ASSERT_EQ(ies.size(), 2u);
    EXPECT_EQ(Resolved(ies[1]), CString("x-a = 1"));
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: pos + padLen*8 > bs.GetLengthInBits()").size(), 1u);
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
    const Bytes block2 = Cat({Lit(0x00, "Content-Type", "text/plain"), {0x0F, 0x0D, 2, '1', '2'}});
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
    const Bytes block = Cat({Lit(0x40, "x-bad", std::string("a\x01", 2)), Lit(0x40, "x-good", "g"), {0xBE}});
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
    const Bytes block = Cat({Lit(0x40, "x-a", "1"), {0x40, 3, 'x', '-'}});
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
    const Bytes block =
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

TEST(HTTP2Headers, PythonBlocksInHeadersFramesResolveToTheEncodedLists)
{
    if (access(kPython, X_OK) != 0) GTEST_SKIP();
    std::string probe;
    if (ZuTestRunTool(kPython, {"-c", "import hpack"}, "", probe) != 0) GTEST_SKIP() << "python3-hpack missing";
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
        "for bl in blocks:\n"
        "  print('B', e.encode(bl, huffman=False).hex())\n"
        "  print('L', len(bl), ' '.join(n+'='+v for n,v in bl))\n";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {"-c", code}, "", out), 0);
    std::map<int64_t, std::string> staticValues;
    std::vector<std::pair<Bytes, std::vector<std::string>>> blocks;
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
        } else if (tag == "B") {
            std::string hex;
            in >> hex;
            blocks.push_back({FromHex(hex), {}});
        } else {
            size_t n;
            in >> n;
            for (size_t k = 0; k < n; ++k) {
                std::string h;
                in >> h;
                blocks.back().second.push_back(h);
            }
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
            EXPECT_EQ(GetOctets(v.get(), "Padding"), Bytes(7, 0xEE));
        }
        const auto ies = HeaderIEs(v.get());
        ASSERT_EQ(ies.size(), expect.size());
        for (size_t k = 0; k < ies.size(); ++k) {
            const int64_t idx = GetInt(ies[k], "Index");
            std::string got;
            if (idx > 61) {
                got = Resolved(ies[k]).GetString();
                const size_t eq = got.find(" = ");
                ASSERT_NE(eq, std::string::npos) << got;
                got = got.substr(0, eq) + "=" + got.substr(eq + 3);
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

} // namespace
