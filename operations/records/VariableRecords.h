// Editing and archives of user variables: the effective type, the scopes, the four setters
// (initial value, initial value from text, own type, declared like a PDU field), and the
// records of variables, variable sets, definition sources and text includes.
#pragma once

#include "engine/records/CompiledRecords.h"
#include "platform/Archive.h"

using CZuUDVar = CZuEngineRecords::CUDVar;

// The value archive of whole PDU values (the stack model's value record, creation option 16):
// writes the value in the slot, or reads one of the type into it. The stack model's value record
// (SerializeDV) unless another is set; null sets it back.
using ZuVarValueArchiveFn = void (*)(CArchive& ar, std::unique_ptr<CZuDV>& slot, const CZuDTD* type);
void ZuSetVarValueArchive(ZuVarValueArchiveFn fn);

// The own type, else the type that the field path reaches in the PDU type; null for none (the
// engine's CUDVar::GetDTD).
CZuDTD* ZuVarGetDTD(const CZuUDVar& var);
// Scopes of the editor: 0 "Instance", 1 "Global", 2 "Const". A constant gets the default
// value of its type when it has no initial value.
int32_t ZuVarGetScope(const CZuUDVar& var);
void ZuVarSetScope(CZuUDVar& var, int32_t scope);
// Keeps a copy of the value (null deletes the initial value).
void ZuVarSetInitialValue(CZuUDVar& var, const CZuDV* value);
// enable 0 deletes the initial value; else the text (null: the type's default) is parsed into
// a value of the primitive effective type. Nonzero on success; on failure no initial value.
int32_t ZuVarSetInitialValueFromText(CZuUDVar& var, int32_t enable, const char* text);
void ZuVarSetType(CZuUDVar& var, int32_t keepNoInitial, CZuDTD* type);
// Declares the variable like the field that the value is, inside its outermost value.
void ZuVarDeclareLikeField(CZuUDVar& var, const CZuDV* field);

void ZuSerializeDefSrc(CArchive& ar, CZuSDLDefSrc& src);
void ZuSerializeTextInclude(CArchive& ar, CZuTextInclude& incl);
void ZuSerializeTextIncludesGroup(CArchive& ar, CZuEngineRecords::CTextIncludesGroupCompiled& group);
void ZuSerializeTextIncludes(CArchive& ar, CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& groups);
// The variable record (current version 8; versions 0 to 7 read).
void ZuSerializeUDVar(CArchive& ar, CZuUDVar& var);
// Count, then the variable records; reading empties the set first.
void ZuSerializeUDVars(CArchive& ar, CZuEngineRecords::CUDVars& vars);
