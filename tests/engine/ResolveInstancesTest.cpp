// Identifiers resolved per instance: per-instance variables have a value in each instance, a
// global variable one value for the run; trailing indexes after vectors; the handle cache.
#include "EngineVarsFixture.h"

#include "engine/automation/UDVarVals.h"
#include "engine/resolve/Resolve.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace enginetest;

namespace {

std::map<const CZuEngine::CSDLProcessState*, std::unique_ptr<CZuEngine::CUDVarVals>> g_values;
const CZuSDLCompiledDefs* g_defs = nullptr;

CZuEngine::CUDVarVals* ValuesOf(CZuEngine*, CZuEngine::CSDLProcessState* instance)
{
    if (!instance) return nullptr;
    auto& slot = g_values[instance];
    if (!slot) slot = std::make_unique<CZuEngine::CUDVarVals>(g_defs);
    return slot.get();
}

class ResolveInstancesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFakeFormula::Install();
        m_defs.vars.Add(MakeVar("p", CZuDTDInteger::Default(), IntVal(1)));
        m_defs.vars.Add(MakeVar("g", CZuDTDInteger::Default(), IntVal(2), CZuEngine::CUDVar::flagGlobal));
        m_defs.vars.Add(MakeVar("o", CZuDTDOctetStr::Default(), OctetsVal("abcd")));
        m_engine.GetGlobalVars().Add(m_defs.vars.GetAt(1));
        g_defs = &m_defs;
        CZuEngine::SetInstanceValuesHook(ValuesOf);
    }
    void TearDown() override
    {
        CZuEngine::SetInstanceValuesHook(nullptr);
        g_values.clear();
    }
    CZuDV* Resolve(CZuEngine::CSDLProcessState* instance, const char* name, int32_t* handle = nullptr)
    {
        return m_engine.ResolveIdentifier(&m_defs, ZuGetInstanceValues(&m_engine, instance), name, handle, nullptr,
                                          nullptr);
    }

    CZuSDLCompiledDefs m_defs;
    CZuEngine m_engine;
    CZuEngine::CSDLProcessState m_a, m_b;
};

TEST_F(ResolveInstancesTest, PerInstanceAndGlobalValues)
{
    CZuDV* pa = Resolve(&m_a, "p");
    CZuDV* pb = Resolve(&m_b, "P");
    ASSERT_TRUE(pa && pb);
    EXPECT_NE(pa, pb);
    ZuAsIntegerDV(pa)->SetVal(10);
    EXPECT_EQ(ZuAsIntegerDV(pb)->GetVal(), 1);

    int32_t handle = -1;
    CZuDV* ga = Resolve(&m_a, "g", &handle);
    EXPECT_GE(handle, 1000000000);
    CZuDV* gb = Resolve(&m_b, "g", &handle); // the cached handle serves every instance
    EXPECT_EQ(ga, gb);
    ZuAsIntegerDV(ga)->SetVal(20);
    EXPECT_EQ(ZuAsIntegerDV(gb)->GetVal(), 20);

    handle = -1;
    EXPECT_EQ(Resolve(&m_a, "nosuch", &handle), nullptr);
    EXPECT_EQ(handle, -1);
    CString error;
    EXPECT_EQ(m_engine.ResolveIdentifier(&m_defs, nullptr, "nosuch", nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, CString("unknown variable 'nosuch'"));
    handle = -1;
    EXPECT_NE(Resolve(&m_a, "GeTtImE", &handle), nullptr);
    EXPECT_EQ(handle, -4);
}

TEST_F(ResolveInstancesTest, TrailingIndexAfterAVector)
{
    CZuDV* o = Resolve(&m_a, "o");
    CArrayEx<CString> path;
    path.Add("3");
    int32_t index = -1;
    EXPECT_EQ(CZuEngine::ResolveValueFieldPath(o, path, &index, false), o);
    EXPECT_EQ(index, 3);
    index = 5; // an index already given is not replaced
    EXPECT_EQ(CZuEngine::ResolveValueFieldPath(o, path, &index, false), nullptr);
    EXPECT_EQ(CZuEngine::ResolveValueFieldPath(o, path, nullptr, false), nullptr);

    CZuValPath typePath("3");
    int32_t typeIndex = -1;
    CString error;
    EXPECT_EQ(CZuEngine::ResolveTypeFieldPath(CZuDTDOctetStr::Default(), typePath, &typeIndex, "o", &error),
              CZuDTDOctetStr::Default());
    EXPECT_EQ(typeIndex, 3);
    EXPECT_EQ(typePath.GetSize(), 0);
    CZuValPath intPath("3");
    EXPECT_EQ(CZuEngine::ResolveTypeFieldPath(CZuDTDInteger::Default(), intPath, &typeIndex, "p", &error), nullptr);
    EXPECT_EQ(error, CString("Identifier 'p' does not have fields or can not be used with field path"));
}

TEST_F(ResolveInstancesTest, InstanceVariableOfAMissingInstance)
{
    EXPECT_EQ(m_engine.GetInstanceVariable(&m_defs, 7, "p"), nullptr);
}

} // namespace

