// The rest of a line, linear white space and the tolerant line end.
#include "text/FastElements.h"

#include "platform/Rand.h"

#include <cstring>

namespace {

CZuDVCharStr* AsChars(CZuDV* val)
{
    return ZuAsCharStrDV(val);
}

const CZuDVCharStr* AsChars(const CZuDV* val)
{
    return ZuAsCharStrDV(val);
}

bool IsSpaceOrTab(int32_t c)
{
    return c == ' ' || c == '\t';
}

// The code at an index below the text's length (the narrow bytes read directly).
int32_t CodeAt(const CZuCharString& text, const char* narrow, int32_t i)
{
    return narrow ? static_cast<BYTE>(narrow[i]) : text.GetAt(i);
}

// The index of the first CR or LF of the narrow characters from p to n (n when none): eight
// octets at a time, each word tested for an octet equal to either.
int32_t LineBreakFrom(const char* narrow, int32_t p, int32_t n)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    for (; n - p >= 8; p += 8) {
        uint64_t w;
        memcpy(&w, narrow + p, sizeof w);
        const uint64_t cr = w ^ (kOnes * '\r');
        const uint64_t lf = w ^ (kOnes * '\n');
        // The lowest high bit set marks the first octet equal to CR or LF (a borrow can only
        // mark octets after it).
        const uint64_t hit = ((cr - kOnes) & ~cr & kHighs) | ((lf - kOnes) & ~lf & kHighs);
        if (hit) return p + (__builtin_ctzll(hit) >> 3);
    }
    while (p < n && narrow[p] != '\r' && narrow[p] != '\n')
        ++p;
    return p;
}

// The end of a line end (any number of CRs and an LF) that starts at p; -1 when none does.
int32_t LineEndAt(const CZuCharString& text, const char* narrow, int32_t n, int32_t p)
{
    while (p < n && CodeAt(text, narrow, p) == '\r')
        ++p;
    return p < n && CodeAt(text, narrow, p) == '\n' ? p + 1 : -1;
}

// The warning about a line end from start to end that is not a single CRLF (null for one).
const char* LineEndWarning(int32_t start, int32_t end)
{
    const int32_t crs = end - 1 - start;
    if (crs == 0) return "CRLF expected, but only LF found";
    if (crs >= 2) return "multiple CR before LF, where single CRLF expected";
    return nullptr;
}

} // namespace

// Tolerant line end.

CTextPermissiveCRLF* CTextPermissiveCRLF::Shared()
{
    static CTextPermissiveCRLF s_crlf;
    return &s_crlf;
}

BOOL CTextPermissiveCRLF::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t,
                                     DWORD) const
{
    const int32_t start = pos;
    const int32_t p = LineEndAt(text, text.GetNarrowData(), text.GetLength(), pos);
    if (p < 0) {
        trace.SetError(ZU_ERR_TXT_STRING_ARG, start, "String must be CRLF-padded");
        return FALSE;
    }
    if (CZuDVCharStr* cv = AsChars(val)) cv->SetCharsMid(text, start, p - start);
    if (const char* warning = LineEndWarning(start, p)) {
        trace.SetError(ZU_ERR_TXT_VALUE, p, warning);
        trace.Commit();
    }
    pos = p;
    return TRUE;
}

BOOL CTextPermissiveCRLF::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const CZuDVCharStr* cv = AsChars(val);
    if (!cv) return NoValue(trace);
    if (flags & ZU_TXT_KEEP_FORM)
        out += cv->GetChars();
    else
        out += CZuCharString("\r\n");
    return TRUE;
}

// Rest of a line.

CTextFastAny::CTextFastAny(BOOL mayBeEmpty, BOOL crlfPadded, BOOL folding)
    : m_nMayBeEmpty(mayBeEmpty), m_nCRLFPadded(crlfPadded), m_nFolding(folding)
{
    if (crlfPadded) {
        CTextElem e;
        e.ident = CZuIdentified(CString("CRLF padding"), CString(), CString(), CZuDocReference());
        e.pRule = CTextPermissiveCRLF::Shared();
        e.nOptional = 0;
        e.nKind = ZU_TXT_ELEM_TRAILING;
        e.nPos = -1;
        InsertElem(std::move(e));
    }
}

