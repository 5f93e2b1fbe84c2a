#include "fieldtypes/tls/RecordLists.h"

#include "fieldtypes/wrappers/StructKinds.h"

#include <algorithm>

using namespace fieldtypes;

// ---- CRecordIndex

void CRecordIndex::ElementChanged(int32_t idx)
{
    if (idx < 0 || idx >= m_nKnown || static_cast<size_t>(idx) >= m_slots.size()) return;
    CSlot& s = m_slots[static_cast<size_t>(idx)];
    if (s.dirty) return;
    s.dirty = true;
    m_dirty.push_back(idx);
}

void CRecordIndex::Link(int32_t pos, const CZuDV* element, uint64_t key)
{
    CSlot& s = m_slots[static_cast<size_t>(pos)];
    s.element = element;
    s.key = key;
    s.keyed = true;
    s.next = -1;
    const auto [it, fresh] = m_heads.try_emplace(key, pos);
    if (fresh) return;
    if (it->second < pos) {
        s.next = it->second;
        it->second = pos;
        return;
    }
    // Below the head (an element whose key changed): its place in the descending chain.
    int32_t prev = it->second;
    while (m_slots[static_cast<size_t>(prev)].next > pos)
        prev = m_slots[static_cast<size_t>(prev)].next;
    s.next = m_slots[static_cast<size_t>(prev)].next;
    m_slots[static_cast<size_t>(prev)].next = pos;
}

void CRecordIndex::Unlink(int32_t pos)
{
    CSlot& s = m_slots[static_cast<size_t>(pos)];
    if (!s.keyed) return;
    s.keyed = false;
    const auto it = m_heads.find(s.key);
    if (it != m_heads.end()) {
        if (it->second == pos) {
            if (s.next < 0)
                m_heads.erase(it);
            else
                it->second = s.next;
        } else {
            int32_t prev = it->second;
            while (prev >= 0 && m_slots[static_cast<size_t>(prev)].next != pos)
                prev = m_slots[static_cast<size_t>(prev)].next;
            if (prev >= 0) m_slots[static_cast<size_t>(prev)].next = s.next;
        }
    }
    s.next = -1;
}

void CRecordIndex::Sync(const CZuDVArray* list)
{
    const int32_t n = list->GetSize();
    const int32_t known = std::min({m_nKnown, n, static_cast<int32_t>(m_slots.size())});
    // The positions from there on leave their chains, highest first: each is the head of its
    // chain then, as the chains run from the highest position down.
    for (int32_t p = static_cast<int32_t>(m_slots.size()) - 1; p >= known; --p)
        Unlink(p);
    m_slots.resize(static_cast<size_t>(known));
    for (const int32_t p : m_dirty) {
        if (p >= known) continue;
        CSlot& s = m_slots[static_cast<size_t>(p)];
        if (!s.dirty) continue;
        s.dirty = false;
        const CZuDV* element = list->GetElement(p);
        uint64_t key = 0;
        const bool keyed = KeyOf(element, key);
        if (keyed == s.keyed && (!keyed || (key == s.key && element == s.element))) continue;
        Unlink(p);
        if (keyed) Link(p, element, key);
    }
    m_dirty.clear();
    m_slots.resize(static_cast<size_t>(n));
    for (int32_t p = known; p < n; ++p) {
        const CZuDV* element = list->GetElement(p);
        uint64_t key = 0;
        if (KeyOf(element, key)) Link(p, element, key);
    }
    m_nKnown = n;
}

size_t CRecordIndex::HeapBytes() const
{
    // A node of the map holds its key, its value and the link to the next node.
    constexpr size_t kNode = sizeof(void*) + sizeof(uint64_t) + sizeof(int32_t) + sizeof(size_t);
    return m_slots.capacity() * sizeof(CSlot) + m_heads.bucket_count() * sizeof(void*) + m_heads.size() * kNode +
           m_dirty.capacity() * sizeof(int32_t);
}

CIndexedRecordList* fieldtypes::IndexedRecordList(CZuDV* list)
{
    if (list == nullptr) return nullptr;
    const std::type_info& c = typeid(*list);
    if (c == typeid(CTLSConnectionListVal)) return static_cast<CTLSConnectionListVal*>(list);
    if (c == typeid(CTLSKeyListVal)) return static_cast<CTLSKeyListVal*>(list);
    return nullptr;
}

// ---- the two list types

std::unique_ptr<CZuDV> CTLSKeyList::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CTLSKeyListVal>(const_cast<CTLSKeyList*>(this), creationFlags, parent, idx);
}

// A decoded list holds other elements than before, also where its size stayed.
void CTLSKeyList::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CConsistentArray::DecodeValSpecific(val, bits, pos, opts);
    if (CIndexedRecordList* l = IndexedRecordList(val)) l->NoteReplacedFrom(0);
}

std::unique_ptr<CZuDTD> CTLSKeyList::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

std::unique_ptr<CZuDV> CTLSConnectionList::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    auto v = std::make_unique<CTLSConnectionListVal>(const_cast<CTLSConnectionList*>(this), creationFlags, parent, idx);
    // Values start with a valid (empty) map, whatever their creation did.
    v->SetIndexValid(TRUE);
    return v;
}

void CTLSConnectionList::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CConsistentArrayWithMap::DecodeValSpecific(val, bits, pos, opts);
    if (CIndexedRecordList* l = IndexedRecordList(val)) l->NoteReplacedFrom(0);
}

std::unique_ptr<CZuDTD> CTLSConnectionList::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}
