// Descriptions of every constraint kind. Each kind describes its parts separately and joins
// them; almost every description is one plain text.
#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/checking/SetVisitor.h"
#include "datatypes/records/IORecords.h"

#include <cinttypes>

namespace {

using CPieces = std::vector<CZuFormatted>;

CZuFormatted Describe(const CZuDC* dc)
{
    return ZuDescribeDC(dc);
}

// Single values: "= a | b" as one line; a tree of "value #n = ..." otherwise.
CZuFormatted DescribeSingleVals(const CZuDCSingleVal& sv)
{
    CPieces pieces;
    for (int32_t i = 0; i < sv.GetValCount(); ++i)
        if (const CZuDV* v = sv.GetValAt(i)) pieces.emplace_back(ZuDescribeValText(v));
    CZuFormatted f = ZuJoinDescriptions(pieces, "", "value", false, " | ");
    if (f.IsLeaf() && !f.GetText().IsEmpty()) f.SetText("= " + f.GetText());
    return f;
}

CZuFormatted DescribeRanges(const CZuRangeSetInt& r)
{
    CPieces pieces;
    for (int32_t i = 0; i < r.GetRangeCount(); ++i)
        pieces.emplace_back(ZuFormatIntRange(r.GetRangeAt(i)));
    return ZuJoinDescriptions(pieces, " | ");
}

// The body of a size constraint: ranges and sizes as numbers.
CZuFormatted DescribeSizeBody(const CZuDCInteger& dc)
{
    CPieces pieces;
    for (int32_t i = 0; i < dc.GetRangeCount(); ++i)
        pieces.emplace_back(ZuFormatIntRange(dc.GetRangeAt(i)));
    for (int32_t i = 0; i < dc.GetValCount(); ++i) {
        const auto* v = ZuAsIntegerDV(dc.GetValAt(i));
        if (v && !v->IsUndefined()) pieces.emplace_back(ZuFormat("%" PRId64, v->GetVal()));
    }
    for (const auto* c : dc.m_contained)
        if (c) pieces.push_back(Describe(c));
    if (dc.m_nExtensible) pieces.emplace_back("...");
    return ZuJoinDescriptions(pieces, "", "", true, " | ");
}

CZuFormatted DescribeSize(const CZuDCSize& s)
{
    CZuFormatted body = DescribeSizeBody(s.GetSizeDC());
    if (body.IsEmpty()) return CZuFormatted();
    if (body.IsLeaf()) return CZuFormatted("size " + body.GetText());
    body.SetText("size " + body.GetText());
    return body;
}

CString DescribeCharRange(const CZuDCAlphabetAlt::CCodeRange& r)
{
    const bool minExcl = (r.kind & ZU_RANGE_MIN_EXCL) != 0;
    const bool maxExcl = (r.kind & ZU_RANGE_MAX_EXCL) != 0;
    const bool hasMin = (r.kind & ZU_RANGE_MIN) != 0;
    const bool hasMax = (r.kind & ZU_RANGE_MAX) != 0;
    if (hasMin && hasMax && !minExcl && !maxExcl && r.first == r.last) return ZuFormatCharBound(r.first);
    CString text = hasMin ? ZuFormatCharBound(r.first) : CString("MIN");
    if (minExcl) text += "<";
    text += "..";
    if (maxExcl) text += "<";
    text += hasMax ? ZuFormatCharBound(r.last) : CString("MAX");
    return text;
}

// One permitted alphabet: its strings, nested sets and code ranges.
CZuFormatted DescribeAlphabetAlt(const CZuDCAlphabetAlt& alt)
{
    CPieces strs;
    for (int32_t i = 0; i < alt.GetValCount(); ++i)
        if (const CZuDV* v = alt.GetValAt(i)) strs.emplace_back(ZuDescribeValText(v));
    CPieces nested;
    for (const auto* set : alt.m_nestedSets)
        if (set) nested.push_back(Describe(set));
    CPieces ranges;
    for (const auto& r : alt.m_codeRanges)
        ranges.emplace_back(DescribeCharRange(r));
    CPieces parts{ZuJoinDescriptions(strs, " | "), ZuJoinDescriptions(nested, " | "),
                  ZuJoinDescriptions(ranges, " | ")};
    return ZuJoinDescriptions(parts, "", "", true, " | ");
}

CZuFormatted DescribeAlphabet(const CZuDCAlphabet& a)
{
    CPieces pieces;
    for (const auto& alt : a.m_alphabets)
        pieces.push_back(DescribeAlphabetAlt(alt));
    return ZuJoinDescriptions(pieces, "from ", "", false, " | ");
}

const char* PresenceWord(int32_t code)
{
    switch (code) {
    case CZuDCInnerMultiple::present: return "present";
    case CZuDCInnerMultiple::absent: return "absent";
    case CZuDCInnerMultiple::optional: return "optional";
    default: return nullptr;
    }
}

// "name: present, <constraint>" or "name <constraint>".
CZuFormatted DescribeComponent(const CZuDCInnerMultiple::CEntry& e)
{
    const CZuFormatted inner = e.pConstraint ? Describe(e.pConstraint.get()) : CZuFormatted();
    CString head = e.strName;
    if (const char* word = PresenceWord(e.nPresence)) {
        head += ": ";
        head += word;
        if (!inner.IsEmpty()) head += ", ";
    } else if (!inner.IsEmpty()) {
        head += " ";
    }
    if (inner.IsEmpty()) return CZuFormatted(head);
    if (inner.IsLeaf()) return CZuFormatted(head + inner.GetText());
    CZuFormatted f = inner;
    f.SetText(head + inner.GetText());
    return f;
}

CZuFormatted DescribeComponentList(const CZuDCInnerMultiple::CComponents& list)
{
    CPieces pieces;
    for (const auto& e : list.Entries())
        pieces.push_back(DescribeComponent(e));
    if (list.GetMode() == 1) {
        int32_t n = 0;
        for (const auto& p : pieces)
            if (!p.IsEmpty()) ++n;
        if (n == 1 && pieces.size() == 1 && pieces.front().IsLeaf())
            pieces.front().SetText("... " + pieces.front().GetText());
        else
            pieces.insert(pieces.begin(), CZuFormatted("..."));
    }
    return ZuJoinDescriptions(pieces, "with ", "with", false, " | ");
}

CZuFormatted DescribeInnerMultiple(const CZuDCInnerMultiple& im)
{
    CPieces pieces;
    for (int32_t i = 0; i < im.GetListCount(); ++i)
        pieces.push_back(DescribeComponentList(im.GetListAt(i)));
    return ZuJoinDescriptions(pieces, " | ");
}

CZuFormatted DescribeInnerSingle(const CZuDCInnerSingle& is)
{
    CPieces pieces;
    if (is.m_pConstraint) pieces.push_back(Describe(is.m_pConstraint));
    return ZuJoinDescriptions(pieces, "with elements ", "with elements", false, " | ");
}

// The class field that a table part refers to: CLASS.&field.
CString FieldRef(const CZuDCTable& t)
{
    const CZuIOClass* cls = t.GetIOClass();
    if (!cls) return CString();
    CString field;
    if (t.GetFieldIdx() >= 0 && t.GetFieldIdx() < cls->GetMbrCount()) field = cls->GetMbr(t.GetFieldIdx()).GetId();
    return CString(cls->GetId()) + ".&" + field;
}

const std::vector<CZuIOSet*>* ObjSetsOf(const CZuDCTable& t)
{
    const CZuDCSimpleTable* st = const_cast<CZuDCTable&>(t).AsSimpleTable();
    return st ? &st->m_objSets.Items() : nullptr;
}

CZuFormatted DescribeTable(const CZuDCSimpleTable& t)
{
    if (t.m_objSets.empty()) return CZuFormatted();
    CPieces pieces;
    for (const CZuIOSet* s : t.m_objSets)
        pieces.emplace_back("{" + CString(s->GetId()) + "}");
    const CString prefix = FieldRef(t) + " from ";
    return ZuJoinDescriptions(pieces, prefix, "", false, " | ");
}

CZuFormatted DescribeType(const CZuDCType& t)
{
    const std::vector<CZuIOSet*>* sets = ObjSetsOf(t);
    if (!t.m_pType || !sets || sets->empty()) return CZuFormatted();
    return CZuFormatted(FieldRef(t) + " (single type)");
}

// The names of a relation's component path, each preceded by ".".
CString DottedPath(const CString& path)
{
    CString out;
    int32_t pos = 0;
    CString text = path;
    while (pos >= 0) {
        CString name = text.Tokenize(".", pos);
        if (pos < 0 && name.IsEmpty()) break;
        if (!name.IsEmpty()) out += "." + name;
    }
    return out;
}

CZuFormatted DescribeCompRel(const CZuDCComponentRelation& rel)
{
    // The relation's own object sets, each an alternative with its own referenced components.
    const std::vector<CZuIOSet*>& sets = rel.m_relSets;
    if (sets.empty() || rel.m_rels.empty()) return CZuFormatted();
    CPieces alts;
    CString alternatives;
    for (size_t s = 0; s < sets.size(); ++s) {
        const std::vector<CZuDCComponentRelation::CCompRel>& rels = rel.GetSetRels(s);
        CString comps;
        CString refs;
        const size_t n = rels.size();
        for (size_t i = 0; i < n; ++i) {
            if (i > 0) comps += (i + 1 == n) ? " and " : ", ";
            comps += DottedPath(rels[i].strPath);
            if (i > 0) refs += ", ";
            refs += "@";
            for (int32_t l = 0; l < rels[i].nLevel; ++l)
                refs += ".";
            refs += DottedPath(rels[i].strPath);
        }
        alts.emplace_back("{" + CString(sets[s]->GetId()) + "} {" + refs + "}");
        if (s > 0) alternatives += " or ";
        alternatives += comps;
    }
    const CZuFormatted formal = ZuJoinDescriptions(alts, FieldRef(rel) + " ", "", false, " | ");
    return CZuFormatted("value should correspond to " + alternatives +
                        " (formal set definition is: " + formal.GetText() + ")");
}

CZuFormatted DescribeKindPart(const CZuDCIntRange& p)
{
    return DescribeRanges(p);
}
CZuFormatted DescribeKindPart(const CZuDCSize& p)
{
    return DescribeSize(p);
}
CZuFormatted DescribeKindPart(const CZuDCInnerMultiple& p)
{
    return DescribeInnerMultiple(p);
}
CZuFormatted DescribeKindPart(const CZuDCInnerSingle& p)
{
    return DescribeInnerSingle(p);
}
CZuFormatted DescribeKindPart(const CZuDCAlphabet& p)
{
    return DescribeAlphabet(p);
}

template <class DV, class P1> void DescribeKindParts(const CZuDCHeterogenous1<DV, P1>& s, CPieces& pieces)
{
    pieces.push_back(DescribeKindPart(static_cast<const P1&>(s)));
}
template <class DV, class P1, class P2> void DescribeKindParts(const CZuDCHeterogenous2<DV, P1, P2>& s, CPieces& pieces)
{
    pieces.push_back(DescribeKindPart(static_cast<const P1&>(s)));
    pieces.push_back(DescribeKindPart(static_cast<const P2&>(s)));
}
template <class DV> void DescribeKindParts(const CZuDCHeterogenous<DV>&, CPieces&) {}

// A set: single values; contained subtypes; tables; types; relations; the kind's parts.
template <class S> CZuFormatted DescribeSet(const S& s)
{
    CPieces pieces;
    pieces.push_back(DescribeSingleVals(s));
    CPieces contained;
    for (const auto* c : s.m_contained)
        if (c) contained.push_back(Describe(c));
    pieces.push_back(ZuJoinDescriptions(contained, " | "));
    pieces.push_back(DescribeTable(s));
    pieces.push_back(DescribeType(s));
    pieces.push_back(DescribeCompRel(s));
    DescribeKindParts(s, pieces);
    if (const auto* i = dynamic_cast<const CZuDCInteger*>(&s); i && i->m_nExtensible) pieces.emplace_back("...");
    return ZuJoinDescriptions(pieces, " | ");
}

CZuFormatted DescribeImplicit(const CZuDTDInteger::CImplicitDC& dc)
{
    const CZuDTDInteger* o = dc.m_pOwner;
    const int32_t w = o->GetBitWidth();
    CString text;
    if (w != 64 || o->IsUnsigned()) {
        text = ZuFormat("%d bits wide", w);
        if (o->IsUnsigned()) text += " unsigned";
        text += ": ";
        if (w == 64) {
            text += "0..18446744073709551615";
        } else if (o->IsUnsigned()) {
            text += ZuFormatIntRange(CZuRangeInt(0, static_cast<int64_t>((uint64_t{1} << w) - 1)));
        } else {
            text += ZuFormatIntRange(CZuRangeInt(-(int64_t{1} << (w - 1)), (int64_t{1} << (w - 1)) - 1));
        }
        if (o->IsConfinedToNamed()) text += ", ";
    }
    if (o->IsConfinedToNamed()) text += "enumerated values only";
    return CZuFormatted(text);
}

CZuFormatted DescribeOperands(const CArrayEx<CZuDC*>& ops, const char* sep)
{
    CPieces pieces;
    for (int64_t i = 0; i < ops.GetSize(); ++i)
        pieces.push_back(Describe(ops[i]));
    return ZuJoinDescriptions(pieces, sep);
}

} // namespace

