// Constraints on character strings: permitted alphabets and characters, and patterns.
#include "datatypes/checking/TextConstraints.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/paths/RegExp.h"

#include "datatypes/text/CharStrEscape.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <regex.h>

namespace {

// A compiled pattern; an invalid pattern matches nothing.
struct CProgram
{
    regex_t re{};
    bool valid = false;
    CProgram() = default;
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;
    ~CProgram()
    {
        if (valid) regfree(&re);
    }
};

std::atomic<int64_t> g_nCompileCount{0};

// Patterns come from type definitions; each distinct pattern is compiled once and kept.
std::shared_ptr<const CProgram> GetProgram(const CString& pattern, bool ignoreCase)
{
    static std::mutex s_lock;
    static std::map<std::pair<std::string, bool>, std::shared_ptr<const CProgram>> s_programs;
    std::lock_guard<std::mutex> guard(s_lock);
    auto key = std::make_pair(pattern.str(), ignoreCase);
    auto it = s_programs.find(key);
    if (it != s_programs.end()) return it->second;
    auto p = std::make_shared<CProgram>();
    // Patterns outside the bounds of outside input count as patterns that do not compile.
    p->valid = ZuIsBoundedRegExp(pattern) &&
               regcomp(&p->re, pattern, REG_EXTENDED | REG_NOSUB | (ignoreCase ? REG_ICASE : 0)) == 0;
    ++g_nCompileCount;
    s_programs.emplace(key, p);
    return p;
}

const CZuCharString* CharsOf(const CZuDV* val)
{
    const auto* s = ZuAsCharStrDV(val);
    return s ? &s->GetChars() : nullptr;
}

bool StrContains(const CZuDV* val, DWORD code)
{
    const CZuCharString* chars = CharsOf(val);
    if (!chars) return false;
    for (int32_t i = 0; i < chars->GetLength(); ++i)
        if (static_cast<DWORD>(chars->GetAt(i)) == code) return true;
    return false;
}

void AppendChars(const CZuDV* val, std::vector<DWORD>& chars)
{
    if (const CZuCharString* s = CharsOf(val))
        for (int32_t i = 0; i < s->GetLength(); ++i)
            chars.push_back(static_cast<DWORD>(s->GetAt(i)));
}

bool InCodeRange(const CZuDCAlphabetAlt::CCodeRange& r, DWORD code)
{
    return CZuRangeInt(r.kind, r.first, r.last).Contains(code);
}

// The codes 0 to 255 that an alternative's code ranges admit, one bit each: the codes v with
// lo <= v <= hi, where an absent bound is open and an excluded bound moves one inward (what
// InCodeRange answers for each code).
struct CByteCodeTable
{
    uint64_t words[4] = {};
    bool Has(unsigned char code) const { return ((words[code >> 6] >> (code & 63)) & 1) != 0; }
};

CByteCodeTable ByteCodesOf(const std::vector<CZuDCAlphabetAlt::CCodeRange>& ranges)
{
    CByteCodeTable t;
    for (const auto& r : ranges) {
        const CZuRangeInt range(r.kind, r.first, r.last);
        int64_t lo = range.HasMin() ? range.min + ((r.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0) : 0;
        int64_t hi = range.HasMax() ? range.max - ((r.kind & ZU_RANGE_MAX_EXCL) ? 1 : 0) : 255;
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, 255);
        for (int64_t w = lo >> 6; lo <= hi && w <= hi >> 6; ++w) {
            const int64_t from = std::max(lo, w * 64) - w * 64;
            const int64_t to = std::min(hi, w * 64 + 63) - w * 64;
            const uint64_t upTo = to == 63 ? ~uint64_t{0} : (uint64_t{1} << (to + 1)) - 1;
            t.words[w] |= upTo & ~((uint64_t{1} << from) - 1);
        }
    }
    return t;
}

// Narrow strings at least this long are checked against a table of the ranges' byte codes, which
// costs a pass over the ranges; shorter ones ask the ranges character by character, unless the
// table of the alternative is kept already.
constexpr int32_t kMinCharsForByteTable = 4;

// The byte-code tables of the code-range alternatives checked last on this thread, each with a
// copy of the ranges it was made from (in place: alternatives of more ranges are not kept): an
// alternative (told by its address) whose ranges are still the same, compared in full, reads its
// kept table again; ranges changed since make it anew.
using CCodeRanges = std::vector<CZuDCAlphabetAlt::CCodeRange>;
constexpr size_t kKeptRanges = 8;
struct CKeptByteTable
{
    const CZuDCAlphabetAlt* pAlt = nullptr;
    size_t nRanges = 0;
    CZuDCAlphabetAlt::CCodeRange ranges[kKeptRanges];
    CByteCodeTable table;
};
constexpr size_t kKeptByteTables = 4;
thread_local CKeptByteTable t_keptTables[kKeptByteTables];
thread_local size_t t_nextKept = 0;

bool SameRanges(const CKeptByteTable& k, const CCodeRanges& ranges)
{
    if (k.nRanges != ranges.size()) return false;
    for (size_t i = 0; i < k.nRanges; ++i)
        if (k.ranges[i].kind != ranges[i].kind || k.ranges[i].first != ranges[i].first ||
            k.ranges[i].last != ranges[i].last)
            return false;
    return true;
}

// The kept table of an alternative, or null.
const CByteCodeTable* KeptByteCodesOf(const CZuDCAlphabetAlt& alt)
{
    for (const CKeptByteTable& k : t_keptTables)
        if (k.pAlt == &alt && SameRanges(k, alt.m_codeRanges)) return &k.table;
    return nullptr;
}

// The table of an alternative made now, kept when its ranges fit in place.
CByteCodeTable KeepByteCodesOf(const CZuDCAlphabetAlt& alt)
{
    const CByteCodeTable table = ByteCodesOf(alt.m_codeRanges);
    if (alt.m_codeRanges.size() > kKeptRanges) return table;
    CKeptByteTable& k = t_keptTables[t_nextKept++ % kKeptByteTables];
    k.pAlt = &alt;
    k.nRanges = alt.m_codeRanges.size();
    std::copy(alt.m_codeRanges.begin(), alt.m_codeRanges.end(), k.ranges);
    k.table = table;
    return table;
}

} // namespace

