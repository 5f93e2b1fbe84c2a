// A small variable world for formula tests: named values with kind bits, a parse resolver
// that knows their names and an evaluation resolver that reads them (element selectors on
// strings and lists, the count and presence selectors).
#pragma once

#include "operations/formula/FormulaNode.h"

#include <map>
#include <string>

namespace formulatest {

struct CVars
{
    std::map<std::string, CFormulaValue> values; // by the full path text "a.b.0"
    std::map<std::string, uint32_t> kinds;
    int reads = 0; // evaluation resolver calls

    // Kind bits by the value unless given.
    void Set(const std::string& name, CFormulaValue v, uint32_t kind = UINT32_MAX)
    {
        if (kind == UINT32_MAX) kind = v.IsString() ? 2 | 4 : 1;
        values[name] = std::move(v);
        kinds[name] = kind;
    }
};

std::string PathText(const char* name, const CArrayEx<CString>& names);
int64_t ParseResolver(const char* name, int32_t& slot, CArrayEx<CString>& names, int32_t& index, void* context,
                      CString& error, uint32_t& kind);
void EvalResolver(CFormula::Value& out, const char* name, int32_t* slot, const CArrayEx<CString>& names, int32_t index,
                  void* context, int64_t handle);

// Parses with the variables (options as given) and evaluates; the parse error on failure.
struct CResult
{
    CString error;
    CFormulaValue value;
};
CResult Run(CVars& vars, const char* text, uint32_t options = 0);
// The value's text, "error: <parse error>" when the parse failed.
std::string RunText(CVars& vars, const char* text, uint32_t options = 0);

} // namespace formulatest
