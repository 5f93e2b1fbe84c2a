// What the step editors need of the application and of editors that are built elsewhere: the
// open flowchart's variables, the variables list editor, the field picker of the PDU wizard and
// whether the native functions define "Results". The application installs them at start-up;
// without them the editors work on what they are given (no flowchart variables, no variables
// list, names inserted without a field).
#pragma once

#include "datatypes/paths/ValPath.h"
#include "engine/records/UserVariables.h"
#include "flowchart/model/MSChanges.h"

#include "app/core/IncludePaths.h"

class CZuSDL;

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
    // The open flowchart's model (its text includes and includes) and the folders its stored
    // names resolve against; the Variables dialog rebuilds the combined set through them.
    CZuSDL* (*flowchartModel)() = nullptr;
    bool (*includeFolders)(CZuIncludeFolders& folders) = nullptr;
    // Whether the application is busy (the Variables dialog then opens read-only).
    bool (*isBusy)() = nullptr;
    // The sheet view's usage search over a variable set (the blocks go to the Output pane) and
    // its usage count of one variable (one Output line; true when some block uses it).
    void (*findUsages)(const CString& text, const CZuEngineRecords::CUDVars& set) = nullptr;
    bool (*reportItemUsage)(const CZuEngineRecords::CUDVars& set) = nullptr;
    // The procedure chooser on the open flowchart's procedure starts, as a viewer (the operation
    // editor's "Procedures List..."); nothing is written back.
    void (*showProcedures)() = nullptr;
};
// Installs the services; answers the ones installed before.
ZuStepEditorServices ZuSetStepEditorServices(const ZuStepEditorServices& services);
const ZuStepEditorServices& ZuGetStepEditorServices();

// The variables a formula is checked against: the combined set, else the flowchart's own, else
// an empty set.
const CZuEngineRecords::CUDVars& ZuFormulaCheckVariables();
