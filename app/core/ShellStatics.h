// The application shell's static objects, built in this order before start-up and destroyed in
// the reverse order at process exit; and the names registered with the window system (clipboard
// formats and window messages), one number per name.
#pragma once

#include "app/core/ProductInfo.h"
#include "flowchart/model/TID.h"
#include "foundation/containers/Map2012.h"
#include "transport/interfaces/EthernetCapturing.h"

// The number of a named clipboard format or window message: the same name always gets the same
// number, in this process and in every other instance of the program (it follows from the name,
// in the range 0xC000 to 0xFFFF that the window system keeps for registered names). Registering
// again answers the number given first.
UINT ZuRegisterClipboardFormat(const char* name);
UINT ZuRegisterWindowMessage(const char* name);

struct CZuShellStatics
{
    CZuShellStatics();
    CZuShellStatics(const CZuShellStatics&) = delete;
    CZuShellStatics& operator=(const CZuShellStatics&) = delete;

    // 1, 2: the version record (built now) and a copy of the maker's name.
    const ZuVersionInfo* pVersionInfo;
    CString makerName;
    // 3: the application object is the toolkit's (ui/app); a run without a display has none.
    // 4, 5: the clipboard format of flowchart fragments; the fragment class is entered in the
    // class registry by the flowchart model.
    UINT fragmentFormat;
    // 6: the edition text, set by start-up.
    CString edition;
    // 7: the data-type image list is a toolkit object (ui/app).
    // 8: the network adapter list, empty until the Options dialog or the adapter code fills it.
    CEthernetCapturing adapters;
    // 9: the node chooser's last choice per chooser.
    CMap2012<CString, const CString&, CTID, const CTID&> lastChoices;
    // 10-12: the sheet drawing's brushes, pens and fonts are toolkit objects, made on first use.
    // 13: the find and replace dialogs' message.
    UINT findReplaceMessage;
    // 14: the sheet view's drag rectangle.
    struct
    {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    } dragRect;
};

const CZuShellStatics& ZuGetShellStatics();
CZuShellStatics& ZuGetShellStaticsForUpdate();
