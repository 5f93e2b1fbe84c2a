// The main frame's menu-icon painter: the frame's own answers (app/core/MenuIconRules) behind the
// base's toolbar search, with the lists they name made on first use and kept for the process.
#include "app/core/MenuIconRules.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/model/IconRegistry.h"

#include <map>
#include <mutex>

namespace appicons {
#include "ui/app/icons/IconTable.inc"
}

void ZuRegisterAppIcons()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& icon : appicons::kZuEmbeddedIcons)
            ZuRegisterIconPng(icon.id, icon.size, icon.data, icon.length);
    });
}

namespace {

// The lists shared by every iconizer of the process.
struct CSharedLists
{
    CImageListEx shared;
    bool sharedBuilt = false;
    std::map<CString, int> extensions;
    CImageListEx run, filter, timestamps;
    CImageListEx states, statesHot;
};

CSharedLists& Lists()
{
    static CSharedLists lists;
    return lists;
}

// A single-icon list: the icon, its disabled form (processing mode), its hot form.
CImageListEx& SingleIconList(CImageListEx& list, int size, UINT icon, int disabledMode)
{
    if (list.GetImageCount() == 0) {
        list.Create(size, size);
        list.AddIconResource(icon);
        list.AddProcessedIconResource(icon, disabledMode);
        list.AddHotIconResource(icon);
    }
    return list;
}

void BuildShared(CSharedLists& l)
{
    if (l.sharedBuilt) return;
    l.sharedBuilt = true;
    l.shared.Create(16, 16);
    // The flowchart file icon and its hot form, then one icon per script language (none names
    // an icon file here: the page icon for each).
    l.shared.AddIconResource(128);
    l.shared.AddHotIconResource(128);
    for (int lang = 0; lang <= 6; ++lang)
        l.shared.AddIconResource(148);
}

void BuildStates(CSharedLists& l)
{
    if (l.states.GetImageCount() > 0) return;
    l.states.Create(16, 16);
    l.statesHot.Create(16, 16);
    for (int i = 0; i < 20; ++i) {
        l.states.AddIconResource(ZuToolbarStateIcon(i));
        l.statesHot.AddHotIconResource(ZuToolbarStateIcon(i));
    }
}

} // namespace

CZuMainFrame::CZuMenuIconizer::CZuMenuIconizer() : CMenuIconizer(wxSize(16, 16))
{
    ZuRegisterAppIcons();
}

void CZuMainFrame::CZuMenuIconizer::GetCommandImage(UINT id, int form, int* pImage, CImageListEx** ppList,
                                                    UINT* pIconId, BOOL* pOwnCheckColumn, BOOL* pNoImage,
                                                    BOOL* pStandsForSubmenu)
{
    CMenuIconizer::GetCommandImage(id, form, pImage, ppList, pIconId, pOwnCheckColumn, pNoImage, pStandsForSubmenu);
    if ((*pImage >= 0 && *ppList) || *pIconId != 0 || *pNoImage) return;
    CString recent;
    if (id >= 57616 && id <= 57631)
        if (CZuApp* app = ZuGetApp()) recent = app->GetRecentFile(static_cast<int>(id - 57616));
    const CZuMenuIconAnswer a = ZuMenuIconQuery(id, form, recent);
    *pOwnCheckColumn = a.checkMark ? TRUE : FALSE;
    *pNoImage = a.noIcon ? TRUE : FALSE;
    CSharedLists& l = Lists();
    switch (a.source) {
    case EZuMenuIconSource::None: return;
    case EZuMenuIconSource::IconId: *pIconId = a.iconId; return;
    case EZuMenuIconSource::FilterList: *ppList = &SingleIconList(l.filter, 24, 299, 1); break;
    case EZuMenuIconSource::TimestampsList: *ppList = &SingleIconList(l.timestamps, 32, 164, 2); break;
    case EZuMenuIconSource::RunList: *ppList = &SingleIconList(l.run, 16, 202, 2); break;
    case EZuMenuIconSource::SharedFlowchart:
        BuildShared(l);
        *ppList = &l.shared;
        *pImage = a.hot ? 1 : 0;
        return;
    case EZuMenuIconSource::SharedExtension: {
        BuildShared(l);
        auto it = l.extensions.find(a.extension);
        if (it == l.extensions.end()) {
            const wxBitmap icon = GetFileTypeIcon(a.extension, TRUE);
            it = l.extensions.emplace(a.extension, icon.IsOk() ? l.shared.Add(icon) : -1).first;
        }
        if (it->second < 0) return;
        *ppList = &l.shared;
        *pImage = it->second;
        return;
    }
    case EZuMenuIconSource::ToolbarStates:
        BuildStates(l);
        *ppList = a.hot ? &l.statesHot : &l.states;
        *pImage = a.index;
        return;
    }
    *pImage = a.index;
}
