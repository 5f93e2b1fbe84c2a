#include "ui/panes/model/HeaderControls.h"

#include <algorithm>

int ZuColumnsExtent(const CColumnTreeLayout& layout)
{
    const int count = layout.GetColumnCount();
    if (count == 0 || static_cast<int>(layout.m_header.size()) < count) return 0;
    int extent = 0;
    for (int c = 0; c < count - 1; ++c)
        extent += layout.m_header[static_cast<size_t>(c)].width;
    // The last column fills what is left of the view: it counts with its sample's width.
    extent += std::max(layout.m_arrColumns.GetAt(count - 1).nSampleWidth, 0);
    return extent + layout.m_nOffsetX;
}

int ZuHeaderControlLeft(int clientWidth, int controlWidth, int columnsExtent)
{
    return std::max(clientWidth - controlWidth, columnsExtent);
}
