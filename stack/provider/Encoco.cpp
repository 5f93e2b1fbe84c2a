#include "stack/provider/Encoco.h"

#include "foundation/trace/Trace.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

namespace {

CZuDTDStruct* ContextStruct(int32_t side)
{
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    if (!reg) AfxThrowInvalidArgException();
    return side ? reg->GetSendSideStruct() : reg->GetReceiveSideStruct();
}

// Enters the lock while it is enabled.
class CEncocoLockScope
{
public:
    CEncocoLockScope() : m_lock(ZuGetEncocoLock()), m_bEntered(m_lock.IsEnabled())
    {
        if (m_bEntered) m_lock.Enter();
    }
    ~CEncocoLockScope()
    {
        if (m_bEntered) m_lock.Leave();
    }
    CEncocoLockScope(const CEncocoLockScope&) = delete;
    CEncocoLockScope& operator=(const CEncocoLockScope&) = delete;

private:
    CZuCriticalSection& m_lock;
    bool m_bEntered;
};

// The group member of a context value: the present member, or (create) a new one.
CZuDV* GroupMember(CZuDV* ctx, const CZuPCO::CEncocoGroupDescr* g, bool create)
{
    const int32_t idx = ctx->GetSubValIdxByName(g->GetIdText());
    if (idx < 0) return nullptr;
    if (CZuDV* present = ctx->GetSubValAt(idx)) return present;
    if (!create) return nullptr;
    return CZuDVRef(ctx, 0).GetSubValByName(g->GetIdText()).GetVal();
}

CZuDV* FromSplit(const CZuPCO::CEncocoSplit* split, const CZuPCO* pco, int32_t key, int32_t* fromSplit)
{
    if (!split) return nullptr;
    CZuDV* v = split->Find(pco, key);
    if (v && fromSplit) *fromSplit = 1;
    return v;
}

} // namespace

CZuCriticalSection& ZuGetEncocoLock()
{
    static CZuCriticalSection lock(FALSE);
    return lock;
}

CZuEncoco::CZuEncoco(int32_t side) : CZuDVStruct(ContextStruct(side), 0, nullptr, -1), m_nSide(side ? 1 : 0) {}

CZuEncoco::CZuEncoco(const CZuEncoco& src) : CZuDVStruct(src.GetStructDTD(), 0, nullptr, -1), m_nSide(src.m_nSide)
{
    CZuChangeGuard guard(this, FALSE);
    CopyFrom(&src, ZU_COPY_EXACT);
}

CZuDV* CZuPCO::CEncocoSplit::Find(const CZuPCO* pco, int32_t key) const
{
    const auto it = m_map.find(pco);
    if (it == m_map.end()) return nullptr;
    const auto k = it->second.find(key);
    return k == it->second.end() ? nullptr : k->second.get();
}

void CZuPCO::CEncocoSplit::Set(const CZuPCO* pco, int32_t key, std::unique_ptr<CZuDV> val)
{
    m_map[pco][key] = std::move(val);
}

const CZuPCO::CEncocoSplit::CPerKey* CZuPCO::CEncocoSplit::FindPCO(const CZuPCO* pco) const
{
    const auto it = m_map.find(pco);
    return it == m_map.end() ? nullptr : &it->second;
}

CZuDV* ChooseEncocoGroup4TX(CZuDV* ctx, int32_t reallyRX, CZuDV* other, const CZuPCO* pco, int32_t* fromSplit,
                            int32_t create, const CZuPCO::CEncocoSplit* split, int32_t splitKey)
{
    if (reallyRX) ZuTrace("WARNING: ChooseEncocoGroup4TX(), encocoTXisReallyEncocoRX");
    const CZuPCO::CEncocoGroupDescr* g = pco ? pco->GetEncocoGroupDescr() : nullptr;
    if (!g || !(g->GetFlags() & CZuPCO::CEncocoGroupDescr::flagSendSide)) return nullptr;
    if ((g->GetFlags() & CZuPCO::CEncocoGroupDescr::flagOtherSide) && other) ctx = other;
    if (!ctx) return FromSplit(split, pco, splitKey, fromSplit);
    CEncocoLockScope lock;
    CZuDV* found = reallyRX ? GroupMember(ctx, g, false) : GroupMember(ctx, g, create != 0);
    if (fromSplit) *fromSplit = reallyRX ? 1 : 0;
    return found;
}

CZuDV* ChooseEncocoGroup4RX(CZuDV* ctx, CZuDV* other, const CZuPCO* pco, int32_t* fromSplit, int32_t create,
                            const CZuPCO::CEncocoSplit* split, int32_t splitKey)
{
    const CZuPCO::CEncocoGroupDescr* g = pco ? pco->GetEncocoGroupDescr() : nullptr;
    if (!g || !(g->GetFlags() & CZuPCO::CEncocoGroupDescr::flagReceiveSide)) return nullptr;
    if ((g->GetFlags() & CZuPCO::CEncocoGroupDescr::flagOtherSide) && other) ctx = other;
    if (!ctx) return FromSplit(split, pco, splitKey, fromSplit);
    CEncocoLockScope lock;
    CZuDV* found = GroupMember(ctx, g, create != 0);
    if (fromSplit) *fromSplit = 0;
    if (found && g->GetRejectFn() && g->GetRejectFn()(found, pco)) return nullptr;
    return found;
}
