// The MIME body of HTTP/2 and HTTP/3 messages.
#include "protocols/http/HTTP2MIMEBody.h"

#include "fieldtypes/compression/Compression.h"
#include "fieldtypes/http2/HTTP2Headers.h"
#include "protocols/http/HTTP2BodyInflaters.h"
#include "stack/provider/DecodingContext.h"
#include "transport/net/ValueAccess.h"

#include <atomic>

namespace {

std::atomic<CHTTP2TopLevelMIMEBody::CHTTP3StreamLookup> g_http3Lookup{nullptr};

// The entry in "Streams" of the connection record for the DATA frame that holds the body, while
// the record is decoded live (never for a stored message decoded again read-only); or null.
CZuDVStructured* StreamEntryOf(const CZuDV* body)
{
    const auto* frame = ZuAsStructuredDV(body ? body->GetParent() : nullptr);
    const auto* id = frame ? ZuAsIntegerDV(ZuMbr(frame, "Stream Identifier")) : nullptr;
    if (id == nullptr || id->IsUndefined()) return nullptr;
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    const CHTTP2Services* services = ZuGetHTTP2Services();
    if (ctx == nullptr || perPCO || services == nullptr) return nullptr;
    CZuDVStructured* record = services->HTTP2_GetConnection(ctx, 0, GetCurrentPDUNode(), FALSE);
    CZuDVStructured* headers = record ? ZuHTTP2StreamMIMEHeaders(record, id->GetVal()) : nullptr;
    return headers ? ZuAsStructuredDV(headers->GetParent()) : nullptr;
}

int64_t InflaterOf(const CZuDVStructured* entry)
{
    const auto* n = entry ? ZuAsIntegerDV(ZuMbr(entry, "Inflater")) : nullptr;
    return n && !n->IsUndefined() ? n->GetVal() : 0;
}

// Keeps the inflater's number in the entry (0: none).
void SetInflater(CZuDVStructured* entry, int64_t inflater)
{
    if (entry == nullptr || entry->FindMbrIdx("Inflater") < 0) return;
    CZuDV* top = entry;
    while (top->GetParent())
        top = top->GetParent();
    CZuChangeGuard guard(top, FALSE);
    if (inflater > 0)
        ZuSetMbrInt(entry, "Inflater", inflater);
    else if (ZuMbr(entry, "Inflater"))
        ZuRemoveMbr(entry, "Inflater");
}

DWORD ChildFlags(const CZuDV* val)
{
    return val ? (val->GetFlags() & ZU_DV_CHILD_FLAGS & ~(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS | ZU_DV_RANDOM)) : 0;
}

// The present member of that name, the case of the names aside.
const CZuDV* MemberNoCase(const CZuDVStructured* s, const char* name)
{
    if (s == nullptr) return nullptr;
    const CZuDTDMembered* m = s->GetMemberedDTD();
    for (int32_t i = 0; i < m->GetMbrCount(); ++i)
        if (m->GetMbr(i).GetId().CompareNoCase(name) == 0) return s->GetSubVal(i);
    return nullptr;
}

// The comma-separated items of a header text, trimmed.
std::vector<CString> ListItems(const CString& text)
{
    std::vector<CString> items;
    int32_t start = 0;
    for (int32_t i = 0; i <= text.GetLength(); ++i) {
        if (i < text.GetLength() && text[i] != ',') continue;
        CString item = text.Mid(start, i - start);
        item.Trim();
        if (!item.IsEmpty()) items.push_back(item);
        start = i + 1;
    }
    return items;
}

// From the text of a Content-Type field: whether its type is multipart, and its boundary.
bool MultipartOfText(const CString& text, CString& boundary)
{
    const int32_t slash = text.Find('/');
    if (slash < 0) return false;
    CString type = text.Left(slash);
    type.Trim();
    if (type.CompareNoCase("multipart") != 0) return false;
    for (int32_t semi = text.Find(';'); semi >= 0; semi = text.Find(';', semi + 1)) {
        int32_t next = text.Find(';', semi + 1);
        CString param = text.Mid(semi + 1, (next < 0 ? text.GetLength() : next) - semi - 1);
        param.Trim();
        const int32_t eq = param.Find('=');
        if (eq < 0) continue;
        CString name = param.Left(eq);
        name.Trim();
        if (name.CompareNoCase("boundary") != 0) continue;
        boundary = param.Mid(eq + 1);
        boundary.Trim();
        if (boundary.GetLength() >= 2 && boundary[0] == '"' && boundary[boundary.GetLength() - 1] == '"')
            boundary = boundary.Mid(1, boundary.GetLength() - 2);
        break;
    }
    return true;
}

} // namespace

