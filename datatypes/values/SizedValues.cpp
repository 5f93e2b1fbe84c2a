// Growing and shrinking sized values, element setters, encoding positions of sub-values and
// the octet position of value errors.
#include "datatypes/values/SizedValues.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/encoding/OIDArcTree.h"
#include "foundation/bits/TextStyle.h"

#include <cctype>
#include <memory>

namespace {

[[noreturn]] void BadIndex()
{
    AfxThrowOleException(DISP_E_BADINDEX);
}

void CheckInsert(int32_t index, int32_t count, int64_t size)
{
    if (count < 0) AfxThrowOleException(DISP_E_OVERFLOW);
    if (index < 0 || index > size) BadIndex();
}

void CheckRemove(int32_t index, int32_t count, int64_t size)
{
    if (count < 0) AfxThrowOleException(DISP_E_OVERFLOW);
    if (index < 0 || static_cast<int64_t>(index) + count > size) BadIndex();
}

constexpr int64_t kHugeCharStr = 0x100000;

} // namespace

void ZuSizedInsertAt(CZuDV* val, int32_t index, int32_t count)
{
    if (auto* arr = ZuAsArrayDV(val)) {
        const int32_t n = arr->GetSize();
        CheckInsert(index, count, n);
        if (count == 0) return;
        // The array grows at its end; the contents then move up by count places and the
        // places from index on get the contents of new elements.
        arr->SetSize(n + count);
        for (int32_t i = n + count - 1; i >= index + count; --i)
            arr->GetElement(i)->CopyFrom(arr->GetElement(i - count), ZU_COPY_EXACT);
        const CZuDTD* elemDTD = static_cast<CZuDTDArray*>(arr->GetDTD()->AsArray())->GetElementDTD();
        for (int32_t i = index; i < index + count && i < n; ++i) {
            std::unique_ptr<CZuDV> fresh(elemDTD->CreateDV(arr->GetFlags() & ZU_DV_CHILD_FLAGS, nullptr, -1));
            arr->GetElement(i)->CopyFrom(fresh.get(), ZU_COPY_EXACT);
        }
        arr->MarkChanged(1);
        return;
    }
    if (auto* bits = ZuAsBitStrDV(val)) {
        const int64_t length = bits->GetLengthInBits();
        CheckInsert(index, count, length);
        if (count == 0) return;
        CZuBitString saved;
        bits->ExtractBits(static_cast<UINT>(index), saved, static_cast<UINT>(length - index));
        bits->SetBitLength(static_cast<UINT>(index));
        bits->SetBitLength(static_cast<UINT>(index + count));
        for (int32_t i = 0; i < count; ++i)
            bits->SetBits(static_cast<UINT>(index + i), 0, 1, 0);
        bits->Append(saved, 0);
        bits->MarkChanged(1);
        return;
    }
    if (auto* octets = ZuAsOctetStrDV(val)) {
        const int64_t length = octets->GetSize();
        CheckInsert(index, count, length);
        if (count == 0) return;
        CZuBitString saved;
        const UINT at = static_cast<UINT>(index) * 8;
        octets->ExtractBits(at, saved, static_cast<UINT>(length - index) * 8);
        octets->SetBitLength(at);
        octets->SetBitLength(at + static_cast<UINT>(count) * 8);
        for (int32_t i = 0; i < count; ++i)
            octets->SetBits(at + static_cast<UINT>(i) * 8, 0, 8, 0);
        octets->Append(saved, 0);
        octets->MarkChanged(1);
        return;
    }
    if (auto* chars = ZuAsCharStrDV(val)) {
        CheckInsert(index, count, chars->GetSize());
        ZuCheckHugeDV(chars, static_cast<int64_t>(chars->GetSize()) + count, kHugeCharStr, nullptr);
        CZuCharString text = chars->GetChars();
        text.InsertAt(index, count);
        chars->SetChars(text);
        chars->MarkChanged(1);
        return;
    }
    if (auto* oid = ZuAsObjIdDV(val)) {
        std::vector<CZuDVObjId::CComponent>& arcs = oid->Components();
        CheckInsert(index, count, static_cast<int64_t>(arcs.size()));
        CZuDVObjId::CComponent none;
        none.nArc = static_cast<uint64_t>(-1);
        arcs.insert(arcs.begin() + index, static_cast<size_t>(count), none);
        oid->MarkChanged(1);
        return;
    }
    AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
}

