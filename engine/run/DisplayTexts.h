// Display texts of cells, definition sources, script-function signatures and log lines.
#pragma once

#include "engine/functions/FunRegistry.h"
#include "engine/records/CompiledRecords.h"
#include "foundation/text/Formatted.h"
#include "stack/model/PCO.h"

// "A".."Z" for columns 0 to 25; a higher column n is the letter 64 + n / 26 followed by 65 + n % 26.
CString ZuColumnLetters(int32_t column);

// The name of an included file by its index: -1 the empty text, an index outside the list "???".
CString ZuGetSourceFileName(int32_t index, const CArrayEx<CString>& files);
// The text of a definition source: the included file's name, then " / " and the text include's
// definition file (with " (%s)" and its parser script when another include of the groups has the
// same file with another parser); "This file" when both indexes are -1.
CString ZuFormatDefSource(int32_t fileIndex, int32_t textIncludeIndex,
                          const CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& groups,
                          const CArrayEx<CString>& files);
// The texts of a variable's own definition source and of each further one, joined with ", "
// (no separator next to an empty text).
CString ZuFormatDefSources(const CZuEngineRecords::CUDVar& var,
                           const CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& groups,
                           const CArrayEx<CString>& files);

// Script-function signatures: flag 0x10 asks for the plain form without brackets.
CString ZuFormatArgPiece(DWORD flags, const CString& text, bool optional, bool notFirst, bool last);
CString ZuFormatRepeatedArgs(DWORD flags, const CArrayEx<CString>& names, int32_t depth);
CString ZuFormatFunctionArgs(const CZuFunRegistry::CRegisteredFun& fun, DWORD flags);

// The text of one PDU of a packet tree: the formatted line of its value named by the qualified
// name of its registered type (the given one, else the one the current registry knows; the
// type's kind name when none is known). The display name adds the same-type suffix " (n)" when
// other PDUs of that type are in the tree.
CZuFormatted ZuFormatPDUNode(const CZuPDUNode* node, CString* displayName,
                             const CZuPCO::CRegisteredType* regType = nullptr);
