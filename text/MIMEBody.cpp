// MIME bodies, multipart bodies and the codings of a body.
#include "text/MIMEBody.h"

#include "foundation/bits/TextStyle.h"

#include <cstring>

namespace {

DWORD ChildFlags(const CZuDV* val)
{
    return val ? (val->GetFlags() & ZU_DV_CHILD_FLAGS & ~(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS | ZU_DV_RANDOM)) : 0;
}

const CZuDVStructured* StructOf(const CZuDV* val)
{
    if (!val) return nullptr;
    if (auto* u = ZuAsUnionDV(val)) val = u->GetChosenVal();
    return val && val->GetDTD()->AsStruct() ? static_cast<const CZuDVStructured*>(val) : nullptr;
}

// The member index of a name, remembered per descriptor (the same headers are looked up for
// every body); a remembered index is used only while it still names that member.
int32_t MemberIndex(const CZuDTDMembered* dtd, const char* name)
{
    struct CEntry
    {
        const CZuDTDMembered* dtd = nullptr;
        std::string name;
        int32_t idx = -1;
    };
    thread_local CEntry cache[32];
    thread_local size_t next = 0;
    for (const CEntry& e : cache) {
        if (e.dtd != dtd || e.name != name) continue;
        if (e.idx < 0) return -1;
        if (e.idx < dtd->GetMbrCount()) {
            // The same spelling is the same name; another spelling is compared as scripts do.
            const char* id = dtd->GetMbr(e.idx).ident.GetIdText();
            if (std::strcmp(id, name) == 0 || ZuScriptIdEqual(id, name)) return e.idx;
        }
        break;
    }
    const int32_t idx = dtd->GetMbrIdxByName(name);
    CEntry& e = cache[next++ % 32];
    e.dtd = dtd;
    e.name = name;
    e.idx = idx;
    return idx;
}

const CZuDV* Member(const CZuDV* val, const char* name)
{
    const CZuDVStructured* s = StructOf(val);
    if (!s) return nullptr;
    const int32_t idx = MemberIndex(s->GetDTD()->AsMembered(), name);
    return idx >= 0 ? s->GetSubVal(idx) : nullptr;
}

// The boundary of one media-type parameter: the parameter's alternative named "boundary", or the
// member of that name of the parameter (or of its chosen alternative).
const CZuDV* BoundaryOf(const CZuDV* param)
{
    if (const auto* u = ZuAsUnionDV(param)) {
        const CZuDTDMembered* ud = u->GetDTD()->AsMembered();
        const int32_t c = u->GetChosen();
        if (c >= 0 && c < ud->GetMbrCount() && ZuScriptIdEqual(ud->GetMbr(c).ident.GetId(), "boundary"))
            return u->GetChosenVal();
    }
    return Member(param, "boundary");
}

// The elements of a list value (an array, or a structure whose only member is one).
const CZuDVArray* ListOf(const CZuDV* val)
{
    if (!val) return nullptr;
    if (val->GetDTD()->AsArray()) return static_cast<const CZuDVArray*>(val);
    const CZuDVStructured* s = StructOf(val);
    if (s && s->GetDTD()->AsMembered()->GetMbrCount() == 1) return ListOf(s->GetSubVal(0));
    return nullptr;
}

std::string Bytes(const CZuCharString& text)
{
    if (!text.IsWide()) {
        const char* p = text.GetNarrowData();
        return std::string(p, static_cast<size_t>(text.GetLength()));
    }
    CZuBitString bits;
    ZuTextCharsToBits(text, 8, bits);
    return std::string(reinterpret_cast<const char*>(bits.GetData()), bits.GetLengthInBits() / 8);
}

std::string OctetsOf(const CZuDV* val)
{
    const auto* o = ZuAsOctetStrDV(val);
    return o ? std::string(reinterpret_cast<const char*>(o->GetData()), o->GetLengthInBytes()) : std::string();
}

CZuCharString CharsOf(const std::string& s)
{
    return CZuCharString(CString(s.data(), static_cast<int32_t>(s.size())));
}

bool IsDelimiterAt(const CZuCharString& text, int32_t at, const CZuCharString& d)
{
    const int32_t n = text.GetLength();
    const int32_t len = d.GetLength();
    if (at + len >= n || !text.CompareMid(d, true, at, len)) return false;
    const int32_t c = text.GetAt(at + len);
    return c == '\r' || c == '\n' || c == '-';
}

// The first delimiter from..last (inclusive start positions), or -1.
int32_t FindDelimiter(const CZuCharString& text, int32_t from, int32_t last, const CZuCharString& d)
{
    const int32_t first = d.GetLength() > 0 ? d.GetAt(0) : 0;
    const char* narrow = text.GetNarrowData();
    for (int32_t at = from; at <= last; ++at) {
        if (narrow) {
            const void* hit = memchr(narrow + at, first, static_cast<size_t>(last - at + 1));
            if (!hit) return -1;
            at = static_cast<int32_t>(static_cast<const char*>(hit) - narrow);
        }
        if (IsDelimiterAt(text, at, d)) return at;
    }
    return -1;
}

const char* CodingName(int32_t coding)
{
    return coding == ZU_CODING_GZIP ? "gzip" : coding == ZU_CODING_DEFLATE ? "DEFLATE" : "Brotli";
}

// Undoes one content coding; false when the octets carry its signature but do not decompress.
BOOL Decompress(int32_t coding, const std::string& in, std::string& out, CMIMEBodyXSenderOpts* rec)
{
    if (!ZuHasCodingSignature(in, coding)) {
        out = in;
        return TRUE;
    }
    BYTE a = 0, b = 0;
    const BOOL ok = coding == ZU_CODING_BR ? ZuBrotliDecompress(in, out, &a)
                                           : ZuZlibDecompress(coding == ZU_CODING_GZIP, in, out, &a, &b);
    if (ok && rec) {
        if (coding == ZU_CODING_BR) {
            rec->m_nBrotliWindowBits = a;
        } else if (coding == ZU_CODING_GZIP) {
            rec->m_nGzipExtraFlags = a;
            rec->m_nGzipOS = b;
        }
    }
    return ok;
}

} // namespace

