// Record tables: field types, cells, record types, records and record sets with their row
// look-up.
#include "datatypes/records/IORecords.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/model/DVStrings.h"
#include "datatypes/paths/ValRef.h"
#include "foundation/containers/MapHash.h"
#include "platform/StringResources.h"

#include <cstdint>
#include <typeinfo>

namespace {

// A name given as a C string or as a string-resource identifier below 0x10000.
CZuIdentified ZuIdentFromName(const char* name)
{
    const auto raw = reinterpret_cast<uintptr_t>(name);
    if (name && raw < 0x10000) {
        const char* text = ZuFindStringResource(static_cast<UINT>(raw));
        return CZuIdentified(CString(text ? text : ""), CString(), CString(), CZuDocReference());
    }
    if (!name || !*name) return CZuIdentified();
    return CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
}

bool ZuIsUndefinedUnion(const CZuDV* val)
{
    const auto* u = ZuAsUnionDV(val);
    return u && u->GetChosen() < 0 && !u->GetChosenVal();
}

bool ZuIsUndefinedScalar(const CZuDV* val)
{
    if (const auto* i = ZuAsIntegerDV(val)) return i->IsUndefined();
    if (const auto* b = ZuAsBooleanDV(val)) return b->IsUndefined();
    return false;
}

// Equality that counts an undefined value as unequal instead of raising.
bool ZuSafeEqual(const CZuDV* a, const CZuDV* b)
{
    if (!a || !b) return a == b;
    try {
        return a->IsEqualTo(b, 0x3) != FALSE;
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() == ZU_ERR_UNDEFINED_VALUE) return false;
        throw;
    }
}

} // namespace

// Field types.

CZuIOCFTType* CZuIOCFTType::Default()
{
    static CZuIOCFTType* s_default = [] {
        auto* t = new CZuIOCFTType;
        ZuAutoDelete(t);
        return t;
    }();
    return s_default;
}

BOOL CZuIOCFTType::ConformDefault(CZuDV* val)
{
    auto* u = ZuAsUnionDV(val);
    if (!u || !u->GetUnionDTD()->IsExtensible()) return FALSE;
    CZuDV* ext = ZuGetExtVal(u, TRUE);
    if (auto* any = ZuAsAnyDV(ext); any && any->GetDTD() == CZuDTD::GetDefaultPlaceHolderShared()) {
        CZuDV* held = any->GetContained();
        if (!held || held->GetDTD() == CZuDTD::GetDefaultPlaceHolderShared() || !held->GetDTD()->AsOctetStr())
            held = ZuAnySelectAlt(any, CZuDTDOctetStr::Default());
        if (auto* octets = ZuAsOctetStrDV(held); octets && octets->GetLengthInBytes() == 0) octets->SetSize(1);
    }
    return TRUE;
}

std::unique_ptr<CZuDV> CZuIOCFTType::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    auto cell = std::make_unique<CZuIOCFVType>(nullptr, "");
    cell->SetParent(parent, idx);
    cell->AddFlags(creationFlags & ~ZU_DV_NOT_STORED);
    return cell;
}

BOOL CZuIOCFTType::IsCompatibleWith(const CZuDTD* other) const
{
    return other && dynamic_cast<const CZuIOCFTType*>(other) != nullptr;
}

std::unique_ptr<CZuDTD> CZuIOCFTType::Clone(BOOL) const
{
    return std::make_unique<CZuIOCFTType>(*this);
}

CZuIOCFTFixedTypeValue* CZuIOCFTFixedTypeValue::Default()
{
    static CZuIOCFTFixedTypeValue* s_default = [] {
        auto* t = new CZuIOCFTFixedTypeValue;
        ZuAutoDelete(t);
        return t;
    }();
    return s_default;
}

std::unique_ptr<CZuDV> CZuIOCFTFixedTypeValue::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    auto cell = std::make_unique<CZuIOCFVFixedTypeValue>(nullptr, 0);
    cell->SetParent(parent, idx);
    cell->AddFlags(creationFlags & ~ZU_DV_NOT_STORED);
    return cell;
}

BOOL CZuIOCFTFixedTypeValue::IsCompatibleWith(const CZuDTD* other) const
{
    return other && dynamic_cast<const CZuIOCFTFixedTypeValue*>(other) != nullptr;
}