CString ZuDescribeValText(const CZuDV* val)
{
    const CZuDV* shown = val->HoldsRawData() ? val->GetRawData() : val;
    CString text;
    shown->FormatVal(text, 0x40);
    shown->GetDTD()->FormatValDecorations(shown, text, 0x40);
    return text;
}

void ZuDescribeDCInto(const CZuDC* dc, CZuFormattedList& out)
{
    dc->Describe(out);
}

BOOL CZuDTD::GetSubtypeDescrLine(CString& text) const
{
    return ZuGetSubtypeDescrLine(this, text);
}

BOOL ZuGetSubtypeDescrLine(const CZuDTD* dtd, CString& text)
{
    text.Empty();
    for (int32_t i = dtd->GetCount() - 1; i >= 0; --i) {
        const CZuFormatted f = ZuDescribeDC(dtd->GetAt(i));
        if (f.IsEmpty()) continue;
        if (!f.IsLeaf()) {
            text.Empty();
            return FALSE;
        }
        if (!text.IsEmpty()) text += "; ";
        text += f.GetText();
    }
    return TRUE;
}

namespace {

void EnumInnerMultiple(const CZuDCInnerMultiple& im, std::vector<CZuDV*>& out, CZuDV* val)
{
    const CZuDTDMembered* dtd = val ? val->GetDTD()->AsMembered() : nullptr;
    if (!dtd) return;
    for (int32_t l = 0; l < im.GetListCount(); ++l)
        for (const CZuDCInnerMultiple::CEntry& e : im.GetListAt(l).Entries()) {
            const int32_t idx = dtd->GetMbrIdxByName(e.strName);
            CZuDV* member = idx >= 0 ? ZuGetMbrVal(val, idx) : nullptr;
            if (!member) continue;
            if (e.pConstraint)
                ZuEnumVals(e.pConstraint.get(), out, member);
            else
                out.push_back(member);
        }
}

} // namespace

