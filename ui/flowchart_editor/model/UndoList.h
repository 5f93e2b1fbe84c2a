// Undo and redo of a flowchart document by whole-document snapshots: each snapshot is the
// document's own stream written in snapshot mode into a memory file, with the view state right
// after it was taken and the view state when the next edit was committed. Toolkit-free.
#pragma once

#include "flowchart/document/DocSDL.h"

#include <memory>
#include <vector>

struct CZuSheetViewState
{
    int32_t sheet = 0;
    int32_t scrollX = 0, scrollY = 0;
    int32_t originX = 0, originY = 0;
    CZuTIDSet selection;
};

// Snapshot mode around a snapshot: compact value records (flags 4) and the model's undo-snapshot
// flag, both put back when the scope ends (also by an exception).
class CZuSnapshotModeScope
{
public:
    CZuSnapshotModeScope();
    ~CZuSnapshotModeScope();
    CZuSnapshotModeScope(const CZuSnapshotModeScope&) = delete;
    CZuSnapshotModeScope& operator=(const CZuSnapshotModeScope&) = delete;

private:
    DWORD m_saved = 0;
};

class CZuUndoList
{
public:
    struct CState
    {
        CMemFile file;
        size_t growth = 1024;
        CZuSheetViewState view[2];
    };

    // Stores the document into the snapshot at the undo position. A snapshot that cannot be
    // written is dropped and answers false with the reason in error; the list is as before.
    bool PushState(CZuDocSDL& doc, const CZuSheetViewState& now, size_t sizeHint, CString* error = nullptr);
    // The first snapshot of a view (position 0).
    bool Start(CZuDocSDL& doc, const CZuSheetViewState& now, size_t sizeHint, CString* error = nullptr);
    // Commits an edit: the state before it into the current snapshot, then a new snapshot after
    // it (the redo states are dropped). On a failed snapshot nothing is recorded and false is
    // answered with the reason.
    bool RecordUndoStep(CZuDocSDL& doc, const CZuSheetViewState& now, int32_t sheetOverride, CString* error = nullptr);
    // Loads the snapshot at the position into the document and answers the view state to show
    // (record 1 for undo, 0 for redo). A snapshot that cannot be read leaves the document as it
    // was and answers false with the reason.
    bool RestoreState(CZuDocSDL& doc, int32_t record, CZuSheetViewState& out, CString* error = nullptr);
    bool CanUndo() const { return m_pos > 0; }
    bool CanRedo() const { return m_pos + 1 < int32_t(m_states.size()); }
    bool Undo(CZuDocSDL& doc, CZuSheetViewState& out, CString* error = nullptr);
    bool Redo(CZuDocSDL& doc, CZuSheetViewState& out, CString* error = nullptr);
    void MarkSaved() { m_clean = m_pos; }
    // A change that bypassed the list: the clean snapshot no longer matches.
    void MarkModified()
    {
        if (m_clean == m_pos) m_clean = -1;
    }
    bool IsClean() const { return m_clean == m_pos; }

    int32_t Position() const { return m_pos; }
    int32_t CleanPosition() const { return m_clean; }
    void SetPositions(int32_t pos, int32_t clean)
    {
        m_pos = pos;
        m_clean = clean;
    }
    int32_t Count() const { return int32_t(m_states.size()); }
    const CState& At(int32_t i) const { return *m_states.at(size_t(i)); }
    size_t TotalBytes() const;

private:
    std::vector<std::unique_ptr<CState>> m_states;
    int32_t m_pos = 0;
    int32_t m_clean = 0;
};
