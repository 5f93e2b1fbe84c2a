#include "ui/step_editors/model/VarsListModel.h"

#include "operations/names/VariableNames.h"
#include "ui/step_editors/model/NameList.h"
#include "ui/step_editors/model/VariableRules.h"
#include "ui/step_editors/model/VarsClipboard.h"

#include <algorithm>
#include <strings.h>

namespace {

using CUDVar = CZuEngineRecords::CUDVar;
using CUDVars = CZuEngineRecords::CUDVars;

const char kReservedName[] = "getTime";

// The combined set without the application's resolution: the own variables first, then the
// included ones of the set before; an own variable that an include defines as well keeps that
// definition's sources.
void Recombine(const CUDVars& own, CUDVars& all)
{
    CUDVars rebuilt(own);
    for (int32_t i = 0; i < all.GetCount(); ++i) {
        const CUDVar& v = all.GetAt(i);
        if (v.m_defSrc.IsOwn()) {
            if (v.m_defSrcs.GetSize() == 0) continue;
            const int32_t at = rebuilt.Find(v.GetName().GetString());
            if (at >= 0) {
                rebuilt.GetAt(at).m_defSrcs.Copy(v.m_defSrcs);
                rebuilt.GetAt(at).m_indices.Copy(v.m_indices);
                continue;
            }
            // No longer own: the first include that defines it as well takes it over.
            CUDVar taken(v);
            taken.m_defSrc = v.m_defSrcs[0];
            taken.m_defSrcs.RemoveAt(0);
            if (taken.m_indices.GetSize() > 0) {
                taken.m_nOrigin = taken.m_indices[0];
                taken.m_indices.RemoveAt(0);
            }
            rebuilt.Add(taken);
            continue;
        }
        if (rebuilt.Find(v.GetName().GetString()) < 0) rebuilt.Add(v);
    }
    ZuAssignVars(all, rebuilt);
}

void RemoveRows(CUDVars& vars, std::vector<int32_t> rows)
{
    std::sort(rows.begin(), rows.end());
    CUDVars kept;
    size_t r = 0;
    for (int32_t i = 0; i < vars.GetCount(); ++i) {
        while (r < rows.size() && rows[r] < i)
            ++r;
        if (r < rows.size() && rows[r] == i) continue;
        kept.Add(vars.GetAt(i));
    }
    ZuAssignVars(vars, kept);
}

} // namespace

CZuVarsListModel::CZuVarsListModel(const CUDVars& own, const CArrayEx<CZuTextInclude>* textIncludes, const CUDVars* all,
                                   CZuMSChanges& changes, bool readOnly)
    : m_own(own), m_bTextIncludes(textIncludes != nullptr), m_bCombined(all != nullptr), m_bReadOnly(readOnly),
      m_changes(changes)
{
    if (textIncludes) m_textIncludes.Copy(*textIncludes);
    if (all) ZuAssignVars(m_all, *all);
}

ZuVarsButtonStates CZuVarsListModel::ButtonStates(const std::vector<int32_t>& selected, int32_t textSelected,
                                                  bool clipboardHasVars) const
{
    ZuVarsButtonStates s;
    const bool edit = !m_bReadOnly;
    bool ownRows = true;
    for (int32_t r : selected)
        ownRows = ownRows && r >= 0 && r < m_own.GetCount();
    s.add = edit;
    s.edit = edit && selected.size() == 1 && ownRows;
    s.del = edit && !selected.empty() && ownRows;
    s.copy = edit && !selected.empty();
    s.paste = edit && clipboardHasVars;
    s.findBlocks = !selected.empty();
    s.findUnused = Shown().GetCount() > 0;
    s.textAdd = edit;
    s.textEditDelete = edit && textSelected >= 0 && textSelected < m_textIncludes.GetSize();
    return s;
}

