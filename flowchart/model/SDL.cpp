#include "flowchart/model/SDL.h"

#include "foundation/text/StringHelpers.h"

#include <cstdint>
#include <cstring>

void ZuCopyUDVars(CZuEngineRecords::CUDVars& dst, const CZuEngineRecords::CUDVars& src)
{
    if (&dst == &src) return;
    dst.RemoveAll();
    for (int32_t i = 0; i < src.GetCount(); ++i)
        dst.Add(src.GetAt(i));
}

void CZuSDLSheet::InsertIntersections(CArrayEx<CZuSDLSegmentsIntersection>& arr, int64_t pos,
                                      const CZuSDLSegmentsIntersection& elem, int64_t count)
{
    if (pos < 0 || count < 1) AfxThrowInvalidArgException();
    const int64_t n = arr.GetSize();
    if (pos >= n) {
        arr.SetSize(pos + count);
    } else {
        arr.SetSize(n + count);
        for (int64_t i = n - 1; i >= pos; --i)
            arr[i + count] = arr[i];
    }
    for (int64_t i = 0; i < count; ++i)
        arr[pos + i] = elem;
}

bool CZuSDLSheet::IsEmpty() const
{
    if (m_CellsOnSheet.GetSize() > 0) return false;
    for (BYTE b : m_LinkMap)
        if (b & 3) return false;
    return true;
}

CZuSDLCell::CZuSDLCell()
{
    m_Font.lfHeight = -12;
    std::strcpy(m_Font.lfFaceName, "Arial");
}

CZuSDLNodeDecision::CZuSDLNodeDecision()
{
    if (m_Action.m_Ops.GetSize() == 0) {
        CZuEngineRecords::CUDVarOp op;
        op.m_nKind = 7;
        m_Action.m_Ops.Add(op);
    }
}

CZuSDLNodes& CZuSDLNodes::operator=(const CZuSDLNodes& src)
{
    if (this == &src) return *this;
    m_NullStateTID = src.m_NullStateTID;
    m_Includes = src.m_Includes;
    ZuCopyUDVars(m_UDVars, src.m_UDVars);
    m_TextIncludes = src.m_TextIncludes;
    m_Cells.Copy(src.m_Cells);
    m_StateInfos.Copy(src.m_StateInfos);
    m_States.Copy(src.m_States);
    m_Timers.Copy(src.m_Timers);
    m_References.Copy(src.m_References);
    m_ProcStarts.Copy(src.m_ProcStarts);
    m_Decisions.Copy(src.m_Decisions);
    m_Operations.Copy(src.m_Operations);
    m_Receives.Copy(src.m_Receives);
    m_Sends.Copy(src.m_Sends);
    m_Processes.Copy(src.m_Processes);
    return *this;
}

CZuSDLVars& CZuSDLVars::operator=(const CZuSDLVars& src)
{
    if (this == &src) return *this;
    ZuCopyUDVars(m_AllVars, src.m_AllVars);
    ZuCopyUDVars(m_SortedVars, src.m_SortedVars);
    m_IncProcStarts.Copy(src.m_IncProcStarts);
    m_IncPaths = src.m_IncPaths;
    m_TextIncludeGroups = src.m_TextIncludeGroups;
    return *this;
}

void CZuSDLVars::RemoveAll()
{
    m_AllVars.RemoveAll();
    m_SortedVars.RemoveAll();
    m_IncProcStarts.RemoveAll();
    m_IncPaths.RemoveAll();
    m_TextIncludeGroups.RemoveAll();
}

CZuSDL::CZuSDL()
{
    CZuSDLSheet sheet;
    m_Sheets.Add(sheet);
    m_Sheets[0].m_Name = "Main";
}

CZuSDL::CZuSDL(const CZuSDL& src)
    : m_Compiled(src.m_Compiled), m_Nodes(src.m_Nodes), m_Sheets(src.m_Sheets), m_IncludeDefs(src.m_IncludeDefs),
      m_IncludedSDLs(src.m_IncludedSDLs)
{
}

CZuSDL& CZuSDL::operator=(const CZuSDL& src)
{
    if (this == &src) return *this;
    m_Compiled = src.m_Compiled;
    m_Nodes = src.m_Nodes;
    m_Sheets = src.m_Sheets;
    m_IncludeDefs = src.m_IncludeDefs;
    m_IncludedSDLs = src.m_IncludedSDLs;
    return *this;
}

CZuSDL::~CZuSDL() = default;

CZuSDLCompiled& CZuSDLCompiled::operator=(const CZuSDLCompiled& src)
{
    if (this == &src) return *this;
    states = src.states;
    cells = src.cells;
    timers = src.timers;
    ZuCopyUDVars(vars, src.vars);
    includeNames = src.includeNames;
    textIncludes = src.textIncludes;
    messages = src.messages;
    onMessages = src.onMessages;
    decodeParms1 = src.decodeParms1;
    decodeParms2 = src.decodeParms2;
    types2 = src.types2;
    onProcesses = src.onProcesses;
    receiveList = src.receiveList;
    nInitialState = src.nInitialState;
    nIndex2 = src.nIndex2;
    bCompiledPresent = src.bCompiledPresent;
    strText1 = src.strText1;
    strText2 = src.strText2;
    decisions = src.decisions;
    operations = src.operations;
    messageFlags = src.messageFlags;
    messageContainers = src.messageContainers;
    return *this;
}

int32_t ZuSetNodeIntFromText(CZuSDLNodeInt& node, const char* text)
{
    uint64_t value = 0;
    if (!text || !ZuParseUInt(text, value) || value > static_cast<uint64_t>(INT32_MAX)) return 0;
    node.m_Value = static_cast<int32_t>(value);
    return 1;
}
