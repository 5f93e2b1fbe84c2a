#include "fieldtypes/tlv/TLVContainer.h"

#include "fieldtypes/sizes/SpreadTypes.h"
#include "foundation/bits/TextStyle.h"

#include <mutex>

using namespace fieldtypes;

namespace {

const CZuDTD* ElementOrSelf(const CZuDTD* t)
{
    if (const CZuDTDArray* a = t ? t->AsArray() : nullptr) return a->GetElementDTD();
    return t;
}

// Presence condition of the "LV" part of a generic IE without an IEI member: the IEI is 0 to 127.
class CIEIBelow128 : public CZuDC
{
public:
    BOOL Check(const CZuDV* val, DWORD /*flags*/) const override
    {
        const CZuDVInteger* iv = AsIntegerDV(val);
        if (!iv) return FALSE;
        const int64_t n = iv->GetVal();
        return n >= 0 && n <= 127;
    }
    void Describe(CZuFormattedList& out) const override { out.Add(CZuFormatted("0..127")); }
};

// An identification that keeps its own copy of a text made at run time.
CZuIdentified OwnedIdent(const CString& id)
{
    return CZuIdentified(id, CString(), CString(), CZuDocReference());
}

// Generic IE types are built under this lock once per container.
std::mutex& GenericBuildLock()
{
    static std::mutex s_lock;
    return s_lock;
}

} // namespace

namespace fieldtypes {

std::unique_ptr<CZuExtRecord> NewTLVExtRecord()
{
    return std::make_unique<CZuExtRecord>();
}

} // namespace fieldtypes

CTLVIEContainer::CTLVIEContainer(const CTLVIEContainer& src)
    : m_nFirstIE(src.m_nFirstIE), m_nLastIE(src.m_nLastIE), m_nCoveredFrom(src.m_nCoveredFrom),
      m_nLenMbrIdx(src.m_nLenMbrIdx), m_pIEIType(src.m_pIEIType), m_pLenType(src.m_pLenType),
      m_pLenCallback(src.m_pLenCallback), m_pModelMbrs(src.m_pModelMbrs), m_pModelPad(src.m_pModelPad),
      m_nIEIBitOffset(src.m_nIEIBitOffset), m_ieiMap(src.m_ieiMap), m_ieInfo(src.m_ieInfo),
      m_bGenericGiven(src.m_bGenericGiven)
{
    std::lock_guard<std::mutex> lock(GenericBuildLock());
    m_pGenericIE = src.m_pGenericIE;
}

CTLVIEContainer::~CTLVIEContainer() = default;

int64_t CTLVIEContainer::IEIOf(const CZuDTD* type)
{
    const auto* id = dynamic_cast<const CWrappedInId*>(ElementOrSelf(type));
    return id ? id->GetIdValue() : -1;
}

int64_t CTLVIEContainer::PeekInt(const CZuDTDInteger* type, const CZuBitString& in, int64_t pos)
{
    const int32_t w = type->GetBitWidth();
    const int order = type->GetOrderCode() == 1 ? 1 : 0;
    if (pos < 0 || pos > UINT32_MAX) return -1;
    uint64_t raw = 0;
    // The data and the length of a view are asked of its parent chain once.
    UINT length = 0;
    UINT firstBit = 0;
    const BYTE* bytes = order == 0 && w > 0 && w <= 56 ? in.GetDataAndLength(length, firstBit) : nullptr;
    if (bytes && static_cast<uint64_t>(pos) + static_cast<uint64_t>(w) <= length) {
        // Most significant bit first: the octets that hold the field, then a shift and a mask.
        const uint64_t first = static_cast<uint64_t>(pos) + firstBit;
        const BYTE* data = bytes + first / 8;
        const uint32_t skip = static_cast<uint32_t>(first % 8);
        const uint32_t octets = (skip + static_cast<uint32_t>(w) + 7) / 8;
        for (uint32_t k = 0; k < octets; ++k)
            raw = raw << 8 | data[k];
        raw = (raw >> (octets * 8 - skip - static_cast<uint32_t>(w))) & ((uint64_t{1} << w) - 1);
    } else {
        raw = in.GetBits(static_cast<UINT>(pos), static_cast<UINT>(w), order);
    }
    if (!type->IsUnsigned() && w < 64 && ((raw >> (w - 1)) & 1)) raw |= ~uint64_t{0} << w;
    return static_cast<int64_t>(raw);
}

