#include "ui/panes/DataTypeImageList.h"

#include "ui/widgets/model/IconRegistry.h"

#include <mutex>

namespace paneicons {
#include "ui/panes/icons/IconTable.inc"
}

void ZuRegisterPaneIcons()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& icon : paneicons::kZuEmbeddedIcons)
            ZuRegisterIconPng(icon.id, icon.size, icon.data, icon.length);
    });
}

void CZuMsgSeqDataTypeImageList::LoadIcons()
{
    ZuRegisterPaneIcons();
    for (size_t i = 0; i < kZuDataTypeIconIds.size(); ++i)
        m_indexes.Set(static_cast<ZuDataTypeIcon>(i), AddIconResource(kZuDataTypeIconIds[i]));
}

BOOL CreateDataTypeImageList(CZuMsgSeqDataTypeImageList& list, bool loadIcons)
{
    if (!list.Create(16, 16, 0, 0, 1)) return FALSE;
    if (loadIcons) list.LoadIcons();
    return TRUE;
}
