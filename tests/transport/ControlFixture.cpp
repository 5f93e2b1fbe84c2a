#include "ControlFixture.h"
#include "TransceiverWait.h"

#include <thread>

namespace {

CZuEventCodeRange Codes(int64_t first, int64_t last)
{
    return CZuEventCodeRange(ZU_RANGE_CLOSED, first, last);
}

} // namespace

void ControlTest::SetUp()
{
    TempFolderTest::SetUp();
    // Transceivers are made once per process and live as long as it; each test gets its own.
    m_ipOwned = std::make_unique<CIPControlTransceiver>();
    m_dnsOwned = std::make_unique<CDNSServiceTransceiver>();
    m_ip = m_ipOwned.get();
    m_dns = m_dnsOwned.get();
    CArrayEx<CZuPCO::CTransceiver*> ipList, dnsList;
    ipList.Add(m_ip);
    dnsList.Add(m_dns);
    m_ctl = m_reg.AddPCO("IP", CZuIdentified("TCP/IP Control"), CZuPCO::flagBottom, Codes(900, 900),
                         CArrayEx<CZuTypeDiscr*>(), CArrayEx<CZuPCO::CTransformer*>(), ipList,
                         CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                         CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
    for (int32_t i = 0; i < ZU_IPCTRL_PRIMITIVE_COUNT; ++i)
        m_reg.RegisterType(CZuIdentified(kZuIPCtrlPrimitiveNames[i]), CZuIPControlTypes::Get().GetPrimitive(i), 0x30,
                           m_ctl);
    m_dnsPco = m_reg.AddPCO("IP", CZuIdentified("DNS Service"), CZuPCO::flagBottom, Codes(901, 901),
                            CArrayEx<CZuTypeDiscr*>(), CArrayEx<CZuPCO::CTransformer*>(), dnsList,
                            CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                            CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
    m_reg.RegisterType(CZuIdentified("DNS Request"), CZuIPControlTypes::Get().GetDNSRequest(), 0x30, m_dnsPco);
    m_reg.RegisterType(CZuIdentified("DNS Confirm"), CZuIPControlTypes::Get().GetDNSConfirm(), 0x30, m_dnsPco);
    ASSERT_EQ(m_ip->GetOwnerPCO(), m_ctl);
    ASSERT_EQ(m_ip->On(m_states, nullptr, 1, &m_interrupt), 1);
    ASSERT_EQ(m_dns->On(m_states, nullptr, 1, &m_interrupt), 1);
}

void ControlTest::TearDown()
{
    m_ip->Off(m_states, nullptr);
    m_dns->Off(m_states, nullptr);
    ZuSetInstanceExecutingHook(nullptr);
    TempFolderTest::TearDown();
}

DVPtr ControlTest::Prim(int32_t position) const
{
    return DVPtr(m_ctl->GetRegisteredType(position)->GetType()->CreateDV(0, nullptr, -1));
}

void ControlTest::Addr(CZuDV* v, const char* member, const char* ip, int port, int family)
{
    CZuDV* a = ZuMakeMbr(v, member);
    ZuSetMbrInt(a, "Family", family);
    if (ip && *ip) {
        CSockAddr s;
        EXPECT_TRUE(s.FromString(ip)) << ip;
        ZuSetMbrOctets(a, "IP Address", s.GetAddrPtr(), static_cast<uint32_t>(s.GetAddrLen()));
    }
    if (port >= 0) ZuSetMbrInt(a, "Port", port);
}

CSockAddr ControlTest::AddrOf(const CZuDV* v, const char* member)
{
    CSockAddr a;
    ZuSockAddrFromDV(a, ZuMbr(v, member), 17, false, false);
    return a;
}

int32_t ControlTest::Send(CZuDV* v, DWORD flags)
{
    return m_ip->TX(m_states, &m_interrupt, v, nullptr, flags);
}

std::string ControlTest::SendError(CZuDV* v)
{
    try {
        Send(v);
    } catch (const CExceptionEx& e) {
        return static_cast<const char*>(e.GetPlainMessage());
    }
    return std::string();
}

DVPtr ControlTest::Next(int ms, DWORD flags)
{
    return ZuTestNextReceived(*m_ip, m_states, ms, flags);
}

DVPtr ControlTest::Expect(int32_t position, int ms)
{
    DVPtr v = Next(ms);
    EXPECT_TRUE(v != nullptr) << "expected " << kZuIPCtrlPrimitiveNames[position];
    if (v) {
        EXPECT_EQ(PositionOf(v.get()), position) << "got " << kZuIPCtrlPrimitiveNames[PositionOf(v.get())]
                                                 << " instead of " << kZuIPCtrlPrimitiveNames[position];
    }
    return v;
}

std::string ControlTest::Data(const CZuDV* v)
{
    const CString t = ZuTextOf(ZuMbr(v, "Data"));
    return std::string(static_cast<const char*>(t), static_cast<size_t>(t.GetLength()));
}

void ControlTest::SetData(CZuDV* v, const std::string& data)
{
    ZuSetMbrOctets(v, "Data", reinterpret_cast<const BYTE*>(data.data()), static_cast<uint32_t>(data.size()));
}

int ControlTest::Connect(int port)
{
    DVPtr connect = Prim(ipcConnectRequest);
    Addr(connect.get(), "Local Address", "127.0.0.1", 0);
    Addr(connect.get(), "Remote Address", "127.0.0.1", port);
    Send(connect.get());
    DVPtr confirm = Expect(ipcConnectConfirm);
    return confirm ? AddrOf(confirm.get(), "Local Address").GetPort() : -1;
}

int ControlTest::OpenUdp(const char* address)
{
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 17);
    Addr(open.get(), "Local Address", address, 0);
    Send(open.get());
    DVPtr confirm = Expect(ipcOpenConfirm);
    return confirm ? AddrOf(confirm.get(), "Local Address").GetPort() : -1;
}

int ControlTest::ListenTcp()
{
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 6);
    Addr(open.get(), "Local Address", "127.0.0.1", 0);
    Send(open.get());
    DVPtr confirm = Expect(ipcOpenConfirm);
    if (!confirm) return -1;
    const int port = AddrOf(confirm.get(), "Local Address").GetPort();
    DVPtr listen = Prim(ipcListenRequest);
    Addr(listen.get(), "Local Address", "127.0.0.1", port);
    Send(listen.get());
    return port;
}
