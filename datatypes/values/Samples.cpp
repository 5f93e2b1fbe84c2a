// Sample values: new values filled with the first, smallest or (flag 0x40) a random content that
// their types permit.
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/ValueBounds.h"

#include "datatypes/encoding/OIDArcTree.h"
#include "datatypes/records/IORecords.h"

namespace {

bool IsRandom(DWORD flags)
{
    return (flags & ZU_DV_RANDOM) != 0;
}

// Ancestors whose descriptor is a structure or an array.
int32_t ZuComposedAncestors(const CZuDV* val)
{
    int32_t n = 0;
    for (const CZuDV* p = val->GetParent(); p; p = p->GetParent())
        if (p->GetDTD()->AsStruct() || p->GetDTD()->AsArray()) ++n;
    return n;
}

// The table part of the descriptor's last set when it names a record type with one record set
// that has records and marks the column: gives the value the cell of the first (or a random)
// record.
void ZuTableSample(CZuDV* val, const CZuDCTable* lastSet, DWORD flags)
{
    const CZuDCSimpleTable* table = lastSet ? const_cast<CZuDCTable*>(lastSet)->AsSimpleTable() : nullptr;
    if (!table || !table->GetIOClass() || table->m_objSets.size() != 1) return;
    CZuIOSet* set = table->m_objSets[0];
    const int32_t column = table->GetFieldIdx();
    if (!set || set->GetRowCount() == 0 || !set->GetIOClass()->IsKeyColumn(column)) return;
    if (IsRandom(flags) && set->IsExtensible() && ZuRand() % 3 == 0) return;
    const int32_t row = IsRandom(flags) ? ZuRand() % set->GetRowCount() : 0;
    if (const CZuIOCFV* cell = set->GetRow(row)->GetCell(column)) cell->AssignTo(val);
}

template <class List> const CZuDCTable* ZuLastTable(const List& list)
{
    return list.GetSetCount() > 0 ? list.GetSetAt(list.GetSetCount() - 1) : nullptr;
}

void ZuIntegerSample(CZuDVInteger* val, DWORD flags)
{
    const CZuDTDInteger* dtd = val->GetIntegerDTD();
    int64_t n = 0;
    if (IsRandom(flags)) {
        if (!ZuRandomVal(dtd, n, CZuRangeInt(0, 0))) n = 0;
    } else if (dtd->GetSetCount() > 0 || dtd->IsConfinedToNamed()) {
        if (!ZuGetMinVal(dtd, n)) n = 0;
    }
    val->DoSetVal(n);
    if (const CZuDCTable* last = ZuLastTable(static_cast<const CZuDCIntegerSubtypeable&>(*dtd));
        last && last->GetIOClass()) {
        ZuTableSample(val, last, flags);
        if (val->GetParent())
            if (CZuDCComponentRelation* rel = dtd->GetLastCompRelDC()) rel->Conform(val);
    }
}

void ZuBooleanSample(CZuDVBoolean* val, DWORD flags)
{
    const CZuDTDBoolean* dtd = val->GetDTD()->AsBoolean();
    bool acceptsFalse = true;
    bool acceptsTrue = true;
    if (dtd->GetSetCount() > 0) {
        const CZuDC* last = dtd->GetLastSetOrEmpty();
        acceptsFalse = last->Check(CZuDVBoolean::SharedFalse(), 0) != FALSE;
        acceptsTrue = last->Check(CZuDVBoolean::SharedTrue(), 0) != FALSE;
    }
    bool value = !acceptsFalse;
    if (IsRandom(flags) && acceptsFalse && acceptsTrue) value = (ZuRand() & 1) != 0;
    val->DoSetVal(value ? 1 : 0);
}

// The members of a structure or of a fielded string, as the creation flags ask.
void ZuMemberSamples(CZuDVStructured* val, DWORD flags)
{
    const CZuDTDMembered* dtd = val->GetMemberedDTD();
    const DWORD childFlags = flags & ZU_DV_CHILD_FLAGS;
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i) {
        const CZuDTDMembered::CMbr& m = dtd->GetMbr(i);
        if (val->GetSubValAt(i)) continue;
        bool create = false;
        if (m.nKind == ZU_MBR_MANDATORY) {
            create = true;
        } else if (m.nKind == ZU_MBR_OPTIONAL) {
            if (m.GetAttrs().dwAttrs & ZU_MBR_SAMPLE_OPTIONAL)
                create = true;
            else if (m.pDTD && m.pDTD->AsOpen())
                create = m.pDTD->AsOpen()->IsExtensible() && (!IsRandom(flags) || (ZuRand() & 1));
            else
                create = IsRandom(flags) && (ZuRand() & 1);
        }
        if (create) val->GetOrCreateSubVal(i, childFlags);
    }
}

