// Decoding of 'TCP/IP Control' primitives: the marker octet, the code check, and data in the
// code-13 layout read into another primitive while the text style is lower-case. The primitive
// types here are small stand-ins for the transceiver layer's consistent structures: a 32-bit
// code, then the members, each optional member behind a 32-bit presence word.
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

uint64_t Read32(const CZuBitString& bits, int32_t& pos)
{
    if (pos < 0 || static_cast<int64_t>(bits.GetLengthInBits()) - pos < 32)
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, pos + 32, bits.GetLengthInBits());
    const uint64_t v = bits.GetBits(static_cast<UINT>(pos), 32, 0);
    pos += 32;
    return v;
}

// Octets behind a 32-bit count.
class COctets32 : public CZuDTDOctetStr
{
public:
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD) const override
    {
        const auto* s = dynamic_cast<const CZuDVOctetStr*>(val);
        bits.AppendBits(s->GetLengthInBytes(), 32, 0);
        for (UINT i = 0; i < s->GetLengthInBytes(); ++i)
            bits.AppendBits(s->GetOctetAt(i), 8, 0);
    }
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        const uint64_t n = Read32(bits, pos);
        if (n * 8 > bits.GetLengthInBits() - static_cast<UINT>(pos))
            throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, pos + n * 8, bits.GetLengthInBits());
        static_cast<CZuDVOctetStr*>(val)->SetSize(static_cast<int32_t>(n));
        CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
    }
};

class CConsistentStandIn : public CZuDTDStruct
{
public:
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override
    {
        EncodeMbrs(val, bits, opts);
    }
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        DecodeMbrs(val, bits, pos, opts);
    }

protected:
    void EncodeMbrs(const CZuDV* val, CZuBitString& bits, DWORD opts) const
    {
        auto* s = St(const_cast<CZuDV*>(val));
        for (int32_t i = 0; i < GetMbrCount(); ++i) {
            const CZuDV* m = s->GetSubVal(i);
            if (GetMbr(i).nKind == ZU_MBR_OPTIONAL) bits.AppendBits(m ? 1 : 0, 32, 0);
            if (m) m->EncodeSpecific(bits, opts);
        }
    }
    void DecodeMbrs(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
    {
        auto* s = St(val);
        for (int32_t i = 0; i < GetMbrCount(); ++i) {
            if (GetMbr(i).nKind == ZU_MBR_OPTIONAL) {
                if (static_cast<int64_t>(bits.GetLengthInBits()) - pos < 32 || Read32(bits, pos) == 0) {
                    if (s->GetSubVal(i)) s->DeleteSubVal(i);
                    continue;
                }
            }
            s->GetOrCreateSubVal(i, 0)->DecodeSpecific(bits, pos, opts);
        }
    }
};

class CPrimitiveStandIn : public CConsistentStandIn
{
public:
    explicit CPrimitiveStandIn(uint32_t code) : m_code(code) {}
    // The code and the parameters, as the primitive's own decoding.
    static void CodeAndParams(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts)
    {
        const auto* p = dynamic_cast<const CPrimitiveStandIn*>(dtd);
        int32_t at = pos;
        const uint64_t found = Read32(bits, at);
        if (found != p->m_code) {
            CString text;
            text.Format("%d (must be %d)", static_cast<int32_t>(found), static_cast<int32_t>(p->m_code));
            throw CZuExceptionDV(val, ZuErr::unrecognizedParameters, static_cast<const char*>(text));
        }
        pos = at;
        p->DecodeMbrs(val, bits, pos, opts);
    }
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override
    {
        if (ZuIsLowercaseTextStyle()) bits.AppendBits(0x82, 8, 0);
        bits.AppendBits(m_code, 32, 0);
        EncodeMbrs(val, bits, opts);
    }
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        ZuDecodeIPCtrlPrimitive(this, val, bits, pos, opts, &CodeAndParams);
    }

private:
    uint32_t m_code;
};

struct CPrimitiveTypes
{
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    COctets32 octets;
    CConsistentStandIn address;
    CPrimitiveStandIn code13{13};
    CPrimitiveStandIn dataIndication{14};
    CPrimitiveTypes()
    {
        address.AddMbr(CZuIdentified("Family"), &u32, FALSE, nullptr);
        address.AddMbr(CZuIdentified("IP Address"), &octets, FALSE, nullptr);
        address.AddMbr(CZuIdentified("Port"), &u32, FALSE, nullptr);
        address.AddMbr(CZuIdentified("ScopeID"), &u32, TRUE, nullptr);
        for (CPrimitiveStandIn* p : {&code13, &dataIndication}) {
            p->AddMbr(CZuIdentified("Protocol"), &u32, FALSE, nullptr);
            p->AddMbr(CZuIdentified("Local Address"), &address, FALSE, nullptr);
            p->AddMbr(CZuIdentified("Remote Address"), &address, FALSE, nullptr);
            p->AddMbr(CZuIdentified("Data"), &octets, FALSE, nullptr);
        }
        ZuSetIPCtrlCode13Layout(&code13);
    }
    ~CPrimitiveTypes()
    {
        ZuSetIPCtrlCode13Layout(nullptr);
        ZuSetTextStyle(0);
    }
    CPrimitiveTypes(const CPrimitiveTypes&) = delete;
    CPrimitiveTypes& operator=(const CPrimitiveTypes&) = delete;

