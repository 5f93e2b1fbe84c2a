// The HTTP/2 definitions as the header-block tests use them: the provider set built once, a
// HEADERS-shaped fixture frame (flags, stream identifier, pad length, the 68 HPACK header IEs,
// padding) over the real header IEs, the "HTTP/2" encoding context, and IPv4/TCP segments whose
// addresses find a direction's connection record.
#pragma once

#include "fieldtypes/http2/HTTP2Headers.h"
#include "protocols/http/HPACKFieldTypes.h"
#include "protocols/http/HPACKStaticTable.h"
#include "protocols/http/HTTP2Connections.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/ntp_quic_mime/Builders.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/values/ViewText.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace h2test {

using Bytes = std::vector<uint8_t>;
using Fields = std::vector<std::pair<std::string, std::string>>;

inline Bytes Hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const Bytes& b)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t o : b) {
        out += digits[o >> 4];
        out += digits[o & 15];
    }
    return out;
}

// Appends an RFC 7541 prefix integer: the pattern bits in first, the value in the N low bits and
// in 7-bit groups after them.
inline void PrefixInt(Bytes& out, uint8_t first, int prefix, uint64_t v)
{
    const uint64_t max = (1u << prefix) - 1;
    if (v < max) {
        out.push_back(static_cast<uint8_t>(first | v));
        return;
    }
    out.push_back(static_cast<uint8_t>(first | max));
    for (v -= max; v >= 128; v >>= 7)
        out.push_back(static_cast<uint8_t>(0x80 | (v & 0x7F)));
    out.push_back(static_cast<uint8_t>(v));
}

inline CZuBitString Bits(const Bytes& b)
{
    return CZuBitString(b.data(), static_cast<int>(b.size()));
}

inline Bytes OctetsOf(const CZuBitString& bits)
{
    return Bytes(bits.GetData(), bits.GetData() + bits.GetLengthInBytes());
}

