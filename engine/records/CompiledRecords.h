// The compiled records that the run-time kernel reads: positions (cell coordinates, script
// positions), the compiled definitions of a flowchart, one process-state record per instance
// and one send cache per compiled message; the log event record of every Output line; the
// archive operations of counted collections (the 999/1000 rule).
#pragma once

#include "engine/records/UserVariables.h"
#include "foundation/containers/Tree.h"
#include "foundation/text/Formatted.h"
#include "platform/Archive.h"
#include "stack/pdutree/PDUTree.h"

// Sheet, column and row; all -1 names no cell.
struct CZuSDLCellCoords
{
    CZuSDLCellCoords() = default;
    CZuSDLCellCoords(int32_t sheet, int32_t col, int32_t row) : nSheet(sheet), nCol(col), nRow(row) {}
    // From a sheet and a column/row pair in one 64-bit value (column in the low half).
    CZuSDLCellCoords(int32_t sheet, int64_t colRow)
        : nSheet(sheet), nCol(static_cast<int32_t>(colRow & 0xFFFFFFFF)), nRow(static_cast<int32_t>(colRow >> 32))
    {
    }
    bool operator==(const CZuSDLCellCoords& o) const { return nSheet == o.nSheet && nCol == o.nCol && nRow == o.nRow; }
    bool IsNull() const { return nSheet == -1 && nCol == -1 && nRow == -1; }
    // "S%d:%s-%02d" (sheet and row from 1, column letters); empty for no cell.
    CString Format() const;
    // Reads that text back; 1 on success (nothing is stored on failure).
    int32_t Parse(const char* text);
    // By sheet, column and row: -1, 0 or 1.
    int32_t Compare(const CZuSDLCellCoords& other) const;
    int32_t nSheet = -1;
    int32_t nCol = -1;
    int32_t nRow = -1;
};

// A position in a script: cell coordinates, three further indices and a definition source.
struct CZuScriptPos
{
    CZuScriptPos() = default;
    CZuScriptPos(const CZuSDLCellCoords& cell, int32_t idx1, CZuSDLDefSrc defSrc = CZuSDLDefSrc(), int32_t idx2 = 0,
                 int32_t idx3 = 0)
        : coords(cell), nIdx1(idx1), nIdx2(idx2), nIdx3(idx3), defSrc(defSrc)
    {
    }
    // Names no cell when its first four values are -1.
    bool IsNull() const { return coords.IsNull() && nIdx1 == -1; }
    CZuSDLCellCoords coords;
    int32_t nIdx1 = -1;
    int32_t nIdx2 = 0;
    int32_t nIdx3 = 0;
    CZuSDLDefSrc defSrc;
};

// The log event record (one Output line).
class CZuEngineRecords::CEvent
{
public:
    CEvent() = default;

    DWORD m_nKind = 16;
    uint32_t m_nTimeSec = 0xFFFFFFFF;
    uint32_t m_nTimeNsec = 0xFFFFFFFF;
    int32_t m_nSeqNo = -1;
    CZuScriptPos m_pos;
    CString m_strSource;
    CString m_strScript;
    CZuFormatted m_text;
    int64_t m_nValue1 = -1;
    int64_t m_nValue2 = -1;
    CString m_strText1;
    CString m_strText2;
    int64_t m_nValue3 = -1;
    int64_t m_nValue4 = -1;
    int64_t m_nValue5 = -1;
    CZuTree<CZuFormatted> m_errors;
    int32_t m_bWrapLines = 0;
    int32_t m_bTrimLongLines = 0;
    int32_t m_bHasPos = 0;

    // Field names of the log-event view: m_nSeqNo is the output line (m_Line), m_strSource the
    // source file, m_strScript the script label, m_nValue1..5 the values A to E, m_strText1 the
    // message, m_errors the details.

    // Whether the event starts a new Output line (kinds 2 and 4 when value B is not 0, kind 16
    // when value A is -1, every other kind always).
    bool StartsNewLine() const;
    // The prefix of the event's line in the saved log.
    CString FormatPrefix() const;
};

// One compiled message's send cache for a run.
class CZuEngineRecords::CSendCache
{
public:
    CSendCache() : m_tree(16) {}
    CSendCache(const CSendCache& src) : m_tree(src.m_tree), m_nValue(src.m_nValue) {}
    CSendCache& operator=(const CSendCache& src)
    {
        m_tree = src.m_tree;
        m_nValue = src.m_nValue;
        m_nodes.RemoveAll();
        return *this;
    }
    CZuObjectPDUTree m_tree;
    int32_t m_nValue = 0;
    CArrayEx<CZuPDUNode*> m_nodes;
};

class CZuEngineRecords::CTextIncludesGroupCompiled
{
public:
    CArrayEx<CZuTextInclude> m_includes;
    int32_t m_nValue = -1;
    int32_t m_nValue2 = -1;
};

// A compiled on-process record: the operations, three texts, a value and three formulas.
class CZuSDLCompiledOnProcess : public CZuEngineRecords::CUDVarOps
{
public:
    CString m_strText1;
    CString m_strText2;
    CString m_strText3;
    int32_t m_nValue = 0;
    CFormula m_formulas[3];
};
// True when the second text is "271828" and the third "1".
bool ZuIsDefaultOnProcess(const CZuSDLCompiledOnProcess& rec);

