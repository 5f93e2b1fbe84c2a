// Registries whose PCOs and transformers form a given graph (for the stack relation).
#pragma once

#include "stack/stack.h"

#include <memory>
#include <vector>

namespace stacktest {

// An edge: the upper PCO, the lower PCO, whether the transformer carries flag 0x80.
struct CEdge
{
    int upper;
    int lower;
    bool weak;
};

class CGraphRegistry
{
public:
    // n PCOs named "P0".."Pn-1", then one transformer per edge, attached in order. With codes,
    // PCO i has the dedicated event codes 1000 + 2i and 1001 + 2i and one registered type.
    CGraphRegistry(int n, const std::vector<CEdge>& edges, bool codes = false);
    CZuDTDStruct type; // registered as "T" at every PCO when it has codes
    CZuDataTypeRegistry reg;
    std::vector<CZuPCO*> pcos;

private:
    std::vector<std::unique_ptr<CZuPCO::CTransformer>> m_transformers;
};

// Random edges (seeded), cycles allowed, about a fifth weak.
std::vector<CEdge> RandomEdges(int n, int count, uint32_t seed);

} // namespace stacktest
