// Identifier classification: what a name already means in the script's world before a user
// takes it for a variable (a reserved word of the script language, an array member name, a PCO,
// a named item, a registered function). The operations editor warns whenever the answer is not 0.
#pragma once

#include "engine/core/Engine.h"

class CZuFunRegistry;

// Option bits of a classification request. For language kind 7 (all languages) only
// classifyReserved asks for the reserved words and only classifyRegistries for the registries;
// for the other kinds either of the two asks for both.
constexpr DWORD ZU_CLASSIFY_RESERVED = 0x01;
constexpr DWORD ZU_CLASSIFY_REGISTRIES = 0x02;
constexpr DWORD ZU_CLASSIFY_ARRAY_MEMBERS = 0x04;

// The token kind (CZuEngine::CTokenKind) of a name: provider may be null, language kind 0..6 of
// the script languages or 7 for their union.
int32_t ZuClassifyIdentifier(const CZuProvider* provider, const char* name, int32_t langKind, DWORD options);

// The provider's script-API extender (its registry of the run-time kernel's script functions),
// or null when the provider has none. The kernel installs the look-up; without it no provider
// has an extender.
using ZuScriptAPIExtenderHook = const CZuFunRegistry* (*)(const CZuProvider* provider);
void ZuSetScriptAPIExtenderHook(ZuScriptAPIExtenderHook hook);
// The provider's script-API extender through the installed look-up, or null.
const CZuFunRegistry* ZuGetScriptAPIExtender(const CZuProvider* provider);
