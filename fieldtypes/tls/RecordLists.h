// The record lists of the TLS state ("Keys" and "Connections" of the encoding-context group
// "TLS") and the look-up index that their users keep with each list value.
//
// A list value owns its index and tells it of every change of its element list as it happens
// (elements appended, inserted, removed, the list resized, copied or decoded) and of every change
// within an element that reaches the list. A look-up takes in those changes, and only those, so
// that its cost does not grow with the number of records: nothing is compared element by element
// before the index is trusted, and a key without an entry has no record.
//
// A change made within an element while the list's own change notification is suspended does not
// reach the list (nor its index) until the list is marked: the users of these lists never change
// what an index is keyed by (a connection's addresses, a key record's client random) in such a
// scope.
#pragma once

#include "fieldtypes/sizes/ConsistentTypes.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace fieldtypes {

// An index over the elements of one record list by a 64-bit key that the index kind computes
// from an element. Each key has a chain of the positions whose element had that key when the
// index last took in the list's changes, highest position first. Keys are hashes: the users
// compare the element itself before they take it.
class CRecordIndex
{
public:
    CRecordIndex() = default;
    CRecordIndex(const CRecordIndex&) = delete;
    CRecordIndex& operator=(const CRecordIndex&) = delete;
    virtual ~CRecordIndex() = default;

    // The elements from the position on are new, moved, replaced or gone.
    void ElementsReplacedFrom(int32_t from)
    {
        if (from < m_nKnown) m_nKnown = from < 0 ? 0 : from;
    }
    // Something within the element at the position changed.
    void ElementChanged(int32_t idx);
    // Takes in the changes of the list since the last call; list is the value that owns the index.
    void Sync(const CZuDVArray* list);
    // The highest position whose element has the key (-1: none), then the next lower one.
    int32_t First(uint64_t key) const
    {
        const auto it = m_heads.find(key);
        return it == m_heads.end() ? -1 : it->second;
    }
    int32_t Next(int32_t pos) const { return m_slots[static_cast<size_t>(pos)].next; }
    // Whether the list still holds, at a position of a chain, the element indexed there (false
    // after a removal that the list could not tell, such as one made straight through the
    // sized-value functions: the user then takes the list in anew).
    bool Holds(const CZuDVArray* list, int32_t pos) const
    {
        return pos < list->GetSize() && list->GetElement(pos) == m_slots[static_cast<size_t>(pos)].element;
    }
    // The heap octets the index holds (for the memory figures of the benchmarks).
    size_t HeapBytes() const;

protected:
    // The key of an element; false: it has none (it is in no chain).
    virtual bool KeyOf(const CZuDV* element, uint64_t& key) const = 0;

private:
    struct CSlot
    {
        const CZuDV* element = nullptr; // compared, never read through
        uint64_t key = 0;
        int32_t next = -1;
        bool keyed = false;
        bool dirty = false;
    };
    void Link(int32_t pos, const CZuDV* element, uint64_t key);
    void Unlink(int32_t pos);

    std::vector<CSlot> m_slots;
    std::unordered_map<uint64_t, int32_t> m_heads;
    std::vector<int32_t> m_dirty;
    // The positions below this one are taken in (their element changes aside).
    int32_t m_nKnown = 0;
};

// What the two list values add to their array kind: the index, made on first use.
class CIndexedRecordList
{
public:
    // The list's index of that kind (an index of another kind is dropped).
    template <class TIndex> TIndex& Index()
    {
        if (!m_pIndex || typeid(*m_pIndex) != typeid(TIndex)) m_pIndex = std::make_unique<TIndex>();
        return static_cast<TIndex&>(*m_pIndex);
    }
    const CRecordIndex* GetIndex() const { return m_pIndex.get(); }
    // What the list value tells its index of its changes.
    void NoteReplacedFrom(int32_t from)
    {
        if (m_pIndex) m_pIndex->ElementsReplacedFrom(from);
    }
    void NoteChanged(int32_t idx)
    {
        if (m_pIndex) m_pIndex->ElementChanged(idx);
    }

private:
    std::unique_ptr<CRecordIndex> m_pIndex;
};

// An array value of the kind TArray that tells its index of every change of its elements, each
// before the change (a change that fails half-way is taken in as well).
template <class TArray> class CIndexedListVal : public TArray, public CIndexedRecordList
{
public:
    using TArray::TArray;
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override
    {
        NoteReplacedFrom(0);
        TArray::CopyValFrom(src, copyFlags);
    }
    void SetSize(int32_t size) override
    {
        NoteReplacedFrom(std::min(this->GetSize(), size));
        TArray::SetSize(size);
    }
    void InsertAt(int32_t index, int32_t count) override
    {
        NoteReplacedFrom(index);
        TArray::InsertAt(index, count);
    }
    void RemoveAt(int32_t index, int32_t count) override
    {
        NoteReplacedFrom(index);
        TArray::RemoveAt(index, count);
    }
    BOOL _21_SetSubValPresence(int32_t idx, BOOL present, CString* message = nullptr) override
    {
        NoteReplacedFrom(std::min(this->GetSize(), std::max(idx, 0)));
        return TArray::_21_SetSubValPresence(idx, present, message);
    }
    void OnSubValChanged(int32_t idx) override
    {
        NoteChanged(idx);
        TArray::OnSubValChanged(idx);
    }
};

// The value of "Keys": an array of key records.
class CTLSKeyListVal final : public CIndexedListVal<CZuDVArray>
{
public:
    using CIndexedListVal::CIndexedListVal;
};

// The value of "Connections": an array of connection records with the map of its kind.
class CTLSConnectionListVal final : public CIndexedListVal<CConsistentArrayWithMapVal>
{
public:
    using CIndexedListVal::CIndexedListVal;
};

// The index holder of a list value of one of the two kinds, or null.
CIndexedRecordList* IndexedRecordList(CZuDV* list);

// The types of "Keys" and "Connections": consistent arrays whose values are the lists above.
class CTLSKeyList : public CConsistentArray
{
public:
    explicit CTLSKeyList(CZuDTD* elementDTD) : CConsistentArray(elementDTD) {}
    CTLSKeyList(const CTLSKeyList& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

class CTLSConnectionList : public CConsistentArrayWithMap
{
public:
    explicit CTLSConnectionList(CZuDTD* elementDTD) : CConsistentArrayWithMap(elementDTD) {}
    CTLSConnectionList(const CTLSConnectionList& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

} // namespace fieldtypes
