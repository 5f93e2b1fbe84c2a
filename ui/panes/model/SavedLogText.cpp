#include "ui/panes/model/SavedLogText.h"

#include "datatypes/model/DV.h"
#include "datatypes/values/SubValuePlaces.h"
#include "datatypes/values/ViewText.h"
#include "foundation/text/StringHelpers.h"
#include "ui/panes/model/LogCore.h"

#include <ctime>
#include <fstream>
#include <string>

namespace {

constexpr uint32_t kNoTime = 0xFFFFFFFF;

CString RightAligned(const CString& text, int width)
{
    return ZuFormat("%*s", width, text.GetString());
}

// The engine's texts carry CR LF inside; the file has LF alone.
std::string WithoutCR(const CString& text)
{
    std::string out;
    const std::string in = text.GetString();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        if (!(in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')) out += in[i];
    return out;
}

void Tabs(std::ostream& out, int depth)
{
    for (int i = 0; i < depth; ++i)
        out.put('\t');
}

// A note's text with every line end followed by the note's indentation.
std::string IndentedNote(const CString& text, int depth)
{
    std::string out;
    for (char c : WithoutCR(text)) {
        out += c;
        if (c == '\n') out.append(static_cast<size_t>(depth), '\t');
    }
    return out;
}

void WriteNote(const CZuFormatted& piece, std::ostream& out, int depth)
{
    out.put('\n');
    Tabs(out, depth);
    out << IndentedNote(piece.GetText(), depth);
    for (int32_t i = 0; i < piece.GetSubItemCount(); ++i)
        WriteNote(piece.GetSubItem(i), out, depth + 1);
}

} // namespace

CString ZuLogPrefix(const CZuLogEvent& event)
{
    if (event.m_pos.IsNull() && (!event.m_bHasPos || event.m_nKind == kZuEventError)) return CString();
    CString out;
    if (event.m_nSeqNo != -1) out.AppendFormat("%05d ", event.m_nSeqNo);
    if (!(event.m_nTimeSec == kNoTime && event.m_nTimeNsec == kNoTime)) {
        // Microseconds rounded; a carry goes into the seconds.
        time_t seconds = static_cast<time_t>(event.m_nTimeSec);
        uint64_t micros = (static_cast<uint64_t>(event.m_nTimeNsec) + 500) / 1000;
        seconds += static_cast<time_t>(micros / 1000000);
        micros %= 1000000;
        struct tm local = {};
        localtime_r(&seconds, &local);
        char clock[16];
        std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
        out.AppendFormat("%s.%06lu ", clock, static_cast<unsigned long>(micros));
    }
    const int32_t instance = event.m_pos.nIdx1;
    out += RightAligned(instance == -1 ? CString() : ZuFormat("[%d]", instance), 9) + " ";
    if (!event.m_strSource.IsEmpty()) out.AppendFormat("[%s] ", event.m_strSource.GetString());
    out += RightAligned(event.m_pos.coords.Format(), 9) + ": ";
    return out;
}

void WriteIndentedLine(const CString& text, std::ostream& out, bool lineEndFirst, int depth)
{
    if (lineEndFirst) out.put('\n');
    Tabs(out, depth);
    out << WithoutCR(text);
}

void WriteFormattedText(const CZuFormatted& piece, std::ostream& out, int depth)
{
    WriteIndentedLine(piece.GetText(), out, true, depth);
    for (int32_t i = 0; i < piece.GetSubItemCount(); ++i)
        WriteFormattedText(piece.GetSubItem(i), out, depth + 1);
}

void WriteValueText(const CZuDV* value, std::ostream& out, BOOL trim, int depth, const CZuTree<CZuFormatted>* notes)
{
    if (!value) {
        out << ": absent";
        return;
    }
    out << " = " << WithoutCR(ZuGetViewText(value, trim));
    if (notes && notes->GetValue().GetSubItemCount() > 0) {
        const CZuFormatted& pieces = notes->GetValue();
        for (int32_t i = 0; i < pieces.GetSubItemCount(); ++i)
            WriteNote(pieces.GetSubItem(i), out, depth);
        WriteIndentedLine(CString('-', 20), out, true, depth);
    }
    const int32_t count = value->GetSubValCount();
    for (int32_t i = 0; i < count; ++i) {
        if (ZuIsAbsentExtension(value, i) || ZuIsPlaceHidden(value, i)) continue;
        WriteIndentedLine(ZuMemberRowName(*value, i), out, true, depth);
        WriteValueText(value->GetSubValAt(i), out, trim, depth + 1, nullptr);
    }
}

void WritePDUNodeText(const CZuPDUNode& node, std::ostream& out, CZuDataTypeRegistry* registry, bool treeForm,
                      BOOL trim, const CZuTree<CZuFormatted>* notes, int depth)
{
    const CZuDV* value = node.GetValue();
    if (!value) return;
    const CZuPDUNodeCaptions captions = PDUNodeCaptions(node, registry);
    if (!treeForm) {
        WriteIndentedLine(captions.withIndex, out, true, depth);
        WriteValueText(value, out, trim, depth + 1, notes);
        return;
    }
    WriteIndentedLine(captions.withIndex, out, true, depth);
    WriteIndentedLine(captions.caption, out, true, depth + 1);
    WriteValueText(value, out, trim, depth + 2, notes);
    for (int64_t i = 0; i < node.GetChildCount(); ++i) {
        const CZuPDUNode* child = node.GetChild(i);
        if (!child) continue;
        const CZuTree<CZuFormatted>* childNotes = notes && i < notes->GetChildCount() ? notes->GetChild(i) : nullptr;
        WritePDUNodeText(*child, out, registry, true, trim, childNotes, depth + 2);
    }
}

void WriteEventText(const CZuLogItemDataEvent& event, std::ostream& out, CZuDataTypeRegistry* registry)
{
    if (event.StartsNewLine()) {
        out.put('\n');
        out << ZuLogPrefix(event).GetString();
    }
    out << WithoutCR(event.m_text.GetText());
    const CZuPDUNode& root = event.m_PDUTree;
    const BOOL trim = event.m_bTrimLongLines;
    if (!event.m_PDUTree.IsEmptyTree()) {
        if (ZuIsPDUChain(root)) {
            for (const CZuPDUNode* layer : ZuLayerWalk(root))
                WritePDUNodeText(*layer, out, registry, false, trim, ZuSameShapeNode(*layer, &event.m_errors), 1);
        } else {
            WritePDUNodeText(root, out, registry, true, trim, &event.m_errors, 1);
        }
    }
    for (int32_t i = 0; i < event.m_text.GetSubItemCount(); ++i)
        WriteFormattedText(event.m_text.GetSubItem(i), out, 1);
}

bool ZuWriteLogText(const CZuLogCore& log, std::ostream& out)
{
    const auto& events = log.Events();
    CTreeViewCore& tree = const_cast<CZuLogCore&>(log).TreeCore();
    for (HTREEITEM row = tree.Tree().GetRootItem(); row; row = row->next) {
        auto* event = dynamic_cast<const CZuLogItemDataEvent*>(tree.GetItemData(row));
        if (!event) continue;
        // The events of the row's output line: back to the one that starts it, within the run of
        // events with the same line number just before it.
        int32_t first = event->m_Index;
        while (first > 0 && !events[static_cast<size_t>(first)]->StartsNewLine() &&
               events[static_cast<size_t>(first) - 1]->m_nSeqNo == event->m_nSeqNo)
            --first;
        for (int32_t i = first; i <= event->m_Index; ++i)
            WriteEventText(*events[static_cast<size_t>(i)], out, log.m_pRegistry);
        if (!out) return false;
    }
    return static_cast<bool>(out);
}

bool SaveLogAsText(const CZuLogCore& log, const CString& path, CString& error)
{
    std::ofstream file(path.GetString(), std::ios::out | std::ios::trunc | std::ios::binary);
    bool ok = file.is_open() && ZuWriteLogText(log, file);
    if (file.is_open()) {
        file.close();
        ok = ok && !file.fail();
    }
    if (!ok) error.Format("Error writing file \"%s\"", path.GetString());
    return ok;
}
