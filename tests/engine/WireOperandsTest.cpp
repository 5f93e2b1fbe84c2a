// Operands against Python: a datagram that Debian's Python sends from 127.0.0.1 arrives through
// the 'TCP/IP Control' transceiver; the length and index queries on its octets, and on a
// character and a bit string made from them, agree with Python's len() and indexing of the same
// bytes. The identifier hash agrees with the Park-Miller step computed by Python.
#include "EngineVarsFixture.h"

#include "engine/queries/Queries.h"
#include "engine/resolve/Resolve.h"
#include "transport/net/ValueAccess.h"

#include "../support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace enginetest;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::vector<int64_t> Numbers(const std::string& line)
{
    std::vector<int64_t> out;
    std::istringstream in(line);
    int64_t n;
    while (in >> n)
        out.push_back(n);
    return out;
}

TEST(WireOperands, QueriesAgreeWithPythonOverReceivedBytes)
{
    ZU_REQUIRE_TOOL(kPython);
    CFakeFormula::Install();
    CTestStack& stack = Stack();
    CZuPCO::CTransceiver::CStateMap states;
    CIPControlTransceiver* ip = stack.ip;
    ASSERT_EQ(OpenLoopbackUDP(ip, states), 1);
    auto next = [&](int ms) { return ZuTestNextReceived(*ip, states, ms); };
    std::unique_ptr<CZuDV> confirm = next(3000);
    ASSERT_TRUE(confirm);
    const int port = ConfirmedUDPPort(confirm.get());
    ASSERT_GT(port, 0);

    // Python draws the bytes, sends them and prints: len, the octets, then len and the bits of
    // the same bytes read as bits (most significant first).
    const char* script = "import os,random,socket,sys\n"
                         "random.seed(int(sys.argv[2]))\n"
                         "b=bytes(random.randrange(256) for _ in range(random.randrange(1,64)))\n"
                         "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                         "s.sendto(b,('127.0.0.1',int(sys.argv[1])))\n"
                         "print(len(b), *[b[i] for i in range(len(b))])\n"
                         "bits=[(b[i//8]>>(7-i%8))&1 for i in range(8*len(b))]\n"
                         "print(len(bits), *bits)\n"
                         "c=b.decode('latin-1')\n"
                         "print(len(c), *[ord(c[i]) for i in range(len(c))])\n";
    for (int seed : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(seed);
        std::string out;
        ASSERT_EQ(ZuTestRunTool("timeout", {"10", kPython, "-c", script, std::to_string(port), std::to_string(seed)},
                                "", out),
                  0);
        std::istringstream lines(out);
        std::string octetLine, bitLine, charLine;
        std::getline(lines, octetLine);
        std::getline(lines, bitLine);
        std::getline(lines, charLine);
        const std::vector<int64_t> octets = Numbers(octetLine), bits = Numbers(bitLine), chars = Numbers(charLine);
        ASSERT_FALSE(octets.empty());
        std::unique_ptr<CZuDV> datum = next(3000);
        ASSERT_TRUE(datum);
        const std::string data = DataOf(datum.get());

        CZuEngine engine;
        engine.SetProvider(stack.provider);
        engine.GetRunVariables().Add(MakeVar("s", ZuMbr(datum.get(), "Data")->GetDTD()));
        engine.GetRunVariables().Add(MakeVar("bits", CZuDTDBitStr::Default(), BitsVal(data)));
        engine.GetRunVariables().Add(MakeVar("c", CZuDTDCharStr::Default(), CharsVal(data)));
        // The received octets themselves: the datum's "Data" member assigned to s.
        engine.GetRunValues().GetValue(0)->Assign(ZuMbr(datum.get(), "Data"));
        ZuEvalContext ctx(&engine, nullptr, nullptr);
        auto eval = [&](const std::string& text) {
            CFormula f;
            EXPECT_TRUE(f.Parse(text.c_str(), nullptr));
            return f.Evaluate(ZuResolveVariableOperand, &ctx);
        };
        EXPECT_EQ(eval("Len(s)").whole, octets[0]);
        for (int64_t i = 0; i < octets[0]; ++i)
            EXPECT_EQ(eval("s[" + std::to_string(i) + "]").whole, octets[i + 1]) << i;
        EXPECT_EQ(eval("Len(bits)").whole, bits[0]);
        for (int64_t i = 0; i < bits[0]; ++i)
            EXPECT_EQ(eval("bits[" + std::to_string(i) + "]").whole, bits[i + 1]) << i;
        EXPECT_EQ(eval("Len(c)").whole, chars[0]);
        for (int64_t i = 0; i < chars[0]; ++i) {
            const CFormula::Value v = eval("c[" + std::to_string(i) + "]");
            ASSERT_EQ(v.text.GetLength(), 1);
            EXPECT_EQ(static_cast<unsigned char>(v.text[0]), chars[i + 1]) << i;
        }
        // One past the end is the value's error.
        EXPECT_THROW(eval("s[" + std::to_string(octets[0]) + "]"), COleException);
    }
    ip->Off(states, nullptr);
}

TEST(WireOperands, TidHashAgreesWithPython)
{
    ZU_REQUIRE_TOOL(kPython);
    const char* script = "import random\n"
                         "random.seed(7)\n"
                         "for _ in range(2000):\n"
                         "    w=[random.getrandbits(32) for _ in range(4)]\n"
                         "    s=(w[0]+w[1]+w[2])&0xffffffff\n"
                         "    s=s-(1<<32) if s>=1<<31 else s\n"
                         "    q=int(s/127773); r=s-q*127773\n"
                         "    h=16807*r-2836*q\n"
                         "    h=h+2147483647 if h<0 else h\n"
                         "    print(*w, h)\n";
    std::string out;
    ASSERT_EQ(ZuTestRunTool("timeout", {"10", kPython, "-c", script}, "", out), 0);
    std::istringstream lines(out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        const std::vector<int64_t> n = Numbers(line);
        ASSERT_EQ(n.size(), 5u);
        GUID id;
        const uint32_t words[4] = {static_cast<uint32_t>(n[0]), static_cast<uint32_t>(n[1]),
                                   static_cast<uint32_t>(n[2]), static_cast<uint32_t>(n[3])};
        std::memcpy(&id, words, sizeof id);
        EXPECT_EQ(ZuHashTID(id), static_cast<uint32_t>(n[4])) << line;
        ++count;
    }
    EXPECT_EQ(count, 2000);
}

} // namespace
