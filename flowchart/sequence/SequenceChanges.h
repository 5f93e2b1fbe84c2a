// How steps follow the edits of other blocks: message types, PDUs, assignments and additional
// PCOs replaced, variables and procedures renamed (in the step's names, formulas and
// operations), and the services that hand these operations of the steps to the flowchart model.
#pragma once

#include "flowchart/edit/BlockEdit.h"
#include "flowchart/model/Actions.h"
#include "flowchart/texts/CellTexts.h"

// One rename step on a text: a text equal to the old name becomes the new one (answers 1);
// otherwise, in formula mode, the old name is renamed inside the formula (answers whether that
// changed anything); else 0.
int32_t ZuApplyToText(const CZuMSChangeIdBase& rename, CString& text, bool inFormula);
// Every rename of every variable-rename change of the list, in order; answers the OR.
int32_t ZuApplyRenames(const CZuMSChanges& renames, CString& text, bool inFormula);
// The first pair whose old name equals the procedure name replaces it (answers 1); else 0.
int32_t ZuApplyToProcName(const CZuMSChangeProcIds& change, CString& name);
// Offers every change of the list to the step, in order; answers the OR of the answers. Send
// steps that a PDU change splits off go to the list when one is given.
int32_t ZuApplyChanges(CZuMSAction& action, const CZuMSChanges& changes, DWORD flags,
                       CZuMSActionList* splitOff = nullptr);

// Installs the steps' own descriptions, variable lists and change handling as the services the
// flowchart model calls (ZuSetMSActionServices; answers the previous set), and their archive
// forms as the flowchart file's action records (ZuSetSDLActionArchiveHooks with
// ZuStepRecordHooks), so that files written from then on hold the steps' own form.
ZuMSActionServices ZuInstallMSActionServices();
