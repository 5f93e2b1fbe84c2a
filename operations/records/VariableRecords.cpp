#include "operations/records/VariableRecords.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/paths/ValRef.h"
#include "foundation/errors/ArchiveException.h"
#include "foundation/script/ScriptIds.h"
#include "foundation/text/StringHelpers.h"
#include "operations/records/RecordArchive.h"
#include "stack/provider/ValueCopies.h"

namespace {

constexpr BYTE kVarVersion = 8;
constexpr DWORD kCreateDefault = 16;

// The stack model's value record, read as the variable's type.
void StackValueRecord(CArchive& ar, std::unique_ptr<CZuDV>& slot, const CZuDTD* type)
{
    SerializeDV(slot, ar, 0, 0, type);
}

ZuVarValueArchiveFn& ValueArchive()
{
    static ZuVarValueArchiveFn fn = &StackValueRecord;
    return fn;
}

void SerializeValue(CArchive& ar, std::unique_ptr<CZuDV>& slot, const CZuDTD* type)
{
    ValueArchive()(ar, slot, type);
}

bool IsPrimitive(const CZuDTD* dtd)
{
    return dtd && dtd->IsPrimitive();
}

// The type of the any-type descriptor's list whose kind name is the name (as script
// identifiers, any letter case); the any type itself for its own name; else null.
CZuDTD* FindTypeByKindName(const CString& name)
{
    CZuDTDAny* any = CZuDTDAny::Default();
    const CString wanted = ZuVBizeId(name);
    for (CZuDTD* dtd : any->GetRegisteredDTDs())
        if (dtd && ZuVBizeId(dtd->GetKindName()).CompareNoCase(wanted) == 0) return dtd;
    if (name.CompareNoCase(any->GetKindName()) == 0) return any;
    return nullptr;
}

// An old comma-separated initial text of an array of a primitive element type.
void SetArrayFromList(CZuUDVar& var, const CZuDTDArray* type, const CString& text)
{
    std::unique_ptr<CZuDV> val = type->CreateDV(0, nullptr, -1);
    auto* arr = dynamic_cast<CZuDVArray*>(val.get());
    if (!arr) {
        var.m_pVal.reset();
        return;
    }
    CArrayEx<CString> items;
    ZuSplitStr(text, items, ",", TRUE, FALSE);
    for (CString item : items) {
        const int n = item.GetLength();
        if (n >= 2 && ((item[0] == '"' && item[n - 1] == '"') || (item[0] == '\'' && item[n - 1] == '\'')))
            item = item.Mid(1, n - 2);
        arr->SetSize(arr->GetSize() + 1);
        CZuDV* elem = arr->GetElement(arr->GetSize() - 1);
        if (!elem || !elem->SetValueFromText(item, nullptr, TRUE)) {
            var.m_pVal.reset();
            return;
        }
    }
    var.m_pVal = std::move(val);
}

} // namespace

void ZuSetVarValueArchive(ZuVarValueArchiveFn fn)
{
    ValueArchive() = fn ? fn : &StackValueRecord;
}

CZuDTD* ZuVarGetDTD(const CZuUDVar& var)
{
    return var.GetDTD();
}

int32_t ZuVarGetScope(const CZuUDVar& var)
{
    if (var.m_dwFlags & CZuUDVar::flagReadOnly) return 2;
    return (var.m_dwFlags & CZuUDVar::flagGlobal) ? 1 : 0;
}

void ZuVarSetScope(CZuUDVar& var, int32_t scope)
{
    var.m_dwFlags &= ~(CZuUDVar::flagGlobal | CZuUDVar::flagReadOnly);
    if (scope == 1) var.m_dwFlags |= CZuUDVar::flagGlobal;
    if (scope == 2) {
        var.m_dwFlags |= CZuUDVar::flagGlobal | CZuUDVar::flagReadOnly;
        if (!var.m_pVal) ZuVarSetInitialValueFromText(var, 1, nullptr);
    }
}