void CZuDVSized::InsertAt(int32_t index, int32_t count)
{
    ZuSizedInsertAt(SizedDV(), index, count);
}

void ZuSizedRemoveItems(CZuDV* val, int32_t index, int32_t count)
{
    if (auto* chars = ZuAsCharStrDV(val)) {
        CheckRemove(index, count, chars->GetSize());
        CZuCharString text = chars->GetChars();
        text.RemoveAt(index, count);
        chars->SetChars(text);
        chars->MarkChanged(1);
        return;
    }
    if (auto* oid = ZuAsObjIdDV(val)) {
        std::vector<CZuDVObjId::CComponent>& arcs = oid->Components();
        CheckRemove(index, count, static_cast<int64_t>(arcs.size()));
        arcs.erase(arcs.begin() + index, arcs.begin() + index + count);
        oid->MarkChanged(1);
        return;
    }
    if (auto* octets = ZuAsOctetStrDV(val)) {
        const int64_t length = octets->GetSize();
        CheckRemove(index, count, length);
        if (count == 0) return;
        const UINT after = static_cast<UINT>(index + count) * 8;
        CZuBitString saved;
        octets->ExtractBits(after, saved, static_cast<UINT>(length) * 8 - after);
        octets->SetBitLength(static_cast<UINT>(index) * 8);
        octets->Append(saved, 0);
        octets->MarkChanged(1);
        return;
    }
    AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
}

void ZuCharStrSetCharAt(CZuDVCharStr* val, int32_t index, DWORD code)
{
    if (index < 0) BadIndex();
    CZuCharString text = val->GetChars();
    if (index >= text.GetLength()) {
        ZuCheckHugeDV(val, static_cast<int64_t>(index) + 1, kHugeCharStr, nullptr);
        text.SetSize(index + 1);
    }
    CZuCharString updated;
    if (index > 0) updated.AssignMid(text, 0, index);
    updated.AppendChar(static_cast<int32_t>(code));
    if (index + 1 < text.GetLength()) {
        CZuCharString rest;
        rest.AssignMid(text, index + 1);
        updated += rest;
    }
    val->SetChars(updated);
    val->MarkChanged(1);
}

void ZuOctetStrSetOctetAt(CZuDVOctetStr* val, int32_t index, BYTE octet)
{
    if (index < 0) BadIndex();
    if (index >= val->GetSize()) val->SetBitLength(static_cast<UINT>(index + 1) * 8);
    val->SetBits(static_cast<UINT>(index) * 8, octet, 8, 0);
}

BYTE ZuOctetStrGetOctetAt(const CZuDVOctetStr* val, int32_t index)
{
    if (index < 0 || index >= val->GetSize()) BadIndex();
    return val->GetOctetAt(static_cast<UINT>(index));
}

void ZuBitStrSetBitAt(CZuDVBitStr* val, int32_t index, BOOL bit)
{
    if (index < 0) BadIndex();
    if (static_cast<UINT>(index) >= val->GetLengthInBits()) val->SetBitLength(static_cast<UINT>(index + 1));
    val->SetBits(static_cast<UINT>(index), bit ? 1 : 0, 1, 0);
}

void ZuObjIdSetArcAt(CZuDVObjId* val, int32_t index, const CZuDVObjId::CComponent& arc)
{
    if (index < 0) BadIndex();
    std::vector<CZuDVObjId::CComponent>& arcs = val->Components();
    CZuDVObjId::CComponent stored = arc;
    if (stored.nArc == static_cast<uint64_t>(-1)) {
        const CString name = stored.ident.GetId();
        if (name.IsEmpty()) throw CZuExceptionDV(val, ZuErr::emptyArc);
        const CZuOIDArcTree* node = CZuOIDArcTree::Get();
        CString before;
        for (int32_t i = 0; i < index && node; ++i) {
            const uint64_t n = i < static_cast<int32_t>(arcs.size()) ? arcs[static_cast<size_t>(i)].nArc : 0;
            if (!before.IsEmpty()) before += " ";
            before += ZuFormat("%llu", static_cast<unsigned long long>(n));
            node = node->FindChild(n);
        }
        const CZuOIDArcTree* child = node ? node->FindChildByName(name) : nullptr;
        if (!child)
            throw CZuExceptionDV(val, ZuErr::unknownArcName, static_cast<const char*>(name),
                                 static_cast<const char*>(before));
        stored.nArc = child->Node().nArc;
    }
    if (static_cast<size_t>(index) >= arcs.size()) arcs.resize(static_cast<size_t>(index) + 1);
    arcs[static_cast<size_t>(index)] = stored;
}