int64_t ZuGetDCRegExpCompileCount()
{
    return g_nCompileCount.load();
}

BOOL ZuCheckRegExp(const CZuDCRegExp& re, const CZuDV* val)
{
    const auto* s = ZuAsCharStrDV(val);
    if (!s) return FALSE;
    const std::shared_ptr<const CProgram> prog = GetProgram(re.GetPattern(), re.IgnoresCase() != 0);
    if (!prog->valid) return FALSE;
    const CZuDTD* described = s->GetDTD();
    const CZuDTDCharStr* dtd = described ? described->AsCharStr() : nullptr;
    const CString text = ZuCharStrToText(dtd ? dtd : CZuDTDCharStr::Default(), s->GetChars(), 0);
    return regexec(&prog->re, text, 0, nullptr, 0) == 0;
}

BOOL ZuConformRegExp(CZuDCRegExp& re, CZuDV* val)
{
    CString text;
    if (!re.GetExample().IsEmpty())
        text = re.GetExample();
    else if (!ZuLooksLikeRegExp(re.GetPattern()))
        text = re.GetPattern();
    else
        return FALSE;
    CZuCharString chars;
    if (ZuCharStrFromText(CZuDTDCharStr::Default(), text, chars) != 1) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    CZuDVCharStr tmp(chars, nullptr);
    val->Assign(&tmp);
    return TRUE;
}

BOOL ZuIsCharPermitted(const CZuDCAlphabetAlt& alt, DWORD code)
{
    for (int32_t i = 0; i < alt.GetValCount(); ++i)
        if (StrContains(alt.GetValAt(i), code)) return TRUE;
    for (const CZuDCCharStrSet* set : alt.m_nestedSets)
        if (set && ZuIsCharPermitted(*set, code)) return TRUE;
    for (const auto& r : alt.m_codeRanges)
        if (InCodeRange(r, code)) return TRUE;
    return FALSE;
}

