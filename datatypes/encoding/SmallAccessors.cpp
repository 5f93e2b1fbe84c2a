// Small accessors of descriptors and values, and the map of registered type keys.
#include "datatypes/encoding/SmallAccessors.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_keyLock;

std::unordered_map<uint32_t, CZuDTD*>& ZuKeyMap()
{
    static std::unordered_map<uint32_t, CZuDTD*> s_map;
    return s_map;
}

} // namespace

DWORD ZuGetSenderOptBits(const CZuDV* val)
{
    return val->GetSenderFlags() * 16;
}

CZuDV* ZuGetElem(const CZuDVArray* val, int32_t idx)
{
    if (idx < 0 || idx >= val->GetSize()) ZuThrowDispError(DISP_E_BADINDEX);
    return val->GetElement(idx);
}

int32_t ZuGetBitAt(const CZuDVBitStr* val, int32_t idx)
{
    if (idx < 0 || static_cast<UINT>(idx) >= val->GetLengthInBits()) ZuThrowDispError(DISP_E_BADINDEX);
    return static_cast<int32_t>(val->GetBits(static_cast<UINT>(idx), 1, 0));
}

int32_t ZuGetCharAt(const CZuDVCharStr* val, int32_t idx)
{
    if (idx < 0 || idx >= val->GetChars().GetLength()) ZuThrowDispError(DISP_E_BADINDEX);
    return val->GetChars().GetAt(idx);
}

const CZuDVObjId::CComponent& ZuGetArc(const CZuDVObjId* val, int32_t idx)
{
    if (idx < 0 || static_cast<size_t>(idx) >= val->Components().size()) ZuThrowDispError(DISP_E_BADINDEX);
    return val->Components()[static_cast<size_t>(idx)];
}

int32_t ZuFindNamedBit(const CZuDTDBitStr* dtd, const char* name)
{
    for (size_t i = 0; i < dtd->m_namedBits.size(); ++i) {
        const char* id = dtd->m_namedBits[i].ident.GetIdText();
        if (ZuStrICmp(id ? id : "", name ? name : "") == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

void ZuRegisterDTDKey(uint32_t key, CZuDTD* dtd)
{
    std::lock_guard<std::mutex> g(g_keyLock);
    ZuKeyMap()[key] = dtd;
}

CZuDTD* ZuFindRegisteredDTD(uint32_t key)
{
    std::lock_guard<std::mutex> g(g_keyLock);
    auto it = ZuKeyMap().find(key);
    return it == ZuKeyMap().end() ? nullptr : it->second;
}