void ZuEnumVals(const CZuDC* dc, std::vector<CZuDV*>& out, CZuDV* val)
{
    if (const auto* a = dynamic_cast<const CZuDCAnd*>(dc)) {
        for (int64_t i = 0; i < a->GetOperands().GetSize(); ++i)
            ZuEnumVals(a->GetOperands()[i], out, val);
        return;
    }
    if (const auto* o = dynamic_cast<const CZuDCOr*>(dc)) {
        for (int64_t i = 0; i < o->GetOperands().GetSize(); ++i)
            ZuEnumVals(o->GetOperands()[i], out, val);
        return;
    }
    if (const auto* n = dynamic_cast<const CZuDCNot*>(dc)) {
        ZuEnumVals(n->GetOperand(), out, val);
        return;
    }
    // Sets of structures, unions, bit and octet strings answer through their inner part.
    if (dynamic_cast<const CZuDCStructSet*>(dc) || dynamic_cast<const CZuDCUnionSet*>(dc) ||
        dynamic_cast<const CZuDCBitStrSet*>(dc) || dynamic_cast<const CZuDCOctetStrSet*>(dc) ||
        (dynamic_cast<const CZuDCInnerMultiple*>(dc) && !dynamic_cast<const CZuDCSingleVal*>(dc))) {
        EnumInnerMultiple(*dynamic_cast<const CZuDCInnerMultiple*>(dc), out, val);
        return;
    }
    if (val) out.push_back(val);
}

