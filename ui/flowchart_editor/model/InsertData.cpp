#include "ui/flowchart_editor/model/InsertData.h"

#include "ui/flowchart_editor/model/SheetGeometry.h"
#include "ui/flowchart_editor/model/UndoList.h"

#include "flowchart/edit/BlockEdit.h"
#include "flowchart/edit/FragmentClip.h"
#include "flowchart/edit/SheetEdit.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "flowchart/sequence/SequenceToFlowchart.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/persist/ValueRecords.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kW = CZuSDLSheet::kColWidth;
constexpr int32_t kH = CZuSDLSheet::kRowHeight;

// The framework's record of an array object: its class name and schema.
constexpr const char* kArrayClass = "CObArray";
constexpr WORD kArraySchema = 0;
constexpr WORD kNewClassTag = 0xFFFF;
// The array's class and the array object take the map indices 1 and 2; its steps follow.
constexpr uint32_t kFirstStepIndex = 3;

// Whether a step travels on the clipboard and onto a sheet (Send, Receive, Sleep).
bool IsPastableStep(const CZuMSAction& step)
{
    return dynamic_cast<const CZuMSActionSend*>(&step) || dynamic_cast<const CZuMSActionReceive*>(&step) ||
           dynamic_cast<const CZuMSActionSleep*>(&step);
}

bool HasName(const CArrayEx<CString>& names, const CString& name)
{
    for (int64_t i = 0; i < names.GetSize(); ++i)
        if (names[i].CompareNoCase(name) == 0) return true;
    return false;
}

bool HasVar(const CZuEngineRecords::CUDVars& vars, const CString& name)
{
    for (int32_t i = 0; i < vars.GetCount(); ++i)
        if (vars.GetAt(i).GetName().CompareNoCase(name) == 0) return true;
    return false;
}

void AddName(CArrayEx<CString>& names, const CString& name)
{
    if (!name.IsEmpty() && !HasName(names, name)) names.Add(name);
}

void CollectNames(const CZuMSAction& step, const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names)
{
    CArrayEx<CString> found;
    step.CollectVarNames(vars, found);
    for (int64_t i = 0; i < found.GetSize(); ++i)
        AddName(names, found[i]);
}

// The variables a model shows: the combined set once the includes were resolved, else its own.
const CZuEngineRecords::CUDVars& ShownVars(const CZuSDL& model)
{
    return model.m_IncludeDefs.m_AllVars.GetCount() > 0 ? model.m_IncludeDefs.m_AllVars : model.m_Nodes.m_UDVars;
}

// The text include a variable of the model came from (its origin among the model's text
// includes, over all groups), or null.
const CZuTextInclude* TextIncludeOf(const CZuSDL& model, const CZuEngineRecords::CUDVar& var)
{
    const int32_t origin = var.m_nOrigin;
    if (origin < 0) return nullptr;
    int32_t index = 0;
    for (const auto& group : model.m_IncludeDefs.m_TextIncludeGroups)
        for (const CZuTextInclude& inc : group.m_includes)
            if (index++ == origin) return &inc;
    if (var.m_defSrc.IsOwn() && origin < model.m_Nodes.m_TextIncludes.GetSize())
        return &model.m_Nodes.m_TextIncludes[origin];
    return nullptr;
}

CZuSDLNode* NodeOf(CZuSDLNodes& nodes, const CZuSDLCell& cell)
{
    return nodes.GetNode(cell);
}

int32_t CellSizeWord(const CZuSDLCell& cell)
{
    return (cell.m_Columns & 0xffff) | (cell.m_Rows << 16);
}

} // namespace

CString ZuNotAllPastedText()
{
    return "Not all blocks were pasted: insufficient free space on the sheet.\n"
           "A message sequence of more than 50 messages is better converted into a script with the "
           "capture tool's export command than pasted onto a sheet.";
}

std::vector<BYTE> ZuWriteClipboardStep(const CZuMSAction& step)
{
    try {
        CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            CZuMSObjectArchive writer;
            writer.WriteAction(ar, step);
            ar.Close();
        }
        return file.Detach();
    } catch (const CException&) {
        return {};
    }
}