BOOL ZuCheckAlphabet(const CZuDCAlphabet& alphabet, const CZuDV* val)
{
    if (alphabet.m_alphabets.empty()) return FALSE;
    const CZuCharString* chars = CharsOf(val);
    if (!chars) return FALSE;
    if (chars->GetLength() == 0) return TRUE;
    for (const CZuDCAlphabetAlt& alt : alphabet.m_alphabets) {
        bool all = true;
        if (alt.GetValCount() == 0 && alt.m_nestedSets.empty()) {
            // An alternative of code ranges alone (the common form): its ranges are asked here,
            // character by character, as ZuIsCharPermitted asks them; a narrow text (all its
            // codes below 256) of some length reads them from a table of its byte codes.
            const char* narrow = chars->GetNarrowData();
            const CByteCodeTable* table = narrow ? KeptByteCodesOf(alt) : nullptr;
            CByteCodeTable made;
            if (!table && narrow && chars->GetLength() >= kMinCharsForByteTable) {
                made = KeepByteCodesOf(alt);
                table = &made;
            }
            if (table) {
                for (int32_t i = 0, n = chars->GetLength(); i < n && all; ++i)
                    all = table->Has(static_cast<unsigned char>(narrow[i]));
                if (all) return TRUE;
                continue;
            }
            for (int32_t i = 0; i < chars->GetLength() && all; ++i) {
                const DWORD code = static_cast<DWORD>(chars->GetAt(i));
                all = std::any_of(alt.m_codeRanges.begin(), alt.m_codeRanges.end(),
                                  [code](const CZuDCAlphabetAlt::CCodeRange& r) { return InCodeRange(r, code); });
            }
        } else {
            for (int32_t i = 0; i < chars->GetLength() && all; ++i)
                all = ZuIsCharPermitted(alt, static_cast<DWORD>(chars->GetAt(i))) != FALSE;
        }
        if (all) return TRUE;
    }
    return FALSE;
}

BOOL ZuIsCharPermitted(const CZuDCCharStrSet& set, DWORD code)
{
    if (set.IsEmptySet() || static_cast<const CZuDCSize&>(set).HasSizes()) return TRUE;
    for (int32_t i = 0; i < set.GetValCount(); ++i)
        if (StrContains(set.GetValAt(i), code)) return TRUE;
    for (const CZuDCCharStrSet* c : set.m_contained)
        if (c && ZuIsCharPermitted(*c, code)) return TRUE;
    for (const CZuDCAlphabetAlt& alt : static_cast<const CZuDCAlphabet&>(set).m_alphabets)
        if (ZuIsCharPermitted(alt, code)) return TRUE;
    return FALSE;
}

BOOL ZuIsCharPermitted(const CZuDTDCharStr* dtd, DWORD code)
{
    for (int32_t i = 0; i < dtd->GetSetCount(); ++i)
        if (!ZuIsCharPermitted(*dtd->GetSetAt(i), code)) return FALSE;
    return TRUE;
}

namespace {

// The number of codes a permitted-character table of the alphabet holds.
uint64_t TableSize(const CZuDCAlphabet& a)
{
    uint64_t n = 0;
    for (const CZuDCAlphabetAlt& alt : a.m_alphabets) {
        for (const auto& r : alt.m_codeRanges)
            if (r.last >= r.first) n += static_cast<uint64_t>(r.last) - r.first + 1;
        for (int32_t i = 0; i < alt.GetValCount(); ++i)
            if (const CZuCharString* s = CharsOf(alt.GetValAt(i))) n += static_cast<uint64_t>(s->GetLength());
    }
    return n;
}

// Tables beyond this many codes are not built for the permitted-character test.
constexpr uint64_t kMaxCharTable = uint64_t{1} << 20;

} // namespace

// A pure alphabet set (ranges and strings, no nested sets) answers from its table, built once.
BOOL ZuIsCharPermittedCached(const CZuDTDCharStr* dtd, DWORD code)
{
    const CZuDCAlphabet* a = dtd->GetAlphabetSet();
    bool tableable = a != nullptr;
    if (a)
        for (const CZuDCAlphabetAlt& alt : a->m_alphabets)
            if (!alt.m_nestedSets.empty()) tableable = false;
    if (tableable && TableSize(*a) <= kMaxCharTable) return a->GetCharTable().index.count(code) != 0;
    return ZuIsCharPermitted(dtd, code);
}