CUDVar CZuVarsListModel::NewVariable()
{
    CArrayEx<CString> reserved;
    reserved.Add(kReservedName);
    ZuVarNameList used{reserved};
    CUDVar v;
    v.m_pDTD = nullptr;
    const CString name =
        ZuProposeVariableName(used, &Shown(), m_pProvider, ZU_VARNAME_ALL_LANGUAGES, "var", "", "", "");
    v.m_ident = CZuIdentified(name, CString(), CString(), CZuDocReference());
    return v;
}

bool CZuVarsListModel::CanEdit(int32_t row) const
{
    return !m_bReadOnly && row >= 0 && row <= m_own.GetCount();
}

int32_t CZuVarsListModel::ApplyEdit(int32_t row, const CUDVar& edited, const ZuVarsConfirmFn& confirm)
{
    if (!CanEdit(row)) return -1;
    const CString name = edited.GetName();
    if (row < m_own.GetCount()) {
        const CUDVar& before = m_own.GetAt(row);
        if (ZuVarTypeChanged(before, edited) && !(confirm && confirm(ZuVarTypeChangeWarning(before.GetName()))))
            return -1;
        if (before.GetName() != name) m_changes.Add(std::make_unique<CZuMSChangeVarId>(before.GetName(), name));
        m_own.GetAt(row) = edited;
        changed = 1;
    } else {
        m_own.Add(edited);
        added = 1;
    }
    ZuSortVarsByName(m_own);
    Resolve();
    return Shown().Find(name.GetString());
}

bool CZuVarsListModel::DeleteRows(const std::vector<int32_t>& rows, const ZuVarsConfirmFn& confirm,
                                  std::vector<int32_t>& rowsToSelect)
{
    rowsToSelect.clear();
    if (m_bReadOnly) return false;
    std::vector<int32_t> sorted;
    for (int32_t r : rows)
        if (r >= 0 && r < m_own.GetCount()) sorted.push_back(r);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.empty()) return false;
    std::vector<CString> remain;
    std::vector<CString> gone;
    for (int32_t r : sorted) {
        const CString name = m_own.GetAt(r).GetName();
        const bool included = m_bCombined && r < m_all.GetCount() && m_all.GetAt(r).m_defSrcs.GetSize() > 0;
        (included ? remain : gone).push_back(name);
    }
    if (!gone.empty() && !(confirm && confirm(ZuVarsDeleteWarning(gone)))) return false;
    RemoveRows(m_own, sorted);
    deleted = 1;
    Resolve();
    rowsToSelect = RowsOf(remain);
    return true;
}

std::vector<BYTE> CZuVarsListModel::CopyRows(const std::vector<int32_t>& rows) const
{
    CUDVars set;
    const CUDVars& shown = Shown();
    for (int32_t r : rows)
        if (r >= 0 && r < shown.GetCount()) set.Add(shown.GetAt(r));
    return ZuStoreVarsPayload(set);
}

std::vector<int32_t> CZuVarsListModel::Paste(const BYTE* data, size_t size)
{
    if (m_bReadOnly) return {};
    CUDVars pasted;
    if (!ZuLoadVarsPayload(data, size, pasted) || pasted.GetCount() == 0) return {};
    CArrayEx<CString> reserved;
    reserved.Add(kReservedName);
    ZuVarNameList used{reserved};
    std::vector<CString> names;
    // The names the pasted ones must differ from; each pasted name joins them.
    CUDVars taken(Shown());
    for (int32_t i = 0; i < pasted.GetCount(); ++i) {
        CUDVar v = pasted.GetAt(i);
        v.m_defSrc = CZuSDLDefSrc(-1);
        v.m_nOrigin = -1;
        v.m_defSrcs.RemoveAll();
        v.m_indices.RemoveAll();
        const CString base = v.GetName();
        const CString name =
            ZuProposeNumberedName(used, &taken, m_pProvider, ZU_VARNAME_ALL_LANGUAGES, base.GetString(), "", "");
        if (name.IsEmpty()) continue;
        v.m_ident = CZuIdentified(name, v.m_ident.GetAlias(), v.m_ident.GetDescription(), v.m_ident.GetDocRef());
        m_own.Add(v);
        taken.Add(v);
        added = 1;
        names.push_back(name);
    }
    ZuSortVarsByName(m_own);
    Resolve();
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < m_own.GetCount(); ++r)
        for (const CString& n : names)
            if (::strcasecmp(n.GetString(), m_own.GetAt(r).m_ident.GetIdText()) == 0) {
                rows.push_back(r);
                break;
            }
    return rows;
}

