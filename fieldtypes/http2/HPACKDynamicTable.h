// The "Dynamic Table" of an HTTP/2 (and HTTP/3) connection record, an array of
// {"Name", "Value"} entries, oldest first.
//
// The table of a connection direction is held as a ring of name and value strings with its size in
// octets kept as it goes (32 octets per entry beside its name and value, as RFC 7541 section 4.4
// and RFC 9204 section 3.2.1 count): the header-block and encoder-stream decodings append at its
// end and evict at its start in constant time, and read entries where they stand. The ring is an
// append-only store of entries that the table and its copies share: the live table's entries are
// the store's from its first to its last index, and every decoded message keeps a copy of its
// connection record whose table is a window onto the same store (the store keeps the entries that
// some window still holds). So a message's copy costs no entries of its own.
//
// The array value is a view made from the ring on demand: as soon as anything reaches the
// elements as values (reading them as sub-values, writing, resizing), the table, live or a copy,
// turns into an ordinary array of entry values made from its entries, and no change through it is
// seen by another copy. The next decoding that appends or evicts takes the ordinary table's
// entries into a ring of its own again (its element values go); a copy of an ordinary table
// takes a store made from its elements as they stand.
#pragma once

#include "fieldtypes/sizes/ConsistentTypes.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace fieldtypes {

// One entry of a ring: its name (a literal or a static-table index) and value, and its size.
struct CHPACKTableEntry
{
    enum class NameKind : uint8_t
    {
        // "Name" with neither alternative (or no "Name").
        none,
        literal,
        staticIndex
    };
    NameKind kind = NameKind::none;
    // A "Static Index" without a number.
    bool indexUndefined = false;
    // The entry has a "Value".
    bool hasValue = true;
    int64_t staticIndex = 0;
    std::string name, value;
    // The octets the entry counts for: the name's and the value's, and 32.
    int64_t size = 32;
};

class CHPACKDynamicTableVal final : public CZuDVArray
{
public:
    // The length of the name of a static-table index (the HPACK or the QPACK table, as the
    // table's decoding counts it); 0 for an index the table lacks.
    using StaticNameLenFn = std::function<int64_t(int64_t index)>;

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

    // Whether the value is a copy's window onto shared entries (it has no elements of its own).
    bool IsShared() const { return m_mode == CMode::shared; }
    // Whether the value holds its entries as a ring (the live table of a direction).
    bool IsRing() const { return m_mode == CMode::ring; }
    // The entries that the store behind the value holds (0 without one).
    int64_t StoreEntryCount() const;

    // The table as a ring that the caller appends to and evicts from: the value itself when it
    // is of this class, made a ring first (an ordinary table's entries, or a copy's window, taken
    // into a store of its own, entry sizes counted with staticNameLen); null for another class.
    static CHPACKDynamicTableVal* Ring(CZuDVArray* table, const StaticNameLenFn& staticNameLen);
    // The ring's entries (0 = oldest), its size in octets, and its changes.
    int32_t Count() const { return static_cast<int32_t>(m_nEnd - m_nBegin); }
    const CHPACKTableEntry& At(int32_t i) const;
    int64_t Octets() const { return m_nOctets; }
    // Appends an entry (its size as given).
    void Push(CHPACKTableEntry entry);
    // Drops the n oldest entries.
    void DropOldest(int32_t n);
    // Drops the oldest entries until the table holds at most max octets.
    void EvictTo(int64_t max);

    // The entries of a ring or a copy's window, read without giving a copy elements of its own
    // (answers false for an ordinary table: its elements are read as values); entry i (0 =
    // oldest) stays where it stands while the table keeps it.
    static bool ReadsEntries(const CZuDVArray* table);
    static int32_t EntryCount(const CZuDVArray* table);
    static const CHPACKTableEntry* EntryAt(const CZuDVArray* table, int32_t i);

    // Fills an entry value (a structure of "Name" and "Value") from an entry, and reads one.
    static void FillEntry(CZuDVStructured* entry, const CHPACKTableEntry& from);
    static CHPACKTableEntry ReadEntry(const CZuDV* entry, const StaticNameLenFn& staticNameLen);
    // The octets an entry counts for.
    static int64_t SizeOf(const CHPACKTableEntry& entry, const StaticNameLenFn& staticNameLen);

private:
    // The shared entries: entries[k] has the absolute index first + k. holders counts the windows
    // of copies by their first index: the entries before the first of them and of the ring's own
    // window are dropped as the ring moves on.
    struct CStore
    {
        std::mutex lock;
        int64_t first = 0;
        std::deque<CHPACKTableEntry> entries;
        std::map<int64_t, int32_t> holders;
        int64_t End() const { return first + static_cast<int64_t>(entries.size()); }
    };
    enum class CMode : uint8_t
    {
        // Elements of its own.
        ordinary,
        // The owner of its store, the window ends at the store's end.
        ring,
        // A copy's window.
        shared
    };

    // Gives the value elements of its own (from its entries).
    void Materialise() const;
    // Makes the value the owner of a new store holding the entries.
    void StartRing(std::deque<CHPACKTableEntry> entries);
    // Leaves the store (a copy's window no longer pins its entries).
    void LeaveStore() const;
    // Drops the store's entries that neither the ring nor a copy holds (the store locked).
    void TrimLocked() const;
    // A store made from the ordinary value's elements as they stand.
    std::shared_ptr<CStore> Snapshot(int64_t& end) const;

    mutable CMode m_mode = CMode::ordinary;
    mutable std::shared_ptr<CStore> m_pStore;
    mutable int64_t m_nBegin = 0;
    mutable int64_t m_nEnd = 0;
    // The ring's size in octets.
    mutable int64_t m_nOctets = 0;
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