std::vector<BYTE> ZuWriteClipboardSteps(const std::vector<const CZuMSAction*>& steps)
{
    try {
        CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            const WORD len = static_cast<WORD>(std::strlen(kArrayClass));
            ar << kNewClassTag << kArraySchema << len;
            ar.Write(kArrayClass, len);
            ar.WriteCount(steps.size());
            CZuMSObjectArchive writer(kFirstStepIndex);
            for (const CZuMSAction* step : steps)
                writer.WriteAction(ar, *step);
            ar.Close();
        }
        return file.Detach();
    } catch (const CException&) {
        return {};
    }
}

CZuClipboardSteps ZuReadClipboardSteps(const BYTE* data, size_t size)
{
    CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
    CZuClipboardSteps out;
    {
        CMemFile file(data, size);
        CArchive ar(&file, CArchive::load);
        WORD tag = 0;
        ar >> tag;
        if (tag == kNewClassTag) {
            WORD schema = 0, len = 0;
            ar >> schema >> len;
            if (len == std::strlen(kArrayClass)) {
                char name[16] = {};
                ar.ReadExact(name, len);
                if (std::memcmp(name, kArrayClass, len) == 0) {
                    if (schema != kArraySchema) AfxThrowArchiveException(CArchiveException::badSchema);
                    const ULONGLONG count = ar.ReadCount();
                    // Every step takes at least a two-byte tag: a larger count is damaged data.
                    if (count > size / 2) AfxThrowArchiveException(CArchiveException::endOfFile);
                    CZuMSObjectArchive reader(kFirstStepIndex);
                    for (ULONGLONG i = 0; i < count; ++i)
                        out.steps.push_back(reader.ReadAction(ar));
                    out.isArray = true;
                    return out;
                }
            }
        }
    }
    CMemFile file(data, size);
    CArchive ar(&file, CArchive::load);
    CZuMSObjectArchive reader;
    out.steps.push_back(reader.ReadAction(ar));
    return out;
}

bool ZuReadClipboardMsgType(const BYTE* data, size_t size, CZuGnrlzdPDUType& type)
{
    try {
        CZuObjectMsgType object;
        ZuLoadFromBytes(object, data, size);
        type = object.m_Type;
        return true;
    } catch (CException&) {
        return false;
    }
}

bool ZuMakeCopyData(const CZuDocSDL& doc, CZuClipData& out)
{
    out = CZuClipData();
    CZuSDLFragment fragment;
    fragment.m_SDL = doc.m_SDL;
    for (int32_t i = 0; i < doc.m_Selection.GetSize(); ++i)
        fragment.m_Picked.Add(doc.m_Selection[i]);
    {
        CZuSnapshotModeScope memoryMode;
        if (!ZuWriteFragmentData(fragment, out.fragment)) return false;
    }
    std::vector<std::unique_ptr<CZuMSAction>> clones;
    const CZuSDLNodes& nodes = doc.m_SDL.m_Nodes;
    for (int32_t i = 0; i < doc.m_Selection.GetSize(); ++i) {
        const CZuSDLCell* cell = nodes.m_Cells.GetByTID(doc.m_Selection[i]);
        if (!cell || (cell->m_Type != kZuCellSend && cell->m_Type != kZuCellReceive)) continue;
        CZuSDLNode* node = nodes.GetNode(*cell);
        CZuMSAction* action = node ? node->GetAction() : nullptr;
        if (!action) continue;
        std::unique_ptr<CZuMSAction> clone = action->Clone();
        clone->m_Aux1 = 0; // not adjusted to a flowchart: the paste adjusts it again
        ZuCopyUDVars(clone->m_Vars, ShownVars(doc.m_SDL));
        clones.push_back(std::move(clone));
    }
    if (!clones.empty()) {
        std::vector<const CZuMSAction*> steps;
        for (const auto& c : clones)
            steps.push_back(c.get());
        out.action = ZuWriteClipboardSteps(steps);
    }
    return true;
}

