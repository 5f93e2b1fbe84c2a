// Editing and archives of the assignments and comparisons between variables and PDU fields:
// setters, the wildcard form of field paths, and the record (current version 6) with the
// upgrades of records that older versions wrote.
#pragma once

#include "engine/records/UserVariables.h"
#include "platform/Archive.h"

using CZuUDVarAss = CZuEngineRecords::CUDVarAss;

void ZuAssSetDisabled(CZuUDVarAss& ass, int disabled);
void ZuAssSetVarName(CZuUDVarAss& ass, const char* name);
void ZuAssSetFormula(CZuUDVarAss& ass, const char* formula);
void ZuAssSetPath(CZuUDVarAss& ass, const CZuValPath& path);
void ZuAssSetPDUType(CZuUDVarAss& ass, const CZuGnrlzdPDUType& type, int32_t occurrence);
// Whether any member of the field path is ".*" or ".+".
bool ZuAssHasWildcard(const CZuUDVarAss& ass);
// Switches the field path between element indexes (toWildcards 0) and wildcards.
void ZuAssSetAnyElement(CZuUDVarAss& ass, int anyElement);
// From the first member that is a wildcard or an index: every such member becomes ".*" (when
// switching to wildcards and that first one is an index) or "0" (when switching back and it is a
// wildcard); otherwise nothing changes.
void ZuSwitchPathWildcards(CArrayEx<CString>& members, int toWildcards);

// The assignment record; reading applies the upgrades of older versions.
void ZuSerializeUDVarAss(CArchive& ar, CZuUDVarAss& ass);
// The list: count, then the records (the 999/1000 rule on reading).
void ZuSerializeUDVarAsses(CArchive& ar, CZuEngineRecords::CUDVarAsses& list);