void ZuCollectChars(const CZuDCAlphabetAlt& alt, std::vector<DWORD>& chars)
{
    for (const auto& r : alt.m_codeRanges)
        for (uint64_t c = r.first; c <= r.last; ++c)
            chars.push_back(static_cast<DWORD>(c));
    for (int32_t i = 0; i < alt.GetValCount(); ++i)
        AppendChars(alt.GetValAt(i), chars);
    for (const CZuDCCharStrSet* set : alt.m_nestedSets)
        if (set) ZuCollectChars(*set, chars);
}

void ZuCollectChars(const CZuDCAlphabet& alphabet, std::vector<DWORD>& chars)
{
    for (const CZuDCAlphabetAlt& alt : alphabet.m_alphabets)
        ZuCollectChars(alt, chars);
}

void ZuCollectChars(const CZuDCCharStrSet& set, std::vector<DWORD>& chars)
{
    ZuCollectChars(static_cast<const CZuDCAlphabet&>(set), chars);
    for (int32_t i = 0; i < set.GetValCount(); ++i)
        AppendChars(set.GetValAt(i), chars);
    for (const CZuDCCharStrSet* c : set.m_contained)
        if (c) ZuCollectChars(*c, chars);
}

namespace {

// The first permitted character of one alternative (0 when none).
DWORD FirstCharOf(const CZuDCAlphabetAlt& alt)
{
    for (int32_t i = 0; i < alt.GetValCount(); ++i)
        if (const CZuCharString* s = CharsOf(alt.GetValAt(i)))
            if (s->GetLength() > 0) return static_cast<DWORD>(s->GetAt(0));
    if (!alt.m_codeRanges.empty()) {
        bool allBounded = true;
        int64_t best = -1;
        for (const auto& r : alt.m_codeRanges) {
            if (!(r.kind & ZU_RANGE_MIN)) {
                allBounded = false;
                break;
            }
            const int64_t lo = static_cast<int64_t>(r.first) + ((r.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0);
            if (best < 0 || lo < best) best = lo;
        }
        if (allBounded && best >= 0) return static_cast<DWORD>(best);
    }
    for (const CZuDCCharStrSet* set : alt.m_nestedSets) {
        if (!set) continue;
        const DWORD c = ZuGetFirstChar(static_cast<const CZuDCAlphabet&>(*set));
        if (c) return c;
    }
    return 0;
}

} // namespace

DWORD ZuGetFirstChar(const CZuDCAlphabet& alphabet)
{
    for (const CZuDCAlphabetAlt& alt : alphabet.m_alphabets) {
        const DWORD c = FirstCharOf(alt);
        if (c) return c;
    }
    return 0;
}

// The permitted-character operations as members of the constraint classes.

void CZuDCAlphabet::CollectChars(std::vector<DWORD>& chars) const
{
    ZuCollectChars(*this, chars);
}

DWORD CZuDCAlphabet::GetFirstChar() const
{
    return ZuGetFirstChar(*this);
}

// Every code of every range and every character of every string, sorted; a repeated code maps
// to its last position.
const CZuDCAlphabet::CCharTable& CZuDCAlphabet::GetCharTable() const
{
    std::call_once(*m_pCharTableOnce, [this]() {
        auto t = std::make_shared<CCharTable>();
        for (const CZuDCAlphabetAlt& alt : m_alphabets) {
            for (const auto& r : alt.m_codeRanges)
                for (uint64_t c = r.first; c <= r.last; ++c)
                    t->chars.push_back(static_cast<DWORD>(c));
            for (int32_t i = 0; i < alt.GetValCount(); ++i)
                AppendChars(alt.GetValAt(i), t->chars);
        }
        std::sort(t->chars.begin(), t->chars.end());
        for (size_t i = 0; i < t->chars.size(); ++i)
            t->index[t->chars[i]] = static_cast<int32_t>(i);
        m_pCharTable = t;
    });
    return *m_pCharTable;
}

BOOL CZuDCCharStr::IsCharPermitted(DWORD code) const
{
    return ZuIsCharPermitted(*this, code);
}

void CZuDCCharStr::CollectChars(std::vector<DWORD>& chars) const
{
    ZuCollectChars(*this, chars);
}
