// Compiling the operands of operations and of trigger formulas against a flowchart's
// variables, the identifier resolvers of the formula parser, the type classes of identifiers,
// and the stored value that an operand formula names.
#pragma once

#include "engine/core/Engine.h"
#include "engine/records/CompiledRecords.h"
#include "operations/formula/FormulaNode.h"

using CZuUDVarOp = CZuEngineRecords::CUDVarOp;

// Compiles X (when the operation uses it) with the variables as symbol table; the parser's error
// text, empty on success. An unused X gets an empty formula.
CString ZuCompileX(CZuUDVarOp& op, const CZuEngineRecords::CUDVars& vars, uint32_t options);
// Compiles Y, or the arguments of kinds 3, 5 and 6, into the formula array; the error text, empty
// on success (the array is then emptied again).
CString ZuCompileY(CZuUDVarOp& op, const CZuEngineRecords::CUDVars& vars, uint32_t options);
// Compiles the initial-delay, period and repeat-count formulas of a trigger, in this order; the
// first error text, empty on success.
CString ZuCompileStartFormulas(CZuSDLCompiledOnProcess& trigger, const CZuEngineRecords::CUDVars& vars,
                               uint32_t options);

// The parse-time resolver over a variable set (context: const CUDVars*): the type of the name
// ("getTime", "Settings" or a variable) and of the field its path reaches; a trailing decimal
// element on an indexable type becomes the index.
int64_t ZuResolveFormulaIdentifier(const char* name, int32_t& slot, CArrayEx<CString>& names, int32_t& index,
                                   void* context, CString& error, uint32_t& kind);
// The parse-time resolver of field-assignment formulas (context: the CUDVarAss): only
// "Packet_field", the assigned field itself, is known.
int64_t ZuResolvePacketFieldIdentifier(const char* name, int32_t& slot, CArrayEx<CString>& names, int32_t& index,
                                       void* context, CString& error, uint32_t& kind);

// The element type of a non-array vector type: the default integer for octet strings, bit
// strings and object identifiers, the default character string for character strings, else null.
CZuDTD* ZuGetVectorElementDTD(const CZuDTD* dtd);
// The kind of an identifier for the parser: 0 not primitive, 1 integer or boolean, 2 another
// primitive; 7 added for an Any, 4 for a sized type. With an index >= 0 the element is classified.
uint32_t ZuGetFormulaTypeClass(const CZuDTD* dtd, int32_t index);
// Whether a variable's own type is exactly the default integer or character-string type.
bool ZuHasPlainIntOrStrType(const CZuEngineRecords::CUDVar& var);

// The stored value that a formula names (a plain reference, or the chosen branch of c ? a : b),
// or null: with "unknown variable ..." or "unknown or missing '%s%s'" in errorText when a
// reference leads nowhere, with errorText empty when the formula must be evaluated instead.
// context is a ZuEvalContext (engine/resolve/Resolve.h).
CZuDV* ZuResolveFormulaValue(const CFormula& formula, CFormula::CResolver resolver, void* context,
                             const CZuSDLCompiledDefs* defs, CZuEngineRecords::CSDLProcessState* instance,
                             CString& errorText);
