#include "fieldtypes/http2/HPACKDynamicTable.h"

#include "fieldtypes/wrappers/StructKinds.h"

#include <algorithm>
#include <typeinfo>

namespace fieldtypes {

namespace {

// The copies that share entries: the exact ones (a message's copy of its record).
constexpr DWORD kSharedCopyFlags = ZU_COPY_EXACT;

} // namespace

CHPACKDynamicTableVal::CHPACKDynamicTableVal(CZuDTDArray* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVArray(dtd, creationFlags, parent, idx)
{
}

CHPACKDynamicTableVal::~CHPACKDynamicTableVal() = default;

void CHPACKDynamicTableVal::Mirror(std::shared_ptr<CStore>& store, int64_t& begin, int64_t& end) const
{
    if (m_pStore == nullptr) {
        m_pStore = std::make_shared<CStore>();
        m_nBegin = m_nEnd = 0;
    }
    CStore& s = *m_pStore;
    std::lock_guard<std::mutex> hold(s.lock);
    // Without other holders nothing needs the entries evicted before the mirrored ones.
    if (m_pStore.use_count() == 1)
        while (s.first < m_nBegin && !s.entries.empty()) {
            s.entries.pop_front();
            s.origins.pop_front();
            ++s.first;
        }
    const int64_t n = m_elements.GetSize();
    const int64_t mirrored = m_nEnd - m_nBegin;
    // The oldest element's place among the mirrored ones: the entries before it were evicted.
    int64_t evicted = n == 0 ? mirrored : -1;
    for (int64_t j = 0; n > 0 && j < mirrored; ++j)
        if (s.origins[static_cast<size_t>(m_nBegin + j - s.first)] == m_elements[0].get()) {
            evicted = j;
            break;
        }
    bool same = evicted >= 0;
    const int64_t common = same ? std::min(n, mirrored - evicted) : 0;
    for (int64_t i = 0; same && i < common; ++i) {
        const size_t k = static_cast<size_t>(m_nBegin + evicted + i - s.first);
        const CZuDV* element = m_elements[static_cast<int32_t>(i)].get();
        same = s.origins[k] == element && s.entries[k]->IsEqualTo(element, 0);
    }
    // New elements continue the window only where it ends the store.
    if (same && common < n && m_nBegin + evicted + common != s.End()) same = false;
    if (same) {
        m_nBegin += evicted;
    } else {
        m_nBegin = s.End();
    }
    const int64_t kept = same ? common : 0;
    const auto* elementDTD = m_pDTD->GetElementDTD();
    for (int64_t i = kept; i < n; ++i) {
        const CZuDV* element = m_elements[static_cast<int32_t>(i)].get();
        std::unique_ptr<CZuDV> entry = elementDTD->CreateDV(GetChildFlags(), nullptr, 0);
        entry->CopyFrom(element, kSharedCopyFlags);
        s.entries.push_back(std::move(entry));
        s.origins.push_back(element);
    }
    m_nEnd = m_nBegin + n;
    store = m_pStore;
    begin = m_nBegin;
    end = m_nEnd;
}

void CHPACKDynamicTableVal::Unshare() const
{
    if (!m_bShared) return;
    auto* self = const_cast<CHPACKDynamicTableVal*>(this);
    CZuChangeGuard guard(self, FALSE);
    self->m_bShared = false;
    const std::shared_ptr<CStore> store = std::move(m_pStore);
    m_pStore.reset();
    const int64_t begin = m_nBegin, end = m_nEnd;
    m_nBegin = m_nEnd = 0;
    self->Resize(static_cast<int32_t>(end - begin), GetChildFlags());
    std::lock_guard<std::mutex> hold(store->lock);
    for (int64_t i = begin; i < end; ++i)
        self->m_elements[static_cast<int32_t>(i - begin)]->CopyFrom(
            store->entries[static_cast<size_t>(i - store->first)].get(), kSharedCopyFlags);
}

void CHPACKDynamicTableVal::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    const auto* s = dynamic_cast<const CHPACKDynamicTableVal*>(src);
    if (s && s != this && copyFlags == kSharedCopyFlags && s->GetDTD() == GetDTD()) {
        std::shared_ptr<CStore> store;
        int64_t begin = 0, end = 0;
        if (s->m_bShared) {
            store = s->m_pStore;
            begin = s->m_nBegin;
            end = s->m_nEnd;
        } else {
            s->Mirror(store, begin, end);
        }
        CZuChangeGuard guard(this, FALSE);
        m_elements.RemoveAll();
        m_bShared = true;
        m_pStore = std::move(store);
        m_nBegin = begin;
        m_nEnd = end;
        return;
    }
    Unshare();
    CZuDVArray::CopyValFrom(src, copyFlags);
}

int32_t CHPACKDynamicTableVal::GetSize() const
{
    Unshare();
    return CZuDVArray::GetSize();
}

void CHPACKDynamicTableVal::SetSize(int32_t size)
{
    Unshare();
    CZuDVArray::SetSize(size);
}

int32_t CHPACKDynamicTableVal::GetSubValCount() const
{
    Unshare();
    return CZuDVArray::GetSubValCount();
}

CZuDV* CHPACKDynamicTableVal::GetSubValAt(int32_t idx) const
{
    Unshare();
    return CZuDVArray::GetSubValAt(idx);
}

CZuDTD* CHPACKDynamicTableVal::GetSubValDTD(int32_t idx) const
{
    Unshare();
    return CZuDVArray::GetSubValDTD(idx);
}

BOOL CHPACKDynamicTableVal::_21_SetSubValPresence(int32_t idx, BOOL present, CString* message)
{
    Unshare();
    return CZuDVArray::_21_SetSubValPresence(idx, present, message);
}

int64_t CHPACKDynamicTableVal::StoreEntryCount() const
{
    if (m_pStore == nullptr) return 0;
    std::lock_guard<std::mutex> hold(m_pStore->lock);
    return static_cast<int64_t>(m_pStore->entries.size());
}

namespace {

// The table as a value of this class (which has no subclasses: its identity tells), else null.
const CHPACKDynamicTableVal* AsTableVal(const CZuDVArray* table)
{
    return table && typeid(*table) == typeid(CHPACKDynamicTableVal) ? static_cast<const CHPACKDynamicTableVal*>(table)
                                                                    : nullptr;
}

} // namespace

int32_t CHPACKDynamicTableVal::EntryCount(const CZuDVArray* table)
{
    if (const auto* t = AsTableVal(table); t && t->m_bShared) return static_cast<int32_t>(t->m_nEnd - t->m_nBegin);
    return table ? table->GetSize() : 0;
}

const CZuDV* CHPACKDynamicTableVal::EntryAt(const CZuDVArray* table, int32_t i)
{
    if (table == nullptr || i < 0 || i >= EntryCount(table)) return nullptr;
    if (const auto* t = AsTableVal(table); t && t->m_bShared) {
        std::lock_guard<std::mutex> hold(t->m_pStore->lock);
        return t->m_pStore->entries[static_cast<size_t>(t->m_nBegin + i - t->m_pStore->first)].get();
    }
    return table->GetElement(i);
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
