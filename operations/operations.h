// The operations subsystem: the formula language (values, parser, evaluation, text helpers)
// and the editing, archives and texts of the engine's variable, assignment and operation
// records.
#pragma once

#include "operations/checksums/ElementChecksum.h"
#include "operations/formula/FormulaNode.h"
#include "operations/formula/FormulaText.h"
#include "operations/formula/FormulaValue.h"
#include "operations/names/ScriptPaths.h"
#include "operations/names/VariableNames.h"
#include "operations/print/PrintFormat.h"
#include "operations/progress/HttpProgress.h"
#include "operations/records/AssignmentRecords.h"
#include "operations/records/OperationText.h"
#include "operations/records/OperationsInstall.h"
#include "operations/records/RecordArchive.h"
#include "operations/records/VariableRecords.h"