namespace {

// Twenty instances send queries with their own IDs to a Python server on loopback that answers
// them in shuffled order; the key of each answer finds the instance that asked, which takes it.
TEST_F(ResolveInstancesTest, KeyedInstancesTakeTheirOwnAnswers)
{
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    CTestStack& stack = Stack();
    m_engine.SetProvider(stack.provider);
    m_defs.vars.Add(MakeVar("id", CZuDTDInteger::Default()));
    m_defs.vars.Add(MakeVar("answer", CZuDTDInteger::Default(), IntVal(0)));
    const char* script = "import socket, random\n"
                         "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                         "s.bind(('127.0.0.1', 0))\n"
                         "print(s.getsockname()[1], flush=True)\n"
                         "s.settimeout(10)\n"
                         "got = []\n"
                         "while len(got) < 20:\n"
                         "    got.append(s.recvfrom(64))\n"
                         "random.seed(7)\n"
                         "random.shuffle(got)\n"
                         "for data, addr in got:\n"
                         "    s.sendto(bytes([2, data[1]]), addr)\n";
    const std::string command = "timeout 20 /usr/bin/python3 -c \"" + std::string(script) + "\"";
    FILE* server = ::popen(command.c_str(), "r");
    ASSERT_TRUE(server);
    int port = 0;
    ASSERT_EQ(std::fscanf(server, "%d", &port), 1);

    const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{5, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    std::vector<CZuEngine::CSDLProcessState> instances(20);
    CZuEngine::CUDVarAsses keys;
    CZuEngine::CUDVarAss key;
    key.m_strVarName = "id";
    key.m_pduType = CZuGnrlzdPDUType(stack.demo, stack.hello);
    key.m_path.AddStep("Value");
    keys.Add(key);
    std::map<uint32_t, CZuEngine::CSDLProcessState*> byKey;
    for (int i = 0; i < 20; ++i) {
        CZuEngine::CUDVarVals* values = ValuesOf(&m_engine, &instances[i]);
        ZuAsIntegerDV(values->GetValueByName("id"))->SetVal(i + 1);
        uint32_t hash = 0;
        ASSERT_EQ(m_engine.ComputeInstanceKey(&m_defs, values, nullptr, nullptr, {}, keys, nullptr, hash), 1);
        byKey[hash] = &instances[i];
        const unsigned char query[2] = {1, static_cast<unsigned char>(i + 1)};
        ASSERT_EQ(::sendto(sock, query, 2, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 2);
    }
    ASSERT_EQ(byKey.size(), 20u);

    CArrayEx<CZuPCO*> pcos;
    pcos.Add(stack.demo);
    CZuEngine::CUDVarAss take;
    take.m_strVarName = "answer";
    take.m_pduType = key.m_pduType;
    take.m_path.AddStep("Value");
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) {
        unsigned char reply[8];
        ASSERT_EQ(::recv(sock, reply, sizeof reply, 0), 2) << "answer " << i;
        order.push_back(reply[1]);
        std::unique_ptr<CZuDV> pdu = stack.hello->CreateDV(0, nullptr, -1);
        ZuSetMbrInt(pdu.get(), "Kind", reply[0]);
        ZuSetMbrInt(pdu.get(), "Value", reply[1]);
        CZuPDUNode tree(pdu.get());
        uint32_t hash = 0;
        ASSERT_EQ(m_engine.ComputeInstanceKey(&m_defs, nullptr, &tree, nullptr, pcos, keys, &m_defs.vars, hash), 1);
        tree.SetValue(nullptr);
        auto found = byKey.find(hash);
        ASSERT_NE(found, byKey.end());
        CZuEngine::CUDVarVals* values = ValuesOf(&m_engine, found->second);
        EXPECT_EQ(m_engine.ApplyVarAss(&m_defs, take, 1, values, pdu.get(), nullptr, nullptr), 1);
    }
    ::close(sock);
    ::pclose(server);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ZuAsIntegerDV(ValuesOf(&m_engine, &instances[i])->GetValueByName("answer"))->GetVal(), i + 1);
    std::vector<int> sent(20);
    for (int i = 0; i < 20; ++i)
        sent[i] = i + 1;
    EXPECT_NE(order, sent); // the server answered out of order
}

} // namespace
