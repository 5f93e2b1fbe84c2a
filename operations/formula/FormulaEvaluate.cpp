// Evaluation of a parsed formula: by node, with the shortcuts of "&", "|", "?" and ":"; wrong
// operand types, empty operands and domain errors give the empty value.
#include "foundation/text/HexDump.h"
#include "foundation/text/StringHelpers.h"
#include "operations/formula/FormulaNode.h"
#include "platform/Exceptions.h"
#include "platform/HResult.h"

#include <boost/regex.hpp>
#include <climits>
#include <cmath>
#include <cstring>

using Value = CFormulaNode::Value;
using Number = CFormulaNode::Number;

namespace {

// Letter case of ASCII letters only; every other byte (NUL included) stays.
char ZuAsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char ZuAsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytewise comparison (unsigned bytes), the order of the C runtime's string comparison.
int CompareStrings(const CString& a, const CString& b)
{
    return a.str().compare(b.str());
}

bool AllStrings(const Value& v)
{
    for (const Value* p = &v; p; p = p->next.get())
        if (!p->IsString()) return false;
    return true;
}

void Comparison(Value& out, const Value& a, const Value& b, uint8_t op, uint8_t variant)
{
    int result = 0;
    if (a.IsNumber() && b.IsNumber()) {
        const Number x = a.GetNumber(), y = b.GetNumber();
        switch (op) {
        case 35: result = Number::NotEqual(x, y); break;
        case 60: result = variant ? Number::LessOrEqual(x, y) : Number::Less(x, y); break;
        case 61: result = Number::Equal(x, y); break;
        case 62: result = variant ? Number::GreaterOrEqual(x, y) : Number::Greater(x, y); break;
        default: break;
        }
    } else if (a.IsString() && b.IsString()) {
        const int c = CompareStrings(a.text, b.text);
        switch (op) {
        case 35: result = c != 0; break;
        case 60: result = variant ? c <= 0 : c < 0; break;
        case 61: result = c == 0; break;
        case 62: result = variant ? c >= 0 : c > 0; break;
        default: break;
        }
    } else {
        out.SetEmpty();
        return;
    }
    out.SetEmpty();
    out.SetNumber(result);
}

} // namespace

CFormulaNode::Value CFormulaNode::EvaluateValue(EvalResolver resolver, void* context) const
{
    Value out;
    Eval(out, resolver, context);
    return out;
}

CFormula::Value CFormulaNode::Evaluate(EvalResolver resolver, void* context) const
{
    Value out;
    Eval(out, resolver, context);
    return ZuToEngineValue(out);
}

CFormula::Value ZuToEngineValue(const CFormulaValue& v)
{
    CFormula::Value head;
    CFormula::Value* tail = nullptr;
    for (const CFormulaValue* p = &v; p; p = p->next.get()) {
        CFormula::Value* node = &head;
        if (tail) {
            tail->next = std::make_unique<CFormula::Value>();
            node = tail->next.get();
        }
        node->type = static_cast<CFormula::Value::Type>(p->type);
        node->whole = p->whole;
        node->fraction = p->fraction;
        node->text = p->text;
        tail = node;
    }
    return head;
}

void ZuFromEngineValue(CFormulaValue& out, CFormula::Value&& v)
{
    out.SetEmpty();
    CFormulaValue* tail = nullptr;
    std::unique_ptr<CFormula::Value> owner; // the list node being read (after the first)
    CFormula::Value* p = &v;
    while (p) {
        CFormulaValue* node = &out;
        if (tail) {
            tail->next = std::make_unique<CFormulaValue>();
            node = tail->next.get();
        }
        node->type = static_cast<CFormulaValue::Type>(p->type);
        // The number as the engine gives it, normalised (0 <= fraction < 1).
        if (node->type == CFormulaValue::Number) {
            const CFormulaNumber n =
                p->fraction == 0 ? CFormulaNumber(p->whole, 0) : CFormulaNumber::FromParts(p->whole, p->fraction);
            node->whole = n.whole;
            node->fraction = n.fraction;
        }
        node->text = std::move(p->text);
        tail = node;
        // Unlinks as it goes, so a long list is not destroyed recursively.
        std::unique_ptr<CFormula::Value> next = std::move(p->next);
        owner = std::move(next);
        p = owner.get();
    }
}