// Multipart.

CMIMEBodyMultipart::CMIMEBodyMultipart(CZuTextType* entity)
    : m_pText(std::make_shared<CZuTextTypeStr>(8, FALSE)), m_pParts(std::make_shared<CZuTextTypeArray>(entity))
{
    m_pText->AllowAllChars();
    m_pText->GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 0x7FFFFFFF));
    AddMember("preamble", m_pText.get(), TRUE);
    AddMember("parts", m_pParts.get(), FALSE);
    AddMember("epilogue", m_pText.get(), TRUE);
}

BOOL CMIMEBodyMultipart::DecodeParts(const CString& delimiter, CZuDV* val, const CZuCharString& text, int32_t& pos,
                                     ErrorTrace& trace, int32_t base, DWORD flags) const
{
    auto* sv = val && val->GetDTD()->AsStruct() ? static_cast<CZuDVStructured*>(val) : nullptr;
    const DWORD cf = ChildFlags(sv);
    CZuDVArray* parts = sv ? ZuAsArrayDV(sv->GetOrCreateSubVal(1, cf)) : nullptr;
    if (parts) parts->SetSize(0);
    const int32_t n = text.GetLength();
    CZuCharString d(delimiter);
    if (n < pos + d.GetLength() + 2) return TRUE;
    const int32_t found = FindDelimiter(text, pos, n - d.GetLength() - 2, d);
    BOOL ok = TRUE;
    if (found < 0 || found == pos) {
        if (sv) sv->DeleteSubVal(0);
    } else {
        CZuCharString pre;
        pre.AssignMid(text, pos, found - pos);
        int32_t p = 0;
        ok = DecodeTextAt(m_pText.get(), sv ? sv->GetOrCreateSubVal(0, cf) : nullptr, pre, p, trace,
                          base == -1 ? -1 : base + 8 * pos, flags);
    }
    const int32_t firstDelimiter = found;
    if (found < 0) {
        pos = n;
    } else {
        pos = found + d.GetLength();
    }
    d = CZuCharString("\r\n") + d;
    const int32_t g = n - d.GetLength() - 2;
    bool lastPartOpen = false;
    while (found >= 0 && pos <= g) {
        if (text.GetAt(pos) == '-' && text.GetAt(pos + 1) == '-') break;
        while (pos < n && (text.GetAt(pos) == ' ' || text.GetAt(pos) == '\t'))
            ++pos;
        if (pos + 1 >= n || text.GetAt(pos) != '\r' || text.GetAt(pos + 1) != '\n') break;
        const int32_t start = pos + 2;
        int32_t next = FindDelimiter(text, start, g, d);
        // A last part without its closing delimiter is decoded to the end and reported.
        if (next < 0) {
            next = n;
            lastPartOpen = true;
        }
        CZuDV* part = nullptr;
        if (parts) {
            parts->SetSize(parts->GetSize() + 1);
            part = parts->GetElement(parts->GetSize() - 1);
        }
        CZuCharString body;
        body.AssignMid(text, start, next - start);
        int32_t p = 0;
        if (!DecodeTextAt(m_pParts->GetElemTextType(), part, body, p, trace, base == -1 ? -1 : base + 8 * start,
                          flags)) {
            trace.Commit();
            ok = FALSE;
        }
        pos = lastPartOpen ? n : next + d.GetLength();
        if (lastPartOpen) break;
    }
    if (found >= 0 && (lastPartOpen || n - pos < 2 || text.GetAt(pos) != '-' || text.GetAt(pos + 1) != '-')) {
        trace.SetError(ZU_ERR_TXT_STRING_ARG, pos, "No trailing '--'");
        trace.Commit();
        ok = FALSE;
        if (!lastPartOpen && n - pos >= 2 && text.GetAt(pos) == '-' && text.GetAt(pos + 1) == '-') pos += 2;
    } else if (found >= 0) {
        pos += 2;
    }
    if (parts && base != -1 && firstDelimiter >= 0)
        parts->SetEncPos(CZuDV::EncPos(base + 8 * firstDelimiter, base + 8 * pos - 1));
    if (pos < n) {
        CZuCharString epi;
        epi.AssignMid(text, pos, n - pos);
        int32_t p = 0;
        if (!DecodeTextAt(m_pText.get(), sv ? sv->GetOrCreateSubVal(2, cf) : nullptr, epi, p, trace,
                          base == -1 ? -1 : base + 8 * pos, flags))
            ok = FALSE;
        pos = n;
    } else if (sv) {
        sv->DeleteSubVal(2);
    }
    return ok;
}

