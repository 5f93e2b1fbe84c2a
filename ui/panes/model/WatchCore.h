// The Watch pane apart from any toolkit: the watched variables of a flowchart, one row per
// variable and instance (the instance, the name, the value with its members as child rows), the
// change marks of each step, ended instances, and the rows following the Output pane's instance
// filter. The engine's values come through a source; the pane keeps copies.
#pragma once

#include "ui/panes/model/InstanceFilter.h"
#include "ui/panes/model/ValueRows.h"

#include <memory>
#include <vector>

// The variable's written bit in the engine's value (set by the script, cleared by the pane).
constexpr DWORD kZuValueWritten = 0x8;
// Colours of column "Value": changed since the last update, written with the same value.
constexpr COLORREF kZuWatchChanged = ZuRGB(255, 0, 0);
constexpr COLORREF kZuWatchWritten = ZuRGB(228, 64, 255);
// No colour of the pane's own: the base colours apply.
constexpr COLORREF kZuWatchBaseColor = 0xFFFFFFFF;

// What the pane reads of the engine.
class IZuWatchSource
{
public:
    virtual ~IZuWatchSource() = default;
    virtual bool IsFlowchart() = 0;
    // Whether a run is running or paused.
    virtual bool IsRunActive() = 0;
    // The numbers of the engine's instances in list order.
    virtual std::vector<int32_t> Instances() = 0;
    // The engine's value of the variable in the instance with that number (0: a global variable
    // read in the engine's first instance); null when it cannot be read.
    virtual CZuDV* ReadVariable(int32_t instance, const CString& name) = 0;
};

class CZuWatchCore
{
public:
    struct CVarDef
    {
        CString name;
        int32_t global = 0;
    };
    // A top-level row's payload: the value's copy (null when not read), the marks, the instance
    // (0 global, -1 none) and the name.
    class CItemData : public CItemDataDV
    {
    public:
        CItemData(int32_t instance, const CString& name)
            : CItemDataDV(nullptr, -1), m_nInstance(instance), m_strName(name)
        {
        }
        std::unique_ptr<CZuDV> m_copy;
        int32_t m_bWritten = 0;
        int32_t m_nInstance;
        CString m_strName;
        int32_t m_bEnded = 0;
        HTREEITEM m_hItem = nullptr;
    };

    CZuWatchCore(CTreeViewCore& tree, IZuWatchSource& source, const CZuDataTypeIconIndexes& icons)
        : m_tree(tree), m_source(source), m_icons(icons)
    {
    }
    ~CZuWatchCore();
    CZuWatchCore(const CZuWatchCore&) = delete;
    CZuWatchCore& operator=(const CZuWatchCore&) = delete;

    // The Output pane's filter the rows follow (null: none).
    void SetFilter(const CZuInstanceFilter* filter) { m_pFilter = filter; }

    // The chosen variables: those no longer chosen lose their rows; new ones join with rows for
    // the globals (instance 0), for each running instance, or for instance -1 without a run.
    void ChooseVariables(const std::vector<CVarDef>& chosen);
    // Before a run: every row goes, the first started instance will add the global rows, and
    // each watched variable's global flag is taken again (globalFlagOf answers it by name).
    void ResetForRun(int32_t (*globalFlagOf)(const CString& name, void* context), void* context);
    void AddInstanceRows(int32_t instance);
    void MarkInstanceEnded(int32_t instance);
    // At a step with the current instance, or (kZuWatchAllInstances) at a pause: values read
    // again, change marks set.
    static constexpr int32_t kZuWatchAllInstances = INT32_MIN;
    void UpdateValues(int32_t instance);
    void ApplyInstanceFilter();
    // Every row and every watched variable go.
    void Clear();
    bool HasVariables() const { return !m_vars.empty(); }
    const std::vector<CVarDef>& Variables() const { return m_vars; }
    const std::vector<std::unique_ptr<CItemData>>& Rows() const { return m_rows; }
    HTREEITEM GetLastRowWritten() const { return m_hLastWritten; }

    // Columns: "Inst." 0, "Name" 1 (the tree's own), "Value" 2.
    CString GetColumnText(HTREEITEM item, int column) const;
    COLORREF GetValueColor(HTREEITEM item) const;

private:
    bool Shows(int32_t instance) const;
    void AddRow(int32_t instance, const CString& name, bool read);
    void ShowRow(CItemData& row, HTREEITEM after);
    void RemoveRow(size_t index);
    void ClearMarks(CItemData& row);
    HTREEITEM ItemBefore(size_t index) const;

    CTreeViewCore& m_tree;
    IZuWatchSource& m_source;
    const CZuDataTypeIconIndexes& m_icons;
    const CZuInstanceFilter* m_pFilter = nullptr;
    std::vector<CVarDef> m_vars;
    std::vector<std::unique_ptr<CItemData>> m_rows;
    bool m_bFirstInstance = false;
    HTREEITEM m_hLastWritten = nullptr;
};