// Encoding positions.

BOOL ZuIsEncPosEmpty(const CZuDV::EncPos& pos)
{
    return pos.valuePos.first == -1 && pos.valuePos.last == -1;
}

void ZuMirrorBitOrder(CZuDV::EncPos& pos)
{
    int32_t& s = pos.valuePos.first;
    int32_t& e = pos.valuePos.last;
    if (s >= 0 && e >= 0 && s % 8 == 0 && e % 8 == 7 && e > s) return;
    auto mirror = [](int32_t b) { return b < 0 ? b : b - 2 * (b % 8) + 7; };
    s = mirror(s);
    e = mirror(e);
    if (e < s) std::swap(s, e);
}

namespace {

template <class F> void ForEachPresentSubVal(CZuDV* val, F f)
{
    for (int32_t i = val->GetChosenAltIdx(); i <= val->GetLastSubValIdx(); ++i) {
        if (val->IsAbsentExtension(i)) continue;
        if (CZuDV* sub = val->GetSubValAt(i)) f(sub);
    }
}

int32_t Moved(int32_t p, int32_t delta)
{
    return p < 0 ? p : p + delta;
}

} // namespace

void ZuShiftSubValEncPos(CZuDV* val, int32_t delta)
{
    ForEachPresentSubVal(val, [delta](CZuDV* sub) {
        if (sub->HasEncPos()) {
            CZuDV::EncPos p = sub->GetEncPos();
            p.valuePos.first = Moved(p.valuePos.first, delta);
            p.valuePos.last = Moved(p.valuePos.last, delta);
            p.extraOffset = Moved(p.extraOffset, delta);
            for (CZuEncRange& r : p.tagPos)
                r.first = Moved(r.first, delta), r.last = Moved(r.last, delta);
            for (CZuEncRange& r : p.lenPos)
                r.first = Moved(r.first, delta), r.last = Moved(r.last, delta);
            sub->SetEncPos(p);
        }
        ZuShiftSubValEncPos(sub, delta);
    });
}

void ZuClearSubValEncPos(CZuDV* val)
{
    ForEachPresentSubVal(val, [](CZuDV* sub) {
        sub->SetEncPos(CZuDV::EncPos());
        ZuClearSubValEncPos(sub);
    });
}

// Value errors.

void ZuSetOctetPos(CZuExceptionDV& e, int32_t octet)
{
    if (e.GetOctetPos() == -1) {
        const CString prefix = ZuFormat("octet %d: ", octet);
        const CString description = prefix + e.GetDescription();
        e.SetMessageText(prefix + e.GetPlainMessage());
        e.SetDescription(description);
    }
    e.SetOctetPos(octet);
}

namespace {

// Removes the first "octet <digits>: " from a text; false when there is none.
bool CutOctetPrefix(CString& text)
{
    const std::string s = text.str();
    for (size_t at = s.find("octet "); at != std::string::npos; at = s.find("octet ", at + 1)) {
        size_t i = at + 6;
        const size_t digits = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        if (i == digits || s.compare(i, 2, ": ") != 0) continue;
        text = CString((s.substr(0, at) + s.substr(i + 2)).c_str());
        return true;
    }
    return false;
}

} // namespace

BOOL ZuClearOctetPos(CZuExceptionDV& e)
{
    if (e.GetOctetPos() == -1) return FALSE;
    CString plain = e.GetPlainMessage();
    if (!CutOctetPrefix(plain)) return FALSE;
    CString description = e.GetDescription();
    CutOctetPrefix(description);
    e.SetMessageText(plain);
    e.SetDescription(description);
    e.SetOctetPos(-1);
    return TRUE;
}

const char* ZuGetHexPrefixLetter()
{
    return ZuIsLowercaseTextStyle() ? "x" : "X";
}

int32_t ZuGetAnyAltIdxByName(const CZuDTDAny* dtd, const char* name)
{
    const std::vector<CZuDTD*>& dtds = dtd->GetRegisteredDTDs();
    const CString wanted = ZuVBizeId(name ? name : "");
    for (size_t i = 0; i < dtds.size(); ++i)
        if (ZuStrICmp(ZuVBizeId(dtds[i]->GetKindName()), wanted) == 0) return static_cast<int32_t>(i);
    return -1;
}
