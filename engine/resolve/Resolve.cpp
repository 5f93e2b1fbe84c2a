#include "engine/resolve/Resolve.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/TypePaths.h"
#include "datatypes/paths/ValRef.h"
#include "engine/automation/UDVarVals.h"
#include "engine/run/EngineServices.h"
#include "engine/settings/NativeDTReg.h"
#include "foundation/script/ScriptIds.h"
#include "foundation/text/StringHelpers.h"
#include "stack/provider/Provider.h"

#include <climits>
#include <cmath>
#include <strings.h>

namespace {

// Variable handles that the look-up keeps in the evaluator's slot: the engine clock, the
// Settings tree, not found, a variable of the document (0 and up) or a global one (from 1e9).
constexpr int32_t kHandleClock = -4;
constexpr int32_t kHandleSettings = -2;
constexpr int32_t kHandleNone = -1;
constexpr int32_t kHandleGlobalBase = 1000000000;

// A decimal element of a path (digits only, within the 32-bit range): its number, else -1.
int32_t DecimalStep(const CString& step)
{
    if (step.IsEmpty() || step.GetLength() > 10 || !ZuIsDigits(step.GetString())) return -1;
    int64_t n = 0;
    for (int i = 0; i < step.GetLength(); ++i)
        n = n * 10 + (step[i] - '0');
    return n > INT32_MAX ? -1 : static_cast<int32_t>(n);
}

const CZuDV* Unwrapped(const CZuDV* v)
{
    while (const CZuDVAny* any = ZuAsAnyDV(v)) {
        if (!any->GetContained()) break;
        v = any->GetContained();
    }
    return v;
}

bool IsIndexableDV(const CZuDV* v)
{
    return v && (v->IsArrayKind() || v->IsCharStrKind() || v->IsFieldedKind() || v->IsObjIdKind());
}

// One step of a read-only walk; null when the step leads nowhere (nothing is created).
CZuDV* Step(CZuDV* v, const CString& step)
{
    for (;;) {
        if (!v) return nullptr;
        if (CZuDVArray* arr = ZuAsArrayDV(v)) {
            const int32_t n = DecimalStep(step);
            return n >= 0 && n < arr->GetSize() ? arr->GetElement(n) : nullptr;
        }
        if (v->IsMemberedKind()) {
            const int32_t idx = v->GetSubValIdxByName(step.GetString());
            return idx < 0 ? nullptr : v->GetSubValAt(idx);
        }
        CZuDVAny* any = ZuAsAnyDV(v);
        if (!any || !any->GetContained()) return nullptr;
        // An any value is named by the kind of what it holds, or looked through.
        if (ZuVBizeIdEqual(any->GetContained()->GetDTD()->GetKindName().GetString(), step.GetString()))
            return any->GetContained();
        v = any->GetContained();
    }
}

CZuDV* Walk(CZuDV* v, const CArrayEx<CString>& path, int64_t steps)
{
    for (int64_t i = 0; v && i < steps; ++i)
        v = Step(v, path[i]);
    return v;
}

[[noreturn]] void BadIndex()
{
    AfxThrowOleException(DISP_E_BADINDEX);
}

// The 8-bit text of a character string: its characters as bytes (codes above 255 as '?').
CString EightBitText(const CZuDVCharStr* s)
{
    const CZuCharString& chars = s->GetChars();
    if (const char* narrow = chars.GetNarrowData()) return CString(narrow, chars.GetLength());
    CString text;
    for (int32_t i = 0; i < chars.GetLength(); ++i) {
        const int32_t code = chars.GetAt(i);
        text += static_cast<char>(code < 256 ? code : '?');
    }
    return text;
}

bool HasOwnCharTable(const CZuDVCharStr* s)
{
    const CZuDTD* dtd = s->GetDTD();
    const CZuDTDCharStr* cs = dtd ? const_cast<CZuDTD*>(dtd)->AsCharStr() : nullptr;
    return cs && cs->GetKindExtra() != nullptr;
}

// A real as a number: the whole part is the floor, values within 1e-9 below an integer counting
// as that integer; the fraction is the rest (0 <= fraction < 1). Beyond the 64-bit range the
// whole part is the overflow mark INT64_MIN or INT64_MAX with fraction 0.
void RealValue(CFormula::Value& out, double x)
{
    out.SetNumber(0);
    if (std::isnan(x)) return;
    if (x < -9223372036854775808.0 || x >= 9223372036854775808.0) {
        out.whole = x < 0 ? INT64_MIN : INT64_MAX;
        return;
    }
    int64_t w = static_cast<int64_t>(std::trunc(x + 1e-9));
    if (x < 0 && static_cast<double>(w) > x + 1e-9) --w;
    const double f = x - static_cast<double>(w);
    out.whole = w;
    out.fraction = f > 0 && f < 1 ? f : 0;
}

// The value itself (index code -1 or another negative code).
void WholeValue(CFormula::Value& out, const CZuDV* v)
{
    if (const CZuDVInteger* n = ZuAsIntegerDV(v)) return out.SetNumber(n->GetVal());
    if (const CZuDVReal* r = ZuAsRealDV(v)) return RealValue(out, r->GetVal());
    if (const CZuDVBoolean* b = ZuAsBooleanDV(v)) return out.SetNumber(b->GetVal() ? 1 : 0);
    if (const CZuDVCharStr* s = ZuAsCharStrDV(v))
        return out.SetString(HasOwnCharTable(s) ? v->GetText() : EightBitText(s));
    if (v->IsPrimitive()) return out.SetString(v->GetText());
}

} // namespace

