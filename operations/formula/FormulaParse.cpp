// The recursive splitter: each call classifies the whole text it is given (literal, operator
// expression, function call, string indexing, field path), splits it at the operator of lowest
// precedence outside parentheses, brackets and quotes, and parses the pieces recursively.
#include "foundation/text/StringHelpers.h"
#include "operations/formula/FormulaNode.h"
#include "operations/formula/FormulaText.h"

#include <cstring>

namespace {

struct OperatorRow
{
    const char* token;
    uint8_t op;
    uint8_t variant;
};

// From the lowest precedence to the highest; each is found as its last top-level occurrence.
constexpr OperatorRow kOperators[] = {
    {":", 58, 0},  {"?", 63, 0}, {"|", 16, 0}, {"&", 15, 0},  {"~", 33, 0}, {"<>", 35, 0}, {">=", 62, 1},
    {"<=", 60, 1}, {">", 62, 0}, {"<", 60, 0}, {"==", 61, 0}, {"#", 35, 0}, {"!=", 35, 0}, {"=", 61, 0},
    {"!", 33, 0},  {"+", 43, 0}, {"-", 45, 0}, {"*", 42, 0},  {"/", 47, 0}, {"^", 94, 0},
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The content of a quoted literal with its escapes replaced.
CString Unescape(const CString& content)
{
    CString out;
    const int n = content.GetLength();
    for (int i = 0; i < n; ++i) {
        const char c = content[i];
        if (c != '\\' || i + 1 >= n) {
            out.AppendChar(c);
            continue;
        }
        const int h1 = HexValue(content[i + 1]);
        const int h2 = i + 2 < n ? HexValue(content[i + 2]) : -1;
        if (h1 >= 0 && h2 >= 0) {
            out.AppendChar(static_cast<char>(h1 * 16 + h2));
            i += 2;
        } else {
            out.AppendChar(content[i + 1]);
            ++i;
        }
    }
    return out;
}

int64_t AcceptEveryPath(const char*, int32_t&, CArrayEx<CString>&, int32_t&, void*, CString&, uint32_t& kind)
{
    kind = 3;
    return 1;
}

} // namespace

CString CFormulaNode::Parse(CString textIn, ParseResolver resolver, void* context, uint32_t options)
{
    return ParseAt(std::move(textIn), resolver ? resolver : &AcceptEveryPath, context, options, 0);
}

CString CFormulaNode::ParseAt(CString t, ParseResolver resolver, void* context, uint32_t options, int depth)
{
    text = t;
    op = 0;
    variant = 0;
    value.SetEmpty();
    subs.RemoveAll();
    index = -1;
    m_desc.Empty();
    if (depth > kMaxDepth) return "Formula nested too deeply";

    bool comment = false;
    if (!ZuCheckFormulaBrackets(t, false, &comment)) return "Error in parentheses or quotes:\n" + text;
    if (t.IsEmpty()) return comment ? CString() : CString("Empty string");

    const int len = t.GetLength();
    if (t[0] == '"' && ZuFindClosingQuote(t) == len - 1) {
        value.SetString(Unescape(t.Mid(1, len - 2)));
        return CString();
    }
    int64_t integer = 0;
    double fraction = 0;
    if (ZuParseFormulaNumber(t, integer, fraction)) {
        value.SetNumber(Number::FromParts(integer, fraction));
        return CString();
    }
    if (t.CompareNoCase("true") == 0 || t.CompareNoCase("false") == 0) {
        value.SetNumber(t.CompareNoCase("true") == 0 ? 1 : 0);
        return CString();
    }
    if (t.CompareNoCase("RND") == 0) {
        op = 2;
        return CString();
    }

    for (const OperatorRow& row : kOperators) {
        int pos = ZuFindTopLevel(t, row.token, -1, -1);
        if (pos < 0) continue;
        if (pos == 0 && (row.op == 45 || row.op == 33)) {
            t = "0" + t;
            pos = 1;
        }
        const int tokLen = static_cast<int>(std::strlen(row.token));
        subs.SetSize(2);
        const uint32_t base = options & ~FormulaAnyFieldKind;
        const uint32_t leftOpts = base | (row.op == 58 ? (options & FormulaAnyFieldKind) : 0);
        CString err = subs[0].ParseAt(t.Left(pos), resolver, context, leftOpts, depth + 1);
        if (err == "Empty string") err += CString(" before '") + row.token + "'";
        if (!err.IsEmpty()) return err;
        CString right = t.Mid(pos + tokLen);
        ZuCheckFormulaBrackets(right, false);
        const uint32_t rightOpts = base | ((row.op == 58 || row.op == 63) ? (options & FormulaAnyFieldKind) : 0);
        err = subs[1].ParseAt(right, resolver, context, rightOpts, depth + 1);
        if (err == "Empty string") err += CString(" after '") + row.token + "'";
        if (!err.IsEmpty()) return err;
        op = row.op;
        variant = row.variant;
        m_desc = CString("'") + row.token + "' operation";
        return (options & FormulaTypeCheck) ? TypeCheck(options) : CString();
    }

    bool isCall = false;
    CString err = ParseCall(t, resolver, context, options, depth, isCall);
    if (isCall) {
        if (!err.IsEmpty()) return err;
        return (options & FormulaTypeCheck) ? TypeCheck(options) : CString();
    }

    if (t[len - 1] == ']') {
        const int open = ZuFindTopLevel(t, "[", -1, len - 2);
        if (open < 0) return "']' without pair '['.";
        if (open == 0) return "Can't apply [] operation to nothing.";
        CFormulaNode left;
        const uint32_t base = options & ~FormulaAnyFieldKind;
        if (left.ParseAt(t.Left(open), resolver, context, base, depth + 1).IsEmpty() && left.op != 1) {
            CFormulaNode idx;
            if (idx.ParseAt(t.Mid(open + 1, len - open - 2), resolver, context, base, depth + 1).IsEmpty()) {
                subs.RemoveAll();
                subs.Add(std::move(left));
                subs.Add(std::move(idx));
                op = 91;
                m_desc = "string indexing operation '[]'";
                return (options & FormulaTypeCheck) ? TypeCheck(options) : CString();
            }
        }
    }
    return ParseFieldPath(t, resolver, context, options, depth);
}

CString CFormulaNode::ParseFieldPath(const CString& t, ParseResolver resolver, void* context, uint32_t options,
                                     int depth)
{
    name.Empty();
    names.RemoveAll();
    indexPositions.RemoveAll();
    subs.RemoveAll();
    index = -1;
    const CString emptySegment = "Empty (last?) segment in field path.";
    CString rem = t;
    bool first = true;
    for (;;) {
        const int e = rem.FindOneOf(".[");
        const CString seg = ZuTrim(e < 0 ? rem : rem.Left(e));
        if (first)
            name = seg;
        else
            names.Add(seg);
        first = false;
        if (e < 0) break;
        char sep = rem[e];
        rem = rem.Mid(e + 1);
        if (ZuTrim(rem).IsEmpty()) return emptySegment;
        bool done = false;
        while (sep == '[') {
            const int close = ZuFindTopLevel(rem, "]", 1, -1);
            if (close < 0) return "'[' without pair ']'.";
            const CString idx = ZuTrim(rem.Left(close));
            if (!idx.IsEmpty() && ZuIsDigits(idx)) {
                names.Add(idx);
            } else {
                CFormulaNode sub;
                CString err = sub.ParseAt(idx, resolver, context, options & ~FormulaAnyFieldKind, depth + 1);
                if (err == "Empty string") err += " in []";
                if (!err.IsEmpty()) return err;
                subs.Add(std::move(sub));
                indexPositions.Add(static_cast<int32_t>(names.GetSize()));
                names.Add("0");
            }
            rem = ZuTrim(rem.Mid(close + 1));
            if (rem.IsEmpty()) {
                done = true;
                break;
            }
            if (rem[0] != '.' && rem[0] != '[') return "Unknown identifier: " + t;
            sep = rem[0];
            rem = rem.Mid(1);
            if (ZuTrim(rem).IsEmpty()) return emptySegment;
        }
        if (done) break;
    }
    CString error;
    uint32_t k = 7;
    const int64_t h = resolver(name, slot, names, index, context, error, k);
    if (h == 0) return error.IsEmpty() ? "Unknown identifier: " + t : error;
    op = 1;
    kind = k;
    handle = h;
    m_desc = "'" + t + "' field";
    return (options & FormulaTypeCheck) ? TypeCheck(options) : CString();
}
