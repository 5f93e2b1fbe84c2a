#include "stack/pdutypes/RegTypeConds.h"

#include "datatypes/datatypes.h"
#include "stack/provider/ValueCopies.h"

bool CZuDCRegTypeAndSubValConds::SamePath(const CZuValPath& a, const CZuValPath& b)
{
    if (a.GetSize() != b.GetSize()) return false;
    for (int64_t i = 0; i < a.GetSize(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

BOOL CZuDCRegTypeAndSubValConds::Check(const CZuDV* val, DWORD) const
{
    try {
        if (!val || !m_type.Matches(val->GetDTD())) return FALSE;
        for (const CZuDCSubValCond& c : *this) {
            const CZuDV* field = CZuDVRef(val, 1).FindByPathReadOnly(c.path);
            if (!field) return FALSE;
            std::unique_ptr<CZuDV> expected = ZuNewDV(field->GetDTD(), 0);
            if (!expected->SetValueFromText(c.text, nullptr, TRUE)) return FALSE;
            if (!expected->IsEqualTo(field, 0)) return FALSE;
        }
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    }
}

CZuDV* CZuDCRegTypeAndSubValConds::ApplyCond(CZuDV* val, int32_t index) const
{
    if (!val || index < 0 || index >= GetSize()) return nullptr;
    const CZuDCSubValCond& c = GetData()[index];
    try {
        CZuDV* field = CZuDVRef(val, 0).FindByPath(c.path, ZU_FIND_FIRST);
        if (field && field->SetValueFromText(c.text, nullptr, TRUE)) return field;
    } catch (const CException&) {
    }
    return nullptr;
}

BOOL CZuDCRegTypeAndSubValConds::Apply(CZuDV* val) const
{
    BOOL all = TRUE;
    for (int32_t i = 0; i < GetSize(); ++i)
        if (!ApplyCond(val, i)) all = FALSE;
    return all;
}

void CZuDCRegTypeAndSubValConds::AddCond(const CZuValPath& path, const char* text, int32_t index)
{
    CZuDCSubValCond c{path, text};
    InsertConds(index < 0 ? static_cast<int32_t>(GetSize()) : index, c, 1);
}

void CZuDCRegTypeAndSubValConds::InsertConds(int32_t index, const CZuDCSubValCond& cond, int32_t count)
{
    if (index < 0 || count <= 0) AfxThrowInvalidArgException();
    if (index >= GetSize()) {
        SetSize(index + count);
        for (int32_t i = index; i < index + count; ++i)
            GetData()[i] = cond;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        InsertAt(index, cond);
}

void CZuDCRegTypeAndSubValConds::RemoveConds(int32_t index, int32_t count)
{
    if (index < 0 || count < 0 || index + count > GetSize()) AfxThrowInvalidArgException();
    RemoveAt(index, count);
}

BOOL CZuDCRegTypeAndSubValConds::HasCondOnPath(const CZuValPath& path) const
{
    for (const CZuDCSubValCond& c : *this)
        if (SamePath(c.path, path)) return TRUE;
    return FALSE;
}

void CZuDCRegTypeAndSubValConds::RemoveCond(CZuDV* val, const CZuValPath& path)
{
    if (val)
        if (CZuDV* field = CZuDVRef(val, 1).FindByPathReadOnly(path)) {
            std::unique_ptr<CZuDV> fresh = ZuNewDV(field->GetDTD(), 0);
            field->CopyFrom(fresh.get(), 1);
        }
    for (int32_t i = 0; i < GetSize(); ++i)
        if (SamePath(GetData()[i].path, path)) {
            RemoveAt(i, 1);
            return;
        }
}

void CZuDCRegTypeAndSubValConds::RefreshCondTexts(const CZuDV* val, BOOL remove)
{
    for (int32_t i = 0; i < GetSize();) {
        const CZuDV* field = val ? CZuDVRef(val, 1).FindByPathReadOnly(GetData()[i].path) : nullptr;
        if (field) {
            GetData()[i].text = field->GetText();
            ++i;
        } else if (remove) {
            RemoveAt(i, 1);
        } else {
            ++i;
        }
    }
}

CString CZuDCRegTypeAndSubValConds::GetCondValueText(int32_t index) const
{
    if (index < 0 || index >= GetSize()) return CString();
    const CZuDCSubValCond& c = GetData()[index];
    CString result = c.text;
    try {
        if (const CZuDTD* dtd = m_type.GetDTD()) {
            std::unique_ptr<CZuDV> fresh = ZuNewDV(dtd, 0);
            Apply(fresh.get());
            if (CZuDV* field = CZuDVRef(fresh.get(), 0).FindByPath(c.path, ZU_FIND_FIRST)) field->ToStr(result, 32);
            return result;
        }
        if (const CZuPCO* pco = m_type.GetPCO())
            for (const CZuPCO::CRegisteredType* rt : pco->GetRegisteredTypes()) {
                if (!rt->GetType()) continue;
                std::unique_ptr<CZuDV> fresh = ZuNewDV(rt->GetType(), 0);
                Apply(fresh.get());
                if (CZuDV* field = ApplyCond(fresh.get(), index)) {
                    field->ToStr(result, 32);
                    return result;
                }
            }
    } catch (const CException&) {
    }
    return result;
}

CString CZuDCRegTypeAndSubValConds::FormatCond(int32_t index, BOOL withValue) const
{
    if (index < 0 || index >= GetSize()) return CString();
    CString text = GetData()[index].path.ToStr();
    if (withValue) text += " = " + GetCondValueText(index);
    return text;
}

CString CZuDCRegTypeAndSubValConds::FormatConds(const char* separator, BOOL withValues) const
{
    CString text;
    for (int32_t i = 0; i < GetSize(); ++i) {
        if (i > 0) text += separator;
        text += FormatCond(i, withValues);
    }
    return text;
}

void CZuDCRegTypeAndSubValConds::Describe(CZuFormattedList& out) const
{
    out.Add(CZuFormatted(FormatConds(", ", TRUE)));
}