CZuDTD* ZuGetEngineClockDTD()
{
    return CZuDTDInteger::Default();
}

bool ZuIsIndexableDTD(const CZuDTD* dtd)
{
    if (!dtd) return false;
    switch (dtd->Kind()) {
    case ZuDTDKind::octetStr:
    case ZuDTDKind::bitStr:
    case ZuDTDKind::charStr:
    case ZuDTDKind::objId: return true;
    default: return false;
    }
}

void ZuDVToFormulaValue(const CZuDV* val, CFormula::Value& out, int32_t index, bool followAny)
{
    out.SetEmpty();
    if (index == ZU_INDEX_PRESENCE) return out.SetNumber(val ? 1 : 0);
    if (!val) return;
    const CZuDV* v = followAny ? Unwrapped(val) : val;
    if (index < 0 && index != ZU_INDEX_LENGTH) return WholeValue(out, v);
    const bool length = index == ZU_INDEX_LENGTH;
    if (const CZuDVArray* arr = ZuAsArrayDV(v)) {
        if (length) return out.SetNumber(arr->GetSize());
        if (index >= arr->GetSize()) BadIndex();
        return ZuDVToFormulaValue(arr->GetElement(index), out, ZU_INDEX_VALUE, followAny);
    }
    if (const CZuDVCharStr* s = ZuAsCharStrDV(v)) {
        const CZuCharString& chars = s->GetChars();
        if (length) return out.SetNumber(chars.GetLength());
        if (index >= chars.GetLength()) BadIndex();
        const int32_t code = chars.GetAt(index);
        if (code < 256) return out.SetString(CString(static_cast<char>(code), 1));
        const CZuDTDCharStr* dtd = const_cast<CZuDTD*>(s->GetDTD())->AsCharStr();
        return out.SetString(dtd ? dtd->CharToText(static_cast<DWORD>(code), 0) : CString("?"));
    }
    if (const CZuDVOctetStr* o = ZuAsOctetStrDV(v)) {
        if (length) return out.SetNumber(o->GetLengthInBytes());
        if (static_cast<UINT>(index) >= o->GetLengthInBytes()) BadIndex();
        return out.SetNumber(o->GetOctetAt(static_cast<UINT>(index)));
    }
    if (const CZuDVBitStr* b = ZuAsBitStrDV(v)) {
        if (length) return out.SetNumber(b->GetLengthInBits());
        if (static_cast<UINT>(index) >= b->GetLengthInBits()) BadIndex();
        return out.SetNumber(static_cast<int64_t>(b->GetBits(static_cast<UINT>(index), 1, 0)));
    }
    if (const CZuDVObjId* oid = ZuAsObjIdDV(v)) {
        const auto& arcs = oid->Components();
        if (length) return out.SetNumber(static_cast<int64_t>(arcs.size()));
        if (static_cast<size_t>(index) >= arcs.size()) BadIndex();
        return out.SetNumber(static_cast<int64_t>(arcs[index].nArc));
    }
}

void ZuResolveVariableOperand(CFormula::Value& result, const char* name, int32_t* slot, const CArrayEx<CString>& path,
                              int32_t index, void* context, int64_t)
{
    auto* ctx = static_cast<ZuEvalContext*>(context);
    CZuDV* v = nullptr;
    if (ctx && ctx->engine) {
        CArrayEx<CString> rest(path);
        CZuEngine::CUDVarVals* values = ZuGetInstanceValues(ctx->engine, ctx->instance);
        CZuDV* root = ctx->engine->ResolveIdentifier(ctx->defs, values, name, slot, &rest, nullptr);
        v = root ? CZuEngine::ResolveValueFieldPath(root, rest, &index, false) : nullptr;
    }
    ZuDVToFormulaValue(v, result, index, true);
}

