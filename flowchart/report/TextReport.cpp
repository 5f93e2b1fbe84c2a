#include "flowchart/report/TextReport.h"

#include "datatypes/model/DV.h"
#include "flowchart/document/DocSDL.h"
#include "flowchart/edit/BlockEdit.h"
#include "flowchart/links/Connections.h"
#include "flowchart/texts/CellTexts.h"
#include "foundation/errors/ExceptionEx.h"
#include "operations/records/OperationText.h"
#include "platform/MessageBoxStyles.h"

#include <cstdlib>

namespace {

using CUDVarOp = CZuEngineRecords::CUDVarOp;
using CUDVarAss = CZuEngineRecords::CUDVarAss;

// Writes every line of a text that begins with a line break (the first, empty piece dropped).
void WriteLines(CZuBlockTextFile& f, const CString& text)
{
    int start = 0;
    const int len = text.GetLength();
    bool first = true;
    while (start <= len) {
        int end = text.Find('\n', start);
        if (end < 0) end = len;
        if (!first) f.WriteLine(text.Mid(start, end - start));
        first = false;
        start = end + 1;
    }
}

void WriteAssignment(CZuBlockTextFile& f, const CUDVarAss& a, const char* separator)
{
    CString line = a.IsDisabled() ? "// " : "";
    line += a.GetFieldText();
    line += separator;
    line += a.GetVarName();
    f.WriteLine(line);
}

void WriteAssignments(CZuBlockTextFile& f, const char* block, const CZuEngineRecords::CUDVarAsses& list,
                      const char* separator)
{
    if (list.GetSize() == 0) return;
    f.BeginBlock(block);
    for (int64_t i = 0; i < list.GetSize(); ++i)
        WriteAssignment(f, list[i], separator);
    f.EndBlock(block);
}

void WriteOperation(CZuBlockTextFile& f, const CUDVarOp& op)
{
    f.WriteField("Type", ZuOpGetKindLabel(op.m_nKind));
    switch (op.m_nKind) {
    case 14: f.WriteField("Exp.", op.m_strY); break;
    case 4: f.WriteField("Proc", op.m_strX); break;
    case 5:
        f.WriteField("X", op.m_strX);
        f.WriteField("Script", op.m_strY);
        break;
    case 6:
        f.WriteField("X", op.m_strX);
        f.WriteField("Call", op.m_strY);
        break;
    case 13: f.WriteField("Code", op.m_strY); break;
    case 15: f.WriteField("X", op.m_strX); break;
    default:
        f.WriteField("X   ", op.m_strX);
        f.WriteField("Y   ", op.m_strY);
        break;
    }
    if (op.HasArgs())
        for (int64_t i = 0; i < op.m_args.GetSize(); ++i)
            f.WriteField(ZuFormat("Args[%d]", static_cast<int>(i)), op.m_args[i]);
    if (op.m_nKind == 3) {
        CString options;
        auto add = [&options](bool on, const char* text) {
            if (!on) return;
            if (!options.IsEmpty()) options += ", ";
            options += text;
        };
        add(op.IsInColumn(), "In column");
        add(op.IsToReport(), "To report");
        add(op.IsToWatch(), "To watch");
        f.WriteField("Options", options);
        f.WriteField("Format", op.m_strPrintFormat);
    }
    if (op.IsDisabled()) f.WriteField("Disabled", "true");
}

void WriteNumberedOperations(CZuBlockTextFile& f, const CZuEngineRecords::CUDVarOps& ops)
{
    for (int64_t i = 0; i < ops.GetSize(); ++i) {
        const CString name = ZuFormat("Operation %d", static_cast<int>(i + 1));
        f.BeginBlock(name);
        WriteOperation(f, ops[i]);
        f.EndBlock(name);
    }
}

CString NodeBlockName(const CTID& tid)
{
    return "Id = " + tid.ToString();
}

// The repeat count of a Request as shown: read as strtol reads a decimal number.
CString RepeatText(const CString& repeat)
{
    const long n = std::strtol(repeat.GetString(), nullptr, 10);
    if (n == 0) return "Never";
    if (n < 0) return "Always";
    return repeat;
}

void WriteBlocksTable(const CZuSDL& model, CZuBlockTextFile& f)
{
    const CZuSDLNodes& n = model.m_Nodes;
    CZuSDLCellTIDAndCoordsArray entries;
    for (int64_t s = 0; s < model.m_Sheets.GetSize(); ++s) {
        const CZuSDLSheet& sheet = model.m_Sheets[s];
        for (int32_t i = 0; i < sheet.m_CellsOnSheet.GetSize(); ++i) {
            const CZuSDLCellOnSheet* p = sheet.m_CellsOnSheet[i];
            entries.AddCellAt(p->m_TID, CZuSDLCellCoords(static_cast<int32_t>(s), p->m_X / CZuSDLSheet::kColWidth - 1,
                                                         p->m_Y / CZuSDLSheet::kRowHeight - 1));
        }
    }
    const auto byTID = [](const CZuSDLCellTIDAndCoords* a, const CZuSDLCellTIDAndCoords* b) {
        return a->m_TID.Compare(b->m_TID);
    };
    entries.Sort(byTID);

    f.BeginBlock("Blocks");
    CArrayEx<CString> headers;
    for (const char* h :
         {"Id                            ", "Pos.   ", "Out(s)    ", "CRC  ", "Type       ", "Description"})
        headers.Add(h);
    f.BeginTable(headers);
    for (int32_t i = 0; i < entries.GetSize(); ++i) {
        const CZuSDLCellTIDAndCoords* entry = entries[i];
        const CZuSDLCell* cell = n.m_Cells.Find(entry->m_TID);
        if (!cell) continue;
        CString outs;
        if (cell->m_Outs.GetSize() > 0) {
            CZuSDLCellTIDAndCoordsArray succ;
            for (int64_t k = 0; k < cell->m_Outs.GetSize(); ++k)
                if (const CZuSDLCellTIDAndCoords* e = entries.Find(cell->m_Outs[k]))
                    succ.AddCellAt(e->m_TID, e->m_Coords);
            succ.Sort(byTID);
            for (int32_t k = 0; k < succ.GetSize(); ++k)
                outs += (k == 0 ? "-> " : "\n   ") + succ[k]->m_Coords.Format();
        }
        BYTE present = 0;
        const WORD crc = n.GetNodeChecksum(*cell, present);
        CString type = GetNodeName(cell->m_Type);
        if (cell->m_Type == kZuCellState) {
            switch (cell->m_Variant) {
            case 0: type += " (Out)"; break;
            case 1:
                type += " (In)";
                outs.Empty();
                break;
            case 2: type += " (Thr)"; break;
            default: break;
            }
        } else if (cell->m_Type == kZuCellOption) {
            type += cell->m_Variant ? " (<-)" : " (->)";
        }
        CArrayEx<CString> row;
        row.Add(cell->m_NodeTID.ToString());
        row.Add(entry->m_Coords.Format());
        row.Add(outs);
        row.Add(present ? ZuFormat("%05d", static_cast<int>(crc)) : CString());
        row.Add(type);
        row.Add(n.GetCellText(*cell, TRUE));
        f.WriteRow(row);
    }
    f.WriteLine("");
    f.EndTable();
    f.EndBlock("Blocks");
}

void WriteStates(const CZuSDLNodes& n, CZuBlockTextFile& f)
{
    f.BeginBlock("States");
    for (int32_t j = 0; j < n.m_States.GetSize(); ++j) {
        const CZuSDLNodeInt* name = n.m_States[j];
        const CZuSDLState* attr = j < n.m_StateInfos.GetSize() ? n.m_StateInfos[j] : nullptr;
        const CTID& tid = attr ? attr->m_TID : name->m_TID;
        const CString block = NodeBlockName(tid);
        f.BeginBlock(block);
        f.WriteField("Name", name->m_Name);
        if (tid == n.m_NullStateTID) {
            f.WriteField("Type", "Null");
        } else if (attr && attr->m_Any) {
            f.WriteField("Type", "Any");
            CString except;
            for (int32_t k = 0; k < attr->m_Except.GetSize(); ++k) {
                if (k > 0) except += ", ";
                if (const CZuSDLNodeInt* e = n.m_States.Find(attr->m_Except[k]->m_TID)) except += e->m_Name;
            }
            if (!except.IsEmpty()) f.WriteField("Except", except);
        } else {
            f.WriteField("Type", "Normal");
        }
        f.EndBlock(block);
    }
    f.EndBlock("States");
}

// One section of the report: a block per node, named by the node's identifier.
template <class T, class F> void WriteSection(CZuBlockTextFile& f, const char* name, const CZuTIDArray<T>& list, F body)
{
    f.BeginBlock(name);
    for (int32_t i = 0; i < list.GetSize(); ++i) {
        const T* node = list[i];
        const CString block = NodeBlockName(node->m_TID);
        f.BeginBlock(block);
        body(node);
        f.EndBlock(block);
    }
    f.EndBlock(name);
}

void WriteSections(const CZuSDLNodes& n, CZuBlockTextFile& f)
{
    WriteStates(n, f);

    WriteSection(f, "Timers", n.m_Timers, [&](const CZuSDLNodeInt* t) {
        f.WriteField("Name", t->m_Name);
        f.WriteField("Value", ZuFormat("%u", static_cast<unsigned>(t->m_Value)));
        f.WriteField("Scope", (t->m_Flags & 1) ? "Global" : "Instance");
    });

    WriteSection(f, "Requests", n.m_Processes, [&](const CZuSDLNodeOnProcess* p) {
        f.WriteField("Name", p->m_Name);
        f.WriteField("Delay", p->m_Action.m_Delay);
        f.WriteField("Period", p->m_Action.m_Period);
        f.WriteField("Repeat", RepeatText(p->m_Action.m_Count));
        if (p->m_Action.m_Ops.GetSize() > 0) {
            f.BeginBlock("Perform operations");
            WriteNumberedOperations(f, p->m_Action.m_Ops);
            f.EndBlock("Perform operations");
        }
    });

    WriteSection(f, "Receives", n.m_Receives, [&](const CZuSDLNodeReceive* r) {
        const CZuMSActionReceive& a = r->m_Action;
        f.BeginBlock("Expected PDU(s)");
        for (int64_t k = 0; k < a.m_ExpectedTypes.GetSize(); ++k) {
            CString line = a.m_ExpectedTypes[k].GetName();
            if (!a.m_ExpectedTypes[k].GetDTD()) line += ".--- any PDU ---";
            f.WriteLine(line);
        }
        f.EndBlock("Expected PDU(s)");
        if (a.m_AdditionalPCOs.GetSize() > 0) {
            f.BeginBlock("Additional PCOs");
            for (int64_t k = 0; k < a.m_AdditionalPCOs.GetSize(); ++k)
                f.WriteLine(a.m_AdditionalPCOs[k] ? a.m_AdditionalPCOs[k]->GetId() : CString());
            f.EndBlock("Additional PCOs");
        }
        // The first list holds the instance-key comparisons, the second the assignments.
        WriteAssignments(f, "Instance key", a.m_InstanceKey, " = ");
        WriteAssignments(f, "Assignments", a.m_Assignments, " := ");
    });

    WriteSection(f, "Sends", n.m_Sends, [&](const CZuSDLNodeSend* s) {
        f.BeginBlock("Packet Layers");
        CString layers;
        AppendPDUTreeText(s->m_Action.m_PDUTree, layers, 0);
        WriteLines(f, layers);
        f.EndBlock("Packet Layers");
        WriteAssignments(f, "Assignments", s->m_Action.m_Assignments, " := ");
    });

    WriteSection(f, "Decisions", n.m_Decisions, [&](const CZuSDLNodeDecision* d) {
        if (d->m_Action.m_Ops.GetSize() > 0) WriteOperation(f, d->m_Action.m_Ops[0]);
    });

    WriteSection(f, "Operations", n.m_Operations,
                 [&](const CZuSDLNodeOperations* o) { WriteNumberedOperations(f, o->m_Action.m_Ops); });

    WriteSection(f, "Proc. Starts", n.m_ProcStarts, [&](const CZuSDLNodeProcStart* p) {
        f.WriteField("Proc. Name", p->m_Name);
        f.WriteBool("Soft stop", static_cast<BYTE>(p->m_Flags & 1));
    });
}

void WriteVariables(const CZuEngineRecords::CUDVars& vars, CZuBlockTextFile& f)
{
    if (vars.GetCount() == 0) return;
    f.BeginBlock("Variables");
    for (int32_t i = 0; i < vars.GetCount(); ++i) {
        const CZuEngineRecords::CUDVar& v = vars.GetAt(i);
        const CString name = v.GetName();
        f.BeginBlock(name);
        f.WriteField("Type", v.GetTypeText(TRUE));
        const char* scope = (v.m_dwFlags & 4) ? "Const" : (v.m_dwFlags & 2) ? "Global" : "Instance";
        f.WriteField("Scope", scope);
        const CString description = v.m_ident.GetDescription();
        if (!description.IsEmpty()) f.WriteField("Description", description);
        if (v.m_pVal) {
            CString text;
            AppendValueText("Initial value: ", v.m_pVal.get(), text, 0, FALSE);
            WriteLines(f, text);
        }
        f.EndBlock(name);
    }
    f.EndBlock("Variables");
}

void ReportFailure(const CString& text)
{
    ZuMessageBox(text.IsEmpty() ? CString("The report could not be written.") : text, MB_ICONERROR, 1);
}

// The open report of the block editing's hooks: the writer and whether a failure was shown.
struct CReport
{
    CZuBlockTextFile file;
    bool failed = false;
};

void* OpenReport(const char* path, CString& error)
{
    auto report = std::make_unique<CReport>();
    if (!report->file.Open(path, ZU_TEXT_REPORT_OPEN_MODE, error)) return nullptr;
    return report.release();
}

void WriteReport(CZuSDL& model, void* handle)
{
    auto* report = static_cast<CReport*>(handle);
    if (!report || report->failed) return;
    try {
        model.ExportText(report->file);
    } catch (const CException& e) {
        report->failed = true;
        ReportFailure(ZuGetExceptionText(e));
    }
}

// Closes the file and frees the report; false when writing or closing failed (shown once).
bool FinishReport(CReport* raw)
{
    std::unique_ptr<CReport> report(raw);
    if (!report) return false;
    try {
        report->file.Close();
    } catch (const CException& e) {
        if (!report->failed) ReportFailure(ZuGetExceptionText(e));
        report->failed = true;
    }
    return !report->failed;
}

void CloseReport(void* handle)
{
    FinishReport(static_cast<CReport*>(handle));
}

} // namespace

void CZuSDL::ExportText(CZuBlockTextFile& file) const
{
    WriteBlocksTable(*this, file);
    WriteSections(m_Nodes, file);
    WriteVariables(m_Nodes.m_UDVars, file);
}

bool ZuExportFlowchartText(CZuSDL& model, const char* path)
{
    CString error;
    void* report = OpenReport(path, error);
    if (!report) {
        ReportFailure(error);
        return false;
    }
    ZuBuildLinks(model.m_Nodes, model.m_Sheets);
    WriteReport(model, report);
    return FinishReport(static_cast<CReport*>(report));
}

bool CZuDocSDL::Export(const char* path)
{
    return ZuExportFlowchartText(m_SDL, path);
}

void ZuInstallTextReportHooks()
{
    ZuBlockEditHooks block = ZuSetBlockEditHooks(ZuBlockEditHooks());
    block.openReport = OpenReport;
    block.writeReport = WriteReport;
    block.closeReport = CloseReport;
    ZuSetBlockEditHooks(block);
}
