#include "ui/flowchart_editor/model/NodeChooserModel.h"

#include "ui/flowchart_editor/model/FindUsages.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

std::map<CString, CTID>& LastChoices()
{
    static std::map<CString, CTID> choices;
    return choices;
}

// The number after "T" when the whole name is "T" and decimal digits; -1 otherwise.
int64_t TimerNumber(const CString& name)
{
    if (name.GetLength() < 2 || name[0] != 'T') return -1;
    int64_t n = 0;
    for (int i = 1; i < name.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isdigit(c)) return -1;
        n = std::min<int64_t>(n * 10 + (c - '0'), int64_t(1) << 40);
    }
    return n;
}

void CopyStates(CZuTIDArray<CZuSDLState>& dst, const CZuTIDArray<CZuSDLState>& src)
{
    dst.RemoveAll();
    for (int32_t i = 0; i < src.GetSize(); ++i)
        dst.AddCopy(src[i]->m_TID, *src[i]);
}

void RemoveExclusion(CZuSDLState& info, const CTID& state)
{
    for (int32_t k = info.m_Except.GetSize() - 1; k >= 0; --k)
        if (info.m_Except[k]->m_TID == state) delete info.m_Except.RemoveAt(k);
}

} // namespace

CZuNodeChooserModel::CZuNodeChooserModel(EZuChooserKind kind, bool choosing, bool readOnly)
    : m_kind(kind), m_choosing(choosing && kind != EZuChooserKind::Procedures), m_readOnly(readOnly)
{
}

void CZuNodeChooserModel::SetItems(const CZuTIDArray<CZuSDLNodeInt>& items)
{
    m_items = items;
}

void CZuNodeChooserModel::SetStates(const CZuTIDArray<CZuSDLState>& infos, const CTID& nullState)
{
    CopyStates(m_infos, infos);
    m_null = nullState;
}

void CZuNodeChooserModel::SetProcedures(const CZuTIDArray<CZuSDLNodeProcStart>& own,
                                        const CZuTIDArray<CZuSDLNodeProcStart>& included,
                                        const CArrayEx<CString>& includePaths)
{
    m_items.RemoveAll();
    for (int32_t i = 0; i < own.GetSize(); ++i)
        m_items.AddCopy(own[i]->m_TID, *own[i]);
    m_includeItems.RemoveAll();
    for (int32_t i = 0; i < included.GetSize(); ++i)
        m_includeItems.AddCopy(included[i]->m_TID, *included[i]);
    m_includePaths = includePaths;
}

CString CZuNodeChooserModel::Caption() const
{
    switch (m_kind) {
    case EZuChooserKind::States: return m_choosing ? "State" : "States List";
    case EZuChooserKind::Timers: return m_choosing ? "Timer" : "Timers List";
    case EZuChooserKind::References: return "References";
    case EZuChooserKind::Procedures: return "Procedures";
    }
    return CString();
}

CString CZuNodeChooserModel::GroupTitle() const
{
    switch (m_kind) {
    case EZuChooserKind::States: return "States";
    case EZuChooserKind::Timers: return "Timers";
    case EZuChooserKind::References: return "References";
    case EZuChooserKind::Procedures: return "Procedures";
    }
    return CString();
}

CString CZuNodeChooserModel::DetailTitle() const
{
    switch (m_kind) {
    case EZuChooserKind::States: return "Type";
    case EZuChooserKind::Timers: return "Value (ms)";
    case EZuChooserKind::Procedures: return "Details";
    case EZuChooserKind::References: break;
    }
    return CString();
}

int32_t CZuNodeChooserModel::ItemKind() const
{
    switch (m_kind) {
    case EZuChooserKind::States: return kZuCellState;
    case EZuChooserKind::Timers: return kZuCellTimeout;
    case EZuChooserKind::References: return kZuCellReference;
    case EZuChooserKind::Procedures: return kZuCellStartProc;
    }
    return 0;
}

int32_t CZuNodeChooserModel::ExtraColumnCount() const
{
    return m_kind == EZuChooserKind::Timers || m_kind == EZuChooserKind::Procedures ? 1 : 0;
}

CString CZuNodeChooserModel::ExtraColumnTitle(int32_t column) const
{
    if (column != 3) return CString();
    if (m_kind == EZuChooserKind::Timers) return "Scope";
    if (m_kind == EZuChooserKind::Procedures) return "Definition source";
    return CString();
}