std::unique_ptr<CZuDTD> CZuIOCFTFixedTypeValue::Clone(BOOL) const
{
    return std::make_unique<CZuIOCFTFixedTypeValue>(*this);
}

// Type cells.

CZuIOCFVType::CZuIOCFVType(CZuDTD* typeHeld, const CZuIdentified& ident)
    : CZuIOCFV(CZuIOCFTType::Default(), 0, nullptr, -1), CZuIdentified(ident), m_pTypeHeld(typeHeld)
{
}

CZuIOCFVType::CZuIOCFVType(CZuDTD* typeHeld, const char* name)
    : CZuIOCFV(CZuIOCFTType::Default(), 0, nullptr, -1), CZuIdentified(ZuIdentFromName(name)), m_pTypeHeld(typeHeld)
{
}

void CZuIOCFVType::CopyValFrom(const CZuDV* src, DWORD)
{
    const auto* s = dynamic_cast<const CZuIOCFVType*>(src);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    m_pTypeHeld = s->m_pTypeHeld;
    static_cast<CZuIdentified&>(*this) = *s;
}

BOOL CZuIOCFVType::IsEqualTo(const CZuDV* other, DWORD) const
{
    const auto* o = dynamic_cast<const CZuIOCFVType*>(other);
    return o && o->m_pTypeHeld == m_pTypeHeld && ZuVBizeIdEqual(o->GetIdText(), GetIdText());
}

// The hash of the held descriptor's address (cells of one type hash alike).
uint64_t CZuIOCFVType::GetHash() const
{
    return ZuHashInt32(static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_pTypeHeld))));
}

BOOL CZuIOCFVType::MatchesVal(const CZuDV* val) const
{
    const auto* u = ZuAsUnionDV(val);
    if (!u || u->GetChosen() < 0) return FALSE;
    const CZuDTDMembered* dtd = u->GetMemberedDTD();
    if (u->GetChosen() >= dtd->GetMbrCount()) return FALSE;
    return ZuVBizeIdEqual(dtd->GetMbr(u->GetChosen()).GetId(), GetIdText());
}

void CZuIOCFVType::AssignTo(CZuDV* val) const
{
    auto* u = ZuAsUnionDV(val);
    if (!u) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    const int32_t alt = u->GetMemberedDTD()->GetMbrIdxByName(GetIdText());
    if (alt < 0) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    if (u->GetChosen() != alt || !u->GetChosenVal()) u->SelectAlt(alt, u->GetFlags() & ZU_DV_CHILD_FLAGS);
}

// Fixed-value cells.

CZuIOCFVFixedTypeValue::CZuIOCFVFixedTypeValue(std::unique_ptr<CZuDV> value, int32_t anyValue)
    : CZuIOCFV(CZuIOCFTFixedTypeValue::Default(), 0, nullptr, -1), m_pVal(std::move(value)), m_nAnyValue(anyValue)
{
}

void CZuIOCFVFixedTypeValue::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    const auto* s = dynamic_cast<const CZuIOCFVFixedTypeValue*>(src);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    m_nAnyValue = s->m_nAnyValue;
    m_pVal = s->m_pVal ? s->m_pVal->Clone(0, copyFlags) : nullptr;
}

BOOL CZuIOCFVFixedTypeValue::IsEqualTo(const CZuDV* other, DWORD) const
{
    const auto* o = dynamic_cast<const CZuIOCFVFixedTypeValue*>(other);
    return o && o->m_nAnyValue == m_nAnyValue && ZuSafeEqual(m_pVal.get(), o->m_pVal.get());
}

uint64_t CZuIOCFVFixedTypeValue::GetHash() const
{
    return m_pVal ? m_pVal->GetHash() : 0;
}

BOOL CZuIOCFVFixedTypeValue::MatchesVal(const CZuDV* val) const
{
    if (m_nAnyValue) return TRUE;
    if (!val || !m_pVal) return !val && !m_pVal;
    return ZuSafeEqual(m_pVal.get(), val);
}

void CZuIOCFVFixedTypeValue::AssignTo(CZuDV* val) const
{
    if (val && m_pVal) val->Assign(m_pVal.get());
}

// Record types.

CZuIOClass::CZuIOClass(const CZuIdentified& ident) : CZuDTDStruct(TRUE), CZuIdentified(ident) {}

std::unique_ptr<CZuDTD> CZuIOClass::Clone(BOOL deep) const
{
    auto copy = std::make_unique<CZuIOClass>(*this);
    if (deep) CZuDTD::CloneSubDTDs(copy.get());
    return copy;
}

