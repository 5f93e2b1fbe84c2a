// The in-memory model of one flowchart: cells, nodes, sheets, the include definitions, the
// compiled part and the models of included flowcharts. Every copy is deep.
#pragma once

#include "engine/records/CompiledRecords.h"
#include "flowchart/model/Actions.h"
#include "flowchart/model/TID.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CZuBlockTextFile;
class CZuDataTypeRegistry;
class CZuMSChanges;

// A compiled Decision: its operation list (the condition first).
struct CZuSDLCompiledDecision
{
    CZuEngineRecords::CUDVarOps ops;
};
// A container of a sent packet that is never taken from the send cache.
struct CZuSDLForcedlyUncachedContainer
{
    CArrayEx<int> ints;
    CArrayEx<CString> path;
};

// The compiled part of a flowchart: the engine's compiled definitions and the lists that only
// the file and the compile step use.
class CZuSDLCompiled : public CZuSDLCompiledDefs
{
public:
    CZuSDLCompiled() { nIndex2 = -1; }
    CZuSDLCompiled(const CZuSDLCompiled&) = default;
    // Every list copied deeply.
    CZuSDLCompiled& operator=(const CZuSDLCompiled& src);
    // Stores or loads the definitions block.
    void Serialize(CArchive& ar);

    CArrayEx<CZuSDLCompiledDecision> decisions;
    CArrayEx<CZuEngineRecords::CUDVarOps> operations;
    // Per compiled message (parallel to messages): its flags and forcedly uncached containers.
    CArrayEx<DWORD> messageFlags;
    CArrayEx<CArrayEx<CZuSDLForcedlyUncachedContainer>> messageContainers;
};