void ZuVarSetInitialValue(CZuUDVar& var, const CZuDV* value)
{
    if (!value) {
        var.m_pVal.reset();
        return;
    }
    if (var.m_pVal && var.m_pVal->GetDTD() == value->GetDTD()) {
        var.m_pVal->CopyFrom(value, 1);
        return;
    }
    var.m_pVal = ZuCloneDV(value, 0);
}

int32_t ZuVarSetInitialValueFromText(CZuUDVar& var, int32_t enable, const char* text)
{
    if (!enable) {
        var.m_pVal.reset();
        return 1;
    }
    const CZuDTD* type = ZuVarGetDTD(var);
    if (IsPrimitive(type)) {
        std::unique_ptr<CZuDV> val = type->CreateDV(text ? 0 : kCreateDefault, nullptr, -1);
        if (val && (!text || val->SetValueFromText(text, nullptr, TRUE))) {
            ZuVarSetInitialValue(var, val.get());
            return 1;
        }
    }
    var.m_pVal.reset();
    return 0;
}

void ZuVarSetType(CZuUDVar& var, int32_t keepNoInitial, CZuDTD* type)
{
    var.m_pDTD = type;
    var.m_likeType = CZuGnrlzdPDUType();
    var.m_pVal2.reset();
    var.m_likePath = CZuValPath();
    const bool isDefault = type == CZuDTDInteger::Default() || type == CZuDTDCharStr::Default();
    const bool keep = (IsPrimitive(type) && var.m_pVal) || (!keepNoInitial && isDefault);
    if (!keep || !type) {
        var.m_pVal.reset();
        return;
    }
    std::unique_ptr<CZuDV> val = type->CreateDV(kCreateDefault, nullptr, -1);
    if (!val) {
        var.m_pVal.reset();
        return;
    }
    if (var.m_pVal && var.m_pVal->GetDTD() && var.m_pVal->GetDTD()->IsCompatibleWith(type))
        val->CopyFrom(var.m_pVal.get(), 1);
    var.m_pVal = std::move(val);
}

void ZuVarDeclareLikeField(CZuUDVar& var, const CZuDV* field)
{
    if (!field) return;
    var.m_pDTD = nullptr;
    const CZuDV* root = field->GetRoot();
    if (!root) root = field;
    var.m_likeType = CZuGnrlzdPDUType(root->GetDTD());
    var.m_pVal2 = ZuCloneDV(root, 0);
    CZuValPath abs;
    CZuDVRef(field, 1).GetAbsPath(abs);
    CZuValPath path;
    for (const CString& m : abs) {
        uint64_t u = 0;
        path.Add(ZuParseUInt(m, u) ? CString("0") : m);
    }
    var.m_likePath = path;
    const CZuDTD* type = ZuVarGetDTD(var);
    if (!type) {
        var.m_pVal.reset();
    } else if (var.m_pVal && !(var.m_pVal->GetDTD() && var.m_pVal->GetDTD()->IsCompatibleWith(type))) {
        var.m_pVal.reset();
    }
}

// ---- Archives ----

void ZuSerializeDefSrc(CArchive& ar, CZuSDLDefSrc& src)
{
    ZuSerializeVersion(ar, 1);
    if (ar.IsStoring())
        ar << src.m_nValue;
    else
        ar >> src.m_nValue;
}

void ZuSerializeTextInclude(CArchive& ar, CZuTextInclude& incl)
{
    if (ar.IsStoring())
        ar << incl.strFile << incl.strParser;
    else
        ar >> incl.strFile >> incl.strParser;
}

void ZuSerializeTextIncludesGroup(CArchive& ar, CZuEngineRecords::CTextIncludesGroupCompiled& group)
{
    ZuSerializeVersion(ar, 1);
    ZuSerializeCounted(ar, group.m_includes, &ZuSerializeTextInclude);
    if (ar.IsStoring())
        ar << group.m_nValue << group.m_nValue2;
    else
        ar >> group.m_nValue >> group.m_nValue2;
}

