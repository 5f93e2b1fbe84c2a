// The 'TCP/IP Control' and 'DNS Service' PCOs built as the IP-family definitions build them, with
// fresh transceivers, a run's state map and helpers to send primitives and wait for reports.
#pragma once

#include "stack/registry/DataTypeRegistry.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/SocketAddressValues.h"
#include "transport/net/ValueAccess.h"
#include "transport/transceivers/DNSServiceTransceiver.h"
#include "transport/transceivers/IPControlTransceiver.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class CNeverInterrupt : public CZuInterrupter
{
public:
    BOOL CheckInterrupt() override { return FALSE; }
};

using DVPtr = std::unique_ptr<CZuDV>;

class ControlTest : public TempFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new value of the primitive at the position.
    DVPtr Prim(int32_t position) const;
    // Sets an address member: "a.b.c.d" or IPv6 text (empty: family only), port -1 for none.
    static void Addr(CZuDV* v, const char* member, const char* ip, int port, int family = 2);
    static CSockAddr AddrOf(const CZuDV* v, const char* member);
    int32_t Send(CZuDV* v, DWORD flags = 0);
    // The next report (waits up to ms); null when none came.
    DVPtr Next(int ms = 3000, DWORD flags = 0);
    // The next report, which must be of the position.
    DVPtr Expect(int32_t position, int ms = 3000);
    int32_t PositionOf(const CZuDV* v) const { return m_ip->GetPrimitivePosition(v->GetDTD()); }
    CIPSocketPool* Pool() { return m_ip->GetPool(m_states); }
    static std::string Data(const CZuDV* v);
    static void SetData(CZuDV* v, const std::string& data);
    // The text of the error a send raises ("" when none).
    std::string SendError(CZuDV* v);
    // Connects from 127.0.0.1 to 127.0.0.1:port; answers the local port (-1 when not confirmed).
    int Connect(int port);
    // Opens a TCP socket on a free port of 127.0.0.1 and listens on it; answers the port (-1 when
    // the open was not confirmed).
    int ListenTcp();
    // Opens a UDP socket on a free port of the address; answers the port (-1 when the open was not
    // confirmed).
    int OpenUdp(const char* address);

    // The transceivers outlive the registry whose PCOs point to them.
    std::unique_ptr<CIPControlTransceiver> m_ipOwned;
    std::unique_ptr<CDNSServiceTransceiver> m_dnsOwned;
    CZuDataTypeRegistry m_reg;
    CIPControlTransceiver* m_ip = nullptr;
    CDNSServiceTransceiver* m_dns = nullptr;
    CZuPCO* m_ctl = nullptr;
    CZuPCO* m_dnsPco = nullptr;
    CZuPCO::CTransceiver::CStateMap m_states;
    CNeverInterrupt m_interrupt;
};