BOOL CTextFastAny::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t,
                              DWORD flags) const
{
    const int32_t start = pos;
    const int32_t n = text.GetLength();
    const char* narrow = text.GetNarrowData();
    int32_t p = start;
    while (p < n) {
        if (narrow) {
            p = LineBreakFrom(narrow, p, n);
            if (p >= n) break;
        } else {
            const int32_t c = text.GetAt(p);
            if (c != '\r' && c != '\n') {
                ++p;
                continue;
            }
        }
        if (!m_nFolding) break;
        const int32_t q = LineEndAt(text, narrow, n, p);
        if (q < 0) {
            ++p; // a lone CR belongs to the value
            continue;
        }
        if (q < n && IsSpaceOrTab(CodeAt(text, narrow, q))) {
            p = q;
            continue;
        }
        break;
    }
    if (p == start && !m_nMayBeEmpty) {
        pos = start;
        trace.SetError(ZU_ERR_TXT_STRING_ARG, start, "String must be nonempty");
        return FALSE;
    }
    if (CZuDVCharStr* cv = AsChars(val)) cv->SetCharsMid(text, start, p - start);
    pos = p;
    if (GetElemCount() == 1 && m_elems[0].pRule == CTextPermissiveCRLF::Shared() &&
        m_elems[0].nKind == ZU_TXT_ELEM_TRAILING && !m_elems[0].nOptional && trace.nDepth + 1 < ZU_TXT_MAX_DEPTH &&
        !((flags & ZU_TXT_KEEP_FORM) && val)) {
        // The line end of the padding read here, as the element would read it (with no kept
        // form to record): its warning reaches the caller's items, the current item stays.
        const int32_t q = LineEndAt(text, narrow, n, pos);
        if (q < 0) {
            pos = start;
            trace.SetError(ZU_ERR_TXT_STRING_ARG, start, "String must be CRLF padded");
            return FALSE;
        }
        if (const char* warning = LineEndWarning(pos, q)) {
            ErrorDescrItem item;
            item.nCode = ZU_ERR_TXT_VALUE;
            item.nPos = q;
            item.strText = warning;
            trace.items.push_back(std::move(item));
        }
        pos = q;
    } else if (GetElemCount() > 0) {
        ErrorTrace scratch;
        scratch.nDepth = trace.nDepth;
        int32_t idx = 0;
        SkipElems(ZU_TXT_ELEM_LEADING, idx);
        SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
        if (!DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, scratch, flags, -1)) {
            pos = start;
            trace.SetError(ZU_ERR_TXT_STRING_ARG, start, "String must be CRLF padded");
            return FALSE;
        }
        // The line end's warnings (a bare LF) reach the caller.
        for (ErrorDescrItem& item : scratch.items)
            trace.items.push_back(std::move(item));
    }
    return TRUE;
}

BOOL CTextFastAny::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const CZuDVCharStr* cv = AsChars(val);
    if (!cv) return NoValue(trace);
    out += cv->GetChars();
    int32_t idx = 0;
    SkipElems(ZU_TXT_ELEM_LEADING, idx);
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}

std::unique_ptr<CZuDV> CTextFastAny::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> made = CZuDTDCharStr::CreateDV(creationFlags, parent, idx);
    CZuDV* v = made.get();
    CZuDVCharStr* cv = AsChars(v);
    if (!cv) return made;
    int32_t len = cv->GetChars().GetLength();
    if (len == 0 && !m_nMayBeEmpty) len = 1;
    const bool sample = (creationFlags & ZU_DV_SAMPLE) && !(creationFlags & 0x4);
    if (!sample && len == 1) {
        // The place holder of a value about to be decoded: one octet 0xFF, made once.
        static const CZuCharString s_placeHolder(CString("\xFF"));
        cv->SetChars(s_placeHolder);
        return made;
    }
    CZuCharString t;
    for (int32_t i = 0; i < len; ++i) {
        int32_t c = 0xFF;
        if (sample && (creationFlags & ZU_DV_RANDOM)) {
            do {
                c = ZuRand() & 0xFF;
            } while (c == '\r' || c == '\n' || ((i == 0 || i == len - 1) && IsSpaceOrTab(c)));
        } else if (sample && (creationFlags & 0x20)) {
            c = 'a';
        }
        t.AppendChar(c);
    }
    cv->SetChars(t);
    return made;
}

// Linear white space.

BOOL CTextFastLWS::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t,
                              DWORD) const
{
    const int32_t start = pos;
    const int32_t n = text.GetLength();
    const char* narrow = text.GetNarrowData();
    int32_t p = start;
    while (p < n) {
        const int32_t c = CodeAt(text, narrow, p);
        if (IsSpaceOrTab(c)) {
            ++p;
        } else if (c == '\n' && m_nFolding) {
            ++p;
        } else if (c == '\r' && m_nFolding) {
            if (p + 2 < n && CodeAt(text, narrow, p + 1) == '\n' && IsSpaceOrTab(CodeAt(text, narrow, p + 2))) {
                p += 3;
            } else if (m_nCRLFIsWS && p + 1 < n && CodeAt(text, narrow, p + 1) == '\n') {
                ++p;
            } else {
                break;
            }
        } else {
            break;
        }
    }
    if (p == start && !m_nMayBeEmpty) {
        pos = start;
        trace.SetError(ZU_ERR_TXT_STRING_ARG, start, "String must be nonempty");
        return FALSE;
    }
    if (CZuDVCharStr* cv = AsChars(val)) cv->SetChars(CZuCharString(" "));
    pos = p;
    return TRUE;
}

BOOL CTextFastLWS::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD) const
{
    if (!AsChars(val)) return NoValue(trace);
    if (!m_nMayBeEmpty) out.AppendChar(' ');
    return TRUE;
}
