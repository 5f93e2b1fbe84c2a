#include "tests/ip/TLSHelloExtensionsSupport.h"

#include "datatypes/encoding/WireCoding.h"

#include <algorithm>

namespace tlstest {

CTLSFamily::CTLSFamily(bool newNaming) : family(newNaming)
{
    // The family builds the part over its record layers; a family without it gets one here.
    if (!family.ip.m_pTLSHandshake) family.ip.BuildTLSHandshake(CArrayEx<CZuPCO::CTransformer*>(), &cipherSuite);
}

CTLSFamily& Shared()
{
    static CTLSFamily f;
    return f;
}

CDecoded DecodeList(const CZuDTD* list, const Bytes& octets)
{
    CDecoded d;
    d.val = list->CreateDV(3, nullptr, -1);
    CZuBitString bits(octets.data(), static_cast<int>(octets.size()));
    CZuExceptions found;
    int32_t pos = 0;
    try {
        d.val->Decode(bits, pos, &found, 0);
    } catch (const CExceptionEx& e) {
        d.errors.push_back(static_cast<const char*>(e.GetErrorText()));
    }
    for (CExceptionEx* e : found)
        d.errors.push_back(static_cast<const char*>(e->GetErrorText()));
    d.endBits = pos;
    return d;
}

Bytes Block(const Bytes& extensions)
{
    Bytes out(extensions.size() + 2);
    out[0] = static_cast<uint8_t>(extensions.size() >> 8);
    out[1] = static_cast<uint8_t>(extensions.size());
    std::copy(extensions.begin(), extensions.end(), out.begin() + 2);
    return out;
}

CZuDV* At(const CZuDV* val, std::initializer_list<const char*> steps)
{
    if (!val) return nullptr;
    CZuValPath path;
    for (const char* s : steps)
        path.AddStep(s);
    return CZuDVRef(val, 1).FindByPathReadOnly(path);
}

int64_t NumAt(const CZuDV* val, std::initializer_list<const char*> steps)
{
    CZuDV* m = At(val, steps);
    return m ? CZuDVRef(m, 1).GetVal64() : -1;
}

Bytes OctetsAt(const CZuDV* val, std::initializer_list<const char*> steps)
{
    const auto* b = dynamic_cast<const CZuBitString*>(At(val, steps));
    return b ? Bytes(b->GetData(), b->GetData() + b->GetLengthInBytes()) : Bytes();
}

std::string TextAt(const CZuDV* val, std::initializer_list<const char*> steps)
{
    CZuDV* m = At(val, steps);
    return m ? ZuGetDisplayText(m, FALSE).str() : std::string();
}

std::string NameOf(const CZuDV* val)
{
    if (!val) return {};
    const CZuDTD* dtd = val->GetDTD();
    if (const CZuDTD::CNamedVal* n = dtd->FindNamedVal(val)) return n->ident.GetId().str();
    if (const auto* i = const_cast<CZuDTD*>(dtd)->AsInteger())
        if (const CZuIdentified* r = i->FindNamedRange(CZuDVRef(const_cast<CZuDV*>(val), 1).GetVal64()))
            return r->GetId().str();
    return {};
}

std::vector<CListed> Listed(const CZuDV* list)
{
    std::vector<CListed> out;
    const auto* sv = static_cast<const CZuDVStruct*>(list);
    for (const auto& p : fieldtypes::ListingOrder(sv)) {
        if (p.nElem < 0 && p.nMbrIdx == 0) continue; // the list's "Length"
        const CZuDV* e = p.pVal;
        const auto* es = static_cast<const CZuDVStructured*>(e);
        const int64_t type = CZuDVRef(es->GetSubVal(0), 1).GetVal64();
        const int64_t length = CZuDVRef(es->GetSubVal(1), 1).GetVal64();
        std::string name = "#";
        if (p.nElem >= 0)
            name.append(std::to_string(type));
        else
            name = list->GetSubValName(p.nMbrIdx, FALSE).str();
        out.push_back({name, type, length, e});
    }
    return out;
}

Bytes Encode(const CZuDV* val, DWORD flags)
{
    CZuBitString bits;
    val->EncodeSpecific(bits, flags);
    return Bytes(bits.GetData(), bits.GetData() + bits.GetLengthInBytes());
}

} // namespace tlstest