BOOL CMIMEBodyMultipart::EncodeParts(const CString& delimiter, const CZuDV* val, CZuCharString& out, ErrorTrace& trace,
                                     DWORD flags) const
{
    const auto* sv = val && val->GetDTD()->AsStruct() ? static_cast<const CZuDVStructured*>(val) : nullptr;
    if (!sv) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVStruct");
        return FALSE;
    }
    const auto* parts = ZuAsArrayDV(sv->GetSubVal(1));
    if (!parts || parts->GetSize() == 0) return TRUE;
    BOOL ok = TRUE;
    if (const CZuDV* pre = sv->GetSubVal(0)) ok = EncodeSubVal(pre, out, trace, m_pText.get(), flags) && ok;
    const CZuCharString d(delimiter);
    out += d;
    for (int32_t i = 0; i < parts->GetSize(); ++i) {
        out += CZuCharString("\r\n");
        ok = EncodeSubVal(parts->GetElement(i), out, trace, m_pParts->GetElemTextType(), flags) && ok;
        out += CZuCharString("\r\n");
        out += d;
    }
    out += CZuCharString("--");
    if (const CZuDV* epi = sv->GetSubVal(2)) ok = EncodeSubVal(epi, out, trace, m_pText.get(), flags) && ok;
    return ok;
}

// Body.

