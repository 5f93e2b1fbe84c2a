// The rules of the named-item choosers without the toolkit: the four kinds (states, timers,
// references, procedures) with their captions, columns, default names and details, the rows of
// the grid over a working copy of the caller's list, Add, Delete, the radio choice, the apply
// with its checks and messages, the program-wide last choice per caption, and for states the
// state details (ANY flag, exclusions), the NULL state and the Type texts. The window
// (CZuSDLNodeChooser) shows the rows in a grid and reports the user's edits back.
#pragma once

#include "flowchart/model/SDL.h"

#include <vector>

enum class EZuChooserKind
{
    States,
    Timers,
    References,
    Procedures
};

// The state editor's types.
constexpr int32_t kZuStateNormal = 0;
constexpr int32_t kZuStateNull = 1;
constexpr int32_t kZuStateAny = 2;

// The grid's columns: 0 the radio column, 1 the name, 2 the detail, then the extra columns, the
// reference count last.
struct CZuChooserRow
{
    CTID item;            // the working copy's item; null for a row added since the last apply
    bool include = false; // defined by an include (read-only, after the own rows)
    bool radio = false;   // the chosen row
    bool greyed = false;  // read-only with the fixed cells' background
    std::vector<CString> text;
    std::vector<bool> readOnly;
};

class CZuNodeChooserModel
{
public:
    CZuNodeChooserModel(EZuChooserKind kind, bool choosing, bool readOnly);

    // ---- set-up by the caller ----
    // The caller's list (a working copy is edited) and the chosen item (null: none; the last
    // choice under the caption is taken then).
    void SetItems(const CZuTIDArray<CZuSDLNodeInt>& items);
    void SetChosen(const CTID& chosen) { m_chosen = chosen; }
    // States: the state details and the NULL state.
    void SetStates(const CZuTIDArray<CZuSDLState>& infos, const CTID& nullState);
    // Procedures: the own ones and those of the includes (definition source: include index).
    void SetProcedures(const CZuTIDArray<CZuSDLNodeProcStart>& own, const CZuTIDArray<CZuSDLNodeProcStart>& included,
                       const CArrayEx<CString>& includePaths);

    // ---- the kind's texts and layout ----
    EZuChooserKind Kind() const { return m_kind; }
    bool IsChoosing() const { return m_choosing; }
    bool IsReadOnly() const { return m_readOnly; }
    CString Caption() const;
    CString GroupTitle() const;
    CString DetailTitle() const;
    int32_t ItemKind() const; // the cell kind Find Blocks searches
    int32_t ExtraColumnCount() const;
    CString ExtraColumnTitle(int32_t column) const;
    int32_t ColumnCount() const { return ExtraColumnCount() + 4; }
    int32_t RefsColumn() const { return ColumnCount() - 1; }
    CString Header(int32_t column) const;
    int32_t ColumnWidth(int32_t column) const;
    bool IsComboColumn(int32_t column) const;
    std::vector<CString> ComboItems(int32_t column) const;
    // The hint text of control 1095: the list-mode description, or in choosing mode the hint.
    CString Description() const;
    CString EditButtonText() const { return m_kind == EZuChooserKind::Timers ? "Edit" : "Edit..."; }
    // Procedures are only listed: no Add, Edit, Delete, OK; Cancel reads "Close".
    bool IsListOnly() const { return m_kind == EZuChooserKind::Procedures; }

    // ---- the rows (grid row r is Rows()[r - 1]; row 0 is the header) ----
    void FillGrid();
    const std::vector<CZuChooserRow>& Rows() const { return m_rows; }
    int32_t RowCount() const { return static_cast<int32_t>(m_rows.size()) + 1; }
    const CZuChooserRow* Row(int32_t gridRow) const;
    CString CellText(int32_t gridRow, int32_t column) const;
    bool IsReadOnlyCell(int32_t gridRow, int32_t column) const;
    // The row is shown red: its Refs value is 0.
    bool IsRed(int32_t gridRow) const;
    // The user typed into a cell (refused for read-only cells).
    bool SetCellText(int32_t gridRow, int32_t column, const CString& text);
    int32_t FocusedRow() const { return m_focused; }
    void SetFocusedRow(int32_t gridRow) { m_focused = gridRow; }
    // The row of the first include-defined item (RowCount() when none).
    int32_t FirstIncludeRow() const;
    bool IsOwnRow(int32_t gridRow) const { return gridRow >= 1 && gridRow < FirstIncludeRow(); }
    // The radio choice: a click in column 0 of a row.
    void Choose(int32_t gridRow);
    int32_t ChosenRow() const;

