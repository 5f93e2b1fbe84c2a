#include "engine/words/ClassifyIdentifier.h"

#include "engine/folders/Folders.h"
#include "engine/functions/FunRegistry.h"
#include "engine/settings/NativeDTReg.h"
#include "engine/words/ReservedWords.h"
#include "stack/provider/Provider.h"

#include <strings.h>

#include <string>

namespace {

ZuScriptAPIExtenderHook s_extenderHook = nullptr;

std::string Lower(const char* text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool EqualsNoCase(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

// Named items and PCOs of one data-type registry: 6, 7, 8, or 0 when it knows neither.
int32_t ClassifyInRegistry(const CZuDataTypeRegistry& registry, const char* name)
{
    if (registry.FindPCO(name)) return CZuEngine::tokPCO;
    if (const CZuDataTypeRegistry::CNamedValue* item = registry.FindNamedValue(name))
        return (item->dwFlags & 0x01) ? CZuEngine::tokFlaggedItem : CZuEngine::tokNamedItem;
    return CZuEngine::tokFree;
}

// A visible registered function of the registry: 3 primary, 4 other, 0 none (hidden ones do not
// count).
int32_t ClassifyFunction(const CZuFunRegistry* registry, const char* name)
{
    if (!registry) return CZuEngine::tokFree;
    const CZuFunRegistry::CRegisteredFun* fun = registry->FindFun(name);
    if (!fun || (fun->GetFunFlags() & CZuFunRegistry::funHidden)) return CZuEngine::tokFree;
    return (fun->GetFunFlags() & CZuFunRegistry::funPrimary) ? CZuEngine::tokPrimaryFun : CZuEngine::tokFun;
}

} // namespace

void ZuSetScriptAPIExtenderHook(ZuScriptAPIExtenderHook hook)
{
    s_extenderHook = hook;
}

const CZuFunRegistry* ZuGetScriptAPIExtender(const CZuProvider* provider)
{
    return provider && s_extenderHook ? s_extenderHook(provider) : nullptr;
}

int32_t ZuClassifyIdentifier(const CZuProvider* provider, const char* name, int32_t langKind, DWORD options)
{
    if (!name) name = "";
    if (langKind < 0 || langKind > 7) langKind = 7;
    ReservedWords();

    // A language whose descriptor flag is set takes the option bits as the union does.
    const ZuScriptLangDescr* descr = langKind < 7 ? GetScriptLangDescr(langKind) : nullptr;
    const bool asUnion = langKind == 7 || (descr && descr->nFlag != 0);
    const bool wantsWords = asUnion ? (options & ZU_CLASSIFY_RESERVED) != 0
                                    : (options & (ZU_CLASSIFY_RESERVED | ZU_CLASSIFY_REGISTRIES)) != 0;
    const bool wantsRegistries = asUnion ? (options & ZU_CLASSIFY_REGISTRIES) != 0
                                         : (options & (ZU_CLASSIFY_RESERVED | ZU_CLASSIFY_REGISTRIES)) != 0;

    if (wantsWords) {
        const ZuReservedWordMap& map = ZuGetReservedWordMaps()[langKind];
        // Kinds 1 and 7 hold their words lower-cased; the others compare exactly.
        const std::string key = (langKind == 1 || langKind == 7) ? Lower(name) : std::string(name);
        int32_t kind = 0;
        if (ZuLookupTokenKind(map, key.c_str(), kind)) return kind;
    }

    if (options & ZU_CLASSIFY_ARRAY_MEMBERS) {
        static const char* const members[] = {"getsize", "setsize", "insert", "remove", "success"};
        for (const char* m : members)
            if (EqualsNoCase(name, m)) return CZuEngine::tokArrayMember;
    }

    if (!wantsRegistries) return CZuEngine::tokFree;

    if (EqualsNoCase(name, "present")) return CZuEngine::tokFun;
    // A name that the language itself owns is free; the name with a trailing "_" is what the
    // user writes for it and is classified as the name itself.
    std::string lookup(name);
    const char* owned = langKind == 1 ? "stop" : langKind == 5 ? "print" : nullptr;
    if (owned) {
        if (lookup == owned) return CZuEngine::tokFree;
        if (lookup == std::string(owned) + "_") lookup = owned;
    }

    CZuEngine::CNativeDTRegSample* builtIn = GetNativeDTRegSample();
    int32_t kind = ClassifyInRegistry(*builtIn, lookup.c_str());
    if (kind == CZuEngine::tokFree && provider) kind = ClassifyInRegistry(provider->GetRegistry(), lookup.c_str());
    if (kind != CZuEngine::tokFree) return kind;

    kind = ClassifyFunction(builtIn, lookup.c_str());
    if (kind == CZuEngine::tokFree && provider && s_extenderHook)
        kind = ClassifyFunction(s_extenderHook(provider), lookup.c_str());
    return kind;
}