std::unique_ptr<CZuDTDOpen> CZuIOClass::NewOpenTypeDTD() const
{
    return std::make_unique<CZuDTDOpen>();
}

void CZuIOClass::AddField(const CZuIdentified& ident, CZuIOCFT* fieldType, int32_t optional, int32_t keyColumn)
{
    InsertMbr(CMbr(ident, fieldType, optional ? ZU_MBR_OPTIONAL : ZU_MBR_MANDATORY), GetMbrCount());
    CFTDescr d;
    d.nKeyColumn = keyColumn;
    m_fieldDescrs.Add(d);
}

CZuIOCFT* CZuIOClass::GetFieldType(int32_t field) const
{
    if (field < 0 || field >= GetMbrCount()) return nullptr;
    return dynamic_cast<CZuIOCFT*>(GetMbr(field).pDTD);
}

std::unique_ptr<CZuDTD> CZuIOClass::MakeFieldRefDTD(const char* fieldName) const
{
    const int32_t field = GetMbrIdxByName(fieldName);
    CZuIOCFT* type = GetFieldType(field);
    if (!type) return nullptr;
    std::unique_ptr<CZuDTD> ref;
    if (CZuIOCFTFixedTypeValue* fixed = type->AsIOCFTFixedTypeValue()) {
        if (!fixed->GetFixedType()) return nullptr;
        ref = fixed->GetFixedType()->Clone(FALSE);
    } else {
        ref = NewOpenTypeDTD();
    }
    ref->GetNewSet();
    for (int32_t i = ref->GetCount() - 1; i >= 0; --i) {
        CZuDC* set = ref->GetAt(i);
        if (CZuDCTable* table = set ? set->AsTable() : nullptr) {
            table->SetTableBinding(const_cast<CZuIOClass*>(this), field);
            break;
        }
    }
    return ref;
}

// Records.

CZuIO::CZuIO(CZuIOClass* cls, const CZuIdentified& ident)
    : CZuDVStruct(cls, ZU_DV_MBR_DEFAULTS, nullptr, -1), CZuIdentified(ident), m_pIOClass(cls)
{
}

CZuIO::CZuIO(CZuIOClass* cls, const char* name)
    : CZuDVStruct(cls, ZU_DV_MBR_DEFAULTS, nullptr, -1), CZuIdentified(ZuIdentFromName(name)), m_pIOClass(cls)
{
}

CZuIOCFV* CZuIO::GetCell(int32_t field) const
{
    if (field < 0 || field >= GetMbrPlaceCount()) return nullptr;
    CZuDV* val = GetMbrPlace(field);
    // The two cell classes of this layer are told by their exact class, without the cross cast
    // (row look-ups ask for cells of every row they compare); any other class is cast.
    if (val) {
        const std::type_info& type = typeid(*val);
        if (&type == &typeid(CZuIOCFVFixedTypeValue)) return static_cast<CZuIOCFVFixedTypeValue*>(val);
        if (&type == &typeid(CZuIOCFVType)) return static_cast<CZuIOCFVType*>(val);
    }
    return dynamic_cast<CZuIOCFV*>(val);
}

void CZuIO::SetCell(int32_t field, std::unique_ptr<CZuIOCFV> cell)
{
    if (field < 0 || field >= GetMbrPlaceCount()) AfxThrowInvalidArgException();
    if (cell) cell->SetParent(this, field);
    MbrPlaces()[field] = std::move(cell);
}

// Record sets.

namespace {

CZuDTDArray* ZuMakeSetDTD(CZuIOClass* cls)
{
    auto* dtd = new CZuDTDArray(cls, TRUE);
    ZuAutoDelete(dtd);
    return dtd;
}

} // namespace

CZuIOSet::CZuIOSet(CZuIOClass* cls, const char* name)
    : CZuDVArray(ZuMakeSetDTD(cls), ZU_DV_MBR_DEFAULTS, nullptr, -1), CZuIdentified(ZuIdentFromName(name)),
      m_pIOClass(cls), m_pSetDTD(static_cast<CZuDTDArray*>(GetDTD()->AsArray()))
{
    m_columns.resize(static_cast<size_t>(cls->GetMbrCount()));
}