// The provider set with the HTTP family, built once per test program.
struct CDefinitions
{
    std::unique_ptr<CPr_NWK> provider;
    CPr_HTTP* http = nullptr;
    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDInteger u2{FALSE, 2, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDStruct flags;
    CHTTP2HeadersPDU headers;

    CDefinitions()
    {
        for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
            ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallHTTPBuilder();
        provider = std::make_unique<CPr_NWK>();
        provider->Construct(CSockAddr(), CSockAddr(), CZuProvider::flagLowerCaseText);
        ZuSetCurrentRegistry(&provider->GetRegistry());
        http = ZuGetHTTPProvider();
        const char* flagNames[] = {"Unused", "Priority", "Unused2", "Padded", "End Headers", "Unused3", "End Stream"};
        CZuDTDInteger* widths[] = {&u2, &u1, &u1, &u1, &u1, &u1, &u1};
        for (int i = 0; i < 7; ++i)
            flags.AddMbr(CZuIdentified(flagNames[i]), widths[i], FALSE, nullptr);
        headers.AddNonIEMbr(CZuIdentified("Flags"), &flags);
        headers.AddNonIEMbr(CZuIdentified("Stream Identifier"), &u32);
        headers.AddNonIEMbr(CZuIdentified("Pad Length"), &u8);
        for (const CHeaderFieldDef& d : http->GetHTTP2HeaderIEs())
            headers.AddOptionalIE(d.GetIdent(), d.GetType(), d.IsRepeated());
        headers.AddNonIEMbr(CZuIdentified("Padding"), &octets, TRUE);
        headers.RecordFrameMbrs();
    }
    // The HTTP provider is the one of the family built last in the process: when another test has
    // built a family since, these definitions are built anew, and their registry is made current.
    static CDefinitions& Get()
    {
        static std::unique_ptr<CDefinitions> s_defs;
        if (!s_defs || ZuGetHTTPProvider() != s_defs->http) {
            s_defs.reset();
            s_defs = std::make_unique<CDefinitions>();
        }
        ZuSetCurrentRegistry(&s_defs->provider->GetRegistry());
        return *s_defs;
    }
    std::unique_ptr<CZuDV> NewContext() const { return http->m_pHTTP2Group->GetGroupType()->CreateDV(3, nullptr, -1); }
    const CHeaderFieldDef* Def(const char* id) const
    {
        for (const CHeaderFieldDef& d : http->GetHTTP2HeaderIEs())
            if (std::string(d.GetIdText()) == id) return &d;
        return nullptr;
    }
    int32_t MbrIdx(const char* id) const { return headers.GetMbrIdxByName(id); }
};

// An IPv4/TCP segment from 10.0.0.<from>:<fromPort> to 10.0.0.<to>:<toPort>; the TCP node is
// the lower PDU of the HTTP/2 frame.
struct CSegment
{
    std::unique_ptr<CZuDV> ip, tcp;
    CZuPDUNode root;
    CZuPDUNode* tcpNode;
    CSegment(uint8_t from, int fromPort, uint8_t to, int toPort)
        : ip(CDefinitions::Get().http->GetIP().m_pIPv4->FindRegisteredType("Frame")->GetType()->CreateDV(3, nullptr,
                                                                                                         -1)),
          tcp(CDefinitions::Get().http->GetIP().m_pTCP->FindRegisteredType("Frame")->GetType()->CreateDV(3, nullptr,
                                                                                                         -1)),
          root(ip.get())
    {
        Bytes src{10, 0, 0, from}, dst{10, 0, 0, to};
        CZuDVRef(ip.get(), 0).GetSubValByName("Source Address").SetBits(Bits(src));
        CZuDVRef(ip.get(), 0).GetSubValByName("Destination Address").SetBits(Bits(dst));
        CZuDVRef(tcp.get(), 0).GetSubValByName("Source Port").SetVal(fromPort);
        CZuDVRef(tcp.get(), 0).GetSubValByName("Destination Port").SetVal(toPort);
        tcpNode = new CZuPDUNode(tcp.get());
        root.InsertChild(tcpNode);
    }
    ~CSegment()
    {
        root.SetValue(nullptr);
        tcpNode->SetValue(nullptr);
    }
    CSegment(const CSegment&) = delete;
    CSegment& operator=(const CSegment&) = delete;
};

// A HEADERS-shaped frame: flags octet, stream identifier, pad length, block, padding (0xEE).
inline Bytes Frame(int flagBits, const Bytes& block, int padLen = 0, uint32_t stream = 1)
{
    Bytes f(6 + block.size() + static_cast<size_t>(padLen), 0xEE);
    f[0] = static_cast<uint8_t>(flagBits);
    for (int i = 0; i < 4; ++i)
        f[static_cast<size_t>(1 + i)] = static_cast<uint8_t>(stream >> (24 - 8 * i));
    f[5] = static_cast<uint8_t>(padLen);
    for (size_t i = 0; i < block.size(); ++i)
        f[6 + i] = block[i];
    return f;
}

inline constexpr int kEndHeaders = 0x04;
inline constexpr int kEndStream = 0x01;
inline constexpr int kPadded = 0x08;

// Decodes a frame against the context (per-PCO flag as given) with the segment as the lower PDU;
// firstCode receives the code of the first error (kept with the value or thrown), 0 for none.
inline std::unique_ptr<CZuDV> DecodeFrame(CZuDV* context, const CSegment* segment, const Bytes& frame,
                                          int32_t perPCO = 0, int32_t* firstCode = nullptr, DWORD opts = 0)
{
    const CDefinitions& d = CDefinitions::Get();
    std::unique_ptr<CZuDV> v = d.headers.CreateDV(0, nullptr, -1);
    CZuCurrentEncocoScope scope(context, perPCO);
    CZuCurrentPDUNodeScope node(segment ? segment->tcpNode : nullptr);
    CZuExceptions errors;
    int32_t pos = 0;
    const CZuBitString bits = Bits(frame);
    int32_t thrown = 0;
    try {
        d.headers.Decode(v.get(), bits, pos, &errors, opts);
    } catch (const CExceptionEx& e) {
        // An error that the decoding does not keep with the value.
        thrown = e.GetCode();
    }
    if (firstCode) *firstCode = errors.GetSize() ? errors[0]->GetCode() : thrown;
    return v;
}

inline std::string Str(const CString& s)
{
    return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
}

// Every sub-value's path, kind and detailed text; with details also its flags, sender flags,
// position, raw data and (header IEs) resolved and received texts.
inline void DumpInto(const CZuDV* v, const std::string& path, std::string& out, bool details)
{
    out += path + " [" + Str(v->GetKindName()) + "] " + Str(ZuGetViewText(v, TRUE));
    if (details) {
        const CZuDV::EncPos p = v->GetEncPos();
        out += " flags " + std::to_string(v->GetFlags()) + "/" + std::to_string(v->GetSenderFlags()) + " at " +
               std::to_string(p.valuePos.first) + "-" + std::to_string(p.valuePos.last) +
               (v->GetRawData() ? " raw" : "");
        if (const auto* hv = dynamic_cast<const CHTTP2HeaderVal*>(v)) {
            out += " resolved '" + Str(hv->GetResolvedText()) + "'";
            if (const CString* r = hv->GetReceivedValue()) out += " received '" + Str(*r) + "'";
        }
    }
    out += "\n";
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (const CZuDV* s = v->GetSubValAt(i)) DumpInto(s, path + "/" + Str(v->GetSubValName(i, FALSE)), out, details);
}

inline std::string Dump(const CZuDV* v, bool details = false)
{
    std::string out;
    DumpInto(v, "", out, details);
    return out;
}

inline std::string TextOf(const CZuDV* v)
{
    if (v == nullptr) return "";
    if (const auto* cs = ZuAsCharStrDV(const_cast<CZuDV*>(v))) return Str(cs->GetChars().GetStr());
    CString text;
    try {
        if (ZuGetHTTP2Services() && ZuGetHTTP2Services()->EncodeText(v, text, 0)) return Str(text);
    } catch (const CExceptionEx& e) {
        return std::string("<error ") + std::to_string(e.GetCode()) + ">";
    }
    return "<no text>";
}

inline int64_t IntOf(const CZuDV* v)
{
    if (const auto* b = v ? ZuAsBooleanDV(const_cast<CZuDV*>(v)) : nullptr) return b->GetVal() ? 1 : 0;
    const auto* i = v ? ZuAsIntegerDV(const_cast<CZuDV*>(v)) : nullptr;
    return i && !i->IsUndefined() ? i->GetVal() : -1;
}

// The header IEs of a decoded frame in wire order (size updates included).
inline std::vector<const CZuDVStructured*> WireOrder(const CZuDV* frame)
{
    // The frame's own type (a registered frame) or the fixture frame.
    const auto* own = dynamic_cast<const CHTTP2HeadersPDU*>(frame->GetDTD());
    const CHTTP2HeadersPDU& type = own ? *own : CDefinitions::Get().headers;
    const auto* sv = ZuAsStructuredDV(const_cast<CZuDV*>(frame));
    std::vector<const CZuDVStructured*> ies;
    // Without a member after them (CONTINUATION) the IEs run to the end.
    const int32_t last = type.GetLastIEIdx() == -1 ? type.GetMbrCount() - 1 : type.GetLastIEIdx();
    for (int32_t i = type.GetFirstIEIdx(); i >= 0 && i <= last; ++i) {
        const CZuDV* m = sv->GetSubVal(i);
        if (m == nullptr) continue;
        if (const auto* arr = ZuAsArrayDV(const_cast<CZuDV*>(m))) {
            for (int32_t k = 0; k < arr->GetSize(); ++k)
                ies.push_back(ZuAsStructuredDV(arr->GetElement(k)));
        } else {
            ies.push_back(ZuAsStructuredDV(const_cast<CZuDV*>(m)));
        }
    }
    // A block joined from several frames tells its order itself (its earlier frames' fields have
    // no place in the last frame).
    std::stable_sort(ies.begin(), ies.end(), [](const CZuDVStructured* a, const CZuDVStructured* b) {
        const auto* ha = CHTTP2HeaderVal::From(a);
        const auto* hb = CHTTP2HeaderVal::From(b);
        if (ha && hb && ha->GetBlockIndex() >= 0 && hb->GetBlockIndex() >= 0)
            return ha->GetBlockIndex() < hb->GetBlockIndex();
        return ZuCompareByEncPos(a, b) < 0;
    });
    return ies;
}

// The header list that a decoded frame carries: static entries from the table, dynamic
// references from their resolved text.
inline Fields HeaderList(const CZuDV* frame)
{
    Fields out;
    for (const CZuDVStructured* ie : WireOrder(frame)) {
        if (fieldtypes::FindSubVal(ie, "Table Update Prefix")) continue;
        const int64_t index = IntOf(fieldtypes::FindSubVal(ie, "Index"));
        const bool indexed = IntOf(fieldtypes::FindSubVal(ie, "Presentation")) == 1;
        std::string name, value;
        const auto* hv = dynamic_cast<const CHTTP2HeaderVal*>(ie);
        const std::string resolved = hv ? Str(hv->GetResolvedText()) : "";
        const size_t eq = resolved.find(" = ");
        if (index >= 1 && index <= 61) {
            name = hpack_static_table[index - 1].name;
            if (indexed) value = hpack_static_table[index - 1].value;
        } else if (index >= 62 && eq != std::string::npos) {
            name = resolved.substr(0, eq);
            if (indexed) value = resolved.substr(eq + 3);
        }
        if (const CZuDV* n = fieldtypes::FindSubVal(ie, "Name")) name = TextOf(n);
        if (!indexed) value = TextOf(fieldtypes::FindSubVal(ie, "Value"));
        out.push_back({name, value});
    }
    return out;
}

// The direction's dynamic table, newest first (as RFC 7541 lists it), with its size.
inline Fields DynamicTable(const CZuDVStructured* record, int64_t* size = nullptr)
{
    Fields out;
    int64_t total = 0;
    const auto* dyn = ZuAsArrayDV(fieldtypes::FindSubVal(record, "Dynamic Table"));
    for (int32_t i = dyn ? dyn->GetSize() - 1 : -1; i >= 0; --i) {
        const auto* e = ZuAsStructuredDV(dyn->GetElement(i));
        const auto* name = ZuAsUnionDV(fieldtypes::FindSubVal(e, "Name"));
        std::string n;
        if (name && name->GetChosenVal()) {
            if (ZuAsCharStrDV(name->GetChosenVal()))
                n = TextOf(name->GetChosenVal());
            else
                n = hpack_static_table[IntOf(name->GetChosenVal()) - 1].name;
        }
        const std::string v = TextOf(fieldtypes::FindSubVal(e, "Value"));
        total += static_cast<int64_t>(n.size() + v.size() + 32);
        out.push_back({n, v});
    }
    if (size) *size = total;
    return out;
}

inline CZuDVStructured* Record(CZuDV* context, int32_t i = 0)
{
    auto* conns = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(context), "Connections"));
    return conns && i < conns->GetSize() ? ZuAsStructuredDV(conns->GetElement(i)) : nullptr;
}