CMIMEBody::CMIMEBody(CZuTextRuleTable& ctx)
    : m_pOctets(std::make_shared<CBinaryOctetsInTextProtocol>(8)), m_pEntity(std::make_shared<CIMFMessage>(FALSE)),
      m_pData(std::make_shared<CZuTextTypeUnion>())
{
    // The entity type takes the grammar context's character width and, when the context has
    // flags, the descriptor flag 2.
    m_pEntity->SetCharWidth(static_cast<int32_t>(ctx.m_nWidth));
    if (ctx.m_dwFlags) m_pEntity->AddFlags(2);
    m_pEntity->BeginHeaders();
    for (const char* name : {"Content-Type", "Content-Transfer-Encoding", "Content-Disposition", "MIME-Version",
                             "Content-ID", "Content-Length", "Content-Description"}) {
        CZuTextType* rule = ctx.FindRule(name);
        if (!rule) continue;
        const bool optional = strcmp(name, "Content-Type") != 0 || ZuIsLowercaseTextStyle();
        m_pEntity->AddMember(name, rule, optional);
    }
    m_pEntity->EndHeaders();
    m_pEntity->SetExtensionRule(ctx.FindRule("extensionString"));
    m_pEntity->CZuTextTypeStruct::AddMember("Message-Body", this);
    m_pMultipart = std::make_shared<CMIMEBodyMultipart>(m_pEntity.get());
    m_pData->AddAlternative("octets", m_pOctets.get());
    m_pData->AddAlternative("multipart", m_pMultipart.get());
    AddMember("compressed", m_pOctets.get(), TRUE);
    AddMember("data", m_pData.get(), FALSE);
}

CString CMIMEBody::ValueText(const CZuDV* val)
{
    if (!val) return CString();
    if (const auto* cv = ZuAsCharStrDV(val)) return cv->GetChars().GetStr();
    const CZuTextType* t = ZuAsTextType(val->GetDTD());
    if (!t) return CString();
    CZuCharString out;
    ErrorTrace scratch;
    t->EncodeText(val, out, scratch, 0);
    return out.GetStr();
}

const CZuDV* CMIMEBody::GetHeaderValue(const CZuDV* val, const char* name) const
{
    const CZuDV* parent = val ? val->GetParent() : nullptr;
    return Member(parent, name);
}

void CMIMEBody::AnalyseCodings(const CZuDV* val, int32_t& coding, int32_t& base64, int32_t& chunked, int32_t& multipart,
                               CString& delimiter) const
{
    auto listText = [&](const CZuDV* header, const char* member) {
        std::vector<CString> texts;
        const CZuDV* list = m_nPlainHeaders ? header : Member(header, member);
        if (!list) list = header;
        if (const CZuDVArray* a = ListOf(list)) {
            for (int32_t i = 0; i < a->GetSize(); ++i) {
                CString t = ValueText(a->GetElement(i));
                t.Trim();
                texts.push_back(t);
            }
        }
        return texts;
    };
    if (const CZuDV* h = GetHeaderValue(val, "Content-Encoding"))
        coding = ZuContentCodingOf(listText(h, "content-coding"));
    if (const CZuDV* h = GetHeaderValue(val, "Content-Transfer-Encoding")) {
        const CZuDV* mech = Member(h, "mechanism");
        CString t = ValueText(mech ? mech : Member(h, "value") ? Member(h, "value") : h);
        t.Trim();
        if (t.CompareNoCase("base64") == 0) base64 = 1;
    }
    if (const CZuDV* h = GetHeaderValue(val, "Transfer-Encoding")) {
        for (const CString& t : listText(h, "transfer-coding"))
            if (t.CompareNoCase("chunked") == 0) chunked = 1;
    }
    const CZuDV* ct = GetHeaderValue(val, "Content-Type");
    if (!ct) return;
    const CZuDV* media = m_nPlainHeaders ? ct : Member(ct, "media-type");
    if (!media) return;
    const char* prefix = Member(media, "m-type") ? "m-" : "";
    const CZuDV* type = Member(media, CString(prefix) + "type");
    if (const auto* u = ZuAsUnionDV(type)) {
        const CZuDTDMembered* ud = u->GetDTD()->AsMembered();
        multipart = u->GetChosen() >= 0 && u->GetChosen() < ud->GetMbrCount() &&
                    ud->GetMbr(u->GetChosen()).GetId().CompareNoCase("multipart") == 0;
    } else if (type) {
        multipart = ValueText(type).CompareNoCase("multipart") == 0;
    }
    if (!multipart) return;
    CString boundary;
    if (const CZuDVArray* params = ListOf(Member(media, CString(prefix) + "parameter"))) {
        for (int32_t i = 0; i < params->GetSize(); ++i) {
            if (const CZuDV* b = BoundaryOf(params->GetElement(i))) {
                boundary = ValueText(b);
                break;
            }
        }
    }
    if (boundary.GetLength() >= 2 && boundary[0] == '"' && boundary[boundary.GetLength() - 1] == '"')
        boundary = boundary.Mid(1, boundary.GetLength() - 2);
    if (boundary.IsEmpty()) boundary.Format("unique-boundary-%x", 0);
    delimiter = "--" + boundary;
}

