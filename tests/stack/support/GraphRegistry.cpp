#include "tests/stack/support/GraphRegistry.h"

#include <random>

namespace stacktest {

CGraphRegistry::CGraphRegistry(int n, const std::vector<CEdge>& edges, bool codes)
{
    for (int i = 0; i < n; ++i)
        pcos.push_back(
            reg.AddPCO("IP", CZuIdentified(CString(ZuFormat("P%d", i)), CString(), CString(), CZuDocReference()), 0,
                       codes ? CZuEventCodeRange(ZU_RANGE_CLOSED, 1000 + 2 * i, 1001 + 2 * i)
                             : CZuEventCodeRange(ZU_RANGE_CLOSED, -1, -1),
                       CArrayEx<CZuTypeDiscr*>(), CArrayEx<CZuPCO::CTransformer*>(), CArrayEx<CZuPCO::CTransceiver*>(),
                       CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                       CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>()));
    if (codes)
        for (CZuPCO* p : pcos)
            reg.RegisterType(CZuIdentified("T"), &type, 0x30, p);
    for (const CEdge& e : edges) {
        m_transformers.push_back(std::make_unique<CZuPCO::CTransformer>(
            pcos[static_cast<size_t>(e.lower)], CZuValPath("Data"), nullptr,
            e.weak ? CZuPCO::CTransformer::flagWeak : 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
            CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr, nullptr, CZuBitString(),
            nullptr));
        reg.AttachTransformer(pcos[static_cast<size_t>(e.upper)], m_transformers.back().get());
    }
}

std::vector<CEdge> RandomEdges(int n, int count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> node(0, n - 1);
    std::uniform_int_distribution<int> five(0, 4);
    std::vector<CEdge> edges;
    for (int i = 0; i < count; ++i) {
        const int u = node(rng);
        int l = node(rng);
        if (l == u) l = (l + 1) % n;
        edges.push_back(CEdge{u, l, five(rng) == 0});
    }
    return edges;
}

} // namespace stacktest