void CFormulaNode::EvaluateInto(Value& out, EvalResolver resolver, void* context) const
{
    Eval(out, resolver, context);
}

void CFormulaNode::ResolveIndexes(EvalResolver resolver, void* context, CArrayEx<CString>& namesOut,
                                  int32_t& indexOut) const
{
    if (&namesOut != &names) namesOut = names;
    indexOut = index;
    for (int64_t i = 0; i < subs.GetSize() && i < indexPositions.GetSize(); ++i) {
        Value v;
        subs[i].Eval(v, resolver, context);
        if (!v.IsNumber() || v.fraction >= 1e-9) AfxThrowOleException(DISP_E_BADINDEX);
        const int32_t n = v.AsInt();
        if (n < 0) AfxThrowOleException(DISP_E_BADINDEX);
        const int32_t p = indexPositions[i];
        if (p < namesOut.GetSize()) {
            CString s;
            s.Format("%d", n);
            namesOut[p] = s;
        } else if (p == namesOut.GetSize()) {
            indexOut = n;
        }
    }
}

const CFormulaNode* CFormulaNode::SelectBranch(EvalResolver resolver, void* context) const
{
    if (op != 58 || subs.GetSize() != 2) return nullptr;
    const CFormulaNode& cond = subs[0];
    if (cond.op != 63 || cond.subs.GetSize() != 2) return nullptr;
    Value c;
    cond.subs[0].Eval(c, resolver, context);
    return c.IsNumber() && c.AsInt() != 0 ? &cond.subs[1] : &subs[1];
}