void CHTTP2TopLevelMIMEBody::SetHTTP3StreamLookup(CHTTP3StreamLookup lookup)
{
    g_http3Lookup.store(lookup);
}

CHTTP2TopLevelMIMEBody::CHTTP2TopLevelMIMEBody(CZuTextRuleTable& ctx, BOOL http3)
    : CMIMEBody(ctx), m_nHTTP3(http3 ? 1 : 0), m_pBoundary(std::make_shared<CZuTextTypeStr>(8, FALSE))
{
    // Header fields of HTTP/2 and HTTP/3 carry the codings themselves.
    SetPlainHeaders(TRUE);
    // Every octet but NUL, LF and CR; at least three characters.
    m_pBoundary->AddCharRange(1, 9);
    m_pBoundary->AddCharRange(11, 12);
    m_pBoundary->AddCharRange(14, 255);
    m_pBoundary->GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(kMinBoundary, 0x7FFFFFFF));
    m_nBoundaryIdx = GetMbrCount();
    AddMember("boundary", m_pBoundary.get(), TRUE);
}

const CZuDV* CHTTP2TopLevelMIMEBody::GetHeaderValue(const CZuDV* val, const char* name) const
{
    const CZuDV* parent = val ? val->GetParent() : nullptr;
    if (parent == nullptr) return nullptr;
    // The body of a part of a multipart body has its headers beside it, in its entity.
    if (dynamic_cast<const CIMFMessage*>(ZuAsTextType(const_cast<CZuDTD*>(parent->GetDTD()))))
        return CMIMEBody::GetHeaderValue(val, name);
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    const CHTTP2Services* services = ZuGetHTTP2Services();
    if (ctx == nullptr || services == nullptr) return nullptr;
    CZuPDUNode* node = GetCurrentPDUNode();
    CZuDVStructured* record = services->HTTP2_GetConnection(ctx, perPCO, node, FALSE);
    if (record == nullptr) return nullptr;
    if (m_nHTTP3) {
        // The request stream of the message; the HTTP/3 stream code installs the look-up.
        const CHTTP3StreamLookup lookup = g_http3Lookup.load();
        CZuDVStructured* stream = lookup ? lookup(record, node) : nullptr;
        if (stream == nullptr) return nullptr;
        return MemberNoCase(ZuAsStructuredDV(stream->GetSubValByName("Current MIME Headers")), name);
    }
    // The body headers of the frame's stream, else those of the last header block.
    const CZuDVStructured* headers = nullptr;
    if (const auto* frame = ZuAsStructuredDV(const_cast<CZuDV*>(parent)))
        if (const auto* id = ZuAsIntegerDV(const_cast<CZuDVStructured*>(frame)->GetSubValByName("Stream Identifier")))
            if (!id->IsUndefined()) headers = ZuHTTP2StreamMIMEHeaders(record, id->GetVal());
    if (headers == nullptr) headers = ZuAsStructuredDV(record->GetSubValByName("Current MIME Headers"));
    return MemberNoCase(headers, name);
}

void CHTTP2TopLevelMIMEBody::AnalyseCodings(const CZuDV* val, int32_t& coding, int32_t& base64, int32_t& chunked,
                                            int32_t& multipart, CString& delimiter) const
{
    if (GetCurrentEncoco() == nullptr) {
        // On its own: the boundary the body found in its first line.
        const auto* sv = ZuAsStructuredDV(const_cast<CZuDV*>(val));
        const auto* b = sv && m_nBoundaryIdx >= 0 ? ZuAsCharStrDV(sv->GetSubVal(m_nBoundaryIdx)) : nullptr;
        if (b == nullptr) return;
        multipart = 1;
        const CZuCharString& chars = b->GetChars();
        for (int32_t i = 0; i < chars.GetLength(); ++i)
            if (chars.GetAt(i) > 255) return;
        delimiter = "--" + chars.GetStr();
        return;
    }
    CMIMEBody::AnalyseCodings(val, coding, base64, chunked, multipart, delimiter);
    // Header values held as plain strings (no grammar of their own) are read from their text.
    if (coding == 0)
        if (const auto* ce = ZuAsCharStrDV(GetHeaderValue(val, "Content-Encoding")))
            coding = ZuContentCodingOf(ListItems(ce->GetChars().GetStr()));
    if (!multipart)
        if (const auto* ct = ZuAsCharStrDV(GetHeaderValue(val, "Content-Type"))) {
            CString boundary;
            if (MultipartOfText(ct->GetChars().GetStr(), boundary)) {
                multipart = 1;
                if (boundary.IsEmpty()) boundary.Format("unique-boundary-%x", 0);
                delimiter = "--" + boundary;
            }
        }
}

