// Named values from the key columns of record tables: a code that a table row carries is shown
// with the name of its row; an open type gains one alternative per type that a type column
// holds.
#include "datatypes/definition/TableColumns.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/checking/SetVisitor.h"
#include "datatypes/records/IORecords.h"

namespace {

// Whether a character-string descriptor already permits the value as a single value.
bool IsCharStrSingleVal(const CZuDTD* dtd, const CZuDV* val)
{
    const CZuDTDCharStr* cs = dtd ? dtd->AsCharStr() : nullptr;
    if (!cs) return false;
    for (int32_t i = 0; i < cs->GetSetCount(); ++i) {
        const CZuDCCharStr* set = cs->GetSetAt(i);
        for (int32_t k = 0; k < set->GetValCount(); ++k)
            if (set->GetValAt(k) && set->GetValAt(k)->IsEqualTo(val, 0x3)) return true;
    }
    return false;
}

// A copy of the value that the descriptor takes over as a named value.
void AddNamed(CZuDTD* dtd, const CZuDV* val, const CZuIdentified& ident)
{
    std::unique_ptr<CZuDV> copy = dtd->CreateDV(0, nullptr, -1);
    copy->CopyFrom(val, 0);
    dtd->AddNamedValDV(std::move(copy), ident);
}

// The values of the key column become named values of the column's type.
void NameColumnValues(CZuDTD* dtd, const CZuIOSet* set, int32_t column)
{
    for (int32_t r = 0; r < set->GetRowCount(); ++r) {
        const CZuIO* row = set->GetRow(r);
        const auto* cell = dynamic_cast<const CZuIOCFVFixedTypeValue*>(row->GetCell(column));
        const CZuDV* v = cell ? cell->GetVal() : nullptr;
        if (!v) continue;
        if (dtd->FindNamedVal(v)) continue;
        if (IsCharStrSingleVal(dtd, v)) continue;
        AddNamed(dtd, v, *row);
    }
}

// Union-valued cells: each present alternative is named on its own descriptor.
void NameAlternatives(const CZuIOSet* set, int32_t column)
{
    for (int32_t r = 0; r < set->GetRowCount(); ++r) {
        const CZuIO* row = set->GetRow(r);
        const auto* cell = dynamic_cast<const CZuIOCFVFixedTypeValue*>(row->GetCell(column));
        const auto* u = cell ? ZuAsUnionDV(cell->GetVal()) : nullptr;
        const CZuDV* alt = u ? u->GetChosenVal() : nullptr;
        if (!alt || alt->GetDTD()->FindNamedVal(alt)) continue;
        AddNamed(alt->GetDTD(), alt, *row);
    }
}

// An open type gains the types of a type column as alternatives, then the set's extension.
void AddTypeAlternatives(CZuDTDOpen* open, const CZuIOSet* set, int32_t column)
{
    for (int32_t r = 0; r < set->GetRowCount(); ++r) {
        const CZuIO* row = set->GetRow(r);
        const auto* cell = dynamic_cast<const CZuIOCFVType*>(row->GetCell(column));
        if (!cell || !cell->GetTypeHeld()) continue;
        const CZuIdentified& ident = cell->GetId().IsEmpty() ? static_cast<const CZuIdentified&>(*row)
                                                             : static_cast<const CZuIdentified&>(*cell);
        if (open->GetMbrIdxByName(ident.GetId()) >= 0) continue;
        open->AddAlt(ident, cell->GetTypeHeld());
    }
    if (set->IsExtensible() && !open->IsExtensible()) open->AddExtMarker(nullptr, CZuIdentified());
}

} // namespace

BOOL CZuDTD::CheckTableColumn(const CZuDV* table, int32_t column, CString*) const
{
    auto* dtd = const_cast<CZuDTD*>(this);
    const auto* set = dynamic_cast<const CZuIOSet*>(table);
    if (!set || !set->GetIOClass()) return FALSE;
    if (auto* open = dtd->AsOpen()) {
        AddTypeAlternatives(open, set, column);
        return TRUE;
    }
    if (!set->GetIOClass()->IsKeyColumn(column) || set->GetRowCount() == 0) return TRUE;
    NameColumnValues(dtd, set, column);
    if (dtd->AsMembered()) NameAlternatives(set, column);
    return TRUE;
}