BOOL CTLVIEContainer::IsIEType(const CZuDTD* type) const
{
    const CZuDTD* t = ElementOrSelf(type);
    return IEIOf(t) != -1 || dynamic_cast<const CIEWithComplexIEI*>(t) != nullptr;
}

BOOL CTLVIEContainer::IsMbrIEAt(int32_t idx, const CZuBitString& in, int32_t pos) const
{
    const CIEInfo* info = GetIEInfo(idx);
    if (!info) return FALSE;
    if (info->pComplexIE) return info->pComplexIE->IsIEAt(in, pos);
    if (!info->pIdIE || !info->pIEIType || info->nIEI == -1) return FALSE;
    return PeekInt(info->pIEIType, in, static_cast<int64_t>(pos) + info->nIEIBitOffset) == info->nIEI;
}

void CTLVIEContainer::RegisterMbr(CZuDTDMembered* owner, CZuDTD* type, BOOL isIE)
{
    RegisterAt(owner, owner->GetMbrCount(), type, isIE);
}

void CTLVIEContainer::ReRegister(CZuDTDMembered* owner)
{
    std::vector<int8_t> registered;
    for (const CIEInfo& info : m_ieInfo)
        registered.push_back(info.nRegistered);
    m_nFirstIE = -1;
    m_nLastIE = -1;
    m_nCoveredFrom = -1;
    m_nLenMbrIdx = -1;
    m_pIEIType = nullptr;
    m_pLenType = nullptr;
    m_pLenCallback = nullptr;
    m_pModelMbrs = nullptr;
    m_pModelPad = nullptr;
    m_nIEIBitOffset = -1;
    m_ieiMap.clear();
    m_ieInfo.clear();
    {
        std::lock_guard<std::mutex> lock(GenericBuildLock());
        if (!m_bGenericGiven) m_pGenericIE.reset();
    }
    for (size_t d = 0; d < registered.size(); ++d)
        if (registered[d] && static_cast<int32_t>(d) < owner->GetMbrCount())
            RegisterAt(owner, static_cast<int32_t>(d), owner->GetMbr(static_cast<int32_t>(d)).pDTD, registered[d] == 2);
}

void CTLVIEContainer::RegisterAt(CZuDTDMembered* owner, int32_t d, CZuDTD* type, BOOL isIE)
{
    (void)owner;
    const CZuDTD* t = ElementOrSelf(type);
    CIEInfo info;
    info.pIdIE = dynamic_cast<const CWrappedInId*>(t);
    info.pComplexIE = dynamic_cast<const CIEWithComplexIEI*>(t);
    if (info.pIdIE && info.pIdIE->HasIdMember()) {
        info.nIEI = info.pIdIE->GetIdValue();
        info.nIEIBitOffset = info.pIdIE->GetIdBitOffset();
        info.pIEIType = info.pIdIE->GetIdDTD();
    }
    info.nRegistered = isIE ? 2 : 1;
    if (m_ieInfo.size() < static_cast<size_t>(d) + 1) m_ieInfo.resize(static_cast<size_t>(d) + 1);
    m_ieInfo[static_cast<size_t>(d)] = info;
    const DWORD fmt = GetTLVFormat();
    const bool freeOrder = (fmt & (ZU_TLV_ANY_ORDER | ZU_TLV_REORDER)) != 0;
    if (!isIE) {
        if (m_nFirstIE != -1 && freeOrder && m_nLastIE == -1) m_nLastIE = d - 1;
        return;
    }
    if (!freeOrder) return;
    // A complex-IEI IE opens the IE range too; it has no IEI to map.
    const int64_t e = info.pIdIE ? info.nIEI : -1;
    if (e == -1) {
        if (info.pComplexIE && m_nFirstIE == -1) m_nFirstIE = d;
        return;
    }
    if (fmt & ZU_TLV_IEI_MAP) {
        if (!m_pIEIType) {
            m_pIEIType = info.pIEIType;
            m_nIEIBitOffset = info.nIEIBitOffset;
        }
        const auto* len = dynamic_cast<const CWrappedInLen*>(t);
        if (!m_pLenType && len && len->HasLenMember()) {
            const CZuDTDMembered* mbrs = t->AsMembered();
            const int32_t L = len->GetLenMbrIdx();
            int32_t first = -1;
            int32_t last = -1;
            len->GetCoveredRange(first, last);
            m_pLenType = mbrs->GetMbr(L).pDTD->AsInteger();
            m_nCoveredFrom = first;
            m_nLenMbrIdx = L;
            const auto* pad = dynamic_cast<const CPaddingParms*>(t);
            m_pModelPad = pad && pad->m_nAlignUnit != 0 ? pad : nullptr;
            m_pModelMbrs = mbrs;
            m_pLenCallback = len->GetLenCallback();
        }
        m_ieiMap[e].push_back(d);
    }
    if (m_nFirstIE == -1) m_nFirstIE = d;
}

