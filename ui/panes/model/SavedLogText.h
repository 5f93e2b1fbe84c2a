// The Output pane's rows saved as text: for each shown top-level row the events of its output
// line, each line with a prefix that repeats the columns (line, time, instance, source, cell),
// then the PDU layers of the event field by field and its further texts, indented by tabs. Line
// ends come before each line: the text begins with an empty line and ends without a line end.
#pragma once

#include "ui/panes/model/LogEvent.h"

#include <ostream>

class CZuDataTypeRegistry;
class CZuLogCore;

// The prefix of an event's line: empty for an event without cell and instance that has no
// position (or is an error); else "%05d " of the line, the local time with microseconds and a
// blank, "[n]" right-aligned in 9 and a blank, "[source] ", the cell right-aligned in 9, ": ".
CString ZuLogPrefix(const CZuLogEvent& event);

// Optional line end, depth tabs, the text.
void WriteIndentedLine(const CString& text, std::ostream& out, bool lineEndFirst, int depth);
// Line end, depth tabs, the piece's text; its sub-pieces a level deeper.
void WriteFormattedText(const CZuFormatted& piece, std::ostream& out, int depth);
// " = " and the view text (": absent" without a value), the notes' pieces, then each shown
// member on its own line at depth with its value part a level deeper.
void WriteValueText(const CZuDV* value, std::ostream& out, BOOL trim, int depth, const CZuTree<CZuFormatted>* notes);
// One PDU with its value; in tree form its heading, caption and children too.
void WritePDUNodeText(const CZuPDUNode& node, std::ostream& out, CZuDataTypeRegistry* registry, bool treeForm,
                      BOOL trim, const CZuTree<CZuFormatted>* notes, int depth);
// One event: the prefix and text (on the current line for an event that continues a line), its
// PDU layers and its further texts.
void WriteEventText(const CZuLogItemDataEvent& event, std::ostream& out, CZuDataTypeRegistry* registry);

// The events the pane shows, as text. False when the stream failed; writing stops after the
// row during which it failed.
bool ZuWriteLogText(const CZuLogCore& log, std::ostream& out);
// Writes the text to the file at path (created or emptied). False with "Error writing file
// "path"" when the file cannot be opened, written or closed; rows written before a write error
// stay in the file.
bool SaveLogAsText(const CZuLogCore& log, const CString& path, CString& error);
