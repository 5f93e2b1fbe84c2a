// Execute Script (kind 5), Execute API Call (kind 6) and Stop (kind 13): the argument VARIANTs
// with their log text, the call of a registered script function, the nested script run and the
// stop with a return value; and the check that refuses useless native calls.
#pragma once

#include "operations/exec/ExecuteOperations.h"
#include "platform/Automation.h"

#include <vector>

// The argument VARIANTs of an operation of kind 5, 6 or 13 (owned: cleared on destruction) and
// their log text.
struct ZuCallArguments
{
    ZuCallArguments() = default;
    ZuCallArguments(const ZuCallArguments&) = delete;
    ZuCallArguments& operator=(const ZuCallArguments&) = delete;
    ~ZuCallArguments();

    std::vector<VARIANT> values;
    // The texts of the arguments for the log, joined with ", " (kinds 5 and 6) or the text of
    // the return value (kind 13); empty when there is none.
    CString text;
};

// Fills the arguments: slot count - 1 - j for argument j of an API call (the late-binding order),
// slot j otherwise. Stored values are handed over by reference (kinds 5 and 6) or converted
// (kind 13: primitive values directly, others as a copy); computed numbers become integers when
// integral, texts BSTRs, empty values of an API call omitted optional arguments. An argument
// whose lookup fails raises 62023 with its text.
void ZuBuildCallArguments(ZuOperationCall& call, ZuCallArguments& args);

// Puts the argument text into the operation's log text in place of "<Args>" (or deletes
// "(<Args>)" when there are no arguments and the kind is not 6).
void ZuPutArgumentsInLogText(CZuFormatted& logText, const CString& joined, int32_t kind);

// Guards a native call of a script: 1 with a result slot; without one 0, unless the function is
// free of side effects (flag 8) and strict is set: then 62023 "'%s' API return value is not
// stored, and this API has no side effect, so the call is useless".
int32_t ZuCheckUselessApiCall(const VARIANT* result, DWORD funFlags, const char* name, bool strict);

// The handlers of kinds 5, 6 and 13.
int32_t ZuExecuteScriptOperation(ZuOperationCall& call);
int32_t ZuExecuteApiCallOperation(ZuOperationCall& call);
int32_t ZuExecuteStopOperation(ZuOperationCall& call);

// Installs the three handlers into the executor.
void ZuInstallCallOperations();