CZuPoint ZuSnapPastePoint(CZuPoint logical)
{
    CZuPoint p{(logical.x + kW / 2) / kW * kW, (logical.y + kH / 2) / kH * kH};
    if (p.x <= 0) p.x = kW;
    if (p.y <= 0) p.y = kH;
    p.x = std::min(p.x, ZU_PASTE_MAX_X);
    p.y = std::min(p.y, ZU_PASTE_MAX_Y);
    return p;
}

CZuPoint ZuLimitBlockOffset(CZuPoint offset, CZuPoint p)
{
    if (p.x + offset.x < 0) offset.x = -p.x;
    if (p.x + offset.x > ZU_PASTE_MAX_X) offset.x = ZU_PASTE_MAX_X - p.x;
    if (p.y + offset.y < 0) offset.y = -p.y;
    if (p.y + offset.y > ZU_PASTE_MAX_Y) offset.y = ZU_PASTE_MAX_Y - p.y;
    return offset;
}

CZuPoint ZuLimitGridOffset(CZuPoint g, int32_t col, int32_t row)
{
    if (col + g.x < 0) g.x = -col;
    if (col + g.x > ZU_PASTE_MAX_COL) g.x = ZU_PASTE_MAX_COL - col;
    if (row + g.y < 0) g.y = -row;
    if (row + g.y > ZU_PASTE_MAX_ROW) g.y = ZU_PASTE_MAX_ROW - row;
    return g;
}

bool ZuDocumentHasVariable(const CZuSDL& model, const CString& name)
{
    return HasVar(model.m_Nodes.m_UDVars, name) || HasVar(model.m_IncludeDefs.m_AllVars, name);
}

int32_t ZuMergeStepVariables(CZuSDL& model, const CZuEngineRecords::CUDVars& from, const CArrayEx<CString>& names)
{
    int32_t added = 0;
    for (int32_t i = 0; i < from.GetCount(); ++i) {
        const CZuEngineRecords::CUDVar& v = from.GetAt(i);
        const CString name = v.GetName();
        if (!HasName(names, name) || ZuDocumentHasVariable(model, name)) continue;
        CZuEngineRecords::CUDVar copy(v);
        if (!copy.IsOwn()) {
            copy.m_defSrc = CZuSDLDefSrc(); // the document's own
            copy.m_nOrigin = -1;
            copy.m_defSrcs.RemoveAll();
            copy.m_indices.RemoveAll();
        }
        model.m_Nodes.m_UDVars.Add(copy);
        ++added;
    }
    return added;
}

bool ZuMergeFragmentVariables(CZuSDL& model, const CZuSDL& fragment, const CArrayEx<CString>& names)
{
    bool textIncludes = false;
    const CZuEngineRecords::CUDVars& vars = ShownVars(fragment);
    for (int32_t i = 0; i < vars.GetCount(); ++i) {
        const CZuEngineRecords::CUDVar& v = vars.GetAt(i);
        const CString name = v.GetName();
        if (!HasName(names, name) || ZuDocumentHasVariable(model, name)) continue;
        if (const CZuTextInclude* inc = TextIncludeOf(fragment, v)) {
            CArrayEx<CZuTextInclude>& own = model.m_Nodes.m_TextIncludes;
            bool present = false;
            for (int64_t k = 0; k < own.GetSize() && !present; ++k)
                present = own[k] == *inc;
            if (!present) {
                own.Add(*inc);
                textIncludes = true;
            }
            continue;
        }
        CZuEngineRecords::CUDVar copy(v);
        if (!copy.IsOwn()) {
            copy.m_defSrc = CZuSDLDefSrc();
            copy.m_nOrigin = -1;
            copy.m_defSrcs.RemoveAll();
            copy.m_indices.RemoveAll();
        }
        model.m_Nodes.m_UDVars.Add(copy);
    }
    return textIncludes;
}

bool CZuDataInserter::Busy() const
{
    if (isBusy) return isBusy();
    const auto busy = ZuGetSheetEditHooks().isBusy;
    return busy && busy();
}