CString CZuNodeChooserModel::Header(int32_t column) const
{
    if (column == 1) return "Name";
    if (column == 2) return DetailTitle();
    if (column == RefsColumn()) return "Refs";
    if (column >= 3) return ExtraColumnTitle(column);
    return CString();
}

int32_t CZuNodeChooserModel::ColumnWidth(int32_t column) const
{
    if (column == 0) return m_choosing ? 24 : 0;
    if (column == 1) return 190;
    if (column == 2) return DetailTitle().IsEmpty() ? 0 : 110;
    if (column == RefsColumn()) return 32;
    return 80;
}

bool CZuNodeChooserModel::IsComboColumn(int32_t column) const
{
    return m_kind == EZuChooserKind::Timers && column == 3;
}

std::vector<CString> CZuNodeChooserModel::ComboItems(int32_t column) const
{
    if (!IsComboColumn(column)) return {};
    return {"Instance", "Global"};
}

CString CZuNodeChooserModel::Description() const
{
    if (m_choosing) {
        const CString one = m_kind == EZuChooserKind::States   ? "State"
                            : m_kind == EZuChooserKind::Timers ? "Timer"
                                                               : "Reference";
        return "Choose " + one + " associated with current Block with left-column radio-buttons.  Edit list of " +
               GroupTitle() + " with ordinary (blue) selection and right buttons.";
    }
    switch (m_kind) {
    case EZuChooserKind::States:
        return "Below you can see the total list of logical States in the diagram.\nUsually each State has two or "
               "more State Block ('Refs') associated with it.";
    case EZuChooserKind::Timers:
        return "Below you can see the total list of Timers in the diagram.\nUsually each Timer has two or more Timer "
               "Blocks ('Refs') associated with it.";
    case EZuChooserKind::References:
        return "Below you can see the total list of References in the diagram.\nUsually each Reference has two or "
               "more Reference Block ('Refs') associated with it.";
    case EZuChooserKind::Procedures:
        return "Below you can see the total list of Procedures in the diagram.\nStart Block and Operations Blocks can "
               "be counted as 'Refs'.";
    }
    return CString();
}

// ---- rows ----

CString CZuNodeChooserModel::DetailText(const CZuSDLNodeInt& item) const
{
    switch (m_kind) {
    case EZuChooserKind::States: return TypeText(item.m_TID);
    case EZuChooserKind::Timers: return ZuFormat("%d", item.m_Value);
    case EZuChooserKind::Procedures: return (item.m_Flags & 1) ? "Soft Stop Procedure" : "";
    case EZuChooserKind::References: break;
    }
    return CString();
}

CString CZuNodeChooserModel::ExtraText(int32_t column, const CZuSDLNodeInt& item) const
{
    if (column != 3) return CString();
    if (m_kind == EZuChooserKind::Timers) return (item.m_Flags & 1) ? "Global" : "Instance";
    if (m_kind == EZuChooserKind::Procedures) {
        const int32_t src = item.m_DefSrc.m_nValue;
        if (src == -1) return CString();
        return src >= 0 && src < m_includePaths.GetSize() ? m_includePaths[src] : CString("???");
    }
    return CString();
}

CString CZuNodeChooserModel::DefaultExtra(int32_t column) const
{
    return m_kind == EZuChooserKind::Timers && column == 3 ? "Instance" : "";
}

void CZuNodeChooserModel::MarkReadOnlyCells(CZuChooserRow& row) const
{
    row.readOnly.assign(static_cast<size_t>(ColumnCount()), false);
    row.readOnly[0] = true;
    row.readOnly[static_cast<size_t>(RefsColumn())] = true;
    if (m_kind == EZuChooserKind::States) row.readOnly[2] = true;
    if (m_kind == EZuChooserKind::Procedures) row.readOnly[1] = row.readOnly[2] = row.readOnly[3] = true;
    if (DetailTitle().IsEmpty()) row.readOnly[2] = true;
    if (row.greyed) row.readOnly.assign(row.readOnly.size(), true);
}

void CZuNodeChooserModel::AddRow(const CZuSDLNodeInt& item, bool include)
{
    CZuChooserRow row;
    row.item = item.m_TID;
    row.include = include;
    row.greyed = include || m_readOnly;
    row.text.assign(static_cast<size_t>(ColumnCount()), CString());
    row.text[1] = item.m_Name;
    if (!DetailTitle().IsEmpty()) row.text[2] = DetailText(item);
    for (int32_t c = 3; c < RefsColumn(); ++c)
        row.text[static_cast<size_t>(c)] = ExtraText(c, item);
    row.text[static_cast<size_t>(RefsColumn())] = ZuFormat("%d", item.m_RefCount);
    row.radio = !m_chosen.IsNull() && item.m_TID == m_chosen;
    MarkReadOnlyCells(row);
    m_rows.push_back(std::move(row));
}

