#include "flowchart/file/ModelFile.h"
#include "flowchart/file/ActionRecords.h"

#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/model/ModelArchive.h"
#include "foundation/errors/ArchiveException.h"
#include "operations/records/VariableRecords.h"
#include "platform/ReadGuards.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// Until the step editors install forms of their own, the file keeps actions in its own records.
ZuSDLActionArchiveHooks DefaultActionHooks()
{
    ZuSDLActionArchiveHooks h;
    h.process = &ZuSerializeMSActionProcess;
    h.receive = &ZuSerializeMSActionReceive;
    h.send = &ZuSerializeMSActionSend;
    return h;
}

ZuSDLActionArchiveHooks g_actionHooks = DefaultActionHooks();
bool g_undoSnapshot = false;

template <class T> T* Need(T* fn)
{
    if (!fn) AfxThrowNotSupportedException();
    return fn;
}

// Writes the current version, or reads the stored one and refuses a newer one.
BYTE Version(CArchive& ar, BYTE current)
{
    if (ar.IsStoring()) {
        ar << current;
        return current;
    }
    BYTE stored;
    ar >> stored;
    if (stored > current) ZuThrowNewerVersion(ar);
    return stored;
}

void SerializeStrings(CArchive& ar, CArrayEx<CString>& arr)
{
    ZuSerializeCountedBounded(ar, arr, 1, [](CArchive& a, CString& s) {
        if (a.IsStoring())
            a << s;
        else
            a >> s;
    });
}

void SerializeVars(CArchive& ar, CZuEngineRecords::CUDVars& vars)
{
    Need(ZuGetCompiledArchiveHooks().vars)(ar, vars);
}

void SerializeFont(CArchive& ar, LOGFONT& f)
{
    if (ar.IsStoring()) {
        ar << f.lfHeight << f.lfWidth << f.lfEscapement << f.lfOrientation << f.lfWeight;
        ar << f.lfItalic << f.lfUnderline << f.lfStrikeOut << f.lfCharSet << f.lfOutPrecision << f.lfClipPrecision
           << f.lfQuality << f.lfPitchAndFamily;
        ar.Write(f.lfFaceName, sizeof f.lfFaceName);
        return;
    }
    ar >> f.lfHeight >> f.lfWidth >> f.lfEscapement >> f.lfOrientation >> f.lfWeight;
    ar >> f.lfItalic >> f.lfUnderline >> f.lfStrikeOut >> f.lfCharSet >> f.lfOutPrecision >> f.lfClipPrecision >>
        f.lfQuality >> f.lfPitchAndFamily;
    ar.ReadExact(f.lfFaceName, sizeof f.lfFaceName);
}

// The occupancy grid in its sparse form: one int32 per non-empty grid cell.
void SerializeSparseGrid(CArchive& ar, CZuSDLSheet& sheet)
{
    if (ar.IsStoring()) {
        std::vector<uint32_t> elems;
        for (int col = 0; col < CZuSDLSheet::kCols; ++col)
            for (int row = 0; row < CZuSDLSheet::kRows; ++row) {
                const BYTE h = sheet.LinkAt(col, row, 0);
                const BYTE v = sheet.LinkAt(col, row, 1);
                if (h || v)
                    elems.push_back(static_cast<uint32_t>(col) << 24 | static_cast<uint32_t>(row) << 16 |
                                    static_cast<uint32_t>(h) << 8 | v);
            }
        ar.WriteCount(elems.size());
        for (uint32_t e : elems)
            ar << e;
        return;
    }
    sheet.m_LinkMap.fill(0);
    const ULONGLONG count = ar.ReadCount();
    if (count > ar.GetRemaining() / 4) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    for (ULONGLONG i = 0; i < count; ++i) {
        uint32_t e;
        ar >> e;
        const int col = static_cast<int>(e >> 24);
        const int row = static_cast<int>((e >> 16) & 0xFF);
        if (col >= CZuSDLSheet::kCols || row >= CZuSDLSheet::kRows) continue;
        sheet.LinkAt(col, row, 0) = static_cast<BYTE>(e >> 8);
        sheet.LinkAt(col, row, 1) = static_cast<BYTE>(e);
    }
}

void SerializeProcStarts(CArchive& ar, CZuTIDArray<CZuSDLNodeProcStart>& list)
{
    list.Serialize(ar, [](CArchive& a, CZuSDLNodeProcStart& n) { ZuSerializeNodeInt(a, n); });
}