void CZuDataInserter::ResolveIncludes()
{
    if (const auto resolve = ZuGetSheetEditHooks().resolveIncludes) resolve(m_doc.m_SDL);
}

void CZuDataInserter::Adjust(CZuMSAction& action)
{
    if (const auto adjust = ZuGetSheetEditHooks().adjustAction) adjust(m_doc.m_SDL, action);
}

bool CZuDataInserter::Insert(const CZuClipData& data, bool inverted)
{
    if (Busy()) {
        if (beep) beep();
        return false;
    }
    m_dropped = 0;
    if (!data.fragment.empty()) {
        std::unique_ptr<CZuSDLFragment> fragment;
        try {
            CZuSnapshotModeScope memoryMode;
            fragment = ZuReadFragmentData(data.fragment.data(), data.fragment.size());
        } catch (CException&) {
            return false;
        }
        return InsertFragment(*fragment);
    }
    if (!data.msgType.empty()) {
        CZuGnrlzdPDUType type;
        if (!ZuReadClipboardMsgType(data.msgType.data(), data.msgType.size(), type)) return false;
        return InsertMsgType(type, inverted);
    }
    if (data.action.empty()) return false;
    CZuClipboardSteps read;
    try {
        read = ZuReadClipboardSteps(data.action.data(), data.action.size());
    } catch (CException&) {
        return false;
    }
    std::vector<std::unique_ptr<CZuMSAction>> steps;
    for (auto& step : read.steps) {
        if (!step) continue;
        if (inverted)
            if (std::unique_ptr<CZuMSAction> other = step->MakeCounterpart(ZuGetMSOptions(), ZuGetPDUDefaults()))
                step = std::move(other);
        steps.push_back(std::move(step));
    }
    const bool sequence = read.isArray || (steps.size() == 1 && steps[0]->m_Number != -1);
    return InsertSteps(std::move(steps), sequence);
}