void CFormulaNode::Eval(Value& out, EvalResolver resolver, void* context) const
{
    switch (op) {
    case 0: out = value; return;
    case 2:
        out.SetEmpty();
        out.SetNumber(Number::FromDouble(ZuRandomFraction()));
        return;
    case 1: {
        CFormula::Value result;
        if (!resolver) {
            out.SetEmpty();
        } else if (indexPositions.IsEmpty()) {
            resolver(result, name, &slot, names, index, context, handle);
        } else {
            CArrayEx<CString> path;
            int32_t idx = -1;
            ResolveIndexes(resolver, context, path, idx);
            resolver(result, name, &slot, path, idx, context, handle);
        }
        ZuFromEngineValue(out, std::move(result));
        return;
    }
    case 91: {
        Value a, b;
        if (subs.GetSize() < 2) break;
        subs[0].Eval(a, resolver, context);
        subs[1].Eval(b, resolver, context);
        out.SetEmpty();
        if (!a.IsString() || !b.IsNumber()) return;
        int64_t n = b.whole;
        if (n != INT64_MAX && __builtin_add_overflow(b.whole, ZuFloor(b.fraction + 0.5), &n)) n = INT64_MAX;
        if (n < 0 || n >= a.text.GetLength()) return;
        out.SetString(CString(a.text[static_cast<int>(n)]));
        return;
    }
    default: break;
    }

    out.SetEmpty();
    if (subs.IsEmpty()) return;
    Value a;
    subs[0].Eval(a, resolver, context);
    if (a.IsEmpty() && op != 58) return;
    switch (op) {
    case 15:
        if (a.IsNumber() && a.AsInt() == 0) {
            out.SetNumber(0);
            return;
        }
        break;
    case 58:
        if (!a.IsEmpty()) {
            out = std::move(a);
            return;
        }
        break;
    case 63:
        if (!a.IsNumber() || a.AsInt() == 0) return;
        break;
    case 16:
        if (a.IsNumber() && a.AsInt() != 0) {
            out.SetNumber(1);
            return;
        }
        break;
    default: break;
    }
    Value b, c;
    if (subs.GetSize() >= 2) {
        subs[1].Eval(b, resolver, context);
        if (b.IsEmpty() && op != 58) return;
    }
    if (subs.GetSize() >= 3) {
        subs[2].Eval(c, resolver, context);
        if (c.IsEmpty()) return;
    }
    const bool hasB = subs.GetSize() >= 2;
    const bool hasC = subs.GetSize() >= 3;
    const bool nums = a.IsNumber() && b.IsNumber();

    switch (op) {
    case 3:
    case 10:
    case 11: {
        if (!b.IsNumber() || !AllStrings(a)) return;
        if (op == 3 && hasC && !c.IsNumber()) return;
        int64_t p = b.AsInt();
        if (p < 0) p = 0;
        int64_t n = op == 3 && hasC ? c.AsInt() : -1;
        for (Value* m = &a; m; m = m->next.get()) {
            const int64_t len = m->text.GetLength();
            if (p > len) p = len;
            if (n >= 0 && p + n > len) n = len - p;
            const int ip = static_cast<int>(p);
            if (op == 10)
                m->text = m->text.Left(ip);
            else if (op == 11)
                m->text = m->text.Right(ip);
            else
                m->text = n < 0 ? m->text.Mid(ip) : m->text.Mid(ip, static_cast<int>(n));
        }
        out = std::move(a);
        return;
    }
    case 4:
        if (!nums || b.GetNumber().IsZero()) return;
        out.SetNumber(Number::Modulo(a.GetNumber(), b.GetNumber()));
        return;
    case 5:
    case 6:
        if (!nums) return;
        if (op == 5)
            out.SetNumber(Number::Less(b.GetNumber(), a.GetNumber()) ? b.GetNumber() : a.GetNumber());
        else
            out.SetNumber(Number::Greater(b.GetNumber(), a.GetNumber()) ? b.GetNumber() : a.GetNumber());
        return;
    case 7:
        if (!b.IsNumber()) return;
        if (a.IsString()) {
            out.SetString(a.text);
            return;
        }
        out.SetString(a.GetText(b.AsInt()));
        return;
    case 8:
    case 9: {
        if (!nums) return;
        const int32_t d = b.AsInt();
        if (d < 0 || d > (op == 8 ? 16 : 8)) return;
        const uint64_t v = static_cast<uint64_t>(a.AsInt64());
        CString s;
        if (op == 8) {
            for (int i = d - 1; i >= 0; --i)
                s.AppendChar(ZuHexDigit(static_cast<int>((v >> (4 * i)) & 15)));
        } else {
            for (int i = d - 1; i >= 0; --i) {
                const int byte = static_cast<int>((v >> (8 * i)) & 0xFF);
                s.AppendChar(ZuHexDigit(byte >> 4));
                s.AppendChar(ZuHexDigit(byte & 15));
                if (i > 0) s.AppendChar(' ');
            }
        }
        out.SetString(std::move(s));
        return;
    }
    case 12: {
        if (!b.IsString() || !AllStrings(a)) return;
        for (Value* m = &a; m; m = m->next.get()) {
            const size_t at = m->text.str().find(b.text.str());
            const int64_t found = at == std::string::npos ? -1 : static_cast<int64_t>(at);
            if (variant)
                m->SetNumber(found >= 0 ? 1 : 0);
            else
                m->SetNumber(found);
        }
        if (variant) a.KeepTrue();
        out = std::move(a);
        return;
    }
    case 13: {
        if (!b.IsString() || !AllStrings(a) || !regex) return;
        try {
            for (Value* m = &a; m; m = m->next.get()) {
                const std::string& s = m->text.str();
                m->SetNumber(boost::regex_search(s.begin(), s.end(), *regex) ? 1 : 0);
            }
        } catch (const std::exception&) {
            // The library abandoned the search (complexity or memory limit): no value.
            return;
        }
        a.KeepTrue();
        out = std::move(a);
        return;
    }
    case 14:
        if (!nums) return;
        out.SetNumber(static_cast<int64_t>(
            static_cast<int32_t>(static_cast<uint32_t>(a.AsInt()) ^ static_cast<uint32_t>(b.AsInt()))));
        return;
    case 15:
        if (!nums) return;
        out.SetNumber(a.AsInt() != 0 && b.AsInt() != 0 ? 1 : 0);
        return;
    case 16:
        if (!nums) return;
        out.SetNumber(a.AsInt() != 0 || b.AsInt() != 0 ? 1 : 0);
        return;
    case 17: {
        if (!a.IsString()) return;
        int32_t width = 1;
        if (hasB) {
            if (!b.IsNumber()) return;
            width = b.AsInt();
            if (width < 1 || width > 8) return;
        }
        CString s;
        s.Preallocate(a.text.GetLength() * 3 * width);
        static const char hex[] = "0123456789ABCDEF";
        for (int i = 0; i < a.text.GetLength(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(a.text[i]);
            if (i > 0) s.AppendChar(' ');
            s.AppendChar(hex[byte >> 4]);
            s.AppendChar(hex[byte & 15]);
            for (int k = 1; k < width; ++k)
                s += " 00";
        }
        out.SetString(std::move(s));
        return;
    }
    case 18: {
        if (!a.IsString()) return;
        const int n = ZuParseHexBytes(a.text, nullptr, TRUE);
        if (n < 0) return;
        CString s;
        if (n > 0) {
            std::string bytes(static_cast<size_t>(n), '\0');
            ZuParseHexBytes(a.text, reinterpret_cast<BYTE*>(bytes.data()), TRUE);
            s = CString(std::move(bytes));
        }
        out.SetString(std::move(s));
        return;
    }
    case 19: {
        if (!AllStrings(a)) return;
        for (Value* m = &a; m; m = m->next.get())
            m->SetNumber(m->text.GetLength());
        out = std::move(a);
        return;
    }
    case 22: out.SetNumber(a.IsNumber() && a.AsInt() != 0 ? 1 : 0); return;
    case 23:
        if (a.IsNumber()) out.SetNumber(Number::Abs(a.GetNumber()));
        return;
    case 24:
        if (a.IsNumber() && a.whole >= 0) out.SetNumber(Number::FromDouble(std::sqrt(a.AsDouble())));
        return;
    case 25:
    case 26:
    case 27:
        if (!a.IsNumber()) return;
        out.SetNumber(Number::FromDouble(op == 25   ? std::sin(a.AsDouble())
                                         : op == 26 ? std::cos(a.AsDouble())
                                                    : std::exp(a.AsDouble())));
        return;
    case 28:
        if (a.IsNumber()) {
            out.SetNumber(a.GetNumber());
        } else if (a.IsString()) {
            int64_t i = 0;
            double f = 0;
            ZuParseFormulaNumber(a.text, i, f);
            out.SetNumber(Number::FromParts(i, f));
        }
        return;
    case 29:
        if (a.IsNumber()) {
            int64_t r = a.whole;
            if (a.whole != INT64_MAX && __builtin_add_overflow(a.whole, ZuFloor(a.fraction), &r)) r = INT64_MAX;
            out.SetNumber(r);
        } else if (a.IsString()) {
            int64_t i = 0;
            double f = 0;
            ZuParseFormulaNumber(a.text, i, f);
            out.SetNumber(i);
        }
        return;
    case 30:
        if (a.IsString())
            out.SetString(a.text);
        else
            out.SetString(a.GetText(0));
        return;
    case 31:
    case 32:
        if (!AllStrings(a)) return;
        for (Value* m = &a; m; m = m->next.get())
            for (char& ch : m->text.str())
                ch = op == 31 ? ZuAsciiUpper(ch) : ZuAsciiLower(ch);
        out = std::move(a);
        return;
    case 33:
        if (b.IsNumber()) out.SetNumber(b.AsInt() == 0 ? 1 : 0);
        return;
    case 34:
        if (a.IsString() && !a.text.IsEmpty()) out.SetNumber(static_cast<unsigned char>(a.text[0]));
        return;
    case 35:
    case 60:
    case 61:
    case 62: Comparison(out, a, b, op, variant); return;
    case 36: {
        if (!a.IsNumber()) return;
        const int32_t code = a.AsInt();
        if (code < 0 || code > 255) return;
        out.SetString(CString(static_cast<char>(code)));
        return;
    }
    case 42:
        if (nums) out.SetNumber(Number::Multiply(a.GetNumber(), b.GetNumber()));
        return;
    case 43:
        if (nums) {
            out.SetNumber(Number::Add(a.GetNumber(), b.GetNumber()));
        } else if (a.IsString() && b.IsString()) {
            CString s = std::move(a.text);
            s += b.text;
            out.SetString(std::move(s));
        }
        return;
    case 45:
        if (nums) out.SetNumber(Number::Add(a.GetNumber(), Number::Negate(b.GetNumber())));
        return;
    case 47:
        if (!nums || b.GetNumber().IsZero()) return;
        out.SetNumber(Number::Divide(a.GetNumber(), b.GetNumber()));
        return;
    case 58: out = std::move(b); return;
    case 63: out = std::move(b); return;
    case 94: {
        if (!nums) return;
        if ((a.whole < 0 && b.fraction >= 1e-9) || (a.GetNumber().IsZero() && b.whole < 0)) return;
        out.SetNumber(Number::FromDouble(std::pow(a.AsDouble(), b.AsDouble())));
        return;
    }
    default: return;
    }
}
