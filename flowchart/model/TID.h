// Identifiers of flowchart objects, the base of identified objects, the owning lists that index
// such objects by identifier and the identifier sets of the document's selections.
#pragma once

#include "engine/queries/Queries.h"
#include "foundation/containers/ArrayCompact.h"
#include "foundation/containers/Map2012.h"
#include "platform/Archive.h"
#include "platform/Automation.h"
#include "platform/String.h"

#include <algorithm>
#include <cstring>
#include <memory>

// A 16-byte identifier laid out as a GUID; the default is the null identifier.
struct CTID : GUID
{
    CTID() : GUID{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}} {}
    CTID(const GUID& g) : GUID(g) {}

    // A random identifier whose Data1 is never 0; answers the generator's result code.
    HRESULT Generate();

    uint64_t Low() const
    {
        uint64_t v;
        std::memcpy(&v, static_cast<const GUID*>(this), 8);
        return v;
    }
    uint64_t High() const
    {
        uint64_t v;
        std::memcpy(&v, reinterpret_cast<const BYTE*>(static_cast<const GUID*>(this)) + 8, 8);
        return v;
    }
    bool operator==(const CTID& o) const { return Low() == o.Low() && High() == o.High(); }
    bool operator!=(const CTID& o) const { return Low() != o.Low() || High() != o.High(); }
    bool IsNull() const { return Low() == 0 && High() == 0; }
    // Hash maps keyed by identifiers take the bucket from Data1.
    UINT GetHash() const { return Data1; }
    UINT Hash() const { return Data1; }
    // 32 lower-case hexadecimal digits.
    CString ToString() const;
    // The ordering of sorts: Data1, Data2, Data3 as unsigned numbers, then Data4 byte by byte;
    // answers -1, 0 or 1.
    int Compare(const CTID& o) const;
    // The GUID record: a version byte (2), then Data1, Data2, Data3 little-endian and the 8 bytes
    // of Data4; versions 0 and 1 hold the same 16 bytes. A newer version fails with cause 257.
    void Serialize(CArchive& ar);
};

// The base of every identified flowchart object.
class CZuTIDObject
{
public:
    CZuTIDObject() = default;
    CZuTIDObject(const CZuTIDObject&) = default;
    CZuTIDObject& operator=(const CZuTIDObject&) = default;
    virtual ~CZuTIDObject() = default;

    CTID m_TID;
};

using CZuTIDIndexMap = CMapEx<CTID, const CTID&, int, int>;

// Removes an identifier from an index map; answers whether it was there.
bool ZuRemoveTIDKey(CZuTIDIndexMap& map, const CTID& tid);