// The variables sorted by name, ignoring case (the order that old models lacked).
void SortVarsByName(CZuEngineRecords::CUDVars& vars)
{
    std::vector<CZuEngineRecords::CUDVar> all;
    all.reserve(static_cast<size_t>(vars.GetCount()));
    for (int32_t i = 0; i < vars.GetCount(); ++i)
        all.push_back(vars.GetAt(i));
    std::stable_sort(all.begin(), all.end(), [](const CZuEngineRecords::CUDVar& a, const CZuEngineRecords::CUDVar& b) {
        return a.GetName().CompareNoCase(b.GetName()) < 0;
    });
    vars.RemoveAll();
    for (const auto& v : all)
        vars.Add(v);
}

} // namespace

ZuSDLActionArchiveHooks ZuSetSDLActionArchiveHooks(const ZuSDLActionArchiveHooks& hooks)
{
    ZuSDLActionArchiveHooks old = g_actionHooks;
    g_actionHooks = hooks;
    return old;
}

void ZuSetSDLUndoSnapshot(bool on)
{
    g_undoSnapshot = on;
}

bool ZuIsSDLUndoSnapshot()
{
    return g_undoSnapshot;
}

void CZuSDLCell::Serialize(CArchive& ar)
{
    const BYTE v = Version(ar, ZU_SDL_CELL_VERSION);
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(m_Type) << m_Text;
        m_NodeTID.Serialize(ar);
        ZuSerializeTIDs(ar, m_Outs);
        ar << m_Aux << m_Variant << m_Breakpoint;
        if (m_Type == kZuCellNote) {
            SerializeFont(ar, m_Font);
            ar << m_FillColor << m_TextColor << m_Border << m_Align << m_Columns << m_Rows;
        } else {
            ar << m_FillColor;
        }
        ar << m_AuxByte4;
        return;
    }
    BYTE kind;
    ar >> kind >> m_Text;
    m_Type = kind;
    if (v < 5) {
        BYTE dropped;
        ar >> dropped;
    }
    m_NodeTID.Serialize(ar);
    ZuSerializeTIDs(ar, m_Outs);
    ar >> m_Aux;
    if (v < 5) {
        CString dropped;
        ar >> dropped;
    }
    ar >> m_Variant;
    m_Breakpoint = 0;
    if (v >= 2) ar >> m_Breakpoint;
    if (m_Type == kZuCellNote) {
        SerializeFont(ar, m_Font);
        ar >> m_FillColor >> m_TextColor >> m_Border >> m_Align >> m_Columns >> m_Rows;
    } else {
        m_FillColor = -1;
        if (v >= 3) ar >> m_FillColor;
    }
    m_AuxByte4 = 0;
    if (v >= 4) ar >> m_AuxByte4;
    if (v < 5) {
        m_LegacyText = m_Text;
        if (m_Type != kZuCellOption && m_Type != kZuCellNote) m_Text.Empty();
    } else {
        m_LegacyText.Empty();
    }
}

void ZuSerializeSDLCellOnSheet(CArchive& ar, CZuSDLCellOnSheet& pos)
{
    Version(ar, 1);
    if (ar.IsStoring())
        ar << pos.m_X << pos.m_Y;
    else
        ar >> pos.m_X >> pos.m_Y;
}

void ZuSerializeSDLIntersection(CArchive& ar, CZuSDLSegmentsIntersection& is)
{
    Version(ar, 1);
    if (ar.IsStoring())
        ar << is.m_nCol << is.m_nRow << is.m_bSelected << is.m_bPorts;
    else
        ar >> is.m_nCol >> is.m_nRow >> is.m_bSelected >> is.m_bPorts;
}

void ZuSerializeSDLSheet(CArchive& ar, CZuSDLSheet& sheet)
{
    const BYTE v = Version(ar, ZU_SDL_SHEET_VERSION);
    if (ar.IsStoring()) {
        ar << sheet.m_Name;
        ZuSerializeDefSrc(ar, sheet.m_DefSrc);
        ar << sheet.m_SrcSheetIndex;
    } else {
        ar >> sheet.m_Name;
        sheet.m_DefSrc = CZuSDLDefSrc();
        sheet.m_SrcSheetIndex = -1;
        if (v >= 4) {
            ZuSerializeDefSrc(ar, sheet.m_DefSrc);
            ar >> sheet.m_SrcSheetIndex;
        }
    }
    sheet.m_CellsOnSheet.Serialize(ar, ZuSerializeSDLCellOnSheet);
    if (ar.IsStoring() || v >= 3)
        SerializeSparseGrid(ar, sheet);
    else
        ar.ReadExact(sheet.m_LinkMap.data(), sheet.m_LinkMap.size());
    if (ar.IsStoring() || v >= 2)
        ZuSerializeIntersections(ar, sheet.m_Intersections);
    else
        sheet.m_Intersections.RemoveAll();
}