void ZuResolveFieldOperand(CFormula::Value& result, const char*, int32_t*, const CArrayEx<CString>& path, int32_t index,
                           void* context, int64_t)
{
    CZuDV* root = static_cast<CZuDV*>(context);
    CZuDV* v = root ? CZuEngine::ResolveValueFieldPath(root, path, &index, false) : nullptr;
    ZuDVToFormulaValue(v, result, index, true);
}

namespace {

CZuEngine::CInstanceValuesFn g_instanceValues = nullptr;

// The owner of a Settings path "SendSide"/"ReceiveSide", "Encoding Context", PCO, ...: 1 send
// side, 2 receive side, 0 any other path.
int32_t EncodingContextSide(const CZuEngine& engine, const CArrayEx<CString>& path)
{
    if (path.GetSize() <= 2 || path[1].CompareNoCase("Encoding Context") != 0) return 0;
    const int32_t side = path[0].CompareNoCase("SendSide") == 0 ? 1 : path[0].CompareNoCase("ReceiveSide") == 0 ? 2 : 0;
    if (!side || !engine.GetProvider()) return 0;
    const CZuPCO* pco = engine.GetProvider()->GetRegistry().FindPCO(path[2].GetString());
    return pco && (pco->GetFlags() & 0x4) ? side : 0;
}

} // namespace

void CZuEngine::SetInstanceValuesHook(CInstanceValuesFn fn)
{
    g_instanceValues = fn;
}

CZuEngine::CUDVarVals* ZuGetInstanceValues(CZuEngine* engine, CZuEngine::CSDLProcessState* instance)
{
    return g_instanceValues && engine ? g_instanceValues(engine, instance) : nullptr;
}

CZuDV* CZuEngine::ResolveIdentifier(const CZuSDLCompiledDefs* model, CUDVarVals* instanceValues, const char* identifier,
                                    int32_t* handleCache, CArrayEx<CString>* fieldPath, CString* error)
{
    CUDVarVals* values = instanceValues ? instanceValues : m_pRunVals.get();
    int32_t handle = handleCache ? *handleCache : kHandleNone;
    if (handle == kHandleNone && identifier && *identifier) {
        if (::strcasecmp(identifier, "getTime") == 0) {
            handle = kHandleClock;
        } else if (::strcasecmp(identifier, "Settings") == 0) {
            handle = kHandleSettings;
        } else {
            const int32_t m = model ? model->vars.Find(identifier) : -1;
            const bool global = m >= 0 ? (model->vars.GetAt(m).m_dwFlags & CUDVar::flagGlobal) != 0
                                       : m_globalVars.Find(identifier) >= 0;
            if (global) {
                const int32_t g = m_globalVars.Find(identifier);
                handle = g >= 0 ? kHandleGlobalBase + g : kHandleNone;
            } else if (!model || m >= 0) {
                const CUDVars* set = values ? values->GetVars() : nullptr;
                handle = set ? set->Find(identifier) : kHandleNone;
            }
        }
        if (handleCache) *handleCache = handle;
    }
    CZuDV* val = nullptr;
    if (handle == kHandleClock) {
        if (!m_pClockVal) m_pClockVal = std::make_unique<CVirtTimeInt>(this);
        val = m_pClockVal.get();
    } else if (handle == kHandleSettings) {
        const int32_t side = fieldPath ? EncodingContextSide(*this, *fieldPath) : 0;
        if (side) {
            val = side == 1 ? GetSendEncodingState() : GetReceiveEncodingState();
            fieldPath->RemoveAt(0, 2);
        } else {
            val = m_pNativeReg ? m_pNativeReg->GetSettings() : nullptr;
        }
    } else if (handle >= kHandleGlobalBase) {
        val = m_pGlobalVals->GetValue(handle - kHandleGlobalBase);
    } else if (handle >= 0) {
        val = values ? values->GetValue(handle) : nullptr;
    }
    if (!val && error) error->Format("unknown variable '%s'", identifier ? identifier : "");
    return val;
}

CZuDV* CZuEngine::ResolveValueFieldPath(CZuDV* value, const CArrayEx<CString>& path, int32_t* index, bool writable)
{
    const int64_t steps = path.GetSize();
    if (!value || steps == 0) return value;
    CZuDV* v = nullptr;
    if (writable) {
        CZuValPath valPath;
        for (int64_t i = 0; i < steps; ++i)
            valPath.Add(path[i]);
        try {
            v = CZuDVRef(value, 0).FindByPath(valPath, ZU_FIND_FIRST | ZU_FIND_THROUGH_ANY);
        } catch (const CException&) {
            v = nullptr;
        }
    } else {
        v = Walk(value, path, steps);
    }
    if (v || !index || *index != ZU_INDEX_VALUE) return v;
    const int32_t n = DecimalStep(path[steps - 1]);
    if (n < 0) return nullptr;
    CZuDV* owner = Walk(value, path, steps - 1);
    if (!IsIndexableDV(Unwrapped(owner))) return nullptr;
    *index = n;
    return owner;
}

