// The function calls of the formula language (names, arity, the special forms of Count, Len,
// Present, Matches and Only) and the static type check of finished nodes.
#include "foundation/text/StringHelpers.h"
#include "operations/formula/FormulaNode.h"
#include "operations/formula/FormulaText.h"

#include <boost/regex.hpp>

namespace {

// The function table in search order; the node code is 3 + the position. Entries without a
// name hold the codes of the operators "!" and "#".
constexpr const char* kFunctions[] = {
    "Mid",     "Mod", "Min",   "Max", "Str2",         "Int2HexStr",   "Int2OctetStr", "Left",  "Right",   "Find",
    "Matches", "xor", "and",   "or",  "Str2Octetstr", "OctetStr2Str", "Len",          "Count", "Present", "Only",
    "Abs",     "Sqr", "Sin",   "Cos", "Exp",          "Num",          "Int",          "Str",   "UCase",   "LCase",
    nullptr,   "Asc", nullptr, "Chr", "Contains",     "Lower",        "Upper",
};
constexpr int kFunctionCount = static_cast<int>(sizeof(kFunctions) / sizeof(kFunctions[0]));
// The longest pattern that Matches compiles.
constexpr int kMaxPatternLength = 4096;

bool StartsWithName(const CString& t, const char* fn)
{
    const int n = static_cast<int>(std::strlen(fn));
    if (t.GetLength() < n || strncasecmp(t.GetString(), fn, n) != 0) return false;
    return t.GetLength() == n || !ZuIsWordChar(t[n]);
}

} // namespace

CString CFormulaNode::ParseCall(CString& t, ParseResolver resolver, void* context, uint32_t options, int depth,
                                bool& isCall)
{
    int pos = -1;
    for (int i = 0; i < kFunctionCount; ++i) {
        if (kFunctions[i] && StartsWithName(t, kFunctions[i])) {
            pos = i;
            break;
        }
    }
    isCall = pos >= 0;
    if (!isCall) return CString();
    const CString fn = CString(kFunctions[pos]) + "()";
    CString rest = ZuTrim(t.Mid(static_cast<int>(std::strlen(kFunctions[pos]))));
    if (rest.GetLength() < 2 || rest[0] != '(' || rest[rest.GetLength() - 1] != ')') {
        // A call followed by an index ("Left(s, 3)[1]") is string indexing, the next step.
        if (t.GetLength() > 0 && t[t.GetLength() - 1] == ']' && rest.GetLength() > 0 && rest[0] == '(') {
            isCall = false;
            return CString();
        }
        return fn + ": not enough brackets.";
    }
    const CString args = rest.Mid(1, rest.GetLength() - 2);
    int code = 3 + pos;
    op = static_cast<uint8_t>(code);
    if (code == 37) { // Contains
        op = 12;
        variant = 1;
        code = 12;
    } else if (code == 38) { // Lower
        op = 32;
        code = 32;
    } else if (code == 39) { // Upper
        op = 31;
        code = 31;
    }
    if (code == 22) return fn + ": applicable only in PDU filter.";

    CString parts[3];
    int count = 1;
    const int c1 = ZuFindTopLevel(args, ",", 1, -1);
    if (c1 < 0) {
        if (code < 17) return fn + ": not enough arguments.";
        parts[0] = args;
    } else {
        if (code == 30) {
            code = 7;
            op = 7;
        }
        if (code > 17) return fn + ": too many arguments.";
        parts[0] = args.Left(c1);
        const CString tail = args.Mid(c1 + 1);
        const int c2 = ZuFindTopLevel(tail, ",", 1, -1);
        if (c2 >= 0) {
            if (code > 3) return fn + ": too many arguments.";
            parts[1] = tail.Left(c2);
            parts[2] = tail.Mid(c2 + 1);
            count = 3;
        } else {
            parts[1] = tail;
            count = 2;
        }
    }
    const bool fieldArg = code == 19 || code == 20 || code == 21;
    const uint32_t argOpts = (options & ~FormulaAnyFieldKind) | (fieldArg ? FormulaAnyFieldKind : 0);
    subs.SetSize(count);
    for (int i = 0; i < count; ++i) {
        CString err = subs[i].ParseAt(parts[i], resolver, context, argOpts, depth + 1);
        if (err == "Empty string") {
            CString decoration;
            decoration.Format(" in argument #%d in %s", i + 1, fn.GetString());
            err += decoration;
        }
        if (!err.IsEmpty()) return err;
    }
    m_desc = fn + " function";

    if (code == 19 || code == 20) {
        CFormulaNode& arg = subs[0];
        if (arg.op == 1 && arg.index == -1) {
            CFormulaNode field(std::move(arg));
            const CString ownText = text;
            *this = std::move(field);
            text = ownText;
            index = -2;
            m_desc = "'" + text + "' field";
        } else if (arg.op == 1 || code == 20) {
            return fn + ": argument must be a field";
        }
    } else if (code == 21) {
        CFormulaNode& arg = subs[0];
        if (arg.op != 1 || arg.names.IsEmpty() || arg.index != -1) return fn + ": invalid argument, must be a field.";
        CFormulaNode field(std::move(arg));
        const CString ownText = text;
        *this = std::move(field);
        text = ownText;
        index = -3;
        m_desc = "'" + text + "' field";
    } else if (code == 13) {
        const CFormulaNode& pattern = subs[1];
        if (pattern.op != 0 || !pattern.value.IsString())
            return fn + ": must be used either as 'field matches \"regexp\"' or 'matches(field, \"regexp\")'";
        if (pattern.value.text.GetLength() > kMaxPatternLength) return fn + ": error in regexp: pattern too long";
        try {
            regex = std::make_shared<const boost::regex>(pattern.value.text.str(), boost::regex::perl);
        } catch (const std::exception& e) {
            return fn + ": error in regexp: " + e.what();
        }
    }
    return CString();
}