bool CZuDataInserter::InsertFragment(const CZuSDLFragment& fragment)
{
    CZuSheetEditor ed(m_doc);
    ed.ClearSelection();
    if (m_sheet < 0 || m_sheet >= m_doc.m_SDL.m_Sheets.GetSize()) return false;
    const CZuSDL& src = fragment.m_SDL;
    CArrayEx<CString> names;
    bool procStart = false;

    // Pass 0: the offset that puts the first block at the paste point, limited so that every
    // block and every selected connector stays on the sheet, and the variables used.
    struct Picked
    {
        const CZuSDLCell* cell;
        CZuPoint p;
    };
    std::vector<Picked> picked;
    int32_t fromSheet = -1;
    CZuPoint offset;
    const CZuPoint paste{m_doc.m_HoverPos.x, m_doc.m_HoverPos.y};
    for (int64_t i = 0; i < fragment.m_Picked.GetSize(); ++i) {
        const CTID& tid = fragment.m_Picked[i];
        const CZuSDLCell* cell = src.m_Nodes.m_Cells.GetByTID(tid);
        if (!cell) continue;
        const CZuSDLCellOnSheet* at = nullptr;
        int32_t sheet = -1;
        for (int64_t s = 0; s < src.m_Sheets.GetSize() && !at; ++s)
            if ((at = src.m_Sheets[s].m_CellsOnSheet.GetByTID(tid))) sheet = static_cast<int32_t>(s);
        if (!at) continue;
        const CZuPoint p{at->m_X, at->m_Y};
        if (picked.empty()) {
            offset = {paste.x - p.x, paste.y - p.y};
            fromSheet = sheet;
        }
        offset = ZuLimitBlockOffset(offset, p);
        if (cell->m_Type == kZuCellStartProc) procStart = true;
        if (CZuSDLNode* node = src.m_Nodes.GetNode(*cell))
            if (const CZuMSAction* a = node->GetAction()) CollectNames(*a, ShownVars(src), names);
        picked.push_back({cell, p});
    }
    if (picked.empty()) return false;
    // Limiting a later block may have moved an earlier one out again: limit once more over all.
    for (const Picked& pk : picked)
        offset = ZuLimitBlockOffset(offset, pk.p);

    CZuPoint grid{offset.x / kW, offset.y / kH};
    const CZuSDLSheet& from = src.m_Sheets[fromSheet];
    for (int32_t c = 0; c < CZuSDLSheet::kCols; ++c)
        for (int32_t r = 0; r < CZuSDLSheet::kRows; ++r) {
            const size_t off = static_cast<size_t>((c * CZuSDLSheet::kRows + r) * 2);
            if ((from.m_LinkMap[off] & 2) || (from.m_LinkMap[off + 1] & 2)) grid = ZuLimitGridOffset(grid, c, r);
        }
    for (const auto& rec : from.m_Intersections)
        if (rec.m_bSelected) grid = ZuLimitGridOffset(grid, rec.m_nCol, rec.m_nRow);
    offset = {grid.x * kW, grid.y * kH};
    // Whole cells may have moved a block past the limit again: keep them on the sheet.
    for (const Picked& pk : picked) {
        while (pk.p.x + offset.x > ZU_PASTE_MAX_X)
            offset.x -= kW, --grid.x;
        while (pk.p.y + offset.y > ZU_PASTE_MAX_Y)
            offset.y -= kH, --grid.y;
    }

    const int64_t includes = m_doc.m_SDL.m_Nodes.m_Includes.GetSize();
    const int32_t ownVars = m_doc.m_SDL.m_Nodes.m_UDVars.GetCount();
    const bool textIncludes = ZuMergeFragmentVariables(m_doc.m_SDL, src, names);
    // The combined set that the lists and the compiler's name checks use is built by resolving
    // the includes: variables added to the own set reach it only so.
    const bool varsAdded = m_doc.m_SDL.m_Nodes.m_UDVars.GetCount() != ownVars;
    if (textIncludes || procStart || varsAdded || includes != m_doc.m_SDL.m_Nodes.m_Includes.GetSize())
        ResolveIncludes();

    // Pass 1: the copies, then the selected connectors and junctions.
    CZuSDLSheet& target = m_doc.m_SDL.m_Sheets[m_sheet];
    for (const Picked& pk : picked) {
        const CTID copy = m_doc.m_SDL.m_Nodes.CopyCell(*pk.cell, &src.m_Nodes, target, pk.p.x + offset.x,
                                                       pk.p.y + offset.y, CString());
        if (copy.IsNull()) continue;
        if (CZuSDLCell* cell = m_doc.m_SDL.m_Nodes.m_Cells.GetByTID(copy))
            if (CZuSDLNode* node = NodeOf(m_doc.m_SDL.m_Nodes, *cell))
                if (CZuMSAction* a = node->GetAction()) Adjust(*a);
        ed.AddToSelection(copy);
    }
    for (int32_t c = 0; c < CZuSDLSheet::kCols; ++c)
        for (int32_t r = 0; r < CZuSDLSheet::kRows; ++r)
            for (int w = 0; w < 2; ++w) {
                const size_t off = static_cast<size_t>((c * CZuSDLSheet::kRows + r) * 2 + w);
                if (!(from.m_LinkMap[off] & 2)) continue;
                const int32_t tc = c + grid.x, tr = r + grid.y;
                if (tc < 0 || tc >= CZuSDLSheet::kCols || tr < 0 || tr >= CZuSDLSheet::kRows) continue;
                target.LinkAt(tc, tr, w) = 2; // present and selected
            }
    for (const auto& rec : from.m_Intersections) {
        if (!rec.m_bSelected) continue;
        CZuSDLSegmentsIntersection moved = rec;
        moved.m_nCol += grid.x;
        moved.m_nRow += grid.y;
        target.m_Intersections.Add(moved);
    }
    if (const auto update = ZuGetSheetEditHooks().updateAllViews) update();
    return m_doc.m_Selection.GetSize() != 0;
}