void ZuSerializeSDLState(CArchive& ar, CZuSDLState& state)
{
    Version(ar, 1);
    if (ar.IsStoring()) {
        ar << state.m_Any;
        if (state.m_Any) state.m_Except.Serialize(ar, [](CArchive&, CZuTIDObject&) {});
        return;
    }
    ar >> state.m_Any;
    if (state.m_Any)
        state.m_Except.Serialize(ar, [](CArchive&, CZuTIDObject&) {});
    else
        state.m_Except.DeleteAll();
}

void ZuSerializeSDLNodeOnProcess(CArchive& ar, CZuSDLNodeOnProcess& node)
{
    const BYTE v = Version(ar, 2);
    ZuSerializeNode(ar, node, (!ar.IsStoring() && v <= 1) ? &node.m_Name : nullptr);
    if (ar.IsStoring())
        ar << node.m_Name;
    else if (v >= 2)
        ar >> node.m_Name;
    Need(g_actionHooks.process)(ar, node.m_Action);
}

void ZuSerializeSDLNodeOperations(CArchive& ar, CZuSDLNodeOperations& node)
{
    Version(ar, 1);
    ZuSerializeNode(ar, node);
    Need(ZuGetCompiledArchiveHooks().opsPlain)(ar, node.m_Action.m_Ops);
}

void ZuSerializeSDLNodeDecision(CArchive& ar, CZuSDLNodeDecision& node)
{
    Version(ar, 1);
    ZuSerializeSDLNodeOperations(ar, node);
}

void ZuSerializeSDLNodeReceive(CArchive& ar, CZuSDLNodeReceive& node)
{
    Version(ar, 1);
    ZuSerializeNode(ar, node);
    Need(g_actionHooks.receive)(ar, node.m_Action);
}

void ZuSerializeSDLNodeSend(CArchive& ar, CZuSDLNodeSend& node)
{
    Version(ar, 1);
    ZuSerializeNode(ar, node);
    Need(g_actionHooks.send)(ar, node.m_Action);
}

BYTE CZuSDLNodes::Serialize(CArchive& ar)
{
    const BYTE v = Version(ar, ZU_SDL_NODES_VERSION);
    m_NullStateTID.Serialize(ar);
    m_Cells.Serialize(ar, [](CArchive& a, CZuSDLCell& c) { c.Serialize(a); });
    m_StateInfos.Serialize(ar, ZuSerializeSDLState);
    m_States.Serialize(ar, ZuSerializeNodeInt);
    m_Receives.Serialize(ar, ZuSerializeSDLNodeReceive);
    m_Timers.Serialize(ar, ZuSerializeNodeInt);
    m_Decisions.Serialize(ar, ZuSerializeSDLNodeDecision);
    m_Sends.Serialize(ar, ZuSerializeSDLNodeSend);
    m_Operations.Serialize(ar, ZuSerializeSDLNodeOperations);
    m_References.Serialize(ar, ZuSerializeNodeInt);
    m_Processes.Serialize(ar, ZuSerializeSDLNodeOnProcess);
    SerializeVars(ar, m_UDVars);
    if (ar.IsLoading() && v < 7) SortVarsByName(m_UDVars);
    if (ar.IsLoading() && v == 1) {
        CZuSDLNodeReceive dropped;
        ZuSerializeSDLNodeReceive(ar, dropped);
    }
    SerializeProcStarts(ar, m_ProcStarts);
    if (ar.IsStoring() || v >= 3)
        ZuSerializeCountedBounded(ar, m_TextIncludes, 2, [](CArchive& a, CZuTextInclude& t) {
            if (a.IsStoring())
                a << t.strFile << t.strParser;
            else
                a >> t.strFile >> t.strParser;
        });
    else
        m_TextIncludes.RemoveAll();
    if (ar.IsStoring() || v >= 4)
        SerializeStrings(ar, m_Includes);
    else
        m_Includes.RemoveAll();
    if (ar.IsLoading() && v == 5) {
        CZuEngineRecords::CUDVars dropped;
        SerializeVars(ar, dropped);
    }
    return v;
}

void ZuSerializeSDLIncludeDefs(CArchive& ar, CZuSDLVars& defs)
{
    SerializeVars(ar, defs.m_AllVars);
    SerializeProcStarts(ar, defs.m_IncProcStarts);
    SerializeStrings(ar, defs.m_IncPaths);
    ZuSerializeTextIncludeGroups(ar, defs.m_TextIncludeGroups);
    if (ar.IsLoading()) defs.m_SortedVars.RemoveAll();
}