    // ---- the buttons ----
    bool CanAdd() const { return !m_readOnly && !IsListOnly(); }
    bool CanEdit() const { return !m_readOnly && !IsListOnly() && IsOwnRow(m_focused); }
    bool CanDelete() const { return CanEdit(); }
    bool CanFindBlocks() const { return m_focused >= 1 && m_focused < RowCount(); }
    // Opening in choosing mode on an empty list adds a row at once.
    bool AddsAtStart() const { return m_choosing && m_rows.empty() && CanAdd(); }
    // Add: answers the new row (it is chosen and focused); the window then edits its name.
    int32_t Add();
    // Delete of the focused row: the refusal message, or empty when deleted.
    CString Delete();
    // The item Find Blocks searches (null when the focused row has none yet) and its name.
    CTID FindBlocksItem(CString* name) const;
    // Description (a hidden button of every template): the refusal for a row added since the
    // last apply, else empty; the focused item's description text and its change.
    CString DescriptionRefusal() const;
    CString ItemDescription() const;
    void SetItemDescription(const CString& text);
    // The default texts of a new row.
    CString DefaultName() const;
    CString DefaultDetail() const { return m_kind == EZuChooserKind::Timers ? "1000" : ""; }
    CString DefaultExtra(int32_t column) const;

    // ---- apply and OK ----
    // Builds the edited list from the rows; with checks a refusal answers its message (and
    // changes nothing). Empty on success.
    CString Apply(bool check);
    // Apply with checks, and the chosen item stored as the last choice of the caption.
    CString Ok();

    // ---- states ----
    // The Type text of a state: "NULL", "ANY", "NULL, ANY", " except..." with exclusions.
    CString TypeText(const CTID& state) const;
    // The state editor's input for a row (after an apply without checks): the name and the type.
    bool StateEditorInput(int32_t gridRow, CString& name, int32_t& type) const;
    // The state editor's OK for a row: the new name, the type and the exclusion list.
    void ApplyStateEditor(int32_t gridRow, const CString& name, int32_t type, const std::vector<CTID>& exclusions);

    // ---- results ----
    const CZuTIDArray<CZuSDLNodeInt>& Items() const { return m_items; }
    const CTID& Chosen() const { return m_chosen; }
    const CTID& NullState() const { return m_null; }
    const CZuTIDArray<CZuSDLState>& StateInfos() const { return m_infos; }

    // The program-wide last choice of a caption (null when none).
    static CTID LastChoice(const CString& caption);
    static void ForgetLastChoices();

private:
    void AddRow(const CZuSDLNodeInt& item, bool include);
    void MarkReadOnlyCells(CZuChooserRow& row) const;
    CString DetailText(const CZuSDLNodeInt& item) const;
    CString ExtraText(int32_t column, const CZuSDLNodeInt& item) const;
    void RefreshTypeTexts();
    CZuSDLState* InfoOf(const CTID& state);
    const CZuSDLState* InfoOf(const CTID& state) const;

    EZuChooserKind m_kind;
    bool m_choosing;
    bool m_readOnly;
    CZuTIDArray<CZuSDLNodeInt> m_items;
    CZuTIDArray<CZuSDLNodeInt> m_includeItems;
    CArrayEx<CString> m_includePaths;
    CZuTIDArray<CZuSDLState> m_infos;
    CTID m_null;
    CTID m_chosen;
    CTID m_focusedItem;
    std::vector<CZuChooserRow> m_rows;
    int32_t m_focused = -1;
};