struct CZuSDLCompiledState
{
    CString strName;
    int32_t nValue = 0;
    CArrayEx<uint16_t> cells1;
    CArrayEx<uint16_t> cells2;
};
struct CZuSDLCompiledCell
{
    uint16_t nKind = 0;
    uint16_t nValue = 0;
    CString strText;
    CZuSDLCellCoords coords;
    CZuSDLDefSrc defSrc;
    CArrayEx<uint16_t> indices;
    int64_t n1 = 0;
    int64_t n2 = 0;
    CArrayEx<int> ints;
    int64_t nMark = 0;
};
struct CZuSDLCompiledTimer
{
    int32_t n1 = 0;
    int32_t n2 = -1;
};
struct CZuSDLMsgDecodeParmsAndFilters
{
    CArrayEx<CZuPCO*> waitPCOs;
    CArrayEx<CZuPCO*> secondPCOs;
    CArrayEx<CZuPCO*> thirdPCOs;
    CZuEngineRecords::CUDVarAsses keyAsses;
    CArrayEx<int> ints1;
    CArrayEx<int> ints2;
};
struct CZuSDLCompiledOnMessage
{
    CZuSDLMsgDecodeParmsAndFilters parms;
    CZuGnrlzdPDUTypes filter;
    CZuEngineRecords::CUDVarAsses asses;
    int32_t nIndex = -1;
};
struct CZuSDLCompiledMessage
{
    CZuSDLCompiledMessage() : tree(16) {}
    CZuObjectPDUTree tree;
    CZuEngineRecords::CUDVarAsses asses;
};

// The compiled definitions of one flowchart.
class CZuSDLCompiledDefs
{
public:
    CArrayEx<CZuSDLCompiledState> states;
    CArrayEx<CZuSDLCompiledCell> cells;
    CArrayEx<CZuSDLCompiledTimer> timers;
    CZuEngineRecords::CUDVars vars;
    CArrayEx<CString> includeNames;
    CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled> textIncludes;
    std::vector<CZuSDLCompiledMessage> messages;
    CArrayEx<CZuSDLCompiledOnMessage> onMessages;
    CArrayEx<CZuSDLMsgDecodeParmsAndFilters> decodeParms1;
    CArrayEx<CZuSDLMsgDecodeParmsAndFilters> decodeParms2;
    CZuGnrlzdPDUTypes types2;
    CArrayEx<CZuSDLCompiledOnProcess> onProcesses;
    CZuGnrlzdPDUTypes receiveList;
    uint16_t nInitialState = 0;
    int16_t nIndex2 = -1;
    int32_t bCompiledPresent = 0;
    CString strText1;
    CString strText2;
};

// One process instance of a run (the kernel fills it).
class CZuEngineRecords::CSDLProcessState
{
public:
    CSDLProcessState() = default;
    // A new instance of the compiled definitions: initial state, per-record values -1.
    CSDLProcessState(const CZuSDLCompiledDefs& defs, int32_t number);

    bool IsDefaultInstance() const { return m_nNumber % 1000000 == 0; }

    uint16_t m_nState = 0xFFFF;
    uint16_t m_nStartState = 0;
    int32_t m_nIndex = -1;
    int32_t m_nSteps = 0;
    int32_t m_nNext = -1;
    int32_t m_nNext2 = -1;
    std::vector<int64_t> m_values64;
    std::vector<std::pair<int64_t, int64_t>> m_pairs;
    std::vector<int32_t> m_onProcess1;
    std::vector<int32_t> m_onProcess2;
    DWORD m_dwFlags = 0x2;
    uint16_t m_nKeySlot = 0xFFFF;
    std::vector<int32_t> m_keys;
    int32_t m_nNumber = 0;
    int64_t m_nDue = 0;
    std::unique_ptr<CZuDV> m_pSendState;
    std::unique_ptr<CZuDV> m_pReceiveState;
};

// Archive operations of counted collections: the count, then every element. Loading below 1000
// elements sizes the array at once; from 1000 on it grows element by element as they arrive.
template <class T, class F> void ZuSerializeCounted(CArchive& ar, CArrayEx<T>& arr, F element)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(arr.GetSize()));
        for (int64_t i = 0; i < arr.GetSize(); ++i)
            element(ar, arr[i]);
        return;
    }
    const ULONGLONG count = ar.ReadCount();
    if (count < 1000) {
        arr.SetSize(static_cast<int64_t>(count));
        for (int64_t i = 0; i < arr.GetSize(); ++i)
            element(ar, arr[i]);
    } else {
        arr.RemoveAll();
        for (ULONGLONG i = 0; i < count; ++i) {
            T item{};
            element(ar, item);
            arr.Add(item);
        }
    }
}
void ZuSerialize(CArchive& ar, CArrayEx<uint16_t>& arr);
void ZuSerialize(CArchive& ar, CArrayEx<CZuSDLDefSrc>& arr);
void ZuSerialize(CArchive& ar, CArrayEx<CZuTextInclude>& arr);
