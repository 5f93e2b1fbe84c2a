#include "fieldtypes/tls/ConnectionState.h"
#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/tls/RecordCipher.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

using namespace fieldtypes;

int32_t fieldtypes::FindMbrIdxCached(const CZuDVStructured* v, const char* name)
{
    const CZuDTDMembered* t = v->GetDTD() ? v->GetDTD()->AsMembered() : nullptr;
    if (t == nullptr) return v->FindMbrIdx(name);
    struct CKeyHash
    {
        size_t operator()(const std::pair<const void*, const void*>& k) const
        {
            return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
        }
    };
    thread_local std::unordered_map<std::pair<const void*, const void*>, int32_t, CKeyHash> cache;
    // The few pairs asked for again and again sit in a small table in front of the map, one slot
    // per pair by its addresses.
    struct CRecent
    {
        const void* type = nullptr;
        const char* name = nullptr;
        int32_t idx = -1;
    };
    thread_local CRecent recent[64];
    const auto slotOf = [](const void* type, const char* text) {
        const auto a = reinterpret_cast<uintptr_t>(type), b = reinterpret_cast<uintptr_t>(text);
        return static_cast<size_t>(((a >> 4) ^ (b >> 3) ^ (b >> 9)) % std::size(recent));
    };
    // A remembered index counts only while the member there has exactly that name (the key is the
    // text's address, which another text may take later).
    const auto names = [t, name](int32_t i) {
        return i >= 0 && i < t->GetMbrCount() && std::strcmp(t->GetMbr(i).ident.GetIdText(), name) == 0;
    };
    CRecent& r = recent[slotOf(t, name)];
    if (r.type == t && r.name == name && names(r.idx)) return r.idx;
    const auto key = std::make_pair(static_cast<const void*>(t), static_cast<const void*>(name));
    const auto it = cache.find(key);
    if (it != cache.end() && names(it->second)) {
        r = {t, name, it->second};
        return it->second;
    }
    const int32_t idx = v->FindMbrIdx(name);
    if (names(idx)) {
        if (cache.size() > 4096) cache.clear();
        cache.insert_or_assign(key, idx);
        r = {t, name, idx};
    }
    return idx;
}

const char* CTLSConnView::RecordSecretName(bool isHandshake) const
{
    const bool hs = isHandshake ||
                    Int(m_bByClient ? "Client Treat App Data As Handshake" : "Server Treat App Data As Handshake", 0);
    return hs ? (m_bByClient ? "Client Handshake Secret" : "Server Handshake Secret")
              : (m_bByClient ? "Client Traffic Secret" : "Server Traffic Secret");
}

void CTLSConnView::CopyKeyMaterial(::CTLSKeyMaterial& keys) const
{
    struct
    {
        const char* name;
        CZuOctetString* dst;
    } const copies[] = {{"Client Random", &keys.clientRandom},
                        {"Server Random", &keys.serverRandom},
                        {"Encrypted Premaster Key", &keys.encPremasterKey},
                        {"Premaster Key", &keys.premasterKey},
                        {"Master Key", &keys.masterKey}};
    // A string the connection lacks is left empty (key material used again holds none).
    for (const auto& cp : copies)
        if (const CZuBitString* s = Octets(cp.name))
            *cp.dst = *s;
        else if (cp.dst->GetLengthInBits() != 0)
            cp.dst->Empty();
    keys.bEncryptThenMAC = Int("Encrypt Then MAC", 0) != 0;
}

int64_t CTLSConnView::Int(const char* name, int64_t def) const
{
    CZuDV* v = FindSubVal(m_pConn, name);
    if (auto* i = ZuAsIntegerDV(v)) return i->GetVal();
    if (auto* b = ZuAsBooleanDV(v)) return b->GetVal();
    return def;
}

void CTLSConnView::SetInt(const char* name, int64_t v)
{
    CZuDV* m = m_pConn->CreateSubValByName(name, MbrCreationFlags(m_pConn));
    if (auto* i = ZuAsIntegerDV(m))
        i->SetVal(v);
    else if (auto* b = ZuAsBooleanDV(m))
        b->SetVal(v);
}

void CTLSConnView::Restart()
{
    const CZuDTDMembered* type = m_pConn->GetMemberedDTD();
    for (int32_t i = 0; type && i < type->GetMbrCount(); ++i) {
        const char* name = type->GetMbr(i).ident.GetIdText();
        if (m_pConn->GetSubVal(i) && std::strcmp(name, "Client Address") != 0 &&
            std::strcmp(name, "Server Address") != 0)
            m_pConn->DeleteSubVal(i);
    }
}

const CZuBitString* CTLSConnView::Octets(const char* name) const
{
    return ZuAsOctetStrDV(FindSubVal(m_pConn, name));
}

void CTLSConnView::SetOctets(const char* name, const BYTE* data, size_t size)
{
    SetElementOctets(m_pConn, name, data, size);
}

CZuDVArray* CTLSConnView::History(BOOL create)
{
    CZuDV* h = FindSubVal(m_pConn, Hist());
    if (h == nullptr && create) h = m_pConn->CreateSubValByName(Hist(), MbrCreationFlags(m_pConn));
    return ZuAsArrayDV(h);
}

const CZuBitString* CTLSConnView::ElementOctets(CZuDV* elem, const char* name)
{
    auto* st = ZuAsStructuredDV(elem);
    return ZuAsOctetStrDV(FindSubVal(st, name));
}

void CTLSConnView::SetElementOctets(CZuDV* elem, const char* name, const BYTE* data, size_t size)
{
    auto* st = ZuAsStructuredDV(elem);
    if (st == nullptr) return;
    auto* s = ZuAsOctetStrDV(st->CreateSubValByName(name, MbrCreationFlags(st)));
    if (s == nullptr) return;
    s->SetSize(static_cast<int32_t>(size));
    if (size) std::memcpy(s->GetData(), data, size);
}

CZuDV* CTLSConnView::AppendElement(CZuDVArray* arr)
{
    arr->SetSize(arr->GetSize() + 1);
    return arr->GetElement(arr->GetSize() - 1);
}
