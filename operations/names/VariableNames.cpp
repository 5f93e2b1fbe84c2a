#include "operations/names/VariableNames.h"

#include "engine/words/ClassifyIdentifier.h"
#include "foundation/script/ScriptIds.h"
#include "foundation/text/StringHelpers.h"

#include <strings.h>

namespace {

const char* Safe(const char* s)
{
    return s ? s : "";
}

constexpr const char* kCauseErrors = "\nUsing this name for a variable can cause errors in your code.";

// Names the code generator uses for itself.
bool IsGeneratorWord(const char* name)
{
    return strcasecmp(name, "pduTree") == 0 || strcasecmp(name, "oldCheckConstraints") == 0;
}

CString Quoted(const char* name)
{
    return CString("\"") + name + "\"";
}

// Takes a candidate when it passes the check: appended to the caller's list.
bool TryCandidate(const CString& name, ZuVarNameList& used, const CZuEngineRecords::CUDVars* vars,
                  const CZuProvider* provider, int32_t langKind)
{
    if (!ZuCheckVariableName(name.GetString(), used, provider, langKind, vars).IsEmpty()) return false;
    used.Append(name);
    return true;
}

CString Core(const CString& core)
{
    return core.GetLength() > 1 ? ZuChangeFirstCase(core.GetString(), TRUE) : core;
}

} // namespace

bool ZuVarNameList::Contains(const char* name) const
{
    if (index) return index->count(Safe(name)) != 0;
    for (const CString& n : names)
        if (n == Safe(name)) return true;
    return false;
}

void ZuVarNameList::Append(const CString& name)
{
    names.Add(name);
    if (index) index->insert(name.GetString());
}

CString ZuCheckVariableName(const char* name, const ZuVarNameList& used, const CZuProvider* provider, int32_t langKind,
                            const CZuEngineRecords::CUDVars* vars)
{
    name = Safe(name);
    if (used.Contains(name)) return CString("Variable name ") + Quoted(name) + " is already used." + kCauseErrors;
    if (vars && vars->Find(name) >= 0) return CString("Variable name ") + Quoted(name) + " is already used.";
    if (ZuIsValidId(name)) {
        if (IsGeneratorWord(name)) return Quoted(name) + " is a reserved word for VNQ code generation." + kCauseErrors;
        if (ZuClassifyIdentifier(provider, name, langKind & 0xF,
                                 ZU_CLASSIFY_RESERVED | ZU_CLASSIFY_REGISTRIES | ZU_CLASSIFY_ARRAY_MEMBERS) !=
            CZuEngine::tokFree)
            return Quoted(name) + " is a reserved word." + kCauseErrors;
        return CString();
    }
    return Quoted(name) +
           " is not a valid identifier.\nOnly Latin letters ('A'-'Z', 'a'-'z'), digits ('0'-'9') and underscore "
           "characters ('_') are allowed. First character shall always be a letter.";
}

CString ZuProposeVariableName(ZuVarNameList& used, const CZuEngineRecords::CUDVars* vars, const CZuProvider* provider,
                              int32_t langKind, const char* base, const char* shortAlt, const char* prefix,
                              const char* suffix)
{
    const CString b = ZuVBizeId(Safe(base));
    const CString alt = Safe(shortAlt)[0] ? ZuVBizeId(shortAlt) : CString();
    const CString pre(Safe(prefix));
    const CString suf(Safe(suffix));
    auto attempt = [&](const CString& core, CString& out) {
        out = pre + Core(core) + suf;
        return TryCandidate(out, used, vars, provider, langKind);
    };
    CString name;
    if (!alt.IsEmpty() && alt.GetLength() < b.GetLength() && attempt(alt, name)) return name;
    if (b.GetLength() <= 5 && attempt(b, name)) return name;
    // The abbreviation service keeps its state at a result; stepping it on after each one walks
    // through all of its forms until it has none left.
    CString stem;
    int state = 0;
    int32_t tries = 0;
    for (; tries < ZU_VARNAME_MAX_CANDIDATES; ++tries) {
        const CString abbr = ZuAbbreviateName(b.GetString(), state);
        ++state;
        if (abbr.IsEmpty()) break;
        stem = abbr;
        if (attempt(stem, name)) return name;
    }
    for (int32_t n = 1; tries < ZU_VARNAME_MAX_CANDIDATES; ++n, ++tries)
        if (attempt(stem + ZuIntToStr(n), name)) return name;
    return CString();
}

CString ZuProposeNumberedName(ZuVarNameList& used, const CZuEngineRecords::CUDVars* vars, const CZuProvider* provider,
                              int32_t langKind, const char* base, const char* prefix, const char* suffix)
{
    const CString stem = CString(Safe(prefix)) + ZuVBizeId(Safe(base));
    const CString suf(Safe(suffix));
    CString name = stem + suf;
    if (TryCandidate(name, used, vars, provider, langKind)) return name;
    for (int32_t n = 1; n < ZU_VARNAME_MAX_CANDIDATES; ++n) {
        name = stem + ZuIntToStr(n) + suf;
        if (TryCandidate(name, used, vars, provider, langKind)) return name;
    }
    return CString();
}