int32_t CTLVIEContainer::FindIEMbr(const CZuDTDMembered* owner, const CZuBitString& in, int32_t pos, int64_t& iei,
                                   const std::vector<int32_t>* /*seen*/) const
{
    iei = -1;
    if (GetTLVFormat() & ZU_TLV_IEI_MAP) {
        if (!m_pIEIType) return -1;
        iei = PeekInt(m_pIEIType, in, static_cast<int64_t>(pos) + m_nIEIBitOffset);
        if (iei < 0) return -1;
        const auto it = m_ieiMap.find(iei);
        if (it == m_ieiMap.end()) return -1;
        for (int32_t idx : it->second) {
            // A member whose identifier reads the same bits in the same way is there: its
            // identifier is the one just peeked.
            const CIEInfo* info = GetIEInfo(idx);
            if (info && !info->pComplexIE && info->pIdIE && info->nIEI == iei && ReadsAlike(*info)) return idx;
            if (IsMbrIEAt(idx, in, pos)) return idx;
        }
        return -1;
    }
    const int32_t first = m_nFirstIE < 0 ? 0 : m_nFirstIE;
    const int32_t last = m_nLastIE == -1 ? owner->GetMbrCount() - 1 : m_nLastIE;
    for (int32_t i = first; i <= last; ++i)
        if (IsMbrIEAt(i, in, pos)) return i;
    return -1;
}

bool CTLVIEContainer::ReadsAlike(const CIEInfo& info) const
{
    const CZuDTDInteger* a = info.pIEIType;
    const CZuDTDInteger* b = m_pIEIType;
    if (!a || !b || info.nIEIBitOffset != m_nIEIBitOffset) return false;
    if (a == b) return true;
    // The width and the sign are read from one flags word of each type.
    const DWORD fa = a->GetFlags();
    const DWORD fb = b->GetFlags();
    return ((fa ^ fb) & (ZU_DTD_WIDTH_MASK | ZU_DTD_OPTION_B)) == 0 &&
           (a->GetOrderCode() == 1) == (b->GetOrderCode() == 1);
}

void CTLVIEContainer::SetGenericIEDTD(CZuDTD* type)
{
    std::lock_guard<std::mutex> lock(GenericBuildLock());
    // The caller keeps the type: a definition's own descriptor or one it adopted.
    m_pGenericIE = std::shared_ptr<CZuDTD>(type, [](CZuDTD*) {});
    m_bGenericGiven = true;
}

