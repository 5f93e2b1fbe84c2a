// Rows of a field tree found the way a user reads them: by the names from the root row down, and
// the first row below a row that holds a primitive value.
#pragma once

#include "datatypes/model/DV.h"
#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"

#include <initializer_list>

namespace wizardtest {

// The row reached by names from the root row ("Question", "[0]", "QNAME"), or null.
inline HTREEITEM RowByNames(const CZuPacketParasiticCore& core, std::initializer_list<const char*> names)
{
    HTREEITEM row = core.GetRootRow();
    for (const char* step : names) {
        HTREEITEM child = row ? row->firstChild : nullptr;
        while (child && child->text != step)
            child = child->next;
        row = child;
    }
    return row;
}

// The first row below row (depth first) whose value is primitive, or null.
inline HTREEITEM FirstPrimitiveBelow(const CZuPacketParasiticCore& core, HTREEITEM row)
{
    for (HTREEITEM child = row->firstChild; child; child = child->next) {
        const CZuDV* v = core.RowValue(child);
        if (v && v->IsPrimitive()) return child;
        if (HTREEITEM found = FirstPrimitiveBelow(core, child)) return found;
    }
    return nullptr;
}

} // namespace wizardtest