CString CHTTP2TopLevelMIMEBody::DetectBoundary(const CZuCharString& text, int32_t pos, int32_t* end)
{
    const int32_t n = text.GetLength();
    if (pos < 0 || pos + 2 > n || text.GetAt(pos) != '-' || text.GetAt(pos + 1) != '-') return CString();
    const int32_t last = std::min(n - 1, pos + 2 + kMaxBoundary);
    for (int32_t i = pos + 2; i <= last; ++i) {
        const int32_t c = text.GetAt(i);
        if (c != '\r' && c != '\n') continue;
        if (i - (pos + 2) < kMinBoundary) return CString();
        if (end) *end = i;
        CString out;
        for (int32_t k = pos + 2; k < i; ++k)
            out += static_cast<char>(text.GetAt(k));
        return out;
    }
    return CString();
}

BOOL CHTTP2TopLevelMIMEBody::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace,
                                        int32_t base, DWORD flags) const
{
    auto* sv = val && val->GetDTD()->AsStruct() ? static_cast<CZuDVStructured*>(val) : nullptr;
    if (sv && m_nBoundaryIdx >= 0) {
        if (sv->GetSubVal(m_nBoundaryIdx)) sv->DeleteSubVal(m_nBoundaryIdx);
        int32_t end = -1;
        const CString boundary = DetectBoundary(text, pos, &end);
        if (!boundary.IsEmpty())
            if (auto* b = ZuAsCharStrDV(sv->GetOrCreateSubVal(m_nBoundaryIdx, ChildFlags(sv)))) {
                b->SetChars(CZuCharString(boundary));
                if (base != -1) b->SetEncPos(CZuDV::EncPos(base + 8 * (pos + 2), base + 8 * end - 1));
            }
    }
    return CMIMEBody::DecodeText(val, text, pos, trace, base, flags);
}

std::unique_ptr<CZuDV> CHTTP2TopLevelMIMEBody::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> made = CMIMEBody::CreateDV(creationFlags, parent, idx);
    if (!(creationFlags & ZU_DV_SAMPLE)) return made;
    auto* sv = ZuAsStructuredDV(made.get());
    if (sv == nullptr) return made;
    auto* data = ZuAsUnionDV(sv->GetSubValByName("data"));
    const CZuDTDMembered* ud = data ? data->GetDTD()->AsMembered() : nullptr;
    const int32_t chosen = data ? data->GetChosen() : -1;
    const bool multipart = ud && chosen >= 0 && chosen < ud->GetMbrCount() &&
                           ZuScriptIdEqual(ud->GetMbr(chosen).ident.GetId(), "multipart");
    if (!multipart) {
        if (m_nBoundaryIdx >= 0 && sv->GetSubVal(m_nBoundaryIdx)) sv->DeleteSubVal(m_nBoundaryIdx);
        return made;
    }
    if (auto* mp = ZuAsStructuredDV(data->GetChosenVal())) {
        const int32_t pre = mp->FindMbrIdx("preamble");
        if (pre >= 0 && mp->GetSubVal(pre)) mp->DeleteSubVal(pre);
        if (auto* parts = ZuAsArrayDV(mp->GetSubValByName("parts")))
            if (parts->GetSize() == 0) parts->SetSize(1);
    }
    return made;
}