CZuDTD* CTLVIEContainer::GetGenericIEDTD(const CZuDTDMembered* owner, DWORD fmtBits) const
{
    std::lock_guard<std::mutex> lock(GenericBuildLock());
    if (m_pGenericIE) return m_pGenericIE.get();

    const CZuDTDInteger* ieiType = m_pIEIType;
    const CZuDTDInteger* lenType = m_pLenType;
    int32_t coveredFrom = m_nCoveredFrom;
    int32_t lenIdx = m_nLenMbrIdx;
    CZuDTDMembered::CSizeDep* callback = m_pLenCallback;
    const CZuDTDMembered* model = m_pModelMbrs;
    const CPaddingParms* pad = m_pModelPad;
    CString ieiName;
    CString lenName;
    if (!ieiType || !lenType) {
        for (int32_t i = m_nFirstIE < 0 ? 0 : m_nFirstIE; i < owner->GetMbrCount(); ++i) {
            const CZuDTD* t = ElementOrSelf(owner->GetMbr(i).pDTD);
            const auto* id = dynamic_cast<const CWrappedInId*>(t);
            const auto* len = dynamic_cast<const CWrappedInLen*>(t);
            const CZuDTDMembered* mbrs = t->AsMembered();
            if (!id || !len || !mbrs || id->GetIdMbrIdx() != 0 || len->GetLenMbrIdx() <= 0 || mbrs->GetMbrCount() <= 2)
                continue;
            ieiType = id->GetIdDTD();
            lenIdx = len->GetLenMbrIdx();
            lenType = mbrs->GetMbr(lenIdx).pDTD->AsInteger();
            int32_t last = -1;
            len->GetCoveredRange(coveredFrom, last);
            callback = len->GetLenCallback();
            model = mbrs;
            if ((fmtBits & ZU_TLV_MODEL_NAMES) || ZuIsLowercaseTextStyle()) {
                ieiName = mbrs->GetMbr(0).GetId();
                lenName = mbrs->GetMbr(lenIdx).GetId();
            }
            const auto* p = dynamic_cast<const CPaddingParms*>(t);
            pad = p && p->m_nAlignUnit != 0 ? p : nullptr;
            break;
        }
    }
    if (!ieiType || !lenType || !model) return nullptr;

    std::unique_ptr<CZuDTD> owned;
    CZuDTDStruct* body;
    CWrappedInLen* bodyLen;
    if (pad) {
        auto b =
            std::make_unique<CPad<CWrapInLen<CZuDTDStruct>>>(pad->m_nAlignUnit, pad->GetPadFlags(), pad->m_nBitOrder,
                                                             static_cast<BYTE>(pad->m_nPadValue), pad->m_nAlignOffset);
        b->m_nPadValue = pad->m_nPadValue;
        body = b.get();
        bodyLen = b.get();
        owned = std::move(b);
    } else {
        auto b = std::make_unique<CWrapInLen<CZuDTDStruct>>();
        body = b.get();
        bodyLen = b.get();
        owned = std::move(b);
    }
    auto ieiOwned = std::make_unique<CZuDTDInteger>(FALSE, ieiType->GetBitWidth(), ieiType->IsUnsigned() ? TRUE : FALSE,
                                                    static_cast<int32_t>(ieiType->GetOrderCode()));
    CZuDTDInteger* ieiDesc = ieiOwned.get();
    if (ieiName.IsEmpty()) ieiName = "IEI";
    if (lenName.IsEmpty()) lenName = "Length";
    const bool noIEI = (fmtBits & ZU_TLV_GENERIC_NO_IEI) != 0;
    if (!noIEI) body->AddMbr(OwnedIdent(ieiName), ieiDesc, FALSE, nullptr);
    for (int32_t i = 1; i < lenIdx && i < model->GetMbrCount(); ++i)
        body->InsertMbr(model->GetMbr(i), body->GetMbrCount());
    body->AddMbr(OwnedIdent(lenName), const_cast<CZuDTDInteger*>(lenType), FALSE, nullptr);
    bodyLen->SetLastMemberAsLen(callback);
    body->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    if (pad && (pad->GetPadFlags() & ZU_PAD_IN_LAST_MBR))
        body->AddMbr(CZuIdentified("Padding"), CZuDTDBitStr::Default(), FALSE, nullptr);
    if (!noIEI) {
        if (coveredFrom >= 0 && coveredFrom < body->GetMbrCount()) bodyLen->SetLenRange(coveredFrom, -1);
        body->Adopt(std::move(ieiOwned));
        m_pGenericIE = std::shared_ptr<CZuDTD>(std::move(owned));
        return m_pGenericIE.get();
    }
    auto outer = std::make_unique<CZuDTDStruct>();
    outer->Adopt(std::move(ieiOwned));
    outer->Adopt(std::move(owned));
    outer->AddMbr(OwnedIdent(ieiName), ieiDesc, FALSE, nullptr);
    auto* cond = outer->Adopt(std::make_unique<CIEIBelow128>());
    outer->AddCondMbr(CZuIdentified("LV"), body, ieiName, cond, nullptr);
    m_pGenericIE = std::shared_ptr<CZuDTD>(std::move(outer));
    return m_pGenericIE.get();
}