// A string's size raised to what its fields need.
int64_t ZuFieldBits(const CZuDTDFielded* dtd)
{
    int32_t firstFree = 0;
    int32_t lastEnd = 0;
    dtd->GetFieldExtent(firstFree, lastEnd);
    return firstFree;
}

void ZuBitStrSample(CZuDVBitStr* val, DWORD flags)
{
    const CZuDCSize* size = ZuGetLastSizePart(val->GetDTD());
    int64_t bits = IsRandom(flags) ? ZuRandomSize(*size, 100) : ZuGetMinSize(*size);
    bits = std::max(bits, ZuFieldBits(val->GetFieldedDTD()));
    {
        CZuChangeGuard guard(val, FALSE);
        val->CZuBitString::SetBitLength(static_cast<UINT>(bits));
        for (UINT p = 0; p < static_cast<UINT>(bits); ++p)
            val->CZuBitString::SetBits(p, IsRandom(flags) ? (ZuRand() & 1) : 0, 1, 0);
    }
    if (val->HasFields()) {
        ZuMemberSamples(val, flags);
        val->SyncFields(0, static_cast<UINT>(bits), 0);
    }
}

void ZuOctetStrSample(CZuDVOctetStr* val, DWORD flags)
{
    const CZuDCSize* size = ZuGetLastSizePart(val->GetDTD());
    int64_t octets = 0;
    if (IsRandom(flags)) {
        const int32_t ancestors = ZuComposedAncestors(val);
        const int64_t limit = ancestors ? std::max<int64_t>(1, 100 / (3 * ancestors)) : 100;
        octets = ZuRandomSize(*size, limit);
    } else {
        octets = ZuGetMinSize(*size);
    }
    octets = std::max(octets, (ZuFieldBits(val->GetFieldedDTD()) + 7) / 8);
    {
        CZuChangeGuard guard(val, FALSE);
        val->CZuOctetString::SetBitLength(static_cast<UINT>(octets * 8));
        for (UINT i = 0; i < static_cast<UINT>(octets); ++i)
            val->CZuBitString::SetBits(i * 8, IsRandom(flags) ? static_cast<ULONGLONG>(ZuRand() % 255) : 0, 8, 0);
    }
    if (val->HasFields()) {
        ZuMemberSamples(val, flags);
        val->SyncFields(0, static_cast<UINT>(octets * 8), 0);
    }
}

void ZuCharStrSample(CZuDVCharStr* val, DWORD flags)
{
    const CZuDTDCharStr* dtd = val->GetDTD()->AsCharStr();
    const CZuDCCharStr* last = dtd->GetLastSetOrEmpty();
    const CZuDCSize& lastSize = *last;
    const CZuDCAlphabet& lastAlphabet = *last;
    if (last->HasSingleVals() &&
        (!IsRandom(flags) || (!lastSize.HasSizes() && !lastAlphabet.HasAlphabets()) || (ZuRand() & 1))) {
        const int32_t i = IsRandom(flags) ? ZuRand() % last->GetValCount() : 0;
        val->CopyFrom(last->GetValAt(i), 0);
        return;
    }
    const int32_t bitsPerChar = dtd->GetBitsPerChar();
    int64_t length = 0;
    if (IsRandom(flags)) {
        const CZuDCSize* size = ZuGetSizeSet(dtd);
        if (!size) size = &lastSize;
        const int32_t ancestors = ZuComposedAncestors(val);
        const int64_t limit = std::max<int64_t>(1, ancestors ? 800 / (3 * ancestors) / bitsPerChar : 800 / bitsPerChar);
        length = ZuRandomSize(*size, limit);
    } else {
        length = ZuGetMinSize(static_cast<const CZuDTD*>(dtd));
    }
    const CZuDCAlphabet* alphabet = ZuGetAlphabetSet(dtd);
    CZuCharString text;
    for (int64_t i = 0; i < length; ++i) {
        DWORD code = 'a';
        if (!IsRandom(flags)) {
            if (alphabet) code = ZuAlphabetFirstChar(alphabet->m_alphabets.front());
        } else if (alphabet) {
            code = ZuAlphabetRandomChar(alphabet->m_alphabets.front());
        } else {
            code = bitsPerChar >= 32 ? static_cast<DWORD>(ZuRand())
                                     : static_cast<DWORD>(ZuRand()) % (DWORD{1} << bitsPerChar);
        }
        text.AppendChar(static_cast<int32_t>(code));
    }
    val->SetChars(text);
}