CZuTextInclude CZuVarsListModel::TextIncludeToEdit(int32_t row) const
{
    const int32_t n = static_cast<int32_t>(m_textIncludes.GetSize());
    if (row >= 0 && row < n) return m_textIncludes[row];
    if (row == n && n > 0) return m_textIncludes[n - 1];
    return CZuTextInclude();
}

void CZuVarsListModel::ApplyTextInclude(int32_t row, const CZuTextInclude& pair)
{
    if (m_bReadOnly || row < 0) return;
    if (row < m_textIncludes.GetSize())
        m_textIncludes[row] = pair;
    else
        m_textIncludes.Add(pair);
    added = changed = deleted = 1;
    Resolve();
}

void CZuVarsListModel::DeleteTextInclude(int32_t row)
{
    if (m_bReadOnly || row < 0 || row >= m_textIncludes.GetSize()) return;
    m_textIncludes.RemoveAt(row);
    added = changed = deleted = 1;
    Resolve();
}

CString CZuVarsListModel::OldName(const CString& current, bool* followed) const
{
    CString name = current;
    bool any = false;
    for (size_t i = m_changes.m_Items.size(); i-- > 0;) {
        const auto* c = dynamic_cast<const CZuMSChangeVarId*>(m_changes.m_Items[i].get());
        if (!c) continue;
        for (size_t k = c->m_Ids.size(); k-- > 0;)
            if (c->m_Ids[k].m_New == name) {
                name = c->m_Ids[k].m_Old;
                any = true;
            }
    }
    if (followed) *followed = any;
    return name;
}

CUDVars CZuVarsListModel::SearchSet(const std::vector<int32_t>& rows, const CUDVars& flowchartOwn) const
{
    CUDVars set;
    const CUDVars& shown = Shown();
    for (int32_t r : rows) {
        if (r < 0 || r >= shown.GetCount()) continue;
        bool followed = false;
        const CString old = OldName(shown.GetAt(r).GetName(), &followed);
        if (followed) {
            const int32_t at = flowchartOwn.Find(old.GetString());
            if (at >= 0 && set.Find(old.GetString()) < 0) set.Add(flowchartOwn.GetAt(at));
        } else {
            set.Add(shown.GetAt(r));
        }
    }
    return set;
}

bool CZuVarsListModel::UnusedSearchSet(int32_t row, const CUDVars& flowchartOwn, CUDVars& set) const
{
    set.RemoveAll();
    const CUDVars& shown = Shown();
    if (row < 0 || row >= shown.GetCount()) return false;
    bool followed = false;
    const CString old = OldName(shown.GetAt(row).GetName(), &followed);
    if (!followed) {
        set.Add(shown.GetAt(row));
        return true;
    }
    const int32_t at = flowchartOwn.Find(old.GetString());
    if (at < 0) return false;
    set.Add(flowchartOwn.GetAt(at));
    return true;
}

std::vector<int32_t> CZuVarsListModel::RowsOf(const std::vector<CString>& names) const
{
    std::vector<int32_t> rows;
    const CUDVars& shown = Shown();
    for (int32_t r = 0; r < shown.GetCount(); ++r)
        for (const CString& n : names)
            if (::strcasecmp(n.GetString(), shown.GetAt(r).m_ident.GetIdText()) == 0) {
                rows.push_back(r);
                break;
            }
    return rows;
}

void CZuVarsListModel::Resolve()
{
    if (!m_bCombined) return;
    if (m_resolve)
        m_resolve(m_own, m_textIncludes, m_all);
    else
        Recombine(m_own, m_all);
}
