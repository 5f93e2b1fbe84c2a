#include "FormulaTestSupport.h"

#include "foundation/text/StringHelpers.h"

#include <cstdlib>

namespace formulatest {

std::string PathText(const char* name, const CArrayEx<CString>& names)
{
    std::string p = name;
    for (const CString& n : names)
        p += "." + n.str();
    return p;
}

int64_t ParseResolver(const char* name, int32_t&, CArrayEx<CString>& names, int32_t& index, void* context, CString&,
                      uint32_t& kind)
{
    auto* vars = static_cast<CVars*>(context);
    const std::string root = name;
    bool known = false;
    for (auto& [key, k] : vars->kinds)
        known = known || key == root || key.rfind(root + ".", 0) == 0;
    if (!known) return 0;
    // A trailing element number of a path that names no field selects an element of the
    // path before it.
    if (!vars->kinds.count(PathText(name, names)) && !names.IsEmpty() && ZuIsDigits(names[names.GetSize() - 1])) {
        CArrayEx<CString> shorter = names;
        shorter.SetSize(names.GetSize() - 1);
        if (vars->kinds.count(PathText(name, shorter))) {
            index = std::atoi(names[names.GetSize() - 1]);
            names = shorter;
        }
    }
    const auto it = vars->kinds.find(PathText(name, names));
    kind = it != vars->kinds.end() ? it->second : 3;
    return 1;
}

void EvalResolver(CFormula::Value& out, const char* name, int32_t* slot, const CArrayEx<CString>& names, int32_t index,
                  void* context, int64_t)
{
    auto* vars = static_cast<CVars*>(context);
    ++vars->reads;
    if (slot && *slot == -1) *slot = 7;
    const auto it = vars->values.find(PathText(name, names));
    if (index == -3) {
        out.SetNumber(it != vars->values.end() ? 1 : 0);
        return;
    }
    if (it == vars->values.end()) return;
    const CFormulaValue& v = it->second;
    if (index == -1) {
        out = ZuToEngineValue(v);
    } else if (index == -2) {
        out.SetNumber(v.IsString() ? v.text.GetLength() : 1);
    } else if (v.IsString() && index < v.text.GetLength()) {
        out.SetString(CString(v.text[index]));
    }
}

CResult Run(CVars& vars, const char* text, uint32_t options)
{
    CFormulaNode f;
    CResult r;
    r.error = f.Parse(text, &ParseResolver, &vars, options);
    if (r.error.IsEmpty()) r.value = f.EvaluateValue(&EvalResolver, &vars);
    return r;
}

std::string RunText(CVars& vars, const char* text, uint32_t options)
{
    const CResult r = Run(vars, text, options);
    if (!r.error.IsEmpty()) return "error: " + r.error.str();
    std::string s = r.value.IsEmpty() ? "<empty>" : r.value.GetText(-1).str();
    for (const CFormulaValue* p = r.value.next.get(); p; p = p->next.get())
        s += "," + p->GetText(-1).str();
    return s;
}

} // namespace formulatest
