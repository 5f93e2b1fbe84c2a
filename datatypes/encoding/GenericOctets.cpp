// The generic encoding of the common value kinds written straight as octets, beside the general
// bit-string writer of GenericCoding.cpp.
#include "datatypes/encoding/GenericCoding.h"

#include "datatypes/encoding/GenericItems.h"
#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ValueCasts.h"
#include "foundation/bits/TextStyle.h"

#include <limits>
#include <memory>

namespace {

// The generic encoding of a value written straight as octets: the same items in the same order
// as ZuEncodeGeneric, for the kinds that encoding-context and tree values mostly hold (integers,
// booleans, octet strings, arrays and structures of them). A value with anything else (raw data,
// sender options, stray data, a full position, another kind) stops the writer before any other
// encoder ran, so that the caller can take the general path without a repeated side effect. The kinds
// taken here are encoded by the built-in bodies only (no descriptor class of them overrides its
// generic body).
class CGenericOctets
{
public:
    explicit CGenericOctets(std::vector<BYTE>& out) : m_out(out) {}

    bool Record(const CZuDV* v)
    {
        if (v->GetRawData()) return false;
        if (m_lower && (v->GetPseudoSubVal(ZU_IDX_STRAY) || v->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END))) return false;
        const CZuDV::EncPos p = v->GetEncPos();
        if (!ZuFitsCompactEncPos(p)) return false;
        m_out.push_back(0x02);
        if (p.valuePos.first == -1 && p.valuePos.last == -1) {
            Num(0xFFFF, 2);
        } else {
            Num(static_cast<uint32_t>(p.valuePos.first), 2);
            Num(static_cast<uint32_t>(p.valuePos.last - p.valuePos.first), 1);
        }
        return Body(v);
    }

private:
    void Num(uint64_t value, size_t octets)
    {
        for (size_t i = 0; i < octets; ++i)
            m_out.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
    void Len(uint64_t len)
    {
        if (len < 0xFFFF) {
            Num(len, 2);
            return;
        }
        Num(0xFFFF, 2);
        Num(len, 8);
    }

    bool Body(const CZuDV* v)
    {
        const CZuDTD* dtd = v->GetDTD();
        switch (dtd->Kind()) {
        case ZuDTDKind::integer: {
            const auto* iv = static_cast<const CZuDVInteger*>(v);
            int64_t n = 0;
            if (!ZuGenericIntegerNumber(iv, n)) {
                Num(0xFFFF, 2);
                return true;
            }
            const auto u = static_cast<uint64_t>(n);
            if (u > 0xFFFD) {
                Num(0xFFFE, 2);
                Num(u, 8);
            } else {
                Num(u, 2);
            }
            return true;
        }
        case ZuDTDKind::boolean: {
            const auto* bv = static_cast<const CZuDVBoolean*>(v);
            bool value = false;
            const bool defined = ZuGenericBooleanValue(bv, value);
            m_out.push_back(defined ? 1 : 0);
            if (defined) m_out.push_back(value ? 1 : 0);
            return true;
        }
        case ZuDTDKind::octetStr: {
            // A root string's bits are its octets from the first; a view may start inside one.
            const CZuBitString* s = ZuAsBitsDV(v);
            if (!s || s->GetParent()) return false;
            UINT nbits = 0;
            const BYTE* data = s->GetDataAndLength(nbits);
            // A length that is not whole octets leaves the rest of the record unaligned.
            if (nbits % 8) return false;
            Len(nbits / 8);
            m_out.insert(m_out.end(), data, data + nbits / 8);
            const CZuDVFielded* f = ZuAsFieldedDV(v);
            return !(f && f->HasFields()) || Members(f->GetFieldedDTD(), f);
        }
        case ZuDTDKind::array: {
            const auto* av = static_cast<const CZuDVArray*>(v);
            Len(static_cast<uint64_t>(av->GetSize()));
            for (int32_t k = 0; k < av->GetSize(); ++k)
                if (!Record(av->GetElement(k))) return false;
            return true;
        }
        case ZuDTDKind::structure: {
            const CZuDTDStruct* st = dtd->AsStruct();
            const auto* sv = static_cast<const CZuDVStruct*>(v);
            if (!Members(st, sv)) return false;
            if (st->IsExtensible()) {
                const CZuDV* ext = sv->GetExtVal();
                m_out.push_back(ext ? 1 : 0);
                if (ext) return Record(ext);
            }
            return true;
        }
        default: return false;
        }
    }

    bool Members(const CZuDTDMembered* dtd, const CZuDVStructured* sv)
    {
        for (int32_t i = 0; i < dtd->GetMbrCount(); ++i) {
            const CZuDTDMembered::CMbr& m = dtd->GetMbr(i);
            const CZuDV* mv = sv->GetSubValAt(i);
            if (m.nKind == ZU_MBR_OPTIONAL) m_out.push_back(mv ? 1 : 0);
            if (mv) {
                if (!Record(mv)) return false;
            } else if (m.nKind == ZU_MBR_MANDATORY) {
                // An absent mandatory member is written as a fresh value of its type.
                std::unique_ptr<CZuDV> fresh(m.pDTD->CreateDV(0, nullptr, -1));
                if (!Record(fresh.get())) return false;
            }
        }
        return true;
    }

    std::vector<BYTE>& m_out;
    const bool m_lower = ZuIsLowercaseTextStyle() != 0;
};

} // namespace

bool ZuAppendGenericOctets(const CZuDV* val, DWORD encFlags, std::vector<BYTE>& out)
{
    if ((encFlags & ZU_ENC_METHOD_MASK) != ZU_ENC_GENERIC || (encFlags & ZU_ENC_WITH_SENDER_OPTS)) return false;
    const size_t start = out.size();
    bool done = false;
    try {
        done = CGenericOctets(out).Record(val);
    } catch (...) {
        out.resize(start);
        throw;
    }
    // A bit string holds at most UINT_MAX bits: longer records are left to the general path.
    if (!done || out.size() - start > std::numeric_limits<UINT>::max() / 8) {
        out.resize(start);
        return false;
    }
    return true;
}
