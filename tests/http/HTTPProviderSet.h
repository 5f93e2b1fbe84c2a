// Test helpers: the provider set with the HTTP family built for one test or benchmark (its
// registry current while it lives), and the IPv4/TCP lower PDUs of one direction of a connection,
// whose addresses and ports find the direction's connection record.
#pragma once

#include "protocols/http/HTTPProvider.h"
#include "protocols/ntp_quic_mime/Builders.h"
#include "stack/provider/ProviderState.h"
#include "transport/net/ValueAccess.h"

#include <memory>

namespace httptest {

struct CHTTPProviderSet
{
    CPr_NWK provider;
    CZuDataTypeRegistry* oldRegistry = nullptr;
    // emulator: the address of the second emulator data interface (the one of "HTTP/2 Service").
    explicit CHTTPProviderSet(const CSockAddr& emulator = CSockAddr())
    {
        for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
            ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallHTTPBuilder();
        provider.Construct(CSockAddr(), emulator, CZuProvider::flagLowerCaseText);
        oldRegistry = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&provider.GetRegistry());
    }
    ~CHTTPProviderSet() { ZuSetCurrentRegistry(oldRegistry); }
    CHTTPProviderSet(const CHTTPProviderSet&) = delete;
    CHTTPProviderSet& operator=(const CHTTPProviderSet&) = delete;
};

// 10.0.0.<from>:<fromPort> to 10.0.0.<to>:<toPort>; the TCP node is the lower PDU.
struct CTCPPath
{
    std::unique_ptr<CZuDV> ip, tcp;
    CZuPDUNode root;
    CZuPDUNode* tcpNode;
    CTCPPath(CPr_HTTP& http, BYTE from, int fromPort, BYTE to, int toPort)
        : ip(http.GetIP().m_pIPv4->FindRegisteredType("Frame")->GetType()->CreateDV(3, nullptr, -1)),
          tcp(http.GetIP().m_pTCP->FindRegisteredType("Frame")->GetType()->CreateDV(3, nullptr, -1)), root(ip.get())
    {
        const BYTE a[] = {10, 0, 0, from}, b[] = {10, 0, 0, to};
        ZuSetMbrOctets(ip.get(), "Source Address", a, 4);
        ZuSetMbrOctets(ip.get(), "Destination Address", b, 4);
        ZuSetMbrInt(tcp.get(), "Source Port", fromPort);
        ZuSetMbrInt(tcp.get(), "Destination Port", toPort);
        tcpNode = new CZuPDUNode(tcp.get());
        root.InsertChild(tcpNode);
    }
    ~CTCPPath()
    {
        root.SetValue(nullptr);
        tcpNode->SetValue(nullptr);
    }
    CTCPPath(const CTCPPath&) = delete;
    CTCPPath& operator=(const CTCPPath&) = delete;
};

} // namespace httptest
