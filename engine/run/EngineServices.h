// Small services of the script engine that operations, formula resolvers, native functions and
// the user interface lean on: hooks the engine installs in lower layers, the absolute clock,
// argument access of native calls, the boolean result of natives, and tree lookups.
#pragma once

#include "datatypes/model/DVKinds.h"
#include "engine/core/Engine.h"

// The engine clock as the script value "getTime": reading it asks the engine (milliseconds, 32-bit);
// writing it fails (the value is read-only).
class CZuEngine::CVirtTimeInt : public CZuDVInteger
{
public:
    explicit CVirtTimeInt(const CZuEngine* engine);
    void DoSetVal(int64_t number) override;
    int64_t DoGetVal() const override;

private:
    const CZuEngine* m_pEngine;
};

// 1 when the thread has a current engine whose Settings allow huge values ("Logging"."Allow
// huge size data").
BOOL ZuAreHugeDVsAllowedHook();
// 1 when the thread has a current engine that is stepping a process instance right now.
BOOL ZuIsStepInstanceHook();

class CZuArrayMNOfIDispAccessor;
// The member number of a name in a composite array accessor: the accessor's own names first,
// else 6 plus the elements of the arrays before plus the index in the array that has the name;
// -1 when no array has it.
int32_t ZuFindAccessorMember(CZuArrayMNOfIDispAccessor& accessor, const char* name);

// Milliseconds since 1970 of the high-resolution clock.
int64_t ZuGetAbsoluteTimeMs();

// Verbosity tests on a level: output enabled (above 0 and not 7); detailed output (2 to 6, or
// above 8).
bool ZuIsVerbosityAboveMinimal(int32_t level);
bool ZuIsVerbosityDetailed(int32_t level);

// Argument access of native calls (the arguments are stored last first). Failures raise the
// late-binding errors with the argument-error index set.
void ZuCheckMaxArgCount(const DISPPARAMS* params, UINT maximum, UINT* argErr);
const VARIANT& ZuGetArg(const DISPPARAMS* params, UINT position, UINT* argErr);
CString ZuGetStringArg(const DISPPARAMS* params, UINT position, UINT* argErr);

// 1 with a result slot; 0 without one, unless the function is free of side effects (flag 8)
// and strict is set: then the useless call is an error.
int32_t ZuCheckUselessApiCall(const VARIANT* result, DWORD funFlags, const char* name, BOOL strict);
// The boolean result of a native call, when the result is wanted.
void ZuReturnBool(VARIANT* result, bool value, DWORD funFlags, const char* name);

// The description of an identification record up to (not including) the first character of
// the set (the first line for "\r\n").
CString ZuDescriptionUpTo(const CZuIdentified& ident, const char* set);

// 1 when the node or one of its ancestors is in the list.
template <class T> int32_t ZuIsNodeOrAncestorIn(const CArrayEx<const CZuTree<T>*>& nodes, const CZuTree<T>* node)
{
    for (const CZuTree<T>* n = node; n; n = n->GetParent())
        for (const CZuTree<T>* m : nodes)
            if (m == n) return 1;
    return 0;
}

// Walks each index path (except the one at skip) from the root and appends the reached node;
// a path that leaves the tree, or no root, empties the output and answers 0.
template <class T>
int32_t ZuCollectTreeNodes(const CArrayEx<CArrayEx<int>>& paths, int64_t skip, CZuTree<T>* root,
                           CArrayEx<CZuTree<T>*>& out)
{
    out.RemoveAll();
    if (!root) return 0;
    for (int64_t p = 0; p < paths.GetSize(); ++p) {
        if (p == skip) continue;
        CZuTree<T>* node = root;
        for (int index : paths[p]) {
            if (index < 0 || index >= node->GetChildCount() || !node->GetChild(index)) {
                out.RemoveAll();
                return 0;
            }
            node = node->GetChild(index);
        }
        out.Add(node);
    }
    return 1;
}