std::unique_ptr<CZuDV> CMIMEBody::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> made = CZuTextTypeStruct::CreateDV(creationFlags, parent, idx);
    CZuDV* v = made.get();
    // Only values made to be filled get a boundary: a decoded body keeps the received one.
    if (!parent || !(creationFlags & ZU_DV_SAMPLE)) return made;
    int32_t coding = 0, base64 = 0, chunked = 0, multipart = 0;
    CString delimiter;
    AnalyseCodings(v, coding, base64, chunked, multipart, delimiter);
    const CZuDV* ct = GetHeaderValue(v, "Content-Type");
    if (!multipart || !ct) return made;
    uint64_t nesting = 1;
    bool met = false;
    for (const CZuDV* a = parent; a && nesting < (uint64_t(1) << 56); a = a->GetParent()) {
        if (!a->GetDTD()->AsStruct() || !dynamic_cast<const CMIMEBody*>(ZuAsTextType(a->GetDTD()))) continue;
        nesting *= 100;
        met = true;
        int32_t at = -1;
        const CZuDV* entity = a->GetParent();
        const CZuDV* list = entity ? entity->GetParent(&at) : nullptr;
        if (list && list->GetDTD()->AsArray() && at >= 0) nesting += static_cast<uint64_t>(at) + 1;
    }
    if (!met) return made;
    CString boundary;
    boundary.Format("unique-boundary-%llx", static_cast<unsigned long long>(nesting));
    const CZuDV* media = m_nPlainHeaders ? ct : Member(ct, "media-type");
    const char* prefix = Member(media, "m-type") ? "m-" : "";
    auto* params = const_cast<CZuDVArray*>(ListOf(Member(media, CString(prefix) + "parameter")));
    if (!params) return made;
    CZuDV* target = nullptr;
    for (int32_t i = 0; i < params->GetSize() && !target; ++i)
        target = const_cast<CZuDV*>(BoundaryOf(params->GetElement(i)));
    if (!target) {
        params->SetSize(params->GetSize() + 1);
        CZuDV* param = params->GetElement(params->GetSize() - 1);
        if (auto* u = ZuAsUnionDV(param)) {
            const CZuDTDMembered* ud = u->GetDTD()->AsMembered();
            for (int32_t k = 0; k < ud->GetMbrCount(); ++k) {
                const CZuDTD* alt = ud->GetMbr(k).pDTD;
                const CZuDTDMembered* am = alt ? const_cast<CZuDTD*>(alt)->AsMembered() : nullptr;
                if (ZuScriptIdEqual(ud->GetMbr(k).ident.GetId(), "boundary") ||
                    (am && am->GetMbrIdxByName("boundary") >= 0)) {
                    u->SelectAlt(k, ChildFlags(u));
                    break;
                }
            }
        }
        CZuDVUnion* chosenIn = ZuAsUnionDV(param);
        target = const_cast<CZuDV*>(BoundaryOf(param));
        auto* ps = target ? nullptr : ZuAsStructuredDV(chosenIn ? chosenIn->GetChosenVal() : param);
        if (ps) {
            const int32_t bi = ps->FindMbrIdx("boundary");
            if (bi >= 0) target = ps->GetOrCreateSubVal(bi, ChildFlags(ps));
        }
    }
    if (auto* cv = ZuAsCharStrDV(target)) {
        cv->SetChars(CZuCharString(boundary));
    } else if (const CZuTextType* tt = target ? ZuAsTextType(target->GetDTD()) : nullptr) {
        ErrorTrace scratch;
        int32_t p = 0;
        DecodeTextAt(tt, target, CZuCharString(boundary), p, scratch, -1, 0);
    }
    return made;
}

