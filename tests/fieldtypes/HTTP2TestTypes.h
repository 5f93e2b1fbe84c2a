// Test-built HTTP/2 HEADERS frame types: HPACK field representations (no Huffman) as complex-IEI
// IEs, a frame payload with its flags, stream identifier, pad length and padding, and the
// connection state of one direction in an encoding context, with the HTTP services faked.
#pragma once

#include "FieldTestTypes.h"

#include "stack/provider/DecodingContext.h"

namespace ftest {

using Octs = std::vector<int>;

inline int Octet(const CZuBitString& in, int32_t pos)
{
    if (pos < 0 || static_cast<UINT>(pos) + 8 > in.GetLengthInBits())
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, pos + 8, in.GetLengthInBits());
    return static_cast<int>(in.GetBits(static_cast<UINT>(pos), 8, 0));
}

// An HPACK integer with an n-bit prefix (RFC 7541 5.1), at most 5 continuation octets.
inline int64_t HpackInt(const CZuBitString& in, int32_t& pos, int prefix)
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
class CHpackField : public CHTTP2Header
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

inline const char* const kStaticNames[61] = {":authority",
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
    static Octs Frame(int flagBits, const Octs& block, int padLen = 0, int padOctets = -1)
    {
        Octs f = {flagBits, 0, 0, 0, 1, padLen};
        f.insert(f.end(), block.begin(), block.end());
        f.insert(f.end(), static_cast<size_t>(padOctets < 0 ? padLen : padOctets), 0xEE);
        return f;
    }
    std::vector<int32_t> DecodeFrame(const Octs& frame, std::unique_ptr<CZuDV>& out, int32_t perPCO = 0,
                                     CZuExceptions* keep = nullptr)
    {
        out = NewDV(headers);
        CZuCurrentEncocoScope scope(ctx.get(), perPCO);
        return Decode(out.get(), FromOctets(frame), 0, keep);
    }
};

} // namespace ftest
