// The working state of the Variables dialog: the own variables, the text includes and the
// combined set it shows, every edit of the dialog (add, change, delete, paste, text includes)
// with its change marks and rename records, the search sets of Find Blocks and Find Unused, and
// the enabled states of the buttons. The dialog is a thin window over it.
#pragma once

#include "engine/records/UserVariables.h"
#include "flowchart/model/MSChanges.h"

#include <functional>
#include <vector>

class CZuProvider;

// Rebuilds the combined set from the own variables and the text includes (the application's
// include resolution).
using ZuVarsResolveFn =
    std::function<void(const CZuEngineRecords::CUDVars& own, const CArrayEx<CZuTextInclude>& textIncludes,
                       CZuEngineRecords::CUDVars& all)>;
// Asks an OK/Cancel warning; true for OK.
using ZuVarsConfirmFn = std::function<bool(const CString& warning)>;

// What UpdateControls enables.
struct ZuVarsButtonStates
{
    bool add = false;
    bool edit = false;
    bool del = false;
    bool copy = false;
    bool paste = false;
    bool findBlocks = false;
    bool findUnused = false;
    bool textAdd = false;
    bool textEditDelete = false;
};

class CZuVarsListModel
{
public:
    // own: the flowchart's own variables; textIncludes and all may be null (no text-include
    // group; no combined set and no rebuilding).
    CZuVarsListModel(const CZuEngineRecords::CUDVars& own, const CArrayEx<CZuTextInclude>* textIncludes,
                     const CZuEngineRecords::CUDVars* all, CZuMSChanges& changes, bool readOnly);
    void SetResolver(ZuVarsResolveFn fn) { m_resolve = std::move(fn); }
    void SetProvider(CZuProvider* provider) { m_pProvider = provider; }

    const CZuEngineRecords::CUDVars& Own() const { return m_own; }
    const CArrayEx<CZuTextInclude>& TextIncludes() const { return m_textIncludes; }
    bool HasTextIncludes() const { return m_bTextIncludes; }
    bool HasCombined() const { return m_bCombined; }
    const CZuEngineRecords::CUDVars& Combined() const { return m_all; }
    // The set the list shows: the combined one, else the own one.
    const CZuEngineRecords::CUDVars& Shown() const { return m_bCombined ? m_all : m_own; }
    bool IsReadOnly() const { return m_bReadOnly; }

    ZuVarsButtonStates ButtonStates(const std::vector<int32_t>& selected, int32_t textSelected,
                                    bool clipboardHasVars) const;

    // A new variable with a proposed name ("var" as the base).
    CZuEngineRecords::CUDVar NewVariable();
    // The variable at an own row (Edit), false for a row that is not own or when read-only.
    bool CanEdit(int32_t row) const;
    // Takes the editor's result for a row (the own count for a new variable): a type change is
    // confirmed first (Cancel drops the edit: -1), a rename recorded; the own variables are
    // sorted and the set rebuilt. Answers the row to select in the shown set.
    int32_t ApplyEdit(int32_t row, const CZuEngineRecords::CUDVar& edited, const ZuVarsConfirmFn& confirm);
    // Deletes the selected own rows, asking first for those that no include defines as well
    // (Cancel: nothing deleted, false). rowsToSelect: the rows of the names that remain.
    bool DeleteRows(const std::vector<int32_t>& rows, const ZuVarsConfirmFn& confirm,
                    std::vector<int32_t>& rowsToSelect);
    // The payload of the selected rows of the shown set.
    std::vector<BYTE> CopyRows(const std::vector<int32_t>& rows) const;
    // Pastes a payload: each variable made own and named uniquely; answers the rows of the pasted
    // names (empty when the payload held nothing).
    std::vector<int32_t> Paste(const BYTE* data, size_t size);

    // The pair that Add or Edit of a text include starts from (row = count for Add).
    CZuTextInclude TextIncludeToEdit(int32_t row) const;
    void ApplyTextInclude(int32_t row, const CZuTextInclude& pair);
    void DeleteTextInclude(int32_t row);

    // The variables Find Blocks searches for: the rows' names followed back through this
    // dialog's renames to the names the flowchart knows (flowchartOwn: its own variables).
    CZuEngineRecords::CUDVars SearchSet(const std::vector<int32_t>& rows,
                                        const CZuEngineRecords::CUDVars& flowchartOwn) const;
    // The one-variable set of Find Unused for a row; false when the old name is unknown to the
    // flowchart (the row keeps its state).
    bool UnusedSearchSet(int32_t row, const CZuEngineRecords::CUDVars& flowchartOwn,
                         CZuEngineRecords::CUDVars& set) const;
    // The name the change list leads back to.
    CString OldName(const CString& current, bool* followed = nullptr) const;

    // The rows of the shown set whose names are in names (case-insensitive).
    std::vector<int32_t> RowsOf(const std::vector<CString>& names) const;

    // The change marks.
    int32_t added = 0;
    int32_t changed = 0;
    int32_t deleted = 0;
    bool HasChanges() const { return added || changed || deleted; }
    bool HasEditsOrDeletions() const { return changed || deleted; }

    void Resolve();

private:
    CZuEngineRecords::CUDVars m_own;
    CArrayEx<CZuTextInclude> m_textIncludes;
    CZuEngineRecords::CUDVars m_all;
    bool m_bTextIncludes = false;
    bool m_bCombined = false;
    bool m_bReadOnly = false;
    CZuMSChanges& m_changes;
    ZuVarsResolveFn m_resolve;
    CZuProvider* m_pProvider = nullptr;
};