    std::unique_ptr<CZuDV> Make(const CZuDTD& type, int64_t protocol, bool scope)
    {
        auto v = NewDV(type);
        SetInt(v.get(), "Protocol", protocol);
        for (const char* side : {"Local Address", "Remote Address"}) {
            CZuDV* a = Sub(v.get(), side);
            SetInt(a, "Family", 2);
            SetOctets(a, "IP Address", {127, 0, 0, 1});
            SetInt(a, "Port", side[0] == 'L' ? 5000 : 53);
            if (scope) SetInt(a, "ScopeID", 7);
        }
        SetOctets(v.get(), "Data", {1, 2, 3});
        return v;
    }
};

// Encoded with the text style clear (no marker), then given a marker octet.
CZuBitString WithMarker(int marker, const CZuDV* v)
{
    CZuBitString bits;
    if (marker >= 0) bits.AppendBits(static_cast<ULONGLONG>(marker), 8, 0);
    bits += Encode(v);
    return bits;
}

TEST(ControlPrimitives, MarkerThenOwnCodeWhateverTheStyle)
{
    for (int style : {0, 1}) {
        CPrimitiveTypes t;
        auto src = t.Make(t.dataIndication, 6, true);
        const CZuBitString bits = WithMarker(0x82, src.get());
        ZuSetTextStyle(style);
        auto v = NewDV(t.dataIndication);
        int32_t pos = 0;
        v->DecodeSpecific(bits, pos, 0);
        EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
        EXPECT_EQ(GetInt(v.get(), "Protocol"), 6);
        EXPECT_EQ(GetInt(Sub(v.get(), "Remote Address"), "ScopeID"), 7);
        // The encoder writes the marker in the lower-case style only.
        EXPECT_EQ(Octets(Encode(src.get()))[0], style ? 0x82 : 0);
    }
}

TEST(ControlPrimitives, Code13LayoutFillsAnotherPrimitiveInLowerCaseStyle)
{
    CPrimitiveTypes t;
    auto layout = t.Make(t.code13, 17, false);
    SetOctets(layout.get(), "Data", {9, 8, 7, 6});
    for (int marker : {0x81, -1}) {
        const CZuBitString bits = WithMarker(marker, layout.get());
        ZuSetTextStyle(1);
        // The value held a scope id before: the layout has none, so it goes.
        auto v = t.Make(t.dataIndication, 6, true);
        int32_t pos = 0;
        v->DecodeSpecific(bits, pos, 0);
        ZuSetTextStyle(0);
        EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
        EXPECT_EQ(GetInt(v.get(), "Protocol"), 17);
        EXPECT_EQ(GetOctets(v.get(), "Data"), (std::vector<int>{9, 8, 7, 6}));
        CZuDV* remote = St(v.get())->GetSubValByName("Remote Address");
        EXPECT_EQ(GetInt(remote, "Port"), 53);
        EXPECT_EQ(GetOctets(remote, "IP Address"), (std::vector<int>{127, 0, 0, 1}));
        EXPECT_EQ(St(remote)->GetSubValByName("ScopeID"), nullptr);
        EXPECT_EQ(GetInt(Sub(v.get(), "Local Address"), "Port"), 5000);
    }
    // With a scope id in the layout, it is copied.
    auto scoped = t.Make(t.code13, 17, true);
    const CZuBitString bits = WithMarker(0x81, scoped.get());
    ZuSetTextStyle(1);
    auto v = NewDV(t.dataIndication);
    int32_t pos = 0;
    v->DecodeSpecific(bits, pos, 0);
    ZuSetTextStyle(0);
    EXPECT_EQ(GetInt(Sub(v.get(), "Remote Address"), "ScopeID"), 7);
}

TEST(ControlPrimitives, WrongCodeFailsBeforeTheParameters)
{
    CPrimitiveTypes t;
    auto layout = t.Make(t.code13, 17, false);
    // Style clear: the code-13 data is no Data Indication.
    const CZuBitString bits = WithMarker(0x81, layout.get());
    auto v = NewDV(t.dataIndication);
    int32_t pos = 0;
    try {
        v->DecodeSpecific(bits, pos, 0);
        FAIL() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 61313);
        EXPECT_NE(e.GetErrorText().Find("13 (must be 14)"), -1) << e.GetErrorText().GetString();
    }
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(St(v.get())->GetSubValByName("Protocol"), nullptr);
    // Style set, but a marker other than 0x81: the own code is checked.
    ZuSetTextStyle(1);
    const CZuBitString other = WithMarker(0x82, layout.get());
    pos = 0;
    EXPECT_THROW(v->DecodeSpecific(other, pos, 0), CExceptionEx);
    ZuSetTextStyle(0);
}

} // namespace