// The description layer's members of the constraint classes.

void CZuDC::EnumVals(std::vector<CZuDV*>& vals, CZuDV* val) const
{
    if (val) ZuEnumVals(this, vals, val);
}

void CZuDCNot::Describe(CZuFormattedList& out) const
{
    CZuFormatted inner = ::Describe(GetOperand());
    if (inner.IsLeaf()) {
        out.Add(CZuFormatted("except (" + inner.GetText() + ")"));
        return;
    }
    inner.SetText("except (" + inner.GetText() + ")");
    out.Add(inner);
}
void CZuDCAnd::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeOperands(GetOperands(), " & "));
}
// An Or is a disjunction and reads as one.
void CZuDCOr::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeOperands(GetOperands(), " | "));
}
void CZuDCRegExp::Describe(CZuFormattedList& out) const
{
    out.Add(CZuFormatted(GetPattern()));
}
void CZuDCSingleVal::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeSingleVals(*this));
}
void CZuDCIntRange::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeRanges(*this));
}
void CZuDCSimpleTable::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeTable(*this));
}
void CZuDCType::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeType(*this));
}
void CZuDCComponentRelation::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeCompRel(*this));
}
void CZuDCInnerSingle::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeInnerSingle(*this));
}
void CZuDCInnerMultiple::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeInnerMultiple(*this));
}
void CZuDCSize::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeSize(*this));
}
void CZuDTDInteger::CImplicitDC::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeImplicit(*this));
}

