// The "Dynamic Table" of an HTTP/2 (and HTTP/3) connection record, an array of
// {"Name", "Value"} entries, oldest first, whose copies share their entries.
//
// Every decoded message keeps a copy of its connection record, so a plain array would hold the
// table once per message. The table only ever grows at its end and loses entries at its start
// (eviction), so a copy is a window onto one append-only store of entries that the table and its
// copies share: what a copy holds is the store's entries from its first to its last index. The
// live table stays an ordinary array; a copy of it adds to the store only the entries that came
// since the last copy (the earlier ones are compared, so a table changed in any other way starts
// afresh). A copy turns into an ordinary array of its own entries as soon as anything reaches its
// elements (reading them as sub-values, writing, resizing), so no change through one copy is seen
// by another; the header-block resolution reads a copy's entries without that step.
#pragma once

#include "fieldtypes/sizes/ConsistentTypes.h"

#include <deque>
#include <memory>
#include <mutex>

namespace fieldtypes {

class CHPACKDynamicTableVal final : public CZuDVArray
{
public:
    CHPACKDynamicTableVal(CZuDTDArray* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    ~CHPACKDynamicTableVal() override;

    // An exact copy of a table of the same type shares the source's entries.
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    int32_t GetSize() const override;
    void SetSize(int32_t size) override;
    int32_t GetSubValCount() const override;
    CZuDV* GetSubValAt(int32_t idx) const override;
    CZuDTD* GetSubValDTD(int32_t idx) const override;
    BOOL _21_SetSubValPresence(int32_t idx, BOOL present, CString* message = nullptr) override;

    // Whether the value is still a window onto shared entries (it has no elements of its own).
    bool IsShared() const { return m_bShared; }
    // The entries that the store behind the value holds (0 without one).
    int64_t StoreEntryCount() const;

    // The entry count and entry i (0 = oldest) of any array value, read without giving a shared
    // copy elements of its own; null outside the array.
    static int32_t EntryCount(const CZuDVArray* table);
    static const CZuDV* EntryAt(const CZuDVArray* table, int32_t i);

private:
    // The shared entries: entries[k] has the absolute index first + k. Each keeps the element of
    // the live table it was copied from (only compared, never followed).
    struct CStore
    {
        std::mutex lock;
        int64_t first = 0;
        std::deque<std::unique_ptr<CZuDV>> entries;
        std::deque<const CZuDV*> origins;
        int64_t End() const { return first + static_cast<int64_t>(entries.size()); }
    };

    // Makes the store mirror the elements of this (ordinary) table; answers the window.
    void Mirror(std::shared_ptr<CStore>& store, int64_t& begin, int64_t& end) const;
    // Gives a shared copy elements of its own.
    void Unshare() const;

    bool m_bShared = false;
    // Shared: the window [m_nBegin, m_nEnd) onto m_pStore. Ordinary: the store's part that
    // mirrors the elements as of the last copy.
    mutable std::shared_ptr<CStore> m_pStore;
    mutable int64_t m_nBegin = 0;
    mutable int64_t m_nEnd = 0;
};

// The array type whose values are CHPACKDynamicTableVal (written like a CConsistentArray).
class CHPACKDynamicTable : public CConsistentArray
{
public:
    explicit CHPACKDynamicTable(CZuDTD* entryDTD) : CConsistentArray(entryDTD) {}
    CHPACKDynamicTable(const CHPACKDynamicTable& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

} // namespace fieldtypes