void CZuNodeChooserModel::FillGrid()
{
    if (m_chosen.IsNull()) m_chosen = LastChoice(Caption());
    m_rows.clear();
    for (int32_t i = 0; i < m_items.GetSize(); ++i)
        AddRow(*m_items[i], false);
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const CZuChooserRow& a, const CZuChooserRow& b) {
        return a.text[1].CompareNoCase(b.text[1]) < 0;
    });
    for (int32_t i = 0; i < m_includeItems.GetSize(); ++i)
        AddRow(*m_includeItems[i], true);
    m_focused = -1;
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (!m_chosen.IsNull() && m_rows[r].item == m_chosen) m_focused = static_cast<int32_t>(r) + 1;
}

const CZuChooserRow* CZuNodeChooserModel::Row(int32_t gridRow) const
{
    if (gridRow < 1 || gridRow >= RowCount()) return nullptr;
    return &m_rows[static_cast<size_t>(gridRow - 1)];
}

CString CZuNodeChooserModel::CellText(int32_t gridRow, int32_t column) const
{
    const CZuChooserRow* row = Row(gridRow);
    if (!row || column < 0 || column >= ColumnCount()) return CString();
    return row->text[static_cast<size_t>(column)];
}

bool CZuNodeChooserModel::IsReadOnlyCell(int32_t gridRow, int32_t column) const
{
    const CZuChooserRow* row = Row(gridRow);
    return !row || column < 0 || column >= ColumnCount() || row->readOnly[static_cast<size_t>(column)];
}

bool CZuNodeChooserModel::IsRed(int32_t gridRow) const
{
    return CellText(gridRow, RefsColumn()) == "0";
}

bool CZuNodeChooserModel::SetCellText(int32_t gridRow, int32_t column, const CString& text)
{
    if (IsReadOnlyCell(gridRow, column)) return false;
    m_rows[static_cast<size_t>(gridRow - 1)].text[static_cast<size_t>(column)] = text;
    return true;
}

int32_t CZuNodeChooserModel::FirstIncludeRow() const
{
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].include) return static_cast<int32_t>(r) + 1;
    return RowCount();
}

void CZuNodeChooserModel::Choose(int32_t gridRow)
{
    if (!Row(gridRow)) return;
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r].radio = static_cast<int32_t>(r) + 1 == gridRow;
}

int32_t CZuNodeChooserModel::ChosenRow() const
{
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].radio) return static_cast<int32_t>(r) + 1;
    return -1;
}

// ---- buttons ----

CString CZuNodeChooserModel::DefaultName() const
{
    // The row count counts the header and the new row.
    const int32_t rows = RowCount() + 1;
    switch (m_kind) {
    case EZuChooserKind::States: return ZuFormat("State %d", rows - 2);
    case EZuChooserKind::Timers: {
        int64_t top = 100;
        for (const CZuChooserRow& r : m_rows)
            top = std::max(top, TimerNumber(r.text[1]));
        return ZuFormat("T%lld", static_cast<long long>(top + 1));
    }
    case EZuChooserKind::References: return CString(static_cast<char>(rows + 63));
    case EZuChooserKind::Procedures: break;
    }
    return CString();
}

int32_t CZuNodeChooserModel::Add()
{
    if (!CanAdd()) return -1;
    CZuChooserRow row;
    row.text.assign(static_cast<size_t>(ColumnCount()), CString());
    row.text[1] = DefaultName();
    row.text[2] = DefaultDetail();
    for (int32_t c = 3; c < RefsColumn(); ++c)
        row.text[static_cast<size_t>(c)] = DefaultExtra(c);
    row.text[static_cast<size_t>(RefsColumn())] = "0";
    MarkReadOnlyCells(row);
    const int32_t at = FirstIncludeRow();
    m_rows.insert(m_rows.begin() + (at - 1), std::move(row));
    Choose(at);
    m_focused = at;
    if (m_kind == EZuChooserKind::States) {
        Apply(false);
        if (m_items.GetSize() == 1) {
            m_null = m_rows[static_cast<size_t>(at - 1)].item;
            RefreshTypeTexts();
        }
    }
    return at;
}

