#include "tests/stack/support/ReassFixture.h"

#include "datatypes/model/DVStrings.h"
#include "stack/provider/ValueCopies.h"

namespace reasstest {

namespace {

void Add(CZuDTDStruct& s, const char* name, CZuDTD& t)
{
    s.AddMbr(CZuIdentified(name), &t, FALSE, nullptr);
}

CZuPCO* NewPCO(CZuDataTypeRegistry& reg, const char* id, const CArrayEx<CZuSegRules>& rules)
{
    return reg.AddPCO("test", CZuIdentified(id), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr, rules, {});
}

std::unique_ptr<CZuPCO::CTransformer> NewTransformer(const CZuPCO* owner, CZuPCO::CTransformer::CLengthCallback cb)
{
    return std::make_unique<CZuPCO::CTransformer>(owner, CZuValPath("data"), nullptr, 0, CArrayEx<CZuValPath>(),
                                                  CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), cb,
                                                  nullptr, nullptr, nullptr, nullptr, CZuBitString(), nullptr);
}

} // namespace

int32_t DnsOverTcpLength(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos)
{
    const int64_t left = static_cast<int64_t>(stream.GetLengthInBits()) - pos;
    if (left < 16) return 0;
    const int64_t need = (2 + static_cast<int64_t>(stream.GetBits(static_cast<UINT>(pos), 16, 0))) * 8;
    if (left < need) return 0;
    pos += static_cast<int32_t>(need);
    return 2;
}

int32_t FiveOctetRecordLength(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos)
{
    const int64_t left = static_cast<int64_t>(stream.GetLengthInBits()) - pos;
    if (left < 40) return 0;
    const int64_t need = (5 + static_cast<int64_t>(stream.GetBits(static_cast<UINT>(pos) + 24, 16, 0))) * 8;
    if (left < need) return 0;
    pos += static_cast<int32_t>(need);
    return 2;
}

CFixture::CFixture(CZuPCO::CTransformer::CLengthCallback tcpCallback, int32_t tcpKind, int32_t tcpUnit)
{
    Add(ipv4, "src", u32);
    Add(ipv4, "dst", u32);
    Add(ipv4, "id", u16);
    Add(ipv4, "proto", u8);
    Add(ipv4, "mf", u1);
    Add(ipv4, "offset", u13);
    Add(ipv4, "data", octets);
    Add(tcpSeg, "sport", u16);
    Add(tcpSeg, "dport", u16);
    Add(tcpSeg, "seq", u32);
    Add(tcpSeg, "data", octets);
    Add(upper, "data", octets);

    CArrayEx<CZuSegRules> ipRules;
    ipRules.Add(CZuSegRules(&ipSegCond, &ipFirstCond, &ipLastCond, CZuValPath("offset"), 1, CZuValPath("src"),
                            CZuValPath("dst"), CZuValPath("proto"), CZuValPath("id"))
                    .SetSeqUnit(64, true));
    ip = NewPCO(reg, "IPv4", ipRules);
    reg.RegisterType(CZuIdentified("Packet"), &ipv4, 0x30, ip);
    CArrayEx<CZuSegRules> tcpRules;
    tcpRules.Add(CZuSegRules(nullptr, nullptr, &tcpLastCond, CZuValPath("seq"), tcpKind, CZuValPath("sport"),
                             CZuValPath("dport"))
                     .SetSeqUnit(tcpUnit));
    tcp = NewPCO(reg, "TCP", tcpRules);
    reg.RegisterType(CZuIdentified("Segment"), &tcpSeg, 0x30, tcp);
    CArrayEx<CZuSegRules> quicRules;
    quicRules.Add(CZuSegRules(&always, nullptr, &always, CZuValPath("seq"), 131, CZuValPath("sport")));
    quicRules.Add(CZuSegRules(nullptr, nullptr, nullptr, CZuValPath(), 0, CZuValPath("sport")));
    quic = NewPCO(reg, "QUIC", quicRules);
    ipUpper = NewPCO(reg, "Upper", {});
    app = NewPCO(reg, "App", {});
    reg.RegisterType(CZuIdentified("Message"), &upper, 0x30, app);
    ipToUpper = NewTransformer(ip, nullptr);
    reg.AttachTransformer(ipUpper, ipToUpper.get());
    tcpToApp = NewTransformer(tcp, tcpCallback);
    reg.AttachTransformer(app, tcpToApp.get());
    quicToApp = NewTransformer(quic, nullptr);
    reg.AttachTransformer(app, quicToApp.get());
}

std::unique_ptr<CZuDV> CFixture::Fragment(int64_t id, int mf, int64_t offset, const std::string& data, int64_t src,
                                          int64_t dst) const
{
    std::unique_ptr<CZuDV> v = ZuNewDV(&ipv4, 0);
    CZuDVRef r(v.get(), 0);
    r.GetSubValByName("src").SetVal(src);
    r.GetSubValByName("dst").SetVal(dst);
    r.GetSubValByName("id").SetVal(id);
    r.GetSubValByName("proto").SetVal(17);
    r.GetSubValByName("mf").SetVal(mf);
    r.GetSubValByName("offset").SetVal(offset);
    r.GetSubValByName("data").SetBits(CZuBitString(data.data(), static_cast<int>(data.size())));
    return v;
}

std::unique_ptr<CZuDV> CFixture::Segment(int64_t seq, const std::string& data, int64_t sport, int64_t dport) const
{
    std::unique_ptr<CZuDV> v = ZuNewDV(&tcpSeg, 0);
    CZuDVRef r(v.get(), 0);
    r.GetSubValByName("sport").SetVal(sport);
    r.GetSubValByName("dport").SetVal(dport);
    r.GetSubValByName("seq").SetVal(seq);
    r.GetSubValByName("data").SetBits(CZuBitString(data.data(), static_cast<int>(data.size())));
    return v;
}

CZuReassembleOut CFixture::Run(const CZuPCO::CTransformer* t, const CZuDV* lower, int32_t msgNum, CReassResult* result,
                               CZu1MsgReassCache* perMsg, bool live, DWORD flags)
{
    CZuReassembleIn in;
    in.pLower = lower;
    in.dwDecodeFlags = flags;
    in.pRegistry = &reg;
    in.pCache = live ? &cache : nullptr;
    in.nMsgNum = msgNum;
    in.p1MsgCache = perMsg;
    in.pResult = result;
    CZuReassembleOut out;
    t->Reassemble(in, out);
    return out;
}

std::string CFixture::Bytes(const CZuBitString& bits)
{
    std::string s;
    for (UINT i = 0; i < bits.GetLengthInBytes() && i * 8 < bits.GetLengthInBits(); ++i)
        s += static_cast<char>(bits.GetOctetAt(i));
    return s;
}

std::string CFixture::Text(const CZuReassembleOut& out)
{
    std::string s;
    for (const CZuReassembledSDU& sdu : out.sdus) {
        if (!s.empty()) s += "|";
        for (const CZuBitString& p : sdu.parts)
            s += Bytes(p);
    }
    return s;
}

} // namespace reasstest