void CZuSDL::SerializeSheets(CArchive& ar)
{
    ZuSerializeSheets(ar, m_Sheets);
    if (!ZuIsSDLUndoSnapshot()) return;
    ZuSerializeSDLIncludeDefs(ar, m_IncludeDefs);
    ZuSerializeIncludedSDLs(ar, m_IncludedSDLs);
}

void CZuSDL::Serialize(CArchive& ar)
{
    const auto transfer = [this, &ar] {
        m_Compiled.Serialize(ar);
        const BYTE v = Version(ar, ZU_SDL_MODEL_VERSION);
        m_Nodes.Serialize(ar);
        SerializeSheets(ar);
        if (ar.IsLoading() && v < ZU_SDL_MODEL_VERSION) ZuUpgradeSDL(*this, v);
    };
    if (ar.IsStoring()) {
        transfer();
        return;
    }
    // Files, includes, nested scripts, fragments and undo snapshots: whatever the bytes make go
    // wrong in the readers of the records (the actions, variables and values of other layers) is
    // a bad file, as the archive's own errors are.
    ZuReadOutsideBytes(ar.m_strFileName.GetString(), transfer);
}

void ZuUpgradeSDL(CZuSDL& model, BYTE v)
{
    CZuSDLNodes& nodes = model.m_Nodes;
    // Cells that lie on no sheet.
    if (v < 3) {
        for (int32_t i = nodes.m_Cells.GetSize() - 1; i >= 0; --i) {
            CZuSDLDefSrc src;
            if (model.GetCellCoords(nodes.m_Cells[i]->m_TID, src).IsNull()) delete nodes.m_Cells.RemoveAt(i);
        }
    }
    if (v > 1) return;
    // Procedure starts named by the cells' labels.
    for (int32_t i = 0; i < nodes.m_Cells.GetSize(); ++i) {
        CZuSDLCell* cell = nodes.m_Cells[i];
        if (cell->m_Type != kZuCellStartProc) continue;
        bool found = false;
        for (int32_t j = 0; j < nodes.m_ProcStarts.GetSize() && !found; ++j)
            found = nodes.m_ProcStarts[j]->m_Name == cell->m_LegacyText;
        if (found) continue;
        CZuSDLNodeProcStart* proc = nodes.m_ProcStarts.AddNewFresh();
        proc->m_Name = cell->m_LegacyText;
        cell->m_NodeTID = proc->m_TID;
    }
    // Copies of included flowcharts' variables.
    {
        std::vector<CZuEngineRecords::CUDVar> kept;
        for (int32_t i = 0; i < nodes.m_UDVars.GetCount(); ++i)
            if (nodes.m_UDVars.GetAt(i).IsOwn()) kept.push_back(nodes.m_UDVars.GetAt(i));
        if (static_cast<int32_t>(kept.size()) != nodes.m_UDVars.GetCount()) {
            nodes.m_UDVars.RemoveAll();
            for (const auto& var : kept)
                nodes.m_UDVars.Add(var);
        }
    }
    // Nodes that no cell shows.
    auto dropOrphans = [&nodes](auto& list, int32_t kind) {
        for (int32_t i = 0; i < list.GetSize();) {
            if (nodes.CountRefs(kind, list[i]->m_TID, CString()) == 0)
                delete list.RemoveAt(i);
            else
                ++i;
        }
    };
    dropOrphans(nodes.m_Decisions, kZuCellDecision);
    dropOrphans(nodes.m_Receives, kZuCellReceive);
    dropOrphans(nodes.m_Sends, kZuCellSend);
    dropOrphans(nodes.m_Processes, kZuCellTrigger);
    dropOrphans(nodes.m_Operations, kZuCellOperations);
    // State attributes of states that no longer exist.
    for (int32_t i = 0; i < nodes.m_StateInfos.GetSize();) {
        CZuSDLState* st = nodes.m_StateInfos[i];
        for (int32_t j = 0; j < st->m_Except.GetSize();) {
            if (nodes.m_States.FindByTID(st->m_Except[j]->m_TID) < 0)
                delete st->m_Except.RemoveAt(j);
            else
                ++j;
        }
        if (nodes.m_States.FindByTID(st->m_TID) < 0)
            delete nodes.m_StateInfos.RemoveAt(i);
        else
            ++i;
    }
}

void ZuLoadSDLFile(const CString& path, CZuSDL& model)
{
    CFile file;
    // The open failure keeps its cause: a folder or an unreadable file is access denied, a
    // missing one not found.
    CFileException failure;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &failure)) {
        if (failure.m_strFileName.IsEmpty()) failure.m_strFileName = path;
        throw failure;
    }
    CArchive ar(&file, CArchive::load);
    ar.m_strFileName = path;
    model.Serialize(ar);
}