CString CZuNodeChooserModel::Delete()
{
    if (!CanDelete()) return CString();
    if (m_kind == EZuChooserKind::States) Apply(false);
    const int32_t row = m_focused;
    const CString refs = CellText(row, RefsColumn());
    int64_t count = 0;
    bool number = !refs.IsEmpty();
    for (int i = 0; i < refs.GetLength() && number; ++i) {
        number = std::isdigit(static_cast<unsigned char>(refs[i])) != 0;
        if (number) count = std::min<int64_t>(count * 10 + (refs[i] - '0'), 1 << 30);
    }
    if (number && count != 0) return "Can't delete, because Refs>0, click 'Find Blocks' button for details.";
    const CTID gone = m_rows[static_cast<size_t>(row - 1)].item;
    m_rows.erase(m_rows.begin() + (row - 1));
    if (m_kind == EZuChooserKind::States && !gone.IsNull()) {
        if (m_null == gone) m_null = CTID();
        for (int32_t i = 0; i < m_infos.GetSize(); ++i)
            RemoveExclusion(*m_infos[i], gone);
        Apply(false);
        RefreshTypeTexts();
    }
    m_focused = m_rows.empty() ? -1 : std::min(row, RowCount() - 1);
    return CString();
}

CTID CZuNodeChooserModel::FindBlocksItem(CString* name) const
{
    const CZuChooserRow* row = CanFindBlocks() ? Row(m_focused) : nullptr;
    if (!row || row->item.IsNull()) return CTID();
    if (name) *name = row->text[1];
    return row->item;
}

CString CZuNodeChooserModel::DescriptionRefusal() const
{
    const CZuChooserRow* row = Row(m_focused);
    if (row && !row->item.IsNull() && m_items.GetByTID(row->item)) return CString();
    return "Please save you changes before editing description.";
}

CString CZuNodeChooserModel::ItemDescription() const
{
    const CZuChooserRow* row = Row(m_focused);
    const CZuSDLNodeInt* item = row ? m_items.GetByTID(row->item) : nullptr;
    return item ? item->m_Text : CString();
}

void CZuNodeChooserModel::SetItemDescription(const CString& text)
{
    const CZuChooserRow* row = Row(m_focused);
    if (CZuSDLNodeInt* item = row ? m_items.GetByTID(row->item) : nullptr) item->m_Text = text;
}

// ---- apply ----

CString CZuNodeChooserModel::Apply(bool check)
{
    m_chosen = CTID();
    m_focusedItem = CTID();
    CZuTIDArray<CZuSDLNodeInt> list;
    CZuTIDArray<CZuSDLState> infos;
    std::vector<CTID> rowItems(m_rows.size());
    const int32_t own = FirstIncludeRow() - 1;
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t r = 0; r < own; ++r) {
            const CZuChooserRow& row = m_rows[static_cast<size_t>(r)];
            const bool hasItem = !row.item.IsNull() && m_items.GetByTID(row.item);
            if (hasItem != (pass == 0)) continue;
            CZuSDLNodeInt* item = hasItem ? list.AddCopy(row.item, *m_items.GetByTID(row.item)) : list.AddNewFresh();
            rowItems[static_cast<size_t>(r)] = item->m_TID;
            if (m_kind == EZuChooserKind::States) {
                const CZuSDLState* info = hasItem ? InfoOf(row.item) : nullptr;
                if (info)
                    infos.AddCopy(item->m_TID, *info);
                else
                    infos.AddNew(item->m_TID);
            }
            const CString& name = row.text[1];
            if (check)
                for (int32_t k = 0; k + 1 < list.GetSize(); ++k)
                    if (list[k]->m_Name == name) return ZuFormat("Name '%s' used more than once", name.GetString());
            item->m_Name = name;
            const auto refuse = [&](const CString& cell) {
                return ZuFormat("Please correct data (%s) in the \n \"%s\" string #%d.", cell.GetString(),
                                name.GetString(), r + 1);
            };
            if (m_kind != EZuChooserKind::States && !DetailTitle().IsEmpty() && !row.readOnly[2])
                if (!ZuSetNodeIntFromText(*item, row.text[2].GetString()) && check) return refuse(row.text[2]);
            for (int32_t c = 3; c < RefsColumn(); ++c) {
                if (row.readOnly[static_cast<size_t>(c)] || m_kind != EZuChooserKind::Timers) continue;
                const CString& t = row.text[static_cast<size_t>(c)];
                if (t != "Global" && t != "Instance" && check) return refuse(t);
                item->m_Flags = (item->m_Flags & ~DWORD(1)) | (t == "Global" ? 1u : 0u);
            }
        }
    CTID chosen, focused;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const CTID id = m_rows[r].include ? m_rows[r].item : rowItems[r];
        if (m_rows[r].radio) chosen = id;
        if (static_cast<int32_t>(r) + 1 == m_focused) focused = id;
    }
    if (check && m_choosing && chosen.IsNull())
        return ZuFormat("Please choose %s associated with current Block with left-column radio-buttons",
                        Caption().GetString());
    if (m_kind == EZuChooserKind::States && check && (m_null.IsNull() || !list.GetByTID(m_null)))
        return "Every " + ZuFlowchartLanguageName() +
               " diagram has to have NULL State.To add it, click \"Add\", then \"Edit\" and select \"NULL\" radio "
               "button.";
    m_chosen = chosen;
    m_focusedItem = focused;
    m_items = list;
    if (m_kind == EZuChooserKind::States) CopyStates(m_infos, infos);
    for (int32_t r = 0; r < own; ++r)
        m_rows[static_cast<size_t>(r)].item = rowItems[static_cast<size_t>(r)];
    return CString();
}