void ZuObjIdSample(CZuDVObjId* val, DWORD flags)
{
    std::vector<CZuDVObjId::CComponent>& arcs = val->Components();
    arcs.clear();
    if (!IsRandom(flags)) {
        arcs.resize(2);
    } else {
        const size_t wanted = 2 + static_cast<size_t>(ZuRand() % 16);
        size_t n = wanted;
        const CZuOIDArcTree* node = CZuOIDArcTree::Get();
        while (node && node->Node().nRegisteredOnly) {
            if (node->GetChildCount() == 0) {
                node = nullptr;
                break;
            }
            const auto* child = static_cast<const CZuOIDArcTree*>(node->GetChild(ZuRand() % node->GetChildCount()));
            CZuDVObjId::CComponent c;
            c.ident = child->Node().ident;
            c.nArc = child->Node().nArc;
            arcs.push_back(c);
            if (n > 0) --n;
            node = child;
        }
        if (node)
            for (size_t i = 0; i < n; ++i)
                arcs.push_back(CZuDVObjId::CComponent{CZuIdentified(), uint64_t(ZuRand() % 1000)});
        while (arcs.size() < wanted)
            arcs.push_back(CZuDVObjId::CComponent{CZuIdentified(), uint64_t(ZuRand() % 16)});
    }
    const CZuDTDObjId* dtd = val->GetDTD()->AsObjId();
    if (const CZuDCTable* last = ZuLastTable(static_cast<const CZuDCObjIdSubtypeable&>(*dtd));
        last && last->GetIOClass())
        ZuTableSample(val, last, flags);
}

void ZuStructSample(CZuDVStructured* val, DWORD flags)
{
    ZuMemberSamples(val, flags);
    const CZuDTD* dtd = val->GetDTD();
    for (int32_t i = 0; i < dtd->GetCount(); ++i) {
        CZuDC* set = dtd->GetAt(i);
        CZuDCComponentRelation* rel = set ? set->AsComponentRelation() : nullptr;
        if (rel && !rel->m_rels.empty()) rel->Conform(val);
    }
}

void ZuUnionSample(CZuDVUnion* val, DWORD flags)
{
    const CZuDTDUnion* dtd = val->GetUnionDTD();
    if (const CZuDCTable* last = ZuLastTable(static_cast<const CZuDCUnionSubtypeable&>(*dtd));
        last && last->GetIOClass())
        ZuTableSample(val, last, flags);
}

// Arrays start with the smallest size their last set permits (none below more than ten array
// ancestors); the elements are samples too.
void ZuArraySample(CZuDVArray* val)
{
    const CZuDCSize* size = ZuGetLastSizePart(val->GetDTD());
    int64_t n = size ? ZuGetMinSize(*size) : 0;
    int32_t arrays = 0;
    for (const CZuDV* p = val->GetParent(); p; p = p->GetParent())
        if (p->GetDTD()->AsArray()) ++arrays;
    if (arrays > 10 || n < 0) n = 0;
    if (n > 0) {
        CZuChangeGuard guard(val, FALSE);
        val->SetSize(static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)));
    }
}

void ZuAnySample(CZuDVAny* val, DWORD flags)
{
    CZuDTD* octets = CZuDTDOctetStr::Default();
    const int32_t pos = val->GetDTD()->AsAny()->GetRegisteredIdx(octets);
    val->SetContained(octets->CreateDV(flags & ZU_DV_CHILD_FLAGS, val, pos));
}

} // namespace

void ZuFillSample(CZuDV* val, DWORD creationFlags)
{
    if (!ZuIsSampleFlags(creationFlags)) return;
    if (auto* i = ZuAsIntegerDV(val)) {
        ZuIntegerSample(i, creationFlags);
    } else if (auto* b = ZuAsBooleanDV(val)) {
        ZuBooleanSample(b, creationFlags);
    } else if (auto* bits = ZuAsBitStrDV(val)) {
        ZuBitStrSample(bits, creationFlags);
    } else if (auto* octets = ZuAsOctetStrDV(val)) {
        ZuOctetStrSample(octets, creationFlags);
    } else if (auto* chars = ZuAsCharStrDV(val)) {
        ZuCharStrSample(chars, creationFlags);
    } else if (auto* oid = ZuAsObjIdDV(val)) {
        ZuObjIdSample(oid, creationFlags);
    } else if (auto* u = ZuAsUnionDV(val)) {
        ZuUnionSample(u, creationFlags);
    } else if (auto* s = ZuAsStructuredDV(val)) {
        ZuStructSample(s, creationFlags);
    } else if (auto* r = ZuAsRealDV(val)) {
        r->DoSetVal(IsRandom(creationFlags) ? static_cast<double>(ZuRand() / 10) / 10000.0 : 0.0);
    } else if (auto* a = ZuAsArrayDV(val)) {
        ZuArraySample(a);
    } else if (auto* any = ZuAsAnyDV(val)) {
        ZuAnySample(any, creationFlags);
    }
}

bool ZuFillSampleByLayer(CZuDV* val, DWORD creationFlags)
{
    if (!ZuIsSampleFlags(creationFlags)) return false;
    ZuFillSample(val, creationFlags);
    return true;
}
