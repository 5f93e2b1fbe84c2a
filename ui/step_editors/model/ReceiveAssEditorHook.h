// The seam through which the Receive and Send editors open the assignment editor
// (CZuMsgSeqVarAss) on one comparison or assignment: the editor's window installs itself here;
// while none is installed, Add and Edit of records do nothing.
#pragma once

#include "engine/records/UserVariables.h"
#include "flowchart/model/MSChanges.h"
#include "stack/pdutypes/GnrlzdPDUType.h"

class wxWindow;

// What the step editor hands the assignment editor, in its construction order.
struct ZuRecordEditRequest
{
    int32_t flowchartMode = 1;
    CZuEngineRecords::CUDVarAss* record = nullptr; // edited in place on OK
    CZuMSChanges* changes = nullptr;               // the editor's own change list
    const CArrayEx<CString>* reservedNames = nullptr;
    const CZuGnrlzdPDUTypes* types = nullptr; // the types a Receive delivers; null: none given
    const CZuPDUNode* messageTree = nullptr;  // the Send's layer tree; null for a Receive
    bool anyPDUOffered = false;
    CString title;
    CString fieldLabel;
    CString variableLabel;
    bool comparison = false;
    wxWindow* parent = nullptr;
};

// Runs the assignment editor; true for OK (the record holds the edit).
using ZuEditAssignmentFn = bool (*)(const ZuRecordEditRequest& request);
// Installs the editor; answers the one installed before.
ZuEditAssignmentFn ZuSetAssignmentEditor(ZuEditAssignmentFn editor);
ZuEditAssignmentFn ZuGetAssignmentEditor();
