#include "fieldtypes/http2/HPACKFirstOctet.h"

#include "datatypes/encoding/WireCoding.h"
#include "fieldtypes/http2/HPACKPrefixInt.h"

#include <memory>
#include <typeinfo>

namespace fieldtypes {

CHPACKFirstOctetWriter::CHPACKFirstOctetWriter(CZuBitString& out, DWORD opts)
    : m_out(out), m_opts(ZuNormalizeEncOpts(opts))
{
}

bool CHPACKFirstOctetWriter::Room(UINT width)
{
    if (width == 0 || width > 32 || m_nBits + width > 56) return false;
    if (m_nBits == 0) m_nStart = m_out.GetLengthInBits();
    return true;
}

bool CHPACKFirstOctetWriter::AddPatternBits(const CZuDV* member)
{
    if (member->Kind() != ZuDVKind::integer || &typeid(*member) != &typeid(CZuDVInteger)) return false;
    const auto* iv = static_cast<const CZuDVInteger*>(member);
    const CZuDTDInteger* dtd = iv->GetIntegerDTD();
    if (dtd->Kind() != ZuDTDKind::integer || &typeid(*dtd) != &typeid(CZuDTDInteger) || dtd->GetOrderCode() == 1 ||
        member->GetRawData() != nullptr || member->GetEncCache() != nullptr || m_nPending == 8)
        return false;
    const UINT w = static_cast<UINT>(dtd->GetBitWidth());
    if (!Room(w)) return false;
    const UINT start = m_nStart + m_nBits;
    m_acc = (m_acc << w) | (static_cast<uint64_t>(iv->DoGetVal()) & ((uint64_t{1} << w) - 1));
    m_nBits += w;
    // Stored as the plain range, packed when it fits, as StoreEncPos stores it.
    const auto first = static_cast<int32_t>(start);
    if (!member->StorePackedEncPos(first, first + static_cast<int32_t>(w) - 1))
        member->StoreEncPos(ZuIntegerFieldPos(first, static_cast<int32_t>(w), false));
    m_pending[m_nPending++] = {member, start, w};
    return true;
}

bool CHPACKFirstOctetWriter::AddPrefixInt(uint64_t value, int32_t prefix)
{
    if (prefix < 1 || prefix > 8 || value >= (uint64_t{1} << prefix) - 1 || !Room(static_cast<UINT>(prefix)))
        return false;
    m_acc = (m_acc << prefix) | value;
    m_nBits += static_cast<UINT>(prefix);
    return true;
}

void CHPACKFirstOctetWriter::Flush()
{
    if (m_nBits % 8 == 0 && m_nStart % 8 == 0) {
        // Whole octets (a representation's first octet, as a rule) go in place.
        uint8_t octets[7];
        const UINT count = m_nBits / 8;
        for (UINT k = 0; k < count; ++k)
            octets[k] = static_cast<uint8_t>(m_acc >> (8 * (count - 1 - k)));
        AppendHPACKOctets(m_out, octets, count, 8);
    } else {
        m_out.AppendBits(m_acc, m_nBits, 0);
    }
    for (int32_t k = 0; k < m_nPending; ++k) {
        const CPending& p = m_pending[k];
        if (!ZuCountForEncCache(p.value, m_opts)) continue;
        auto cache = std::make_unique<CZuEncCacheBitStr>(m_opts, static_cast<int32_t>(p.start));
        m_out.ExtractBits(p.start, cache->Bits(), p.width);
        p.value->SetEncCache(std::move(cache));
    }
    m_acc = 0;
    m_nBits = 0;
    m_nPending = 0;
}

} // namespace fieldtypes
