#include "ui/panes/model/WatchCore.h"

#include "datatypes/model/DV.h"
#include "datatypes/values/Equality.h"
#include "datatypes/values/ViewText.h"
#include "foundation/text/StringHelpers.h"
#include "platform/Exceptions.h"

#include <algorithm>

namespace {

// The rows keep exact copies: a variable the script has not set yet stays unset in its copy
// (a plain copy would read the unset number and fail).

// The engine's own context has an instance number that is a multiple of 1,000,000.
bool IsEngineContext(int32_t instance)
{
    return instance % 1000000 == 0;
}

} // namespace

CZuWatchCore::~CZuWatchCore()
{
    // Member rows point into the row objects' copies.
    for (const auto& row : m_rows)
        if (row->m_hItem) m_tree.DeleteItemAndData(row->m_hItem, TRUE);
}

bool CZuWatchCore::Shows(int32_t instance) const
{
    return instance == 0 || !m_pFilter || !m_pFilter->IsSet() || m_pFilter->Accepts(instance);
}

HTREEITEM CZuWatchCore::ItemBefore(size_t index) const
{
    for (size_t i = index; i-- > 0;)
        if (m_rows[i]->m_hItem) return m_rows[i]->m_hItem;
    return TVI_FIRST;
}

void CZuWatchCore::ShowRow(CItemData& row, HTREEITEM after)
{
    CZuDV* value = row.m_copy.get();
    const int image = value ? m_icons.GetImageIndex(value->GetDTD()) : -1;
    HTREEITEM item = ZuInsertDVItems(m_tree, nullptr, -1, row.m_strName, value, nullptr, false, false, false, image,
                                     nullptr, nullptr, after, m_icons, true);
    row.m_pValue = value;
    row.m_hItem = item;
    m_tree.SetItemData(item, &row, FALSE, FALSE);
    m_hLastWritten = item;
}

void CZuWatchCore::AddRow(int32_t instance, const CString& name, bool read)
{
    if (!m_source.IsFlowchart()) return;
    // Rows stay ordered by instance number: behind the last row whose number is not greater.
    size_t place = m_rows.size();
    while (place > 0 && m_rows[place - 1]->m_nInstance > instance)
        --place;
    auto owned = std::make_unique<CItemData>(instance, name);
    CItemData& row = *owned;
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(place), std::move(owned));
    if (read) {
        CZuDV* value = m_source.ReadVariable(instance, name);
        if (!value) return;
        row.m_copy = value->Clone(0, ZU_COPY_EXACT);
        value->ClearFlags(kZuValueWritten);
    }
    if (Shows(instance)) ShowRow(row, ItemBefore(place));
}

void CZuWatchCore::RemoveRow(size_t index)
{
    if (m_rows[index]->m_hItem) {
        if (m_hLastWritten == m_rows[index]->m_hItem) m_hLastWritten = nullptr;
        m_tree.DeleteItemAndData(m_rows[index]->m_hItem, TRUE);
    }
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
}

void CZuWatchCore::ChooseVariables(const std::vector<CVarDef>& chosen)
{
    auto isChosen = [&](const CString& name) {
        return std::any_of(chosen.begin(), chosen.end(), [&](const CVarDef& v) { return v.name == name; });
    };
    for (size_t i = m_vars.size(); i-- > 0;) {
        if (isChosen(m_vars[i].name)) continue;
        for (size_t r = m_rows.size(); r-- > 0;)
            if (m_rows[r]->m_strName == m_vars[i].name) RemoveRow(r);
        m_vars.erase(m_vars.begin() + static_cast<std::ptrdiff_t>(i));
    }
    std::vector<CVarDef> added;
    for (const CVarDef& v : chosen)
        if (std::none_of(m_vars.begin(), m_vars.end(), [&](const CVarDef& w) { return w.name == v.name; })) {
            m_vars.push_back(v);
            added.push_back(v);
        }
    const bool running = m_source.IsRunActive();
    const std::vector<int32_t> instances = running ? m_source.Instances() : std::vector<int32_t>();
    for (const CVarDef& v : added)
        if (v.global) AddRow(0, v.name, running);
    for (int32_t instance : instances) {
        if (IsEngineContext(instance)) continue;
        for (const CVarDef& v : added)
            if (!v.global) AddRow(instance, v.name, true);
    }
    if (!running || instances.size() <= 1)
        for (const CVarDef& v : added)
            if (!v.global) AddRow(-1, v.name, false);
}

void CZuWatchCore::ResetForRun(int32_t (*globalFlagOf)(const CString& name, void* context), void* context)
{
    if (!m_source.IsFlowchart()) return;
    while (!m_rows.empty())
        RemoveRow(m_rows.size() - 1);
    m_bFirstInstance = true;
    for (CVarDef& v : m_vars)
        v.global = globalFlagOf ? globalFlagOf(v.name, context) : v.global;
}

void CZuWatchCore::AddInstanceRows(int32_t instance)
{
    if (!m_source.IsFlowchart()) return;
    if (m_bFirstInstance) {
        m_bFirstInstance = false;
        for (const CVarDef& v : m_vars)
            if (v.global) AddRow(0, v.name, true);
    }
    for (const CVarDef& v : m_vars)
        if (!v.global) AddRow(instance, v.name, true);
}

