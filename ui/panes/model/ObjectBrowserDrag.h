// What the object browser's items carry out when they are copied or dragged, and what the
// browser makes of data dropped on it, apart from any toolkit. Everything travels by value: the
// script texts, and a message type as its own archive (PCO and type by name).
#pragma once

#include "stack/pdutypes/GnrlzdPDUType.h"
#include "ui/widgets/trees/model/TreeItems.h"

#include <vector>

// The name part of a label: the text before the first " = ", else before the first ": ", when
// the label starts with a letter; else empty.
CString ZuLabelNamePart(const CString& label);
// The value part of a label: the rest after the name part without leading blanks, colons and
// equals signs; empty for "[..." and "{...}"; a value in braces comes in double quotes.
CString ZuLabelValuePart(const CString& label);

// The keys and buttons while the data is made.
struct CZuDTBDragState
{
    bool drag = false;
    bool ctrl = false;
    bool rightButton = false;
};

// The data of one item: the text (the label, or the script text that replaces it), the message
// type block under "CZuObjectMsgType" (empty when the item has none) and the allowed effects.
struct CZuDTBDragData
{
    CString text;
    std::vector<BYTE> msgType;
    DWORD effects = 0;
};

// The data of an item of a browser tree; sourceWnd names the tree in the message type.
CZuDTBDragData ZuDTBMakeDragData(const CTreeItem* item, const CZuDTBDragState& state, uint64_t sourceWnd);

// The blocks of dropped data by format (null: the format is absent).
struct CZuDTBDropBlocks
{
    const std::vector<BYTE>* msgType = nullptr; // "CZuObjectMsgType"
    const std::vector<BYTE>* value = nullptr;   // "CZuObjectDV"
    const std::vector<BYTE>* action = nullptr;  // "CZuMSAction"
};

// The generalized type that dropped data yields (empty: none, and the drop is refused). A
// message type from the tree itself (ownWnd) yields none. Damaged blocks yield nothing.
CZuGnrlzdPDUType ZuDTBDroppedType(const CZuDTBDropBlocks& blocks, uint64_t ownWnd);