CZuDV* CZuEngine::GetInstanceVariable(const CZuSDLCompiledDefs* model, int32_t instanceNumber, const char* identifier)
{
    for (const auto& instance : m_instances) {
        if (!instance || instance->m_nNumber != instanceNumber) continue;
        return ResolveIdentifier(model, ZuGetInstanceValues(this, instance.get()), identifier, nullptr, nullptr,
                                 nullptr);
    }
    return nullptr;
}

CZuDTD* CZuEngine::ResolveTypeFieldPath(CZuDTD* dtd, CZuValPath& path, int32_t* index, const char* identifier,
                                        CString* error)
{
    if (!dtd) return nullptr;
    if (path.GetSize() == 0) return dtd;
    CZuDTDMembered* membered = dtd->AsMembered();
    const bool hasFields =
        (membered && membered->GetMbrCount() > 0) || dtd->AsSized() != nullptr || dtd->AsAny() != nullptr;
    if (!hasFields) {
        if (error)
            *error = CString("Identifier '") + identifier + "' does not have fields or can not be used with field path";
        return nullptr;
    }
    if (CZuDTD* found = ZuGetSubDTDByPath(dtd, path, ZU_TYPEPATH_NULL_ON_FAIL)) return found;
    const int32_t n = index ? DecimalStep(path[path.GetSize() - 1]) : -1;
    if (n >= 0) {
        CZuValPath shorter(path);
        shorter.RemoveAt(shorter.GetSize() - 1);
        CZuDTD* owner = shorter.GetSize() ? ZuGetSubDTDByPath(dtd, shorter, ZU_TYPEPATH_NULL_ON_FAIL) : dtd;
        if (owner) {
            if (!ZuIsIndexableDTD(owner)) {
                if (error) *error = "Field '" + shorter.ToStr() + "' is not indexable";
                return nullptr;
            }
            path.RemoveAt(path.GetSize() - 1);
            *index = n;
            return owner;
        }
    }
    if (error) *error = CString("Identifier '") + identifier + "' does not have field '" + path.ToStr() + "'";
    return nullptr;
}

CZuDTD* CZuEngineRecords::CUDVars::GetDTDByName(const char* name) const
{
    if (!name) return nullptr;
    if (::strcasecmp(name, "getTime") == 0) return ZuGetEngineClockDTD();
    if (::strcasecmp(name, "Settings") == 0) return GetNativeDTRegSample()->GetSettingsDTD();
    const int32_t i = Find(name);
    return i < 0 ? nullptr : GetAt(i).GetDTD();
}

template <class CVars> CZuDTD* CFormula::GetLValueDTD(const CVars& vars, CString* error, int32_t* indexOut) const
{
    CString name;
    CArrayEx<CString> names;
    int32_t index = ZU_INDEX_VALUE;
    if (!GetFieldRef(&name, &names, &index) || index == ZU_INDEX_LENGTH || index == ZU_INDEX_PRESENCE) return nullptr;
    if (indexOut) *indexOut = index;
    CZuDTD* dtd = vars.GetDTDByName(name.GetString());
    if (!dtd) {
        if (error) *error = "Unknown identifier: " + name;
        return nullptr;
    }
    CZuValPath path;
    for (int64_t i = 0; i < names.GetSize(); ++i)
        path.Add(names[i]);
    int32_t trailing = -1;
    CZuDTD* found =
        CZuEngine::ResolveTypeFieldPath(dtd, path, index < 0 ? &trailing : nullptr, name.GetString(), error);
    if (!found) return nullptr;
    if (trailing >= 0) {
        index = trailing;
        if (indexOut) *indexOut = index;
    }
    if (index < 0) return found;
    switch (found->Kind()) {
    case ZuDTDKind::octetStr:
    case ZuDTDKind::bitStr:
    case ZuDTDKind::objId: return CZuDTDInteger::Default();
    case ZuDTDKind::charStr: return CZuDTDCharStr::Default();
    case ZuDTDKind::array: {
        CZuDTD* element = found->AsArray() ? found->AsArray()->GetElementDTD() : nullptr;
        return element ? element : found;
    }
    default: return found;
    }
}
template CZuDTD* CFormula::GetLValueDTD<CZuEngineRecords::CUDVars>(const CZuEngineRecords::CUDVars&, CString*,
                                                                   int32_t*) const;