void CZuWatchCore::ClearMarks(CItemData& row)
{
    row.m_bChanged = 0;
    row.m_bWritten = 0;
    if (!row.m_hItem) return;
    std::vector<HTREEITEM> stack{row.m_hItem->firstChild};
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        for (; item; item = item->next) {
            if (auto* dv = dynamic_cast<CItemDataDV*>(m_tree.GetItemData(item))) dv->m_bChanged = 0;
            if (item->firstChild) stack.push_back(item->firstChild);
        }
    }
}

void CZuWatchCore::MarkInstanceEnded(int32_t instance)
{
    if (!m_source.IsFlowchart()) return;
    for (const auto& row : m_rows) {
        if (row->m_nInstance == instance) row->m_bEnded = 1;
        ClearMarks(*row);
    }
    m_tree.m_bNeedsRepaint = true;
}

void CZuWatchCore::UpdateValues(int32_t instance)
{
    if (!m_source.IsFlowchart()) return;
    const bool stepping = instance != kZuWatchAllInstances;
    for (const auto& owned : m_rows) {
        CItemData& row = *owned;
        if (row.m_bEnded) continue;
        if (stepping) {
            ClearMarks(row);
            if (row.m_nInstance != instance && row.m_nInstance != 0) continue;
        }
        // Rows made without a run have no instance to read.
        if (row.m_nInstance == -1) continue;
        CZuDV* value = m_source.ReadVariable(row.m_nInstance, row.m_strName);
        if (!value) continue;
        if (stepping) {
            row.m_bWritten = (value->GetFlags() & kZuValueWritten) ? 1 : 0;
            value->ClearFlags(kZuValueWritten);
        }
        if (row.m_copy && ZuEqualsNoThrow(row.m_copy.get(), value)) continue;
        if (row.m_copy)
            row.m_bChanged = 1;
        else
            row.m_bWritten = 0;
        std::unique_ptr<CZuDV> copy = value->Clone(0, ZU_COPY_EXACT);
        if (row.m_hItem) {
            ZuInsertDVItems(m_tree, nullptr, -1, row.m_strName, copy.get(), nullptr, false, false, true,
                            m_icons.GetImageIndex(copy->GetDTD()), nullptr, row.m_hItem, TVI_LAST, m_icons, true);
        }
        row.m_copy = std::move(copy);
        row.m_pValue = row.m_copy.get();
    }
    m_tree.m_bNeedsRepaint = true;
}

void CZuWatchCore::ApplyInstanceFilter()
{
    if (!m_source.IsFlowchart()) return;
    const bool anyShown =
        std::any_of(m_rows.begin(), m_rows.end(), [this](const auto& r) { return Shows(r->m_nInstance) && r->m_copy; });
    if (!anyShown) return;
    HTREEITEM after = TVI_FIRST;
    for (const auto& owned : m_rows) {
        CItemData& row = *owned;
        if (Shows(row.m_nInstance) && row.m_copy) {
            if (!row.m_hItem) ShowRow(row, after);
            after = row.m_hItem;
        } else if (row.m_hItem) {
            if (m_hLastWritten == row.m_hItem) m_hLastWritten = nullptr;
            m_tree.DeleteItemAndData(row.m_hItem, TRUE);
            row.m_hItem = nullptr;
        }
    }
}

void CZuWatchCore::Clear()
{
    while (!m_rows.empty())
        RemoveRow(m_rows.size() - 1);
    m_vars.clear();
    m_hLastWritten = nullptr;
}

CString CZuWatchCore::GetColumnText(HTREEITEM item, int column) const
{
    CTreeItemData* data = m_tree.GetItemData(item);
    auto* row = dynamic_cast<const CItemData*>(data);
    if (column == 0) {
        if (!row) return CString();
        if (row->m_nInstance == -1) return "N/A";
        if (row->m_nInstance == 0) return "Global";
        return ZuFormat("%d", row->m_nInstance);
    }
    if (column == 1) return "Nature of connection indicators";
    if (column != 2) return CString();
    auto* dv = dynamic_cast<const CItemDataDV*>(data);
    if (!dv) return CString();
    const CString none = row ? CString("N/A") : CString("absent");
    if (!dv->m_pValue) return none;
    // A value without a view text shows as one without a value (the text is asked while the
    // engine waits in its poll callback, which must not fail).
    try {
        return ZuGetViewText(dv->m_pValue, FALSE);
    } catch (CException&) {
        return none;
    }
}

COLORREF CZuWatchCore::GetValueColor(HTREEITEM item) const
{
    CTreeItemData* data = m_tree.GetItemData(item);
    auto* dv = dynamic_cast<const CItemDataDV*>(data);
    if (!dv) return kZuWatchBaseColor;
    if (dv->m_bChanged) return kZuWatchChanged;
    if (auto* row = dynamic_cast<const CItemData*>(data); row && row->m_bWritten) return kZuWatchWritten;
    return kZuWatchBaseColor;
}