void ZuSerializeTextIncludes(CArchive& ar, CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& groups)
{
    ZuSerializeCounted(ar, groups, &ZuSerializeTextIncludesGroup);
}

namespace {

void StoreUDVar(CArchive& ar, CZuUDVar& var)
{
    ar << kVarVersion;
    ar << static_cast<BYTE>(var.m_dwFlags & 0xFF);
    ar << var.m_ident.GetId() << CString(var.m_ident.GetDescription());
    if (var.m_pDTD == CZuDTDInteger::Default()) {
        ar << BYTE{0};
    } else if (var.m_pDTD == CZuDTDCharStr::Default()) {
        ar << BYTE{1};
    } else if (var.m_pDTD == CZuDTDOctetStr::Default()) {
        ar << BYTE{2};
    } else {
        ar << BYTE{255} << (var.m_pDTD ? var.m_pDTD->GetKindName() : CString());
    }
    if (!var.m_pDTD) {
        ZuSerializeGnrlzdPDUType(ar, var.m_likeType, FALSE);
        ZuSerializePathMembers(ar, var.m_likePath);
        ar << BYTE{var.m_pVal2 ? BYTE{1} : BYTE{0}};
        if (var.m_pVal2) SerializeValue(ar, var.m_pVal2, var.m_likeType.GetDTD());
    }
    const CZuDTD* type = ZuVarGetDTD(var);
    if (!var.m_pVal) {
        ar << BYTE{0};
    } else if (IsPrimitive(type)) {
        ar << BYTE{1} << var.m_pVal->GetText();
    } else if (!var.m_pDTD) {
        // The whole PDU value with the initial value copied into its field.
        const CZuDTD* pduType = var.m_likeType.GetDTD();
        std::unique_ptr<CZuDV> whole = !pduType      ? nullptr
                                       : var.m_pVal2 ? ZuCloneDV(var.m_pVal2.get(), 0)
                                                     : pduType->CreateDV(kCreateDefault, nullptr, -1);
        if (!whole) {
            ar << BYTE{0}; // no PDU type to carry it
        } else {
            CZuDV* target = CZuDVRef(whole.get()).FindByPath(var.m_likePath, 0);
            if (target && target->GetDTD() && target->GetDTD()->IsCompatibleWith(var.m_pVal->GetDTD()))
                target->CopyFrom(var.m_pVal.get(), 1);
            ar << BYTE{1};
            SerializeValue(ar, whole, pduType);
        }
    } else {
        ar << BYTE{1}; // a non-primitive own type: nothing follows
    }
    ar << var.m_nOrigin;
    ZuSerializeDefSrc(ar, var.m_defSrc);
    ZuSerializeCounted(ar, var.m_indices, [](CArchive& a, int& v) { a << static_cast<int32_t>(v); });
    ZuSerializeCounted(ar, var.m_defSrcs, &ZuSerializeDefSrc);
}

void LoadUDVar(CArchive& ar, CZuUDVar& var)
{
    const BYTE version = ZuSerializeVersion(ar, kVarVersion);
    var = CZuUDVar();
    var.m_pDTD = nullptr; // decided by the record
    if (version <= 5) {
        uint32_t flags = 0;
        ar >> flags;
        var.m_dwFlags = flags;
    } else {
        BYTE flags = 0;
        ar >> flags;
        var.m_dwFlags = flags;
    }
    CString name, descr;
    ar >> name >> descr;
    var.m_ident = CZuIdentified(name, CString(), descr, CZuDocReference());

    CString kindName;
    bool declaredLike = false;
    if (version <= 5) {
        ar >> kindName;
    } else {
        BYTE code = 0;
        ar >> code;
        switch (code) {
        case 0: var.m_pDTD = CZuDTDInteger::Default(); break;
        case 1: var.m_pDTD = CZuDTDCharStr::Default(); break;
        case 2: var.m_pDTD = CZuDTDOctetStr::Default(); break;
        case 255: ar >> kindName; break;
        default: throw CZuArchiveException(CZuArchiveException::obsoleteFormat, ar.m_strFileName);
        }
    }
    // An empty kind name (code 255 or an older record) marks a variable declared like a PDU
    // field. A type name that this program does not know leaves the variable without a type;
    // it is not read as one declared like a PDU field (none was written).
    if (!var.m_pDTD) {
        if (kindName.IsEmpty())
            declaredLike = true;
        else
            var.m_pDTD = FindTypeByKindName(kindName);
    }
    if (declaredLike) {
        ZuSerializeGnrlzdPDUType(ar, var.m_likeType, TRUE);
        ZuSerializePathMembers(ar, var.m_likePath);
        if (version >= 8) {
            BYTE hasValue = 0;
            ar >> hasValue;
            if (hasValue) SerializeValue(ar, var.m_pVal2, var.m_likeType.GetDTD());
        }
    }
    const CZuDTD* type = ZuVarGetDTD(var);
    if (version <= 6) {
        CString text;
        ar >> text;
        const auto* arrType = type ? dynamic_cast<const CZuDTDArray*>(type) : nullptr;
        if (text.IsEmpty()) {
            var.m_pVal.reset();
        } else if (arrType && !arrType->IsPrimitive() && IsPrimitive(arrType->GetElementDTD())) {
            SetArrayFromList(var, arrType, text);
        } else {
            ZuVarSetInitialValueFromText(var, 1, text);
        }
    } else {
        BYTE has = 0;
        ar >> has;
        if (has) {
            if (IsPrimitive(type)) {
                CString text;
                ar >> text;
                ZuVarSetInitialValueFromText(var, 1, text);
            } else if (declaredLike) {
                std::unique_ptr<CZuDV> whole;
                SerializeValue(ar, whole, var.m_likeType.GetDTD());
                CZuDV* field = whole ? CZuDVRef(whole.get()).FindByPath(var.m_likePath, 0) : nullptr;
                if (field) ZuVarSetInitialValue(var, field);
            } else if (!type) {
                // Without its type the initial value's record cannot be delimited.
                throw CZuArchiveException(CZuArchiveException::obsoleteFormat, ar.m_strFileName, CString(), kindName);
            }
        }
    }
    var.m_nOrigin = -1;
    if (version >= 2) ar >> var.m_nOrigin;
    var.m_defSrc = CZuSDLDefSrc();
    if (version >= 4) {
        ZuSerializeDefSrc(ar, var.m_defSrc);
    } else if (version == 3) {
        CString dropped;
        ar >> dropped;
    }
    if (version >= 5) {
        ZuSerializeCounted(ar, var.m_indices, [](CArchive& a, int& v) {
            int32_t x = 0;
            a >> x;
            v = x;
        });
        ZuSerializeCounted(ar, var.m_defSrcs, &ZuSerializeDefSrc);
    }
}

} // namespace

void ZuSerializeUDVar(CArchive& ar, CZuUDVar& var)
{
    if (ar.IsStoring())
        StoreUDVar(ar, var);
    else
        LoadUDVar(ar, var);
}

void ZuSerializeUDVars(CArchive& ar, CZuEngineRecords::CUDVars& vars)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(vars.GetCount()));
        for (int32_t i = 0; i < vars.GetCount(); ++i)
            ZuSerializeUDVar(ar, vars.GetAt(i));
        return;
    }
    vars.RemoveAll();
    const ULONGLONG count = ar.ReadCount();
    // Every variable record takes at least one byte: a count beyond what is left is a damaged
    // archive, never a reason to allocate.
    ar.EnsureRemaining(count);
    for (ULONGLONG i = 0; i < count; ++i) {
        CZuUDVar var;
        ZuSerializeUDVar(ar, var);
        vars.Add(var);
    }
}