bool CFormulaNode::GetStaticType(Value::Type& type) const
{
    switch (op) {
    case 0: type = value.type; return true;
    case 1:
        if (index == -2 || index == -3) {
            type = Value::Number;
            return true;
        }
        switch (kind & 3) {
        case 0: type = Value::Empty; return true;
        case 1: type = Value::Number; return true;
        case 2: type = Value::String; return true;
        default: return false;
        }
    case 2:
    case 4:
    case 12:
    case 13:
    case 14:
    case 19:
    case 21:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 29:
    case 33:
    case 34:
    case 35:
    case 42:
    case 45:
    case 47:
    case 60:
    case 61:
    case 62:
    case 94: type = Value::Number; return true;
    case 3:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 17:
    case 18:
    case 30:
    case 31:
    case 32:
    case 36:
    case 91: type = Value::String; return true;
    case 5:
    case 6:
    case 43:
    case 58: {
        Value::Type t1, t2;
        if (subs.GetSize() >= 2 && subs[0].GetStaticType(t1) && subs[1].GetStaticType(t2) && t1 == t2) {
            type = t1;
            return true;
        }
        return false;
    }
    case 63: return subs.GetSize() >= 2 && subs[1].GetStaticType(type);
    default: return false;
    }
}

CString CFormulaNode::TypeCheck(uint32_t options) const
{
    // The fixed type of sub-formula i, or -1 when it is not fixed (or absent).
    auto fixed = [this](int i) -> int {
        Value::Type t;
        if (i >= subs.GetSize() || !subs[i].GetStaticType(t)) return -1;
        return t;
    };
    auto is = [&](int i, Value::Type t) { return fixed(i) < 0 || fixed(i) == t; };
    auto allNumbers = [&]() {
        for (int i = 0; i < subs.GetSize(); ++i)
            if (!is(i, Value::Number)) return false;
        return true;
    };
    switch (op) {
    case 1:
        for (int i = 0; i < subs.GetSize(); ++i)
            if (!is(i, Value::Number)) return "Index should be integer:\n[" + subs[i].text + "]";
        if (index == -2) {
            if (!(kind & 4)) return "Indexable field expected: " + text;
        } else if (index != -3) {
            if ((kind & 3) == 0 && !(options & FormulaAnyFieldKind)) return "Integer or string field expected: " + text;
        }
        return CString();
    case 3:
    case 10:
    case 11:
        if (!is(0, Value::String)) return m_desc + " requires string first argument";
        if (!is(1, Value::Number)) return m_desc + " requires numeric second argument";
        if (op == 3 && !is(2, Value::Number)) return m_desc + " requires numeric third argument";
        return CString();
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27: return allNumbers() ? CString() : m_desc + " requires numeric arguments";
    case 12:
    case 13: return is(0, Value::String) && is(1, Value::String) ? CString() : m_desc + " requires string arguments";
    case 14:
    case 15:
    case 16:
    case 33:
    case 42:
    case 45:
    case 47:
    case 94: return allNumbers() ? CString() : m_desc + " requires numeric operands";
    case 17:
        if (!is(0, Value::String)) return m_desc + " requires string first argument";
        if (subs.GetSize() >= 2 && !is(1, Value::Number)) return m_desc + " requires numeric second argument";
        return CString();
    case 7: return is(1, Value::Number) ? CString() : m_desc + " requires numeric second argument";
    case 18:
    case 19:
    case 31:
    case 32:
    case 34: return is(0, Value::String) ? CString() : m_desc + " requires string argument";
    case 35:
    case 43:
    case 60:
    case 61:
    case 62: {
        const int t1 = fixed(0), t2 = fixed(1);
        return t1 < 0 || t2 < 0 || t1 == t2 ? CString() : m_desc + " requires same type operands";
    }
    case 36: return is(0, Value::Number) ? CString() : m_desc + " requires numeric argument";
    case 63: return is(0, Value::Number) ? CString() : m_desc + " requires numeric first operand";
    case 91:
        if (!is(0, Value::String)) return m_desc + " requires string to be indexed ";
        if (!is(1, Value::Number)) return m_desc + " requires numeric index";
        return CString();
    default: return CString();
    }
}