CZuIO* CZuIOSet::GetRow(int32_t row) const
{
    if (row < 0 || row >= GetSize()) ZuThrowDispError(DISP_E_BADINDEX);
    return static_cast<CZuIO*>(m_elements[row].get());
}

const CZuDV* CZuIOSet::KeyOf(const CZuIOCFV* cell)
{
    // A cell of the exact fixed-value or type class is told without the cross cast.
    if (cell && &typeid(*cell) == &typeid(CZuIOCFVFixedTypeValue))
        return static_cast<const CZuIOCFVFixedTypeValue*>(cell)->GetVal();
    if (cell && &typeid(*cell) == &typeid(CZuIOCFVType)) return cell;
    if (const auto* f = dynamic_cast<const CZuIOCFVFixedTypeValue*>(cell)) return f->GetVal();
    return cell;
}

void CZuIOSet::AddRecord(std::unique_ptr<CZuIO> record)
{
    if (!record || !record->GetDTD()->IsCompatibleWith(m_pIOClass)) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    const int32_t n = GetSize();
    if (m_columns.size() < static_cast<size_t>(m_pIOClass->GetMbrCount()))
        m_columns.resize(static_cast<size_t>(m_pIOClass->GetMbrCount()));
    for (int32_t i = 0; i < m_pIOClass->GetFieldCount(); ++i) {
        if (!m_pIOClass->IsKeyColumn(i)) continue;
        const CZuIOCFV* cell = record->GetCell(i);
        const CZuDV* key = cell ? KeyOf(cell) : nullptr;
        if (!key || ZuIsUndefinedScalar(key)) continue;
        auto& index = m_columns[static_cast<size_t>(i)].pIndex;
        if (!index) {
            index = std::make_unique<std::unordered_multimap<uint64_t, int32_t>>();
            index->reserve(17);
        }
        const uint64_t h = key->GetHash();
        // A later row with an equal key replaces the earlier mapping.
        auto range = index->equal_range(h);
        bool replaced = false;
        for (auto it = range.first; it != range.second; ++it) {
            const CZuIOCFV* other = GetRow(it->second)->GetCell(i);
            if (other && ZuSafeEqual(KeyOf(other), key)) {
                it->second = n;
                replaced = true;
                break;
            }
        }
        if (!replaced) index->emplace(h, n);
    }
    record->SetParent(this, n);
    m_elements.Add(std::move(record));
}

void CZuIOSet::AddExtMarker(const CZuIdentified& ident)
{
    if (!m_pExt) {
        auto rec = std::make_unique<CZuExtRecord>();
        rec->ident = ident;
        rec->firstMarker = GetSize();
        rec->secondMarker = -1;
        m_pExt = std::move(rec);
        return;
    }
    m_pExt->secondMarker = GetSize();
}

int32_t CZuIOSet::FindByIndex(int32_t column, const CZuDV* val, int32_t firstRow) const
{
    if (ZuIsUndefinedUnion(val) || ZuIsUndefinedScalar(val)) return -1;
    const auto& index = m_columns[static_cast<size_t>(column)].pIndex;
    if (!index) return -1;
    auto range = index->equal_range(val->GetHash());
    for (auto it = range.first; it != range.second; ++it) {
        const CZuIOCFV* cell = GetRow(it->second)->GetCell(column);
        if (cell && ZuSafeEqual(KeyOf(cell), val)) return it->second >= firstRow ? it->second : -1;
    }
    return -1;
}

int32_t CZuIOSet::FindRow(const int32_t* columns, const CZuDV* const* vals, int32_t count, int32_t firstRow) const
{
    if (firstRow < 0) firstRow = 0;
    if (count == 1 && columns[0] >= 0 && static_cast<size_t>(columns[0]) < m_columns.size() &&
        m_pIOClass->IsKeyColumn(columns[0]))
        return FindByIndex(columns[0], vals[0], firstRow);
    for (int32_t row = firstRow; row < GetSize(); ++row) {
        const CZuIO* rec = GetRow(row);
        bool all = true;
        for (int32_t k = 0; k < count && all; ++k) {
            const CZuIOCFV* cell = rec->GetCell(columns[k]);
            all = cell && cell->MatchesVal(vals[k]);
        }
        if (all) return row;
    }
    return -1;
}

CZuIO* CZuIOSet::FindRowByKey(int32_t column, const CZuDV* val) const
{
    const int32_t row = FindRow(&column, &val, 1, 0);
    return row < 0 ? nullptr : GetRow(row);
}
