// Flowchart steps made from Output lines, and what a copy or a drag of lines puts on the data
// object: the rows' text, the steps (by value) under "CZuMSAction" and as a message sequence
// under "CZuMS", a row's value under "CZuObjectDV", the octets of a hex row under
// "BinaryData-358349".
#pragma once

#include "flowchart/model/Actions.h"
#include "ui/panes/model/LogEvent.h"

#include <memory>
#include <vector>

class CTreeViewCore;

// A Send of the sent packet (the whole tree when the event says so, else its first value), a
// Receive of the received types with the event's time-out, a Sleep of the delay; none for other
// kinds.
std::unique_ptr<CZuMSAction> ConvertEventToAction(const CZuLogItemDataEvent& event);
// A Send of the path from the packet's root down to this layer (or of the layer's value), a
// Receive that expects the layer's type; none otherwise.
std::unique_ptr<CZuMSAction> ConvertPDURowToAction(const CZuLogItemDataPDU& row);

struct CZuLogCopyData
{
    CString text;
    std::vector<BYTE> actions;  // "CZuMSAction": one step, or the count and the steps
    std::vector<BYTE> sequence; // "CZuMS"
    std::vector<BYTE> value;    // "CZuObjectDV"
    std::vector<BYTE> binary;   // "BinaryData-358349"
};

// The data of a copy or a drag of the rows (ctrl: PDU rows give steps too). One row adds its
// value and the octets of its hex text.
CZuLogCopyData ZuMakeLogCopyData(CTreeViewCore& tree, const std::vector<HTREEITEM>& rows, bool ctrl,
                                 const std::function<CString(HTREEITEM)>& rowText);
