#include "ui/flowchart_editor/model/UndoList.h"

#include "flowchart/file/ModelFile.h"
#include "flowchart/model/ModelArchive.h"
#include "stack/persist/ValueRecords.h"

CZuSnapshotModeScope::CZuSnapshotModeScope()
{
    ZuSetSerializeFlags(m_saved, 4);
    ZuSetSDLUndoSnapshot(true);
}

CZuSnapshotModeScope::~CZuSnapshotModeScope()
{
    ZuSetSDLUndoSnapshot(false);
    ZuRestoreSerializeFlags(m_saved);
}

namespace {

CString Reason(const CException& e)
{
    return e.GetErrorMessage();
}

} // namespace

bool CZuUndoList::PushState(CZuDocSDL& doc, const CZuSheetViewState& now, size_t sizeHint, CString* error)
{
    size_t growth = 1024;
    if (m_pos > 0 && m_pos - 1 < int32_t(m_states.size()) && m_states[size_t(m_pos - 1)]->file.GetLength() > 4096)
        growth = size_t(m_states[size_t(m_pos - 1)]->file.GetLength()) + 14096;
    else if (m_pos == 0 && sizeHint != 0)
        growth = sizeHint + 14096;
    auto state = std::make_unique<CState>();
    state->growth = growth;
    try {
        CZuSnapshotModeScope mode;
        CArchive ar(&state->file, CArchive::store, 4096);
        doc.Serialize(ar);
        ar.Close();
    } catch (const CException& e) {
        if (error) *error = "The undo step could not be recorded: " + Reason(e);
        return false;
    }
    state->view[0] = now;
    state->view[1] = now;
    m_states.resize(size_t(m_pos) + 1);
    m_states[size_t(m_pos)] = std::move(state);
    return true;
}

bool CZuUndoList::Start(CZuDocSDL& doc, const CZuSheetViewState& now, size_t sizeHint, CString* error)
{
    m_states.clear();
    m_pos = 0;
    return PushState(doc, now, sizeHint, error);
}

bool CZuUndoList::RecordUndoStep(CZuDocSDL& doc, const CZuSheetViewState& now, int32_t sheetOverride, CString* error)
{
    doc.m_SDL.m_Compiled.bCompiledPresent = 0;
    if (m_pos < 0 || m_pos >= int32_t(m_states.size())) return false;
    CZuSheetViewState before = now;
    if (sheetOverride >= 0) before.sheet = sheetOverride;
    const int32_t q = m_pos;
    ++m_pos;
    if (!PushState(doc, now, 0, error)) {
        m_pos = q;
        return false;
    }
    m_states[size_t(q)]->view[1] = before;
    if (q < m_clean) m_clean = -1;
    return true;
}

bool CZuUndoList::RestoreState(CZuDocSDL& doc, int32_t record, CZuSheetViewState& out, CString* error)
{
    if (m_pos < 0 || m_pos >= int32_t(m_states.size())) return false;
    CState& s = *m_states[size_t(m_pos)];
    s.file.Seek(0, CFile::begin);
    // Read into a model of its own, so that a damaged snapshot leaves the document untouched.
    CZuSDL loaded;
    try {
        CZuSnapshotModeScope mode;
        CArchive ar(&s.file, CArchive::load, 4096);
        const auto fn = ZuGetSDLFileHooks().serializeModel;
        if (!fn) AfxThrowNotSupportedException();
        fn(ar, loaded);
        ar.Close();
    } catch (const CException& e) {
        if (error) *error = "The document could not be restored: " + Reason(e);
        return false;
    }
    doc.m_SDL = loaded;
    out = s.view[record == 0 ? 0 : 1];
    doc.m_Selection = out.selection;
    return true;
}

bool CZuUndoList::Undo(CZuDocSDL& doc, CZuSheetViewState& out, CString* error)
{
    if (!CanUndo()) return false;
    --m_pos;
    if (RestoreState(doc, 1, out, error)) return true;
    ++m_pos;
    return false;
}

bool CZuUndoList::Redo(CZuDocSDL& doc, CZuSheetViewState& out, CString* error)
{
    if (!CanRedo()) return false;
    ++m_pos;
    if (RestoreState(doc, 0, out, error)) return true;
    --m_pos;
    return false;
}

size_t CZuUndoList::TotalBytes() const
{
    size_t n = 0;
    for (const auto& s : m_states)
        n += size_t(s->file.GetLength());
    return n;
}