bool CZuDataInserter::InsertMsgType(const CZuGnrlzdPDUType& type, bool inverted)
{
    bool canSend = false, canReceive = false;
    if (const CZuPCO::CRegisteredType* reg = type.GetRegisteredType()) {
        canSend = (reg->GetRegFlags() & CZuPCO::CRegisteredType::flagSendable) != 0;
        canReceive = (reg->GetRegFlags() & CZuPCO::CRegisteredType::flagReceivable) != 0;
    } else if (type.IsWholePCO()) {
        canSend = canReceive = true;
    }
    int32_t kind = ZuChooseDropKind(canSend, canReceive, tool, inverted);
    if (m_doc.m_HoverOnCell)
        if (const CZuSDLCell* c = m_doc.m_SDL.m_Nodes.m_Cells.GetByTID(m_doc.m_HoverCellTID)) kind = c->m_Type;
    std::vector<std::unique_ptr<CZuMSAction>> steps;
    if (kind == kZuCellSend)
        steps.push_back(std::make_unique<CZuMSActionSend>(type, ZuGetPDUDefaults()));
    else if (kind == kZuCellReceive)
        steps.push_back(std::make_unique<CZuMSActionReceive>(CZuGnrlzdPDUTypes(type), nullptr, ZuGetMSOptions(), -2));
    else
        return false;
    return InsertSteps(std::move(steps), false);
}

bool CZuDataInserter::InsertSteps(std::vector<std::unique_ptr<CZuMSAction>> steps, bool asSequence)
{
    // Only Send, Receive and Sleep steps go onto a sheet.
    steps.erase(std::remove_if(steps.begin(), steps.end(), [](const auto& s) { return !s || !IsPastableStep(*s); }),
                steps.end());
    if (steps.empty()) return false;
    if (m_sheet < 0 || m_sheet >= m_doc.m_SDL.m_Sheets.GetSize()) return false;
    // The variables of every step are merged (each step carries those of its flowchart).
    const int64_t includes = m_doc.m_SDL.m_Nodes.m_Includes.GetSize();
    int32_t added = 0;
    for (const auto& step : steps) {
        CArrayEx<CString> names;
        CollectNames(*step, step->m_Vars, names);
        added += ZuMergeStepVariables(m_doc.m_SDL, step->m_Vars, names);
    }
    const bool includesChanged = includes != m_doc.m_SDL.m_Nodes.m_Includes.GetSize();
    // Added variables reach the combined set only through the resolution (see InsertFragment).
    if (includesChanged || added > 0) ResolveIncludes();

    bool ok = false;
    if (asSequence)
        ok = InsertSequence(steps);
    else
        ok = InsertOneBlock(*steps.front());
    if (ok) {
        CZuSheetEditor(m_doc).RecomputeLinkSelection();
        if (const auto update = ZuGetSheetEditHooks().updateAllViews) update();
    } else if (includesChanged) {
        m_doc.m_SDL.m_Nodes.m_Includes.SetSize(includes);
        ResolveIncludes();
    }
    return ok;
}

bool CZuDataInserter::InsertSequence(std::vector<std::unique_ptr<CZuMSAction>>& steps)
{
    for (auto& step : steps)
        if (step->m_Aux1 == 0) {
            Adjust(*step);
            step->m_Aux1 = 1;
        }
    CZuSheetEditor ed(m_doc);
    ed.ClearSelection();
    CZuMSCellPos pos{m_doc.m_HoverPos.x, m_doc.m_HoverPos.y, m_sheet};
    // A numbered step puts its number two columns left of itself: keep that on the sheet.
    for (const auto& step : steps)
        if (step->m_Number != -1) pos.x = std::max(pos.x, 2 * kW);
    int32_t made = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (pos.y + ZU_PASTE_STEP_HEIGHT > ZU_PASTE_SEQUENCE_BOTTOM) {
            m_dropped = static_cast<int32_t>(steps.size() - i);
            if (warn) warn(ZuNotAllPastedText());
            break;
        }
        for (CZuSDLCell* cell : ZuMSActionToCells(m_doc.m_SDL, *steps[i], pos)) {
            const CZuSDLCellOnSheet* at = m_doc.m_SDL.m_Sheets[m_sheet].m_CellsOnSheet.GetByTID(cell->m_TID);
            if (at) ed.ClearUnderBlock(m_sheet, {at->m_X, at->m_Y}, CellSizeWord(*cell));
            ed.AddToSelection(cell->m_TID);
            ++made;
        }
    }
    return made > 0;
}

