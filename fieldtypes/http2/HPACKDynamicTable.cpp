#include "fieldtypes/http2/HPACKDynamicTable.h"

#include "datatypes/model/MbrSite.h"
#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "fieldtypes/wrappers/StructKinds.h"

#include <algorithm>
#include <typeinfo>

namespace fieldtypes {

namespace {

// The copies that share entries: the exact ones (a message's copy of its record).
constexpr DWORD kSharedCopyFlags = ZU_COPY_EXACT;

// The table as a value of this class (which has no subclasses: its identity tells), else null.
const CHPACKDynamicTableVal* AsTableVal(const CZuDV* table)
{
    return table && typeid(*table) == typeid(CHPACKDynamicTableVal) ? static_cast<const CHPACKDynamicTableVal*>(table)
                                                                    : nullptr;
}

// The octets of a character string (embedded zero octets included), else the value's text.
std::string CharsOf(const CZuDV* v)
{
    if (const auto* cs = ZuAsCharStrDV(const_cast<CZuDV*>(v))) {
        const CZuCharString& chars = cs->GetChars();
        const char* p = chars.GetNarrowData();
        return p ? std::string(p, static_cast<size_t>(chars.GetLength())) : std::string();
    }
    return std::string(v->GetText().GetString());
}

void SetChars(CZuDV* v, const std::string& text)
{
    if (auto* cs = ZuAsCharStrDV(v))
        cs->SetChars(CZuCharString(CString(text)));
    else
        v->FromStr(text.c_str(), nullptr);
}

// The member of an entry by name, its place kept per call site (made when asked).
CZuDV* EntryMbr(CZuMbrSite& site, const CZuDVStructured* entry, const char* name)
{
    const int32_t idx =
        ZuMbrSiteIdx(site, entry->GetMemberedDTD(), name, [entry, name] { return FindMbrIdxCached(entry, name); });
    return idx >= 0 ? entry->GetSubVal(idx) : nullptr;
}
CZuDV* NewEntryMbr(CZuMbrSite& site, CZuDVStructured* entry, const char* name)
{
    const CZuDTDMembered* t = entry->GetMemberedDTD();
    const int32_t idx = ZuMbrSiteIdx(site, t, name, [t, name] { return t ? t->GetMbrIdxByName(name) : -1; });
    return idx >= 0 ? entry->GetOrCreateSubVal(idx, MbrCreationFlags(entry))
                    : entry->CreateSubValByName(name, MbrCreationFlags(entry));
}

// Whether two entries hold the same name and value.
bool SameEntry(const CHPACKTableEntry& a, const CHPACKTableEntry& b)
{
    if (a.kind != b.kind || a.hasValue != b.hasValue || a.value != b.value) return false;
    if (a.kind == CHPACKTableEntry::NameKind::literal) return a.name == b.name;
    if (a.kind == CHPACKTableEntry::NameKind::staticIndex)
        return a.indexUndefined == b.indexUndefined && (a.indexUndefined || a.staticIndex == b.staticIndex);
    return true;
}

} // namespace

CHPACKDynamicTableVal::CHPACKDynamicTableVal(CZuDTDArray* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVArray(dtd, creationFlags, parent, idx)
{
}

CHPACKDynamicTableVal::~CHPACKDynamicTableVal()
{
    LeaveStore();
}

void CHPACKDynamicTableVal::FillEntry(CZuDVStructured* entry, const CHPACKTableEntry& from)
{
    if (entry == nullptr) return;
    thread_local CZuMbrSite nameSite, valueSite, staticSite, literalSite;
    if (auto* nameU = ZuAsUnionDV(NewEntryMbr(nameSite, entry, "Name"))) {
        if (from.kind != CHPACKTableEntry::NameKind::none) {
            const bool isStatic = from.kind == CHPACKTableEntry::NameKind::staticIndex;
            // The alternative as GetSubValIdxByName finds it (a union holding raw data asks its
            // own way).
            const char* altName = isStatic ? "Static Index" : "Literal";
            const int32_t alt =
                nameU->HoldsRawData()
                    ? nameU->GetSubValIdxByName(altName)
                    : ZuMbrSiteIdx(isStatic ? staticSite : literalSite, nameU->GetMemberedDTD(), altName,
                                   [nameU, altName] { return nameU->GetSubValIdxByName(altName); });
            if (CZuDV* a = alt >= 0 ? nameU->SelectAlt(alt, MbrCreationFlags(entry)) : nullptr) {
                if (!isStatic)
                    SetChars(a, from.name);
                else if (!from.indexUndefined)
                    if (auto* iv = ZuAsIntegerDV(a)) iv->SetVal(from.staticIndex);
            }
        }
    }
    if (from.hasValue) SetChars(NewEntryMbr(valueSite, entry, "Value"), from.value);
}

CHPACKTableEntry CHPACKDynamicTableVal::ReadEntry(const CZuDV* entry, const StaticNameLenFn& staticNameLen)
{
    CHPACKTableEntry e;
    e.hasValue = false;
    const auto* st = ZuAsStructuredDV(const_cast<CZuDV*>(entry));
    if (st == nullptr) return e;
    thread_local CZuMbrSite nameSite, valueSite;
    const auto* nameU = ZuAsUnionDV(EntryMbr(nameSite, st, "Name"));
    if (const CZuDV* chosen = nameU ? nameU->GetChosenVal() : nullptr) {
        const CString alt = nameU->GetSubValName(nameU->GetChosen(), FALSE);
        if (alt == "Literal") {
            e.kind = CHPACKTableEntry::NameKind::literal;
            e.name = CharsOf(chosen);
        } else if (alt == "Static Index") {
            e.kind = CHPACKTableEntry::NameKind::staticIndex;
            const auto* iv = ZuAsIntegerDV(const_cast<CZuDV*>(chosen));
            e.indexUndefined = iv == nullptr || iv->IsUndefined();
            e.staticIndex = e.indexUndefined ? 0 : iv->GetVal();
        }
    }
    if (const CZuDV* value = EntryMbr(valueSite, st, "Value")) {
        e.hasValue = true;
        e.value = CharsOf(value);
    }
    e.size = SizeOf(e, staticNameLen);
    return e;
}

int64_t CHPACKDynamicTableVal::SizeOf(const CHPACKTableEntry& e, const StaticNameLenFn& staticNameLen)
{
    int64_t nameLen = 0;
    if (e.kind == CHPACKTableEntry::NameKind::literal)
        nameLen = static_cast<int64_t>(e.name.size());
    else if (e.kind == CHPACKTableEntry::NameKind::staticIndex && !e.indexUndefined && staticNameLen)
        nameLen = staticNameLen(e.staticIndex);
    return 32 + nameLen + static_cast<int64_t>(e.value.size());
}

void CHPACKDynamicTableVal::LeaveStore() const
{
    if (m_pStore == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(m_pStore->lock);
        if (m_mode == CMode::shared) {
            auto at = m_pStore->holders.find(m_nBegin);
            if (at != m_pStore->holders.end() && --at->second <= 0) m_pStore->holders.erase(at);
        }
    }
    m_pStore.reset();
    m_nBegin = m_nEnd = 0;
    m_nOctets = 0;
    m_mode = CMode::ordinary;
}

void CHPACKDynamicTableVal::TrimLocked() const
{
    CStore& s = *m_pStore;
    int64_t keepFrom = m_nBegin;
    if (!s.holders.empty()) keepFrom = std::min(keepFrom, s.holders.begin()->first);
    while (s.first < keepFrom && !s.entries.empty()) {
        s.entries.pop_front();
        ++s.first;
    }
}

void CHPACKDynamicTableVal::StartRing(std::deque<CHPACKTableEntry> entries)
{
    LeaveStore();
    {
        CZuChangeGuard guard(this, FALSE);
        m_elements.RemoveAll();
    }
    auto store = std::make_shared<CStore>();
    int64_t octets = 0;
    for (const CHPACKTableEntry& e : entries)
        octets += e.size;
    store->entries = std::move(entries);
    m_pStore = std::move(store);
    m_nBegin = 0;
    m_nEnd = static_cast<int64_t>(m_pStore->entries.size());
    m_nOctets = octets;
    m_mode = CMode::ring;
}

std::shared_ptr<CHPACKDynamicTableVal::CStore> CHPACKDynamicTableVal::Snapshot(int64_t& end) const
{
    auto store = std::make_shared<CStore>();
    for (int32_t i = 0; i < m_elements.GetSize(); ++i)
        store->entries.push_back(ReadEntry(m_elements[i].get(), nullptr));
    end = static_cast<int64_t>(store->entries.size());
    return store;
}

void CHPACKDynamicTableVal::Materialise() const
{
    if (m_mode == CMode::ordinary) return;
    auto* self = const_cast<CHPACKDynamicTableVal*>(this);
    CZuChangeGuard guard(self, FALSE);
    const std::shared_ptr<CStore> store = m_pStore;
    const int64_t begin = m_nBegin, end = m_nEnd;
    if (m_mode == CMode::ring) {
        // The ring's store and window stay as the entries the elements were made from: a ring made
        // again of unchanged elements goes on in the same store, which the copies share.
        m_mode = CMode::ordinary;
    } else {
        LeaveStore();
    }
    self->Resize(static_cast<int32_t>(end - begin), GetChildFlags());
    // The entries of the window stay in the store while it is read: the value held them until
    // now, and the store is kept by the copy taken above.
    std::lock_guard<std::mutex> hold(store->lock);
    for (int64_t i = begin; i < end; ++i)
        FillEntry(ZuAsStructuredDV(self->m_elements[static_cast<int32_t>(i - begin)].get()),
                  store->entries[static_cast<size_t>(i - store->first)]);
}

CHPACKDynamicTableVal* CHPACKDynamicTableVal::Ring(CZuDVArray* table, const StaticNameLenFn& staticNameLen)
{
    auto* t = const_cast<CHPACKDynamicTableVal*>(AsTableVal(table));
    if (t == nullptr) return nullptr;
    if (t->m_mode == CMode::ring) return t;
    std::deque<CHPACKTableEntry> entries;
    if (t->m_mode == CMode::shared) {
        std::lock_guard<std::mutex> hold(t->m_pStore->lock);
        for (int64_t i = t->m_nBegin; i < t->m_nEnd; ++i) {
            entries.push_back(t->m_pStore->entries[static_cast<size_t>(i - t->m_pStore->first)]);
            // A copy's entries may come from elements whose static names were not counted.
            entries.back().size = SizeOf(entries.back(), staticNameLen);
        }
    } else {
        for (int32_t i = 0; i < t->m_elements.GetSize(); ++i)
            entries.push_back(ReadEntry(t->m_elements[i].get(), staticNameLen));
        // Elements made from the ring's window and unchanged since go on in its store.
        if (t->m_pStore && t->m_nEnd - t->m_nBegin == static_cast<int64_t>(entries.size()) &&
            t->m_nEnd == t->m_pStore->End()) {
            bool same = true;
            for (size_t i = 0; same && i < entries.size(); ++i)
                same = SameEntry(entries[i], t->At(static_cast<int32_t>(i)));
            if (same) {
                {
                    CZuChangeGuard guard(t, FALSE);
                    t->m_elements.RemoveAll();
                }
                t->m_nOctets = 0;
                for (const CHPACKTableEntry& e : entries)
                    t->m_nOctets += e.size;
                t->m_mode = CMode::ring;
                return t;
            }
        }
    }
    t->StartRing(std::move(entries));
    return t;
}

const CHPACKTableEntry& CHPACKDynamicTableVal::At(int32_t i) const
{
    return m_pStore->entries[static_cast<size_t>(m_nBegin + i - m_pStore->first)];
}

void CHPACKDynamicTableVal::Push(CHPACKTableEntry entry)
{
    if (m_mode != CMode::ring) return;
    m_nOctets += entry.size;
    std::lock_guard<std::mutex> hold(m_pStore->lock);
    m_pStore->entries.push_back(std::move(entry));
    ++m_nEnd;
}

void CHPACKDynamicTableVal::DropOldest(int32_t n)
{
    if (m_mode != CMode::ring || n <= 0) return;
    n = std::min(n, Count());
    for (int32_t i = 0; i < n; ++i)
        m_nOctets -= At(i).size;
    std::lock_guard<std::mutex> hold(m_pStore->lock);
    m_nBegin += n;
    TrimLocked();
}

void CHPACKDynamicTableVal::EvictTo(int64_t max)
{
    if (m_mode != CMode::ring || m_nOctets <= max) return;
    int64_t octets = m_nOctets;
    int32_t n = 0;
    while (n < Count() && octets > max)
        octets -= At(n++).size;
    DropOldest(n);
}

void CHPACKDynamicTableVal::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    const CHPACKDynamicTableVal* s = AsTableVal(src);
    if (s && s != this && copyFlags == kSharedCopyFlags && s->GetDTD() == GetDTD()) {
        std::shared_ptr<CStore> store;
        int64_t begin = 0, end = 0;
        if (s->m_mode != CMode::ordinary) {
            store = s->m_pStore;
            begin = s->m_nBegin;
            end = s->m_nEnd;
        } else {
            store = s->Snapshot(end);
        }
        {
            std::lock_guard<std::mutex> hold(store->lock);
            ++store->holders[begin];
        }
        CZuChangeGuard guard(this, FALSE);
        LeaveStore();
        m_elements.RemoveAll();
        m_pStore = std::move(store);
        m_nBegin = begin;
        m_nEnd = end;
        m_mode = CMode::shared;
        return;
    }
    if (s && s != this && s->m_mode != CMode::ordinary && s->GetDTD() == GetDTD() && !(copyFlags & ZU_COPY_OTHER_DTD)) {
        // A deep copy of a ring or a window: entry values made from its entries, the source left
        // as it is.
        Materialise();
        const std::shared_ptr<CStore> store = s->m_pStore;
        const int64_t begin = s->m_nBegin, end = s->m_nEnd;
        Resize(static_cast<int32_t>(end - begin), GetChildFlags());
        std::lock_guard<std::mutex> hold(store->lock);
        for (int64_t i = begin; i < end; ++i)
            FillEntry(ZuAsStructuredDV(m_elements[static_cast<int32_t>(i - begin)].get()),
                      store->entries[static_cast<size_t>(i - store->first)]);
        return;
    }
    Materialise();
    CZuDVArray::CopyValFrom(src, copyFlags);
}

int32_t CHPACKDynamicTableVal::GetSize() const
{
    Materialise();
    return CZuDVArray::GetSize();
}

void CHPACKDynamicTableVal::SetSize(int32_t size)
{
    Materialise();
    CZuDVArray::SetSize(size);
}

int32_t CHPACKDynamicTableVal::GetSubValCount() const
{
    Materialise();
    return CZuDVArray::GetSubValCount();
}

CZuDV* CHPACKDynamicTableVal::GetSubValAt(int32_t idx) const
{
    Materialise();
    return CZuDVArray::GetSubValAt(idx);
}

CZuDTD* CHPACKDynamicTableVal::GetSubValDTD(int32_t idx) const
{
    Materialise();
    return CZuDVArray::GetSubValDTD(idx);
}

BOOL CHPACKDynamicTableVal::_21_SetSubValPresence(int32_t idx, BOOL present, CString* message)
{
    Materialise();
    return CZuDVArray::_21_SetSubValPresence(idx, present, message);
}

int64_t CHPACKDynamicTableVal::StoreEntryCount() const
{
    if (m_pStore == nullptr) return 0;
    std::lock_guard<std::mutex> hold(m_pStore->lock);
    return static_cast<int64_t>(m_pStore->entries.size());
}

bool CHPACKDynamicTableVal::ReadsEntries(const CZuDVArray* table)
{
    const auto* t = AsTableVal(table);
    return t && t->m_mode != CMode::ordinary;
}

int32_t CHPACKDynamicTableVal::EntryCount(const CZuDVArray* table)
{
    if (const auto* t = AsTableVal(table); t && t->m_mode != CMode::ordinary) return t->Count();
    return table ? table->GetSize() : 0;
}

const CHPACKTableEntry* CHPACKDynamicTableVal::EntryAt(const CZuDVArray* table, int32_t i)
{
    const auto* t = AsTableVal(table);
    if (t == nullptr || t->m_mode == CMode::ordinary || i < 0 || i >= t->Count()) return nullptr;
    if (t->m_mode == CMode::ring) return &t->At(i);
    // A copy's entries are read under the store's lock (the ring may be appending); an entry
    // stays where it stands while the window holds it.
    std::lock_guard<std::mutex> hold(t->m_pStore->lock);
    return &t->At(i);
}

std::unique_ptr<CZuDV> CHPACKDynamicTable::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CHPACKDynamicTableVal>(const_cast<CHPACKDynamicTable*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDTD> CHPACKDynamicTable::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

} // namespace fieldtypes
