// 'DNS Service' through its transceiver: a "DNS Request" of the registered type resolves as
// getent ahosts resolves the same name, and the "DNS Confirm" comes back as the registered type.
#include "tests/ip/IPTestSupport.h"

#include "transport/net/SocketAddressValues.h"
#include "transport/net/ValueAccess.h"

#include "../support/ExternalTool.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

using namespace iptest;

namespace {

// The addresses that getent lists for the name (IPv4-mapped IPv6 addresses left out).
std::set<std::string> Getent(const char* database, const std::string& name)
{
    std::string out;
    ZuTestRunTool("getent", {database, name}, "", out);
    std::set<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cols(line);
        std::string address;
        cols >> address;
        if (!address.empty() && address.rfind("::ffff:", 0) != 0) found.insert(address);
    }
    return found;
}

} // namespace

TEST(DNSServiceLive, ConfirmAgreesWithGetent)
{
    ZU_REQUIRE_TOOL("getent");
    std::string host;
    ZuTestRunTool("hostname", {}, "", host);
    while (!host.empty() && (host.back() == '\n' || host.back() == ' '))
        host.pop_back();
    CFamily f;
    CZuPCO* pco = f.ip.m_pDNSService;
    ASSERT_EQ(pco->GetTransceivers().GetSize(), 1);
    CZuPCO::CTransceiver* x = pco->GetTransceivers()[0];
    CZuPCO::CTransceiver::CStateMap states;
    ASSERT_EQ(x->On(states, nullptr, 0, nullptr), 1);
    struct CCase
    {
        std::string name;
        int family;
        const char* database;
    };
    std::vector<CCase> cases = {{"localhost", 2, "ahostsv4"}, {"localhost", 23, "ahostsv6"}};
    if (!host.empty()) cases.push_back({host, 2, "ahostsv4"});
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.family));
        std::unique_ptr<CZuDV> req(f.ip.m_pDNSRequest->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1));
        static_cast<CZuDVStructured*>(req.get())->GetOrCreateSubVal(0, ZU_DV_MBR_DEFAULTS);
        ZuAsIntegerDV(ZuMbr(req.get(), "Family"))->SetVal(c.family);
        ZuSetMbrText(req.get(), "Host Name", c.name.c_str());
        ASSERT_EQ(x->TX(states, nullptr, req.get(), nullptr, 0), 1);
        std::unique_ptr<CZuDV> confirm(x->RX(states, 0, 0, nullptr, nullptr));
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->GetDTD(), f.ip.m_pDNSConfirm);
        EXPECT_EQ(std::string(static_cast<const char*>(ZuTextOf(ZuMbr(confirm.get(), "Host Name")))), c.name);
        auto* list = dynamic_cast<CZuDVArray*>(ZuMbr(confirm.get(), "Addresses"));
        ASSERT_NE(list, nullptr);
        std::set<std::string> ours;
        for (int32_t i = 0; i < list->GetSize(); ++i) {
            CSockAddr a;
            ZuSockAddrFromDV(a, list->GetElement(i), 0, false, false);
            ours.insert(static_cast<const char*>(a.ToString()));
        }
        EXPECT_EQ(ours, Getent(c.database, c.name));
    }
    x->Off(states, nullptr);
}
