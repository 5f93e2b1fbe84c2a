// DNS messages as they arrive: octet 0 picks the name type (bit 0: DNS over TCP, the message after
// a two-octet length that pointers do not count; bits 1 and 2: root termination, the tail kept for
// replay, the label alphabet); the rest is the message. The walk decodes every name of the
// questions and records the way a reader does, following compression pointers, and writes each
// decoded name again after the same octets with "Preserve". Every failure must be an error of the
// value; no pointer loop may run away.
#include "fieldtypes/dns/DNSDomainName.h"

#include "datatypes/datatypes.h"
#include "datatypes/model/ValueCasts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr DWORD kPreserve = 0x2000;

struct CDNSTypes
{
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CDNSDomainName names[4] = {{1, 1, 63, 1, 1}, {1, 0, 63, 1, 0}, {0, 1, 0, 1, 1}, {1, 1, 0, 1, 0}};
    CZuDTDStruct tcp[4];

    CDNSTypes()
    {
        for (int i = 0; i < 4; ++i) {
            tcp[i].AddMbr(CZuIdentified("Length"), &u16, TRUE, nullptr);
            tcp[i].AddMbr(CZuIdentified("Name"), &names[i], FALSE, nullptr);
        }
    }
};

class CWalk
{
public:
    CWalk(const CDNSTypes& types, int variant, bool overTcp, const CZuBitString& bits)
        : m_name(types.names[variant]), m_root(types.tcp[variant]), m_bits(bits), m_base(overTcp ? 16 : 0)
    {
    }

    int64_t Octets() const { return (static_cast<int64_t>(m_bits.GetLengthInBits()) - m_base) / 8; }

    int U16(int64_t o) const
    {
        if (o < 0 || o + 2 > Octets()) return 0;
        return static_cast<int>(m_bits.GetBits(static_cast<UINT>(m_base + o * 8), 16, 0));
    }

    // The outermost value of a name: over TCP with its length present, so that pointers count
    // after it.
    std::unique_ptr<CZuDV> NewRoot() const
    {
        std::unique_ptr<CZuDV> root(m_root.CreateDV(0, nullptr, -1));
        if (m_base)
            if (auto* length =
                    dynamic_cast<CZuDVInteger*>(ZuAsStructuredDV(root.get())->CreateSubValByName("Length", 0)))
                length->SetVal(Octets());
        return root;
    }

    // Decodes the name at octet o; answers the octet after it, or -1 when it did not decode.
    int64_t Name(int64_t o)
    {
        if (o < 0 || o >= Octets()) return -1;
        std::unique_ptr<CZuDV> root = NewRoot();
        CZuDVStructured* st = ZuAsStructuredDV(root.get());
        if (!st) return -1;
        CZuDV* v = st->CreateSubValByName("Name", 0);
        if (!v) return -1;
        const int32_t start = static_cast<int32_t>(m_base + o * 8);
        int32_t pos = start;
        try {
            m_name.DecodeValSpecific(v, m_bits, pos, kPreserve);
        } catch (const CException&) {
            return -1;
        }
        CString shown;
        v->FormatVal(shown, 0);
        (void)CDNSDomainNameValBase::GetNameText(ZuAsArrayDV(v));
        try {
            CZuBitString again;
            m_bits.ExtractBits(0, again, static_cast<UINT>(start));
            m_name.EncodeValSpecific(v, again, kPreserve);
            // A root-terminated name reads back the same from what was written (labels of the
            // reserved kinds 01 and 10 are skipped on reading, so the octets may differ).
            if (m_name.rootTerminated) {
                std::unique_ptr<CZuDV> back = NewRoot();
                CZuDV* w = ZuAsStructuredDV(back.get())->CreateSubValByName("Name", 0);
                int32_t at = start;
                m_name.DecodeValSpecific(w, again, at, kPreserve);
                if (at != static_cast<int32_t>(again.GetLengthInBits())) std::abort();
                if (CDNSDomainNameValBase::GetNameText(ZuAsArrayDV(w)) !=
                    CDNSDomainNameValBase::GetNameText(ZuAsArrayDV(v)))
                    std::abort();
            }
        } catch (const CException&) {
        }
        return pos > start ? (pos - m_base) / 8 : -1;
    }

    void Walk()
    {
        int64_t o = 12;
        const int questions = U16(4);
        const int records = U16(6) + U16(8) + U16(10);
        // At most one name per octet of the message: the counts are not trusted.
        for (int i = 0; i < questions && o >= 0 && o < Octets(); ++i) {
            o = Name(o);
            if (o >= 0) o += 4;
        }
        for (int i = 0; i < records && o >= 0 && o < Octets(); ++i) {
            o = Name(o);
            if (o < 0) break;
            const int type = U16(o), rdlen = U16(o + 8);
            const int64_t r = o + 10;
            switch (type) {
            case 2:
            case 5:
            case 12: Name(r); break;
            case 15: Name(r + 2); break;
            case 6:
                if (const int64_t next = Name(r); next >= 0) Name(next);
                break;
            default: break;
            }
            o = r + rdlen;
        }
    }

private:
    const CDNSDomainName& m_name;
    const CZuDTDStruct& m_root;
    const CZuBitString& m_bits;
    int32_t m_base;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static const CDNSTypes s_types;
    CZuBitString bits;
    for (size_t i = 1; i < size; ++i)
        bits.AppendBits(data[i], 8, 0);
    CWalk walk(s_types, (data[0] >> 1) & 3, (data[0] & 1) != 0, bits);
    walk.Walk();
    return 0;
}