template <class Self, class DV> void CZuDCHeterogenousCore<Self, DV>::Describe(CZuFormattedList& out) const
{
    out.Add(DescribeSet(static_cast<const Self&>(*this)));
}

template void CZuDCHeterogenousCore<CZuDCIntegerSet, CZuDVInteger>::Describe(CZuFormattedList&) const;
template void CZuDCHeterogenousCore<CZuDCCharStrSet, CZuDVCharStr>::Describe(CZuFormattedList&) const;
template void CZuDCHeterogenousCore<CZuDCStructSet, CZuDVStruct>::Describe(CZuFormattedList&) const;
template void CZuDCHeterogenousCore<CZuDCUnionSet, CZuDVUnion>::Describe(CZuFormattedList&) const;
template void CZuDCHeterogenousCore<CZuDCArraySet, CZuDVArray>::Describe(CZuFormattedList&) const;
template void CZuDCHeterogenousCore<CZuDCBitStrSet, CZuDVBitStr>::Describe(CZuFormattedList&) const;
template void CZuDCHeterogenousCore<CZuDCOctetStrSet, CZuDVOctetStr>::Describe(CZuFormattedList&) const;
template void CZuDCHeterogenousCore<CZuDCRealSet, CZuDVReal>::Describe(CZuFormattedList&) const;
template void CZuDCHeterogenousCore<CZuDCBooleanSet, CZuDVBoolean>::Describe(CZuFormattedList&) const;
template void CZuDCHeterogenousCore<CZuDCObjIdSet, CZuDVObjId>::Describe(CZuFormattedList&) const;
