// What the step editors need of the application and of editors that are built elsewhere: the
// open flowchart's variables, the variables list editor, the field picker of the PDU wizard and
// whether the native functions define "Results". The application installs them at start-up;
// without them the editors work on what they are given (no flowchart variables, no variables
// list, names inserted without a field).
#pragma once

#include "datatypes/paths/ValPath.h"
#include "engine/records/UserVariables.h"
#include "flowchart/model/MSChanges.h"

class wxWindow;

// What the variables list editor reports on OK.
constexpr int32_t kZuVarsAdded = 1;
constexpr int32_t kZuVarsChanged = 2;
constexpr int32_t kZuVarsDeleted = 4;

struct ZuStepEditorServices
{
    // The open flowchart's own variables and its combined set (with the includes' variables).
    CZuEngineRecords::CUDVars* (*flowchartVars)() = nullptr;
    CZuEngineRecords::CUDVars* (*flowchartAllVars)() = nullptr;
    // The variables list editor on the flowchart's variables: the change records of its edits go
    // to changes; answers what was added, changed or deleted (the kZuVars bits), 0 for Cancel.
    int32_t (*editVariables)(wxWindow* parent, CZuMSChanges& changes) = nullptr;
    // The PDU wizard in field-selection mode on a value of a variable's type; true with the
    // picked element's absolute path.
    bool (*pickField)(wxWindow* parent, const CString& title, const CString& typeText, const CString& name,
                      CZuDV& value, CZuValPath& path) = nullptr;
    bool (*resultsDefined)() = nullptr;
};
// Installs the services; answers the ones installed before.
ZuStepEditorServices ZuSetStepEditorServices(const ZuStepEditorServices& services);
const ZuStepEditorServices& ZuGetStepEditorServices();

// The variables a formula is checked against: the combined set, else the flowchart's own, else
// an empty set.
const CZuEngineRecords::CUDVars& ZuFormulaCheckVariables();
