// The process-wide tree of registered object-identifier arc names.
#pragma once

#include "foundation/containers/Tree.h"
#include "foundation/script/Identified.h"
#include "platform/Types.h"

#include <cstdint>
#include <vector>

// One node: whether only its registered children are admitted below it, whether adding a path
// through it needs forcing, the arc's name (id) and second name (alias), and its number.
struct CZuOIDArcNode
{
    int32_t nRegisteredOnly = 0;
    int32_t nClosed = 0;
    CZuIdentified ident;
    uint64_t nArc = 0;
};

class CZuOIDArcTree : public CZuTree<CZuOIDArcNode>
{
public:
    // One arc of a path to insert: number and optional name.
    struct CArc
    {
        uint64_t nArc = 0;
        const char* pszName = nullptr;
    };

    CZuOIDArcTree() = default;
    explicit CZuOIDArcTree(const CZuOIDArcNode& value) : CZuTree<CZuOIDArcNode>(value) {}

    // The shared tree, built once on first use.
    static CZuOIDArcTree* Get();

    // Adds a child with a copy of the value (this node as parent, appended); answers it.
    CZuOIDArcTree* AddChild(const CZuOIDArcNode& value);
    // The child with the arc number, or null.
    CZuOIDArcTree* FindChild(uint64_t arc) const;
    // The child whose id or alias equals the name ignoring letter case, or null.
    CZuOIDArcTree* FindChildByName(const char* name) const;
    const CZuOIDArcNode& Node() const { return GetValue(); }

    // Adds the arcs from position depth on below this node. A found child is entered unless it
    // is closed and force is false; a closed child, or a missing arc below a node that admits
    // only registered arcs, raises value error 61251; a missing child elsewhere is created.
    void InsertPath(const std::vector<CArc>& arcs, size_t depth, BOOL force);
};