BOOL CMIMEBody::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                           DWORD flags) const
{
    auto* sv = val && val->GetDTD()->AsStruct() ? static_cast<CZuDVStructured*>(val) : nullptr;
    int32_t coding = 0, base64 = 0, chunked = 0, multipart = 0;
    CString delimiter;
    AnalyseCodings(val, coding, base64, chunked, multipart, delimiter);
    const DWORD cf = ChildFlags(sv);
    auto* data = sv ? ZuAsUnionDV(sv->GetOrCreateSubVal(1, cf)) : nullptr;
    CZuDV* alt = data ? data->SelectAlt(multipart ? 1 : 0, cf) : nullptr;
    auto decodeAlt = [&](const CZuCharString& t, int32_t& p, int32_t b) {
        if (multipart) return m_pMultipart->DecodeParts(delimiter, alt, t, p, trace, b, flags);
        return DecodeTextAt(m_pOctets.get(), alt, t, p, trace, b, flags);
    };
    if (coding == 0 && !base64 && !chunked) {
        if (sv) sv->DeleteSubVal(0);
        return decodeAlt(text, pos, base);
    }
    if (coding < 0) {
        trace.SetError(ZU_ERR_TXT_STRING_ARG, pos, "more than one content coding in Content-Encoding");
        return FALSE;
    }
    CZuDV* compressed = sv ? sv->GetOrCreateSubVal(0, cf) : nullptr;
    std::unique_ptr<CZuDV> scratch;
    if (!compressed) {
        scratch = ZuNewTextDV(m_pOctets->AsDTD(), 0);
        compressed = scratch.get();
    }
    if (!DecodeTextAt(m_pOctets.get(), compressed, text, pos, trace, base, flags)) return FALSE;
    CMIMEBodyXSenderOpts* rec = nullptr;
    if (val && (flags & ZU_TXT_KEEP_FORM)) rec = dynamic_cast<CMIMEBodyXSenderOpts*>(ZuGetOrMakeTextSenderOpts(val));
    std::string octets = OctetsOf(compressed);
    if (!octets.empty()) {
        std::string next;
        if (chunked) {
            if (rec) rec->m_chunkSizes.clear();
            DWORD caseFlags = 0;
            ZuUnchunk(octets, next, rec, &caseFlags);
            if (rec) val->SetOptFlags(((val->GetSenderFlags() << 4) & ~0x600u) | caseFlags);
            octets.swap(next);
        }
        if (base64) {
            if (rec) rec->m_lineBreaks.clear();
            if (!ZuDecodeBase64Body(octets, next, rec)) {
                trace.SetError(ZU_ERR_TXT_STRING_ARG, pos, "Failed to decode base64");
                return FALSE;
            }
            octets.swap(next);
        }
        if (coding > 0) {
            if (!Decompress(coding, octets, next, rec)) {
                trace.SetError(ZU_ERR_TXT_STRING_ARG, pos, CString(CodingName(coding)) + " decompression failed");
                return FALSE;
            }
            octets.swap(next);
        }
    }
    // Plain octets are taken as they are; a multipart body is read from their characters.
    if (!multipart && m_pOctets->GetElemCount() == 0) {
        if (auto* ov = ZuAsOctetStrDV(alt)) ov->SetData(octets.data(), static_cast<UINT>(octets.size()));
        return TRUE;
    }
    const CZuCharString decoded = CharsOf(octets);
    int32_t p = 0;
    return decodeAlt(decoded, p, -1);
}

