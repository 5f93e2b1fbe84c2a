// Value skeletons: the shape of a value tree (which places are present) without the values.
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/SubValuePlaces.h"

#include <memory>

namespace {

CZuDV::CSkeletonNode& AddChild(CZuDV::CSkeletonNode& node, int32_t idx, CZuDTD* dtd)
{
    auto child = std::make_unique<CZuDV::CSkeletonNode>();
    child->nIdx = idx;
    child->pDTD = dtd;
    child->pParent = &node;
    node.children.push_back(std::move(child));
    return *node.children.back();
}

void AddSub(CZuDV::CSkeletonNode& node, int32_t idx, const CZuDV* sub, CZuDTD* dtd = nullptr)
{
    if (sub) ZuBuildSkeleton(sub, AddChild(node, idx, dtd));
}

} // namespace

void ZuBuildSkeleton(const CZuDV* val, CZuDV::CSkeletonNode& node)
{
    if (const CZuDV* raw = val->GetRawData()) {
        AddSub(node, 0, raw, raw->GetDTD());
        return;
    }
    if (const auto* u = ZuAsUnionDV(val)) {
        if (const CZuDV* alt = u->GetChosenVal())
            AddSub(node, u->GetChosen() >= 0 ? u->GetChosen() : u->GetUnionDTD()->GetMbrCount(), alt);
        return;
    }
    if (const auto* st = ZuAsStructuredDV(val)) {
        const int32_t m = st->GetMemberedDTD()->GetMbrCount();
        for (int32_t i = 0; i < m; ++i)
            AddSub(node, i, st->CZuDVStructured::GetSubVal(i));
        if (const auto* s = ZuAsStructDV(val)) {
            // Fixed indexes after the members, whether or not the type is extensible and
            // whether or not the first stray place is filled.
            AddSub(node, m, s->GetExtVal());
            AddSub(node, m + 1, s->GetPseudoSubVal(ZU_IDX_STRAY));
            AddSub(node, m + 2, s->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END));
        }
        return;
    }
    if (const auto* arr = ZuAsArrayDV(val)) {
        for (int32_t i = 0; i < arr->GetSize(); ++i)
            AddSub(node, i, arr->GetElement(i));
        return;
    }
    if (const auto* any = ZuAsAnyDV(val)) {
        const CZuDV* c = any->GetContained();
        if (!c) return;
        const int32_t i = any->GetDTD()->AsAny()->GetRegisteredIdx(c->GetDTD());
        if (i >= 0)
            AddSub(node, i, c);
        else
            AddSub(node, 0, c, c->GetDTD());
    }
}

// The value model's members whose bodies belong to this layer.

// The skeleton of the present places (values/ValueSkeleton).
void CZuDV::BuildSkeleton(CSkeletonNode& node) const
{
    ZuBuildSkeleton(this, node);
}