bool CZuDataInserter::InsertOneBlock(CZuMSAction& step)
{
    const bool send = dynamic_cast<CZuMSActionSend*>(&step) != nullptr;
    const bool receive = dynamic_cast<CZuMSActionReceive*>(&step) != nullptr;
    const int32_t kind = send ? kZuCellSend : receive ? kZuCellReceive : kZuCellTrigger;
    CZuSheetEditor ed(m_doc);
    CTID target;
    bool isNew = false;
    if (m_doc.m_HoverOnCell && m_doc.m_SDL.m_Nodes.m_Cells.GetByTID(m_doc.m_HoverCellTID)) {
        target = m_doc.m_HoverCellTID;
        // A step goes only into a block of its own kind (a Receive onto a Send is refused).
        if (m_doc.m_SDL.m_Nodes.m_Cells.GetByTID(target)->m_Type != kind) return false;
    } else {
        CZuSDLCell* cell = m_doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
        cell->SetKind(kind);
        CZuSDLCellOnSheet* at = m_doc.m_SDL.m_Sheets[m_sheet].m_CellsOnSheet.AddNew(cell->m_TID);
        at->m_X = m_doc.m_HoverPos.x;
        at->m_Y = m_doc.m_HoverPos.y;
        ed.ClearUnderBlock(m_sheet, {at->m_X, at->m_Y}, CellSizeWord(*cell));
        target = cell->m_TID;
        isNew = true;
        ed.ClearSelection();
        ed.AddToSelection(target);
    }
    if (const auto update = ZuGetSheetEditHooks().updateAllViews) update();

    // The step as the block's content: a Receive step without its decoded values, a Sleep step
    // as a Process that waits once.
    std::unique_ptr<CZuMSAction> content;
    if (send || receive) {
        content = step.Clone();
        if (auto* r = dynamic_cast<CZuMSActionReceive*>(content.get())) r->m_ReceivedTree.FreePDUTreeValues();
    } else {
        auto process = std::make_unique<CZuMSActionProcess>();
        const auto& sleep = static_cast<const CZuMSActionSleep&>(step);
        process->m_Delay = ZuFormat("%d", sleep.m_Time);
        process->m_Period = "0";
        process->m_Count = "1";
        content = std::move(process);
    }
    bool ok = false;
    if (editStep) {
        ok = editStep(target, *content, isNew);
    } else {
        CZuSDL& model = m_doc.m_SDL;
        CZuSDLNodes& n = model.m_Nodes;
        CZuSDLCell* cell = n.m_Cells.GetByTID(target);
        if (send) {
            CZuSDLNodeSend tmpl;
            tmpl.m_Action = static_cast<const CZuMSActionSend&>(*content);
            ok = isNew ? ZuNewSendNode(n.m_Sends, model, *cell, &tmpl) == 1
                       : ZuEditSendNode(n.m_Sends, model, *cell, &tmpl);
        } else if (receive) {
            CZuSDLNodeReceive tmpl;
            tmpl.m_Action = static_cast<const CZuMSActionReceive&>(*content);
            ok = isNew ? ZuNewReceiveNode(n.m_Receives, model, *cell, &tmpl) == 1
                       : ZuEditReceiveNode(n.m_Receives, model, *cell, &tmpl);
        } else {
            CZuSDLNodeOnProcess tmpl;
            tmpl.m_Action = static_cast<const CZuMSActionProcess&>(*content);
            tmpl.m_Name = ZuFormat("wait %s ms", tmpl.m_Action.m_Delay.GetString());
            ok = isNew ? ZuNewProcessNode(n.m_Processes, model, *cell, &tmpl) == 1
                       : ZuEditProcessNode(n.m_Processes, model, *cell, &tmpl);
        }
    }
    if (!ok && isNew) {
        ed.Deselect(target);
        ed.DeleteCell(target);
        return false;
    }
    return isNew ? ok : true;
}