// An owning array of separately allocated objects.
template <class T> class CZuArrayIndirect
{
public:
    CZuArrayIndirect() = default;
    CZuArrayIndirect(const CZuArrayIndirect& src) { *this = src; }
    CZuArrayIndirect& operator=(const CZuArrayIndirect& src)
    {
        if (this == &src) return *this;
        std::vector<std::unique_ptr<T>> copy;
        copy.reserve(src.m_items.size());
        for (const auto& p : src.m_items)
            copy.push_back(std::make_unique<T>(*p));
        m_items = std::move(copy);
        return *this;
    }
    int32_t GetSize() const { return static_cast<int32_t>(m_items.size()); }
    T& operator[](int32_t i) const { return *m_items.at(static_cast<size_t>(i)); }
    T* Add(std::unique_ptr<T> p)
    {
        m_items.push_back(std::move(p));
        return m_items.back().get();
    }
    void RemoveAt(int32_t i) { m_items.erase(m_items.begin() + i); }
    void RemoveAll() { m_items.clear(); }
    // n new default objects.
    void SetSize(int32_t n)
    {
        if (n < 0) AfxThrowInvalidArgException();
        if (static_cast<size_t>(n) < m_items.size()) m_items.resize(static_cast<size_t>(n));
        while (m_items.size() < static_cast<size_t>(n))
            m_items.push_back(std::make_unique<T>());
    }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

// A grid point where connector lines meet.
struct CZuSDLSegmentsIntersection
{
    int32_t m_nCol = -1;
    int32_t m_nRow = -1;
    BYTE m_bSelected = 0;
    BYTE m_bPorts = 255;
    bool operator==(const CZuSDLSegmentsIntersection&) const = default;
};

// The placement of one block on one sheet (m_TID is the placed cell's).
class CZuSDLCellOnSheet : public CZuTIDObject
{
public:
    int32_t m_X = 0;
    int32_t m_Y = 0;
    uint32_t m_Overlap = 0;
};

class CZuSDLSheet : public CZuTIDObject
{
public:
    static constexpr int kCols = 105;
    static constexpr int kRows = 101;
    static constexpr int kColWidth = 70;
    static constexpr int kRowHeight = 42;
    static constexpr size_t kLinkMapSize = kCols * kRows * 2;

    CZuSDLSheet() { m_LinkMap.fill(0); }
    CZuSDLSheet(const CZuSDLSheet&) = default;
    CZuSDLSheet& operator=(const CZuSDLSheet&) = default;

    // The link byte of a grid point: 0 the horizontal link to the right, 1 the vertical one below.
    BYTE& LinkAt(int col, int row, int which)
    {
        return m_LinkMap.at(static_cast<size_t>((col * kRows + row) * 2 + which));
    }
    // Inserts count copies of elem at pos; beyond the end the array grows to pos + count.
    static void InsertIntersections(CArrayEx<CZuSDLSegmentsIntersection>& arr, int64_t pos,
                                    const CZuSDLSegmentsIntersection& elem, int64_t count);
    // No placement and no link.
    bool IsEmpty() const;

    CString m_Name = "Sheet";
    int32_t m_Width = kCols * kColWidth;
    int32_t m_Height = kRows * kRowHeight;
    CZuTIDArray<CZuSDLCellOnSheet> m_CellsOnSheet;
    CZuSDLDefSrc m_DefSrc;
    int32_t m_SrcSheetIndex = -1;
    std::array<BYTE, kLinkMapSize> m_LinkMap;
    CArrayEx<CZuSDLSegmentsIntersection> m_Intersections;
};

// The font of a Note.
struct LOGFONT
{
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
    bool operator==(const LOGFONT&) const = default;
};

// One block.
class CZuSDLCell : public CZuTIDObject
{
public:
    CZuSDLCell();
    CZuSDLCell(const CZuSDLCell&) = default;
    CZuSDLCell& operator=(const CZuSDLCell&) = default;

    void SetKind(int32_t kind) { m_Type = kind; }
    // Only Option (37) and Note (48) cells keep a text of their own; others ignore it.
    void SetOwnText(const CString& text)
    {
        if (m_Type == 37 || m_Type == 48) m_Text = text;
    }
    // The cell record after the GUID record (reading also fills or empties the legacy label).
    void Serialize(CArchive& ar);

    CString m_Text;
    CString m_LegacyText;
    int32_t m_Type = 0;
    CTID m_NodeTID;
    CArrayEx<CTID> m_Outs;
    int32_t m_Aux = -1;
    BYTE m_AuxByte4 = 0;
    BYTE m_Variant = 0;
    BYTE m_Breakpoint = 0;
    LOGFONT m_Font;
    int32_t m_FillColor = -1;
    int32_t m_TextColor = 0;
    BYTE m_Border = 1;
    BYTE m_Align = 1;
    int32_t m_Columns = 2;
    int32_t m_Rows = 2;
};

// A cell identifier with the coordinates of its block.
class CZuSDLCellTIDAndCoords : public CZuTIDObject
{
public:
    CZuSDLCellCoords m_Coords;
};

class CZuSDLCellTIDAndCoordsArray : public CZuTIDArray<CZuSDLCellTIDAndCoords>
{
public:
    // Appends a new element with the identifier and coordinates, entered in the index map.
    CZuSDLCellTIDAndCoords* AddCellAt(const CTID& tid, const CZuSDLCellCoords& coords)
    {
        CZuSDLCellTIDAndCoords* e = AddNew(tid);
        e->m_Coords = coords;
        return e;
    }
};

// The cell kinds.
enum ZuSDLCellKind : int32_t
{
    kZuCellSelector = 0,
    kZuCellConnector = 1,
    kZuCellSend = 3,
    kZuCellStartTimer = 4,
    kZuCellStopTimer = 5,
    kZuCellDelay = 6,
    kZuCellReceive = 17,
    kZuCellTimeout = 18,
    kZuCellTrigger = 21,
    kZuCellState = 33,
    kZuCellDecision = 34,
    kZuCellOption = 37,
    kZuCellOperations = 38,
    kZuCellReference = 39,
    kZuCellStartProc = 40,
    kZuCellStopProc = 41,
    kZuCellNote = 48
};

// The name of a cell kind from the node-name table; "Block" for a number it does not hold.
CString GetNodeName(int32_t kind);

class CZuSDLNode : public CZuTIDObject
{
public:
    CZuSDLNode() = default;
    CZuSDLNode(const CZuSDLNode&) = default;
    CZuSDLNode& operator=(const CZuSDLNode&) = default;
    virtual CZuMSAction* GetAction() { return nullptr; }

    DWORD m_Flags = 0;
    CString m_Text;
    int32_t m_RefCount = 0;
    int32_t m_LocalRefCount = 0;
    CZuSDLDefSrc m_DefSrc;
};

class CZuSDLNodeInt : public CZuSDLNode
{
public:
    CString m_Name;
    int32_t m_Value = 0;
};
// Reads an unsigned decimal text into the node's integer and answers 1; a text that is not such
// a number, or one beyond the integer's range, leaves the node alone and answers 0.
int32_t ZuSetNodeIntFromText(CZuSDLNodeInt& node, const char* text);

class CZuSDLNodeOperations : public CZuSDLNode
{
public:
    CZuMSAction* GetAction() override { return &m_Action; }
    CZuMSActionOperations m_Action;
};

class CZuSDLNodeDecision : public CZuSDLNodeOperations
{
public:
    // The condition is the first operation: a comparison "X == Y" when the list is empty.
    CZuSDLNodeDecision();
    CZuSDLNodeDecision(const CZuSDLNodeDecision&) = default;
    CZuSDLNodeDecision& operator=(const CZuSDLNodeDecision&) = default;
};

class CZuSDLNodeProcStart : public CZuSDLNodeInt
{
public:
    CZuSDLNodeProcStart() : m_Action(this) {}
    CZuSDLNodeProcStart(const CZuSDLNodeProcStart& src) : CZuSDLNodeInt(src), m_Action(src.m_Action)
    {
        m_Action.m_Node = this;
    }
    CZuSDLNodeProcStart& operator=(const CZuSDLNodeProcStart& src)
    {
        CZuSDLNodeInt::operator=(src);
        m_Action = src.m_Action;
        return *this;
    }
    CZuMSAction* GetAction() override { return &m_Action; }
    CZuMSActionProcStart m_Action;
};

class CZuSDLNodeOnProcess : public CZuSDLNode
{
public:
    CZuMSAction* GetAction() override { return &m_Action; }
    // A Delay: period "271828" and repeat "1".
    bool IsDelay() const { return m_Action.m_Period == "271828" && m_Action.m_Count == "1"; }
    CString m_Name;
    CZuMSActionProcess m_Action;
};

class CZuSDLNodeReceive : public CZuSDLNode
{
public:
    CZuMSAction* GetAction() override { return &m_Action; }
    CZuMSActionReceive m_Action;
};

class CZuSDLNodeSend : public CZuSDLNode
{
public:
    CZuMSAction* GetAction() override { return &m_Action; }
    CZuMSActionSend m_Action;
};

class CZuSDLState : public CZuTIDObject
{
public:
    int32_t m_Any = 0;
    CZuTIDArray<CZuTIDObject> m_Except;
};

// The node store.
class CZuSDLNodes
{
public:
    CTID m_NullStateTID;
    CArrayEx<CString> m_Includes;
    CZuEngineRecords::CUDVars m_UDVars;
    CArrayEx<CZuTextInclude> m_TextIncludes;
    CZuTIDArray<CZuSDLCell> m_Cells;
    CZuTIDArray<CZuSDLState> m_StateInfos;
    CZuTIDArray<CZuSDLNodeInt> m_States;
    CZuTIDArray<CZuSDLNodeInt> m_Timers;
    CZuTIDArray<CZuSDLNodeInt> m_References;
    CZuTIDArray<CZuSDLNodeProcStart> m_ProcStarts;
    CZuTIDArray<CZuSDLNodeDecision> m_Decisions;
    CZuTIDArray<CZuSDLNodeOperations> m_Operations;
    CZuTIDArray<CZuSDLNodeReceive> m_Receives;
    CZuTIDArray<CZuSDLNodeSend> m_Sends;
    CZuTIDArray<CZuSDLNodeOnProcess> m_Processes;

    CZuSDLNodes() = default;
    CZuSDLNodes(const CZuSDLNodes& src) { *this = src; }
    CZuSDLNodes& operator=(const CZuSDLNodes& src);
    bool IsEmpty() const { return m_Cells.GetSize() == 0; }

    // The node a cell shows, by the cell's kind; null for kinds without a node or an unknown
    // identifier.
    CZuSDLNode* GetNode(const CZuSDLCell& cell) const;
    // The cells of a kind that show a node (the timer kinds 4, 5 and 18 count as one); for kind
    // 40 also the procedure calls of the operations nodes that name the procedure.
    int32_t CountRefs(int32_t kind, const CTID& node, const CString& procName) const;
    // The node store block; answers the version read (the current one when storing).
    BYTE Serialize(CArchive& ar);

    // The text a block shows; detailed adds timer details and state attributes
    // (flowchart/texts/).
    CString GetCellText(const CZuSDLCell& cell, BOOL detailed) const;
    // The CRC-16/XMODEM of the file record of the cell's node; present is 1 when the cell has a
    // node, else 0 (and the answer 0).
    WORD GetNodeChecksum(const CZuSDLCell& cell, BYTE& present) const;
    // Adds a copy of a cell of the source store (this store when null) placed on the sheet at
    // pixel (x, y); answers the new cell's identifier. Nodes that cells share (timers, states,
    // references) are found or made by name in this store when the source is another one, the
    // suffix appended to the names of timers and references.
    CTID CopyCell(const CZuSDLCell& source, const CZuSDLNodes* sourceNodes, CZuSDLSheet& sheet, int32_t x, int32_t y,
                  const CString& suffix);
};

// The definitions gathered from includes.
class CZuSDLVars
{
public:
    CZuSDLVars() = default;
    CZuSDLVars(const CZuSDLVars& src) { *this = src; }
    CZuSDLVars& operator=(const CZuSDLVars& src);
    void RemoveAll();

    CZuEngineRecords::CUDVars m_AllVars;
    CZuEngineRecords::CUDVars m_SortedVars;
    CZuTIDArray<CZuSDLNodeProcStart> m_IncProcStarts;
    CArrayEx<CString> m_IncPaths;
    CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled> m_TextIncludeGroups;
};

// The model of one flowchart.
class CZuSDL
{
public:
    // An empty model with one sheet "Main".
    CZuSDL();
    CZuSDL(const CZuSDL& src);
    CZuSDL& operator=(const CZuSDL& src);
    ~CZuSDL();

    // The whole flowchart stream: definitions block, model version, node store, sheets, and in
    // undo snapshots the included definitions and models; old models are upgraded after reading.
    void Serialize(CArchive& ar);
    // The sheet list (and in undo snapshots the included models).
    void SerializeSheets(CArchive& ar);
    // Names the saving product and program version in the definitions block.
    void PrepareSave();
    // The coordinates of a placed cell (all -1 when it lies on no sheet); defSrc receives the
    // definition source of its sheet (-1 for the document's own sheets).
    CZuSDLCellCoords GetCellCoords(const CTID& cell, CZuSDLDefSrc& defSrc) const;
    // The cell placed at the coordinates, or null.
    CZuSDLCell* FindCellAt(const CZuSDLCellCoords& coords) const;
    // Removes a cell from every sheet, deletes the node it owns and the cell itself.
    void DeleteCell(const CTID& cell);

    // The cell search (flowchart/texts/): fills found with the matching cells in position order
    // and answers their number, or -1 when poll (called with 5 and 0 per cell) answered 2. Per
    // cell, matchTexts takes the text in which the match was found when the cell's own text
    // does not show it. The node filter (with its kind) and the variable filter are optional; a
    // matcher, when given, takes the place of the plain search with its two flags.
    int32_t FindCells(CArrayEx<CZuSDLCell*>& found, CMapEx<CTID, const CTID&, CString, const CString&>& matchTexts,
                      CZuDataTypeRegistry* registry, const std::function<int32_t(int32_t, int32_t)>& poll,
                      const CString& text, const std::function<bool(const CString&)>& matcher, BOOL matchCase,
                      BOOL wholeWord, const CTID* nodeFilter, int32_t filterKind, const CArrayEx<CString>* varFilter);
    // Orders two cells by the place where they lie: definition source of the sheet, sheet,
    // column, row. Reads the model of the running search.
    static int CompareCellPositions(const CZuSDLCell* a, const CZuSDLCell* b);
    // After a block edit: drops the included flowcharts whose names left the include list (each
    // name with its own model) and, with propagate, applies the change list to every other
    // block's action (only the renames of variables and procedures to blocks off the given
    // sheet; sheet -1: every block gets the whole list) and adjusts it. Answers the number of
    // blocks whose action a change altered (their views need redrawing and the document is
    // modified).
    int32_t PropagateEdit(const CArrayEx<CString>* includeNames, BOOL propagate, const CZuSDLNode* edited,
                          const CZuMSChanges& changes, DWORD receiveFlags, int32_t sheet);
    // Writes the plain-text report of the flowchart (flowchart/report/).
    void ExportText(CZuBlockTextFile& file) const;

    CZuSDLCompiled m_Compiled;
    CZuSDLNodes m_Nodes;
    CArrayEx<CZuSDLSheet> m_Sheets;
    CZuSDLVars m_IncludeDefs;
    CZuArrayIndirect<CZuSDL> m_IncludedSDLs;
};

// The version numbers of the running program that PrepareSave names (default 1.0.0); the
// application shell installs its own at start-up. Null restores the default.
using ZuSDLProgramVersionHook = void (*)(int32_t& major, int32_t& minor, int32_t& build);
ZuSDLProgramVersionHook ZuSetSDLProgramVersionHook(ZuSDLProgramVersionHook hook);

// Variable sets copied by value (the name index is rebuilt).
void ZuCopyUDVars(CZuEngineRecords::CUDVars& dst, const CZuEngineRecords::CUDVars& src);