// An owning list of identified objects, with an optional index from identifier to position.
template <class T> class CZuTIDArray
{
public:
    // withMap: create the index map at once (the model's lists always have one).
    explicit CZuTIDArray(bool withMap = true)
    {
        if (withMap) GetIndexMap();
    }
    CZuTIDArray(const CZuTIDArray& src)
    {
        if (src.m_pMap) GetIndexMap();
        Copy(src);
    }
    CZuTIDArray& operator=(const CZuTIDArray& src)
    {
        Copy(src);
        return *this;
    }
    ~CZuTIDArray() { RemoveAll(); }

    int32_t GetSize() const { return m_block.GetSize(); }
    int32_t GetCapacity() const { return m_block.GetCapacity(); }
    T* GetAt(int32_t i) const { return m_block[i]; }
    T* operator[](int32_t i) const { return m_block[i]; }
    bool HasIndexMap() const { return m_pMap != nullptr; }
    CZuTIDIndexMap& GetIndexMap()
    {
        if (!m_pMap) m_pMap = std::make_unique<CZuTIDIndexMap>();
        return *m_pMap;
    }
    const CZuTIDIndexMap* GetIndexMapIfAny() const { return m_pMap.get(); }

    // Appends a copy of src under the given identifier.
    T* AddCopy(const CTID& tid, const T& src) { return Append(std::make_unique<T>(src), tid); }
    // Appends a new default object under the given identifier.
    T* AddNew(const CTID& tid) { return Append(std::make_unique<T>(), tid); }
    // Appends a new default object under a newly drawn identifier.
    T* AddNew() { return AddNewFresh(); }
    // Appends a new default object under a freshly generated identifier.
    T* AddNewFresh()
    {
        CTID tid;
        tid.Generate();
        return AddNew(tid);
    }

    // The position of an identifier, or -1.
    int32_t FindByTID(const CTID& tid) const
    {
        if (m_pMap) {
            int v;
            return m_pMap->Lookup(tid, v) ? v : -1;
        }
        for (int32_t i = 0; i < GetSize(); ++i)
            if (m_block[i]->m_TID == tid) return i;
        return -1;
    }
    T* GetByTID(const CTID& tid) const
    {
        const int32_t i = FindByTID(tid);
        return i < 0 ? nullptr : m_block[i];
    }
    T* Find(const CTID& tid) const { return GetByTID(tid); }

    // Takes the object at a position out of the list without deleting it; the caller owns it.
    T* RemoveAt(int32_t pos)
    {
        T* obj = m_block[pos];
        const int32_t n = GetSize();
        if (m_pMap) {
            for (int32_t i = pos + 1; i < n; ++i)
                (*m_pMap)[m_block[i]->m_TID] = i - 1;
            ZuRemoveTIDKey(*m_pMap, obj->m_TID);
        }
        T** data = m_block.GetData();
        for (int32_t i = pos; i + 1 < n; ++i)
            data[i] = data[i + 1];
        data[n - 1] = nullptr;
        m_block.SetSize(n - 1);
        return obj;
    }
    // Removes and deletes the object of an identifier; false when absent.
    bool RemoveByTID(const CTID& tid)
    {
        const int32_t pos = FindByTID(tid);
        if (pos < 0) return false;
        delete RemoveAt(pos);
        return true;
    }

    // Finds, removes and deletes the object of an identifier; false when absent.
    bool Delete(const CTID& tid) { return RemoveByTID(tid); }
    // Deletes every object, frees the block and empties the map.
    void DeleteAll() { RemoveAll(); }
    // Sorts the objects from first up to, not including, last (-1: the count) with a comparison
    // of two objects answering below, equal to or above 0; then renumbers the index map.
    template <class Cmp> void Sort(Cmp cmp, int32_t first = 0, int32_t last = -1)
    {
        const int32_t n = GetSize();
        if (last < 0 || last > n) last = n;
        if (first < 0) first = 0;
        if (first < last) {
            T** data = m_block.GetData();
            std::stable_sort(data + first, data + last, [&cmp](T* a, T* b) { return cmp(a, b) < 0; });
        }
        if (m_pMap)
            for (int32_t i = 0; i < n; ++i)
                (*m_pMap)[m_block[i]->m_TID] = i;
    }

    // The identified-list form: per object its GUID record and its record (element(ar, obj)),
    // then a GUID record of zeros. Reading empties the list first and reads until an identifier
    // whose Data1 is 0; each object is read before it joins the list.
    template <class F> void Serialize(CArchive& ar, F element)
    {
        if (ar.IsStoring()) {
            for (int32_t i = 0; i < GetSize(); ++i) {
                CTID tid = m_block[i]->m_TID;
                tid.Serialize(ar);
                element(ar, *m_block[i]);
            }
            CTID end;
            end.Serialize(ar);
            return;
        }
        RemoveAll();
        for (;;) {
            CTID tid;
            tid.Serialize(ar);
            if (tid.Data1 == 0) break;
            auto obj = std::make_unique<T>();
            element(ar, *obj);
            Append(std::move(obj), tid);
        }
    }

    // Resizes (new slots empty, dropped objects deleted) and rebuilds the index map.
    void SetSize(int32_t size, int32_t expected = 0)
    {
        if (size < 0) AfxThrowInvalidArgException();
        for (int32_t i = size; i < GetSize(); ++i) {
            delete m_block[i];
            m_block[i] = nullptr;
        }
        m_block.SetSize(size);
        if (m_pMap) {
            m_pMap->RemoveAll();
            if (expected > 0) m_pMap->InitHashTable(expected);
            for (int32_t i = 0; i < GetSize(); ++i)
                if (m_block[i]) (*m_pMap)[m_block[i]->m_TID] = i;
        } else if (expected > 0) {
            GetIndexMap().InitHashTable(expected);
        }
    }

    // Deletes every object, frees the block and empties the map (the map itself stays).
    void RemoveAll()
    {
        for (int32_t i = 0; i < GetSize(); ++i)
            delete m_block[i];
        m_block.SetSize(0);
        if (m_pMap) m_pMap->RemoveAll();
    }

    // The list's assignment: a copy of every source object under its identifier.
    void Copy(const CZuTIDArray& src)
    {
        if (&src == this) return;
        RemoveAll();
        SetSize(0, src.GetSize());
        for (int32_t i = 0; i < src.GetSize(); ++i)
            AddCopy(src.m_block[i]->m_TID, *src.m_block[i]);
    }

private:
    T* Append(std::unique_ptr<T> obj, const CTID& tid)
    {
        obj->m_TID = tid;
        const int32_t n = GetSize();
        m_block.SetSize(n + 1);
        T* raw = obj.release();
        m_block[n] = raw;
        if (m_pMap) (*m_pMap)[tid] = n;
        return raw;
    }

    CArrayCompact<T*> m_block;
    std::unique_ptr<CZuTIDIndexMap> m_pMap;
};

// A compact list of identifier values with a lazily created index (the selections).
class CZuTIDSet
{
public:
    CZuTIDSet() = default;
    CZuTIDSet(const CZuTIDSet& src) { *this = src; }
    CZuTIDSet& operator=(const CZuTIDSet& src);

    int32_t GetSize() const { return m_block.GetSize(); }
    int32_t GetCapacity() const { return m_block.GetCapacity(); }
    const CTID& operator[](int32_t i) const { return m_block[i]; }
    CZuTIDIndexMap& GetIndexMap();
    bool HasIndexMap() const { return m_pMap != nullptr; }

    int32_t Add(const CTID& tid);
    int32_t Find(const CTID& tid) const;
    void RemoveAt(int32_t pos);
    void SetSize(int32_t size, int32_t capacity = -1) { m_block.SetSize(size, capacity); }
    void RemoveAll();

private:
    CArrayCompact<CTID> m_block;
    std::unique_ptr<CZuTIDIndexMap> m_pMap;
};