CString CZuNodeChooserModel::Ok()
{
    CString error = Apply(true);
    if (error.IsEmpty()) LastChoices()[Caption()] = m_chosen;
    return error;
}

CTID CZuNodeChooserModel::LastChoice(const CString& caption)
{
    const auto it = LastChoices().find(caption);
    return it == LastChoices().end() ? CTID() : it->second;
}

void CZuNodeChooserModel::ForgetLastChoices()
{
    LastChoices().clear();
}

// ---- states ----

CZuSDLState* CZuNodeChooserModel::InfoOf(const CTID& state)
{
    return m_infos.GetByTID(state);
}

const CZuSDLState* CZuNodeChooserModel::InfoOf(const CTID& state) const
{
    return m_infos.GetByTID(state);
}

CString CZuNodeChooserModel::TypeText(const CTID& state) const
{
    CString text = !state.IsNull() && state == m_null ? "NULL" : "";
    const CZuSDLState* info = InfoOf(state);
    if (info && info->m_Any) {
        if (!text.IsEmpty()) text += ", ";
        text += "ANY";
        if (info->m_Except.GetSize() > 0) text += " except...";
    }
    return text;
}

void CZuNodeChooserModel::RefreshTypeTexts()
{
    if (m_kind != EZuChooserKind::States) return;
    for (CZuChooserRow& row : m_rows)
        row.text[2] = row.item.IsNull() ? CString() : TypeText(row.item);
}

bool CZuNodeChooserModel::StateEditorInput(int32_t gridRow, CString& name, int32_t& type) const
{
    const CZuChooserRow* row = Row(gridRow);
    if (!row || row->item.IsNull() || m_kind != EZuChooserKind::States) return false;
    name = row->text[1];
    const CZuSDLState* info = InfoOf(row->item);
    type = info && info->m_Any ? kZuStateAny : row->item == m_null ? kZuStateNull : kZuStateNormal;
    return true;
}

void CZuNodeChooserModel::ApplyStateEditor(int32_t gridRow, const CString& name, int32_t type,
                                           const std::vector<CTID>& exclusions)
{
    if (!Row(gridRow) || m_kind != EZuChooserKind::States) return;
    CZuChooserRow& row = m_rows[static_cast<size_t>(gridRow - 1)];
    row.text[1] = name;
    const CTID id = row.item;
    if (CZuSDLNodeInt* item = m_items.GetByTID(id)) item->m_Name = name;
    if (type == kZuStateNull)
        m_null = id;
    else if (m_null == id)
        m_null = CTID();
    CZuSDLState* info = InfoOf(id);
    if (!info) info = m_infos.AddNew(id);
    const bool wasAny = info->m_Any != 0;
    info->m_Any = type == kZuStateAny ? 1 : 0;
    info->m_Except.RemoveAll();
    for (const CTID& e : exclusions)
        if (!info->m_Except.GetByTID(e)) info->m_Except.AddNew(e);
    if (!wasAny && info->m_Any)
        for (int32_t i = 0; i < m_infos.GetSize(); ++i)
            RemoveExclusion(*m_infos[i], id);
    RefreshTypeTexts();
}