bool CHTTP2TopLevelMIMEBody::InflateOctets(CZuDV* val, const CZuBitString& in, int32_t& pos) const
{
    auto* sv = val && val->GetDTD()->AsStruct() ? static_cast<CZuDVStructured*>(val) : nullptr;
    if (sv == nullptr || pos < 0 || pos % 8 != 0) return false;
    int32_t coding = 0, base64 = 0, chunked = 0, multipart = 0;
    CString delimiter;
    AnalyseCodings(val, coding, base64, chunked, multipart, delimiter);
    if (multipart || base64 || chunked || (coding != ZU_CODING_GZIP && coding != ZU_CODING_BR)) return false;
    const UINT end = in.GetLengthInBits();
    const auto* first = in.GetData() + pos / 8;
    const std::string compressed(reinterpret_cast<const char*>(first), (end - static_cast<UINT>(pos)) / 8);
    // A body that goes on in later DATA frames of its stream, and the stream's inflater.
    const CZuDV* endStream = ZuMbr(ZuMbr(val->GetParent(), "Flags"), "End Stream");
    const bool more = endStream && ZuIntOf(endStream) == 0;
    CZuDVStructured* entry = StreamEntryOf(val);
    CHTTP2BodyInflaters& inflaters = CHTTP2BodyInflaters::Shared();
    int64_t inflater = InflaterOf(entry);
    if (inflater > 0 && !inflaters.Has(inflater)) inflater = 0;
    // The frames after the first continue the stream's coded body (a stream carries one body, and
    // a Brotli stream has no signature that its later octets could not show by chance). A first
    // frame without the coding's signature is taken as it is (as the text decoding does).
    if (inflater == 0) {
        if (!ZuHasCodingSignature(compressed, coding)) return false;
        inflater = more && entry ? inflaters.Start(coding) : 0;
        SetInflater(entry, inflater);
    }
    std::string octets;
    BOOL ok = FALSE;
    if (inflater > 0) {
        ok = inflaters.Feed(inflater, compressed, !more, octets);
        if (!ok || !more) SetInflater(entry, 0);
    } else if (more && coding == ZU_CODING_GZIP) {
        // Without a live connection record: what the first part inflates to.
        z_stream strm;
        CZuOctetString out;
        ok = ZlibDecompress_Begin(strm, TRUE, nullptr) &&
             ZlibDecompress_Block(strm, CZuBitString(compressed.data(), static_cast<int>(compressed.size())), out);
        inflateEnd(&strm);
        octets.assign(reinterpret_cast<const char*>(out.GetData()), out.GetLengthInBytes());
    } else {
        ok = coding == ZU_CODING_BR ? ZuBrotliDecompress(compressed, octets)
                                    : ZuZlibDecompress(TRUE, compressed, octets);
    }
    if (!ok) {
        pos = static_cast<int32_t>(end);
        throw CZuExceptionDV(val, ZuErr::text,
                             coding == ZU_CODING_BR ? "Brotli decompression failed" : "gzip decompression failed");
    }
    const DWORD cf = ChildFlags(sv);
    if (m_nBoundaryIdx >= 0 && sv->GetSubVal(m_nBoundaryIdx)) sv->DeleteSubVal(m_nBoundaryIdx);
    const CZuDV::EncPos range(pos, static_cast<int32_t>(end) - 1);
    if (auto* c = ZuAsOctetStrDV(sv->GetOrCreateSubVal(0, cf))) {
        c->SetData(compressed.data(), static_cast<UINT>(compressed.size()));
        c->SetEncPos(range);
    }
    auto* data = ZuAsUnionDV(sv->GetOrCreateSubVal(1, cf));
    if (auto* o = data ? ZuAsOctetStrDV(data->SelectAlt(0, cf)) : nullptr) {
        o->SetData(octets.data(), static_cast<UINT>(octets.size()));
        o->SetEncPos(range);
    }
    pos = static_cast<int32_t>(end);
    return true;
}

void CHTTP2TopLevelMIMEBody::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const
{
    // A compressed body of octets is inflated straight from the frame's octets.
    if (!(opts & ZU_TXT_KEEP_FORM) && InflateOctets(val, in, pos)) return;
    const int32_t start = pos;
    try {
        CZuTextType::Decode(val, in, pos, nullptr, opts & ~static_cast<DWORD>(ZU_TXT_METHOD_MASK));
    } catch (const CExceptionEx& e) {
        // The frame keeps the error and goes on after its body.
        pos = std::max(start, static_cast<int32_t>(in.GetLengthInBits()));
        throw CZuExceptionDV(val, ZuErr::text, static_cast<const char*>(e.GetDescription()));
    }
}

CHTTP2DataMIMEBody::CHTTP2DataMIMEBody(CZuTextRuleTable& ctx) : CMIMEBody(ctx)
{
    SetPlainHeaders(TRUE);
}

const CZuDV* CHTTP2DataMIMEBody::GetHeaderValue(const CZuDV* val, const char* name) const
{
    const CZuDV* parent = val ? val->GetParent() : nullptr;
    if (parent == nullptr) return nullptr;
    // The body of a part of a multipart body has its headers beside it, in its entity.
    if (dynamic_cast<const CIMFMessage*>(ZuAsTextType(const_cast<CZuDTD*>(parent->GetDTD()))))
        return CMIMEBody::GetHeaderValue(val, name);
    const auto* sv = ZuAsStructuredDV(const_cast<CZuDV*>(parent));
    if (sv == nullptr) return nullptr;
    const int32_t idx = sv->GetMemberedDTD()->GetMbrIdxByName("headers");
    const auto* headers = idx >= 0 && idx < sv->GetSubValCount() ? ZuAsStructuredDV(sv->GetSubValAt(idx)) : nullptr;
    const auto* field = ZuAsStructuredDV(const_cast<CZuDV*>(MemberNoCase(headers, name)));
    return field ? MemberNoCase(field, "value") : nullptr;
}

void CHTTP2DataMIMEBody::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const
{
    CZuTextType::Decode(val, in, pos, nullptr, opts & ~static_cast<DWORD>(ZU_TXT_METHOD_MASK));
}