BOOL CMIMEBody::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    auto* sv = val && val->GetDTD()->AsStruct() ? const_cast<CZuDVStructured*>(static_cast<const CZuDVStructured*>(val))
                                                : nullptr;
    if (!sv) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVStruct");
        return FALSE;
    }
    int32_t coding = 0, base64 = 0, chunked = 0, multipart = 0;
    CString delimiter;
    AnalyseCodings(val, coding, base64, chunked, multipart, delimiter);
    const DWORD cf = ChildFlags(sv);
    auto* data = ZuAsUnionDV(sv->GetOrCreateSubVal(1, cf));
    CZuCharString text;
    if (data) {
        if (!data->GetChosenVal()) data->SelectAlt(multipart ? 1 : 0, cf);
        const CZuDV* alt = data->GetChosenVal();
        if (data->GetChosen() == 1) {
            auto* mv = static_cast<CZuDVStructured*>(const_cast<CZuDV*>(alt));
            const auto* parts = ZuAsArrayDV(mv->GetSubVal(1));
            if (!parts || parts->GetSize() == 0) {
                mv->DeleteSubVal(0);
                mv->DeleteSubVal(2);
            }
            if (delimiter.IsEmpty()) delimiter = "--unique-boundary-0";
            m_pMultipart->EncodeParts(delimiter, alt, text, trace, flags);
        } else if (alt) {
            EncodeSubVal(alt, text, trace, m_pOctets.get(), flags);
        }
    }
    if (coding == 0 && !base64 && !chunked) {
        if (sv->GetSubVal(0)) sv->DeleteSubVal(0);
        out += text;
        return TRUE;
    }
    const bool keep = (flags & ZU_TXT_KEEP_FORM) != 0;
    const auto* rec = keep ? dynamic_cast<const CMIMEBodyXSenderOpts*>(ZuGetTextSenderOpts(val)) : nullptr;
    const std::string content = Bytes(text);
    const CZuDV* compressed = sv->GetSubVal(0);
    std::string coded = content;
    if (coding > 0) {
        // A received body whose content is unchanged is sent as received.
        bool reused = false;
        if (keep && compressed) {
            std::string was = OctetsOf(compressed), tmp;
            if (chunked) {
                ZuUnchunk(was, tmp, nullptr, nullptr);
                was.swap(tmp);
            }
            if (base64 && ZuDecodeBase64Body(was, tmp, nullptr)) was.swap(tmp);
            std::string plain;
            if (content.empty() ||
                (ZuHasCodingSignature(was, coding) ? Decompress(coding, was, plain, nullptr) && plain == content
                                                   : was == content)) {
                coded = was;
                reused = true;
            }
        }
        if (!reused && !content.empty()) {
            if (coding == ZU_CODING_BR)
                ZuBrotliCompress(content, coded, rec ? rec->m_nBrotliWindowBits : 0);
            else
                ZuZlibCompress(coding == ZU_CODING_GZIP, content, coded, rec ? rec->m_nGzipExtraFlags : 0,
                               rec ? rec->m_nGzipOS : 0);
        }
    }
    std::string next;
    if (base64) {
        ZuEncodeBase64Body(coded, next, rec);
        coded.swap(next);
    }
    if (chunked) {
        const DWORD caseFlags = keep ? (val->GetSenderFlags() << 4) : flags;
        ZuChunk(coded, next, rec, (caseFlags & 0x200) && !(caseFlags & 0x400));
        coded.swap(next);
    }
    if (OctetsOf(compressed) != coded || !compressed) {
        auto* cv = ZuAsOctetStrDV(sv->GetOrCreateSubVal(0, cf));
        if (cv) cv->SetData(coded.data(), static_cast<UINT>(coded.size()));
    }
    out += CharsOf(coded);
    return TRUE;
}
