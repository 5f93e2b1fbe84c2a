#include "stack/provider/Hooks.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/paths/ScratchList.h"
#include "stack/model/PlainPath.h"
#include "stack/provider/ValueCopies.h"

#include <algorithm>

namespace {

constexpr DWORD kFindHooked = ZU_FIND_NO_COND_CREATE | ZU_FIND_CACHE_PATTERNS;

CString NarrowChars(const CZuCharString& chars)
{
    if (!chars.IsWide()) return chars.GetStr();
    CString out;
    for (int32_t i = 0; i < chars.GetLength(); ++i) {
        const int32_t c = chars.GetAt(i);
        out += static_cast<char>(c >= 0 && c <= 255 ? c : '?');
    }
    return out;
}

const CZuBitString& BitsOf(const CZuDV* val)
{
    const CZuBitString* bits = CZuDVRef(val, 1).AsBitString();
    if (!bits) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    return *bits;
}

} // namespace

CZuPCO::CHook::CHook(const CZuValPath& path, int32_t allMatches)
    : m_nAllMatches(allMatches), m_path(path), m_plain(CZuPlainPath::Make(path))
{
}

CZuPCO::CHook::~CHook() = default;

bool CZuPCO::CHook::Apply(const CZuDV* pdu, uint64_t key, int32_t offset) const
{
    // A plain path reaches one value at most: it is caught without a list.
    if (m_plain && pdu) {
        bool handled = false;
        CZuDV* v = m_plain->Walk(pdu, handled);
        if (handled) {
            if (!v) return false;
            try {
                Catch(v, key, offset);
                return true;
            } catch (const CException&) {
                return false;
            }
        }
    }
    CZuScratchList scratch;
    std::vector<CZuDV*>& found = *scratch;
    try {
        if (m_path.IsEmpty())
            found.push_back(const_cast<CZuDV*>(pdu));
        else
            CZuDVRef(pdu, 1).FindAllByPath(found, m_path, kFindHooked);
    } catch (const CException&) {
        return false;
    }
    size_t n = found.size();
    if (m_nAllMatches == 0 && n >= 2) n = 1;
    bool caught = false;
    for (size_t i = 0; i < n; ++i) {
        try {
            Catch(found[i], key, offset);
            caught = true;
        } catch (const CException&) {
        }
    }
    return caught;
}

void CZuPCO::CHookCharStr::Catch(CZuDV* val, uint64_t, int32_t) const
{
    auto* c = dynamic_cast<const CZuDVCharStr*>(val);
    if (!c) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    *m_pTarget = NarrowChars(c->GetChars());
}

void CZuPCO::CHookOctetStr::Catch(CZuDV* val, uint64_t, int32_t offset) const
{
    const CZuBitString& bits = BitsOf(val);
    if (m_pBits) *m_pBits = bits;
    if (m_pPos) {
        // A packed position is the value range of kind 3 that GetEncPos would build; it is read
        // without building the full record.
        CZuEncRange r;
        if (!val->GetPackedEncPos(r.first, r.last)) r = val->GetEncPos().valuePos;
        m_pPos->dwFlags = r.kind;
        m_pPos->nStart = r.first + offset;
        m_pPos->nEnd = r.last + offset;
    }
}

void CZuPCO::CHookOctetStrAsStr::Catch(CZuDV* val, uint64_t, int32_t) const
{
    CString text;
    val->ToStr(text, 0x60);
    *m_pTarget = text;
}

void CZuPCO::CHookOctets::Catch(CZuDV* val, uint64_t, int32_t) const
{
    const CZuBitString& bits = BitsOf(val);
    const int32_t octets =
        static_cast<int32_t>(std::min<UINT>(bits.GetLengthInBytes(), (bits.GetLengthInBits() + 7) / 8));
    const int32_t n = std::min(m_nSize, octets);
    for (int32_t i = 0; i < n; ++i)
        m_pBuffer[i] = bits.GetOctetAt(static_cast<UINT>(i));
}

void CZuPCO::CHookPresence::Catch(CZuDV*, uint64_t, int32_t) const
{
    *m_pTarget = 1;
}

void CZuPCO::CHookWholeDV::Catch(CZuDV* val, uint64_t, int32_t) const
{
    if (m_pTarget && val) *m_pTarget = ZuCloneDV(val, 0);
}

void CHookAligner::Catch(CZuDV* val, uint64_t, int32_t) const
{
    m_pRows->emplace_back(static_cast<size_t>(m_subPaths.GetSize()));
    std::vector<CString>& row = m_pRows->back();
    for (int64_t i = 0; i < m_subPaths.GetSize(); ++i) {
        CZuPCO::CHookCharStr inner(m_subPaths[i], &row[static_cast<size_t>(i)]);
        inner.Apply(val, CZuSubPDUIdx{0, -1}.Pack(), 0);
    }
}

CZuProvider::CHooks::CHooks(std::initializer_list<CPair> pairs)
{
    for (const CPair& p : pairs)
        if (p.first) (*this)[p.first] = p.second;
}

const CZuPCO::CHooks* CZuProvider::CHooks::Find(const CZuPCO* pco) const
{
    const auto it = find(pco);
    return it == end() ? nullptr : &it->second;
}

int32_t ZuGetPreorderIndex(const CZuPDUNode* node)
{
    if (!node) return -1;
    // The nodes before a node in pre-order are its parent with those before the parent, and the
    // subtrees of its earlier siblings: counted on the way up, without walking the later nodes.
    int32_t index = 0;
    for (const CZuPDUNode* x = node; const CZuPDUNode* parent = x->GetParent(); x = parent) {
        ++index;
        bool found = false;
        for (int64_t i = 0; i < parent->GetChildCount() && !found; ++i) {
            const CZuPDUNode* c = parent->GetChild(i);
            if (c == x)
                found = true;
            else if (c)
                index += static_cast<int32_t>(c->GetNodeCount());
        }
        if (!found) return -1; // not among its parent's children: not in the tree's walk
    }
    return index;
}

void ZuGetSubPDUIdxChain(CArrayEx<CZuSubPDUIdx>& out, CZuPDUNode* node, BOOL ancestors, CZuPDUNode* fallback)
{
    out.RemoveAll();
    out.SetSize(0, 5);
    CZuPDUNode* walk = nullptr;
    if (node) {
        out.Add(CZuSubPDUIdx{ZuGetPreorderIndex(node), -1});
        walk = node->GetParent();
    } else {
        if (!fallback) return;
        out.Add(CZuSubPDUIdx{static_cast<int32_t>(fallback->GetRoot()->GetNodeCount()), -1});
        walk = fallback;
    }
    if (!ancestors) return;
    for (; walk && walk->GetValue(); walk = walk->GetParent())
        out.Add(CZuSubPDUIdx{ZuGetPreorderIndex(walk), -1});
}
