#include "engine/records/UserVariables.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/Equality.h"
#include "engine/exec/Conversions.h"
#include "foundation/script/ScriptIds.h"
#include "stack/provider/ValueCopies.h"

namespace {

void DefaultSetVarValue(CZuEngineRecords::CUDVar& var, const CZuDV* val)
{
    var.SetValue(ZuCloneDV(val, 0));
}

bool IsIntegerDV(const CZuDV* v)
{
    if (!v) return false;
    CZuDTD* dtd = v->GetDTD();
    return dtd && dtd->AsInteger() != nullptr && v->IsIntegerKind();
}

// Compares two integers as signed 64-bit numbers: -1, 0, 1; 2 when either is not an integer.
int CompareInts(const CZuDV* x, const CZuDV* y)
{
    if (!IsIntegerDV(y) || !IsIntegerDV(x)) return 2;
    const int64_t a = static_cast<const CZuDVInteger*>(x)->GetVal();
    const int64_t b = static_cast<const CZuDVInteger*>(y)->GetVal();
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t AddSigned(CZuDV* x, CZuDV* y, bool negate)
{
    if (!IsIntegerDV(y)) return 0;
    const int64_t n = static_cast<const CZuDVInteger*>(y)->GetVal();
    return ZuAddToValue(x, negate ? static_cast<int64_t>(0 - static_cast<uint64_t>(n)) : n) ? 1 : 0;
}

const ZuUDVarOpKind kKinds[ZU_UDVAROP_KIND_COUNT] = {
    {ZuUDVarOpAssign, "Assign", "X := Y"},
    {ZuUDVarOpAdd, "Add", "X := X + Y"},
    {ZuUDVarOpSubtract, "Subtract", "X := X - Y"},
    {nullptr, "Print", "Print <Args>"},
    {nullptr, "Execute Procedure", "Execute <Procedure>"},
    {nullptr, "Execute Script", "Execute <Script>(<Args>) [optionally store result to X]"},
    {nullptr, "Execute API Call", "Execute <API Call>(<Args>) [optionally store result to X]"},
    {ZuUDVarOpEqual, "Equal to", "X == Y"},
    {ZuUDVarOpNotEqual, "Not equal to", "X <> Y"},
    {ZuUDVarOpGreater, "Greater than", "X > Y"},
    {ZuUDVarOpGreaterOrEqual, "Greater than or equal to", "X >= Y"},
    {ZuUDVarOpLess, "Less than", "X < Y"},
    {ZuUDVarOpLessOrEqual, "Less than or equal to", "X <= Y"},
    {nullptr, "Stop execution", "Stop"},
    {nullptr, "Generic logical expression", "Logical expression"},
    {nullptr, "Remove optional field or array element", "Remove X"},
};

} // namespace

ZuValueOpHooks& ZuGetValueOpHooks()
{
    static ZuValueOpHooks hooks{DefaultSetVarValue};
    return hooks;
}

const ZuUDVarOpKind* ZuGetUDVarOpKind(int32_t kind)
{
    return kind >= 0 && kind < ZU_UDVAROP_KIND_COUNT ? &kKinds[kind] : nullptr;
}

int32_t ZuUDVarOpAssign(CZuDV* x, CZuDV* y)
{
    return ZuAssignConverted(y, x, 1);
}
int32_t ZuUDVarOpAdd(CZuDV* x, CZuDV* y)
{
    return AddSigned(x, y, false);
}
int32_t ZuUDVarOpSubtract(CZuDV* x, CZuDV* y)
{
    return AddSigned(x, y, true);
}
int32_t ZuUDVarOpEqual(CZuDV* x, CZuDV* y)
{
    return ZuEqualsConverted(y, x);
}
int32_t ZuUDVarOpNotEqual(CZuDV* x, CZuDV* y)
{
    return ZuEqualsConverted(y, x) ? 0 : 1;
}
int32_t ZuUDVarOpGreater(CZuDV* x, CZuDV* y)
{
    return CompareInts(x, y) == 1 ? 1 : 0;
}
int32_t ZuUDVarOpGreaterOrEqual(CZuDV* x, CZuDV* y)
{
    const int c = CompareInts(x, y);
    return c == 1 || c == 0 ? 1 : 0;
}
int32_t ZuUDVarOpLess(CZuDV* x, CZuDV* y)
{
    return CompareInts(x, y) == -1 ? 1 : 0;
}
int32_t ZuUDVarOpLessOrEqual(CZuDV* x, CZuDV* y)
{
    const int c = CompareInts(x, y);
    return c == -1 || c == 0 ? 1 : 0;
}

// Assignments.

bool CZuEngineRecords::CUDVarAss::operator==(const CUDVarAss& o) const
{
    return m_dwFlags == o.m_dwFlags && m_strVarName == o.m_strVarName && m_pduType == o.m_pduType &&
           m_nSameTypeIdx == o.m_nSameTypeIdx && m_path.ToStr() == o.m_path.ToStr() && m_strFormula == o.m_strFormula;
}

namespace {
int CompareText(const CString& a, const CString& b)
{
    const int c = std::string(a.GetString()).compare(b.GetString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
} // namespace

bool CZuEngineRecords::CUDVarAss::IsGreater(const CUDVarAss& o) const
{
    if (int c = CompareText(m_pduType.GetName(), o.m_pduType.GetName())) return c > 0;
    if (m_nSameTypeIdx != o.m_nSameTypeIdx) return m_nSameTypeIdx > o.m_nSameTypeIdx;
    if (int c = CompareText(m_path.ToStr(), o.m_path.ToStr())) return c > 0;
    if (int c = CompareText(m_strFormula, o.m_strFormula)) return c > 0;
    if (int c = CompareText(m_strVarName, o.m_strVarName)) return c > 0;
    return m_dwFlags > o.m_dwFlags;
}

bool ZuUDVarAssLess(const CZuEngineRecords::CUDVarAss& a, const CZuEngineRecords::CUDVarAss& b)
{
    return b.IsGreater(a);
}

// Variables.

CZuEngineRecords::CUDVar::CUDVar() : m_pDTD(CZuDTDAny::Default()) {}

CZuEngineRecords::CUDVar::CUDVar(const CUDVar& src) : CUDVar()
{
    *this = src;
}

CZuEngineRecords::CUDVar& CZuEngineRecords::CUDVar::operator=(const CUDVar& src)
{
    if (this == &src) return *this;
    m_ident = src.m_ident;
    m_dwFlags = src.m_dwFlags;
    m_likeType = src.m_likeType;
    m_pVal2 = ZuCloneDV(src.m_pVal2.get(), 0);
    m_likePath = src.m_likePath;
    m_pDTD = src.m_pDTD;
    if (src.m_pVal) {
        auto fn = ZuGetValueOpHooks().setVarValue;
        (fn ? fn : DefaultSetVarValue)(*this, src.m_pVal.get());
    } else {
        SetValue(nullptr);
    }
    m_nOrigin = src.m_nOrigin;
    m_indices.Copy(src.m_indices);
    m_defSrc = src.m_defSrc;
    m_defSrcs.Copy(src.m_defSrcs);
    return *this;
}

CZuEngineRecords::CUDVar::~CUDVar() = default;

void CZuEngineRecords::CUDVar::SetValue(std::unique_ptr<CZuDV> val)
{
    m_pVal = std::move(val);
}

bool CZuEngineRecords::CUDVar::IsSameDefinition(const CUDVar& o) const
{
    if (!m_ident.IsEqual(o.m_ident) || m_pDTD != o.m_pDTD || m_likeType != o.m_likeType ||
        m_likePath.ToStr() != o.m_likePath.ToStr() || m_dwFlags != o.m_dwFlags)
        return false;
    if (!m_pVal || !o.m_pVal) return !m_pVal && !o.m_pVal;
    return ZuIsEqual(m_pVal.get(), o.m_pVal.get(), 0) != FALSE;
}

int32_t CZuEngineRecords::CUDVars::Find(const char* name) const
{
    // The set's name index enters each variable's name with its position as it is added, so a
    // later variable of the same name takes the name over: the last one answers.
    for (size_t i = m_vars.size(); i-- > 0;)
        if (ZuVBizeIdEqual(m_vars[i].m_ident.GetIdText(), name)) return static_cast<int32_t>(i);
    return -1;
}

void CZuEngineRecords::CUDVars::AddIfAbsent(const CUDVar& var)
{
    const CString name = var.GetName();
    if (name.IsEmpty() || Find(name.GetString()) >= 0) return;
    m_vars.push_back(var);
}

// Shared comparisons.

bool ZuStringPairsEqual(const CArrayEx<CArrayEx<CString>>& a, const CArrayEx<CArrayEx<CString>>& b)
{
    if (a.GetSize() != b.GetSize()) return false;
    for (int64_t i = 0; i < a.GetSize(); ++i) {
        if (a[i].GetSize() != b[i].GetSize()) return false;
        for (int64_t j = 0; j < a[i].GetSize(); ++j)
            if (a[i][j] != b[i][j]) return false;
    }
    return true;
}

CArrayEx<CString> ZuStringPair(const CString& a, const CString& b)
{
    CArrayEx<CString> pair;
    pair.Add(a);
    pair.Add(b);
    return pair;
}

CString ZuListAlternatives(const CArrayEx<CString>& names)
{
    CString out;
    for (int64_t i = 0; i < names.GetSize(); ++i) {
        if (i) out += " or ";
        out.AppendFormat("\"%s\"", names[i].GetString());
    }
    return out;
}

bool IsQdlExtension(const char* ext)
{
    return ext && CString(ext).CompareNoCase(".qdl") == 0;
}
CString ZuGetQdlExtension(BOOL flag)
{
    return flag ? CString() : CString(".qdl");
}

// Dynamic creation by name.

namespace {
CObject* NewAsses()
{
    return new CZuEngineRecords::CUDVarAsses;
}
CObject* NewOps()
{
    return new CZuEngineRecords::CUDVarOps;
}
CObject* NewVars()
{
    return new CZuEngineRecords::CUDVars;
}
const CRuntimeClass kAssesClass = {ZU_CLIPBOARD_UDVARASSES, 0, 1, NewAsses, nullptr};
const CRuntimeClass kOpsClass = {ZU_CLIPBOARD_UDVAROPS, 0, 1, NewOps, nullptr};
const CRuntimeClass kVarsClass = {ZU_CLIPBOARD_UDVARS, 0, 1, NewVars, nullptr};
const CRuntimeClassRegistrar s_regAsses(&kAssesClass);
const CRuntimeClassRegistrar s_regOps(&kOpsClass);
const CRuntimeClassRegistrar s_regVars(&kVarsClass);
} // namespace

CObject* ZuCreateUDVarListByName(const char* className)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName(className);
    if (cls != &kAssesClass && cls != &kOpsClass && cls != &kVarsClass) return nullptr;
    return cls->CreateObject();
}