inline int32_t RecordCount(CZuDV* context)
{
    auto* conns = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(context), "Connections"));
    return conns ? conns->GetSize() : 0;
}

// A registered frame type of the HTTP/2 PCO, frames of RFC 7540 section 4.1, and their decoding
// against a context with the segment as the lower PDU (errors the decoding kept).
inline const CZuDTD* FrameType(const char* name)
{
    const CZuPCO::CRegisteredType* r = CDefinitions::Get().http->m_pcoHTTP2->FindRegisteredType(name);
    return r ? r->GetType() : nullptr;
}

inline Bytes Raw(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A frame of RFC 7540 section 4.1 around the payload.
inline Bytes H2Frame(int type, int flags, uint32_t stream, const Bytes& payload)
{
    const size_t n = payload.size();
    Bytes f{static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n),
            static_cast<uint8_t>(type), static_cast<uint8_t>(flags)};
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<uint8_t>(stream >> (24 - 8 * i)));
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// Literal header fields without indexing and with new names (no Huffman coding).
inline Bytes Block(const Fields& fields)
{
    Bytes b;
    for (const auto& [name, value] : fields) {
        b.push_back(0x00);
        b.push_back(static_cast<uint8_t>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(static_cast<uint8_t>(value.size()));
        b.insert(b.end(), value.begin(), value.end());
    }
    return b;
}

struct CDecodedFrame
{
    std::unique_ptr<CZuDV> value;
    int32_t errors = 0;
};

inline CDecodedFrame DecodeRegistered(CZuDV* context, const CSegment* segment, const char* type, const Bytes& frame,
                                      DWORD opts = 0)
{
    CDecodedFrame d;
    const CZuDTD* t = FrameType(type);
    d.value = t->CreateDV(3, nullptr, -1);
    CZuCurrentEncocoScope scope(context, 0);
    CZuCurrentPDUNodeScope node(segment ? segment->tcpNode : nullptr);
    CZuExceptions errors;
    int32_t pos = 0;
    t->Decode(d.value.get(), Bits(frame), pos, &errors, opts);
    d.errors = errors.GetSize();
    return d;
}

} // namespace h2test
