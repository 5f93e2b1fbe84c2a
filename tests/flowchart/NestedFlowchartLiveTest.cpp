// A flowchart that runs another one: the main flowchart's Operations block executes
// r := Execute "child.qdl"; the child, a flowchart file saved next to it, sends a UDP 'Data
// Request' to a Python echo on 127.0.0.1, waits for the answer and stops with 7. The loader finds, loads and compiles
// the child (or takes its saved compiled part), the datagram leaves through the parent's
// transceivers, tcpdump sees exactly the octets the child's Send built, and r holds 7.
#include "../engine/EngineTestStack.h"
#include "../support/ExternalTool.h"
#include "../support/TempFolder.h"
#include "SheetDrawing.h"
#include "StackRegistryFixture.h"
#include "tests/engine/EchoCapture.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/instances/Kernel.h"
#include "engine/nested/NestedRun.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/compiled/FlowchartKernelSeams.h"
#include "flowchart/nested/NestedScriptLoader.h"
#include "foundation/script/VariantConv.h"
#include "platform/File.h"
#include "transport/net/ValueAccess.h"

#include <chrono>
#include <string>
#include <vector>

using zu_sheet_test::Place;

namespace {

using flowtest::Op;
using flowtest::Primitive;
using flowtest::Var;

// A flowchart drawn down the first column of its first sheet, starting at its Idle state.
struct CColumn
{
    CColumn()
    {
        CZuSDLNodeInt* idle = sdl.m_Nodes.m_States.AddNewFresh();
        idle->m_Name = "Idle";
        sdl.m_Nodes.m_StateInfos.AddNew(idle->m_TID);
        sdl.m_Nodes.m_NullStateTID = idle->m_TID;
        Place(sdl, 0, kZuCellState, 1, 1, 0, idle->m_TID);
    }
    void Operations(std::initializer_list<CZuEngine::CUDVarOp> ops)
    {
        CZuSDLNodeOperations* n = sdl.m_Nodes.m_Operations.AddNewFresh();
        for (const auto& op : ops)
            n->m_Action.m_Ops.Add(op);
        Place(sdl, 0, kZuCellOperations, 1, NextRow(), 0, n->m_TID);
    }
    void SendUDP(int localPort, int remotePort, const std::string& data)
    {
        CZuSDLNodeSend* n = sdl.m_Nodes.m_Sends.AddNewFresh();
        n->m_Text = "Data Request to the echo";
        CZuDV* request = Primitive(ipcDataRequest)->CreateDV(0, nullptr, -1).release();
        ZuSetMbrInt(request, "Protocol", 17);
        kerneltest::SetAddr(request, "Local Address", localPort);
        kerneltest::SetAddr(request, "Remote Address", remotePort);
        ZuSetMbrOctets(request, "Data", reinterpret_cast<const BYTE*>(data.data()), static_cast<uint32_t>(data.size()));
        n->m_Action.m_PDUTree.SetValue(request);
        Place(sdl, 0, kZuCellSend, 1, NextRow(), 0, n->m_TID);
    }
    // A Nextstate to a new state below the column, and that state drawn at the top of the
    // given column, waiting for a 'Data Indication' (data := Data) before its operations.
    void WaitForData(int col, std::initializer_list<CZuEngine::CUDVarOp> ops)
    {
        CZuSDLNodeInt* wait = sdl.m_Nodes.m_States.AddNewFresh();
        wait->m_Name = "Wait";
        sdl.m_Nodes.m_StateInfos.AddNew(wait->m_TID);
        Place(sdl, 0, kZuCellState, 1, NextRow(), 1, wait->m_TID);
        Place(sdl, 0, kZuCellState, col, 1, 0, wait->m_TID);
        CZuSDLNodeReceive* r = sdl.m_Nodes.m_Receives.AddNewFresh();
        r->m_Action.m_ExpectedTypes.Add(CZuGnrlzdPDUType(enginetest::Stack().control, Primitive(ipcDataIndication)));
        r->m_Action.m_Assignments.Add(flowtest::Ass("data", Primitive(ipcDataIndication), "Data"));
        Place(sdl, 0, kZuCellReceive, col, 3, 0, r->m_TID);
        CZuSDLNodeOperations* n = sdl.m_Nodes.m_Operations.AddNewFresh();
        for (const auto& op : ops)
            n->m_Action.m_Ops.Add(op);
        Place(sdl, 0, kZuCellOperations, col, 5, 0, n->m_TID);
    }
    int NextRow() { return m_row += 2; }

    CZuSDL sdl;
    int m_row = 1;
};

void Save(const std::string& path, CZuSDL& model)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    CArchive ar(&file, CArchive::store);
    model.Serialize(ar);
    ar.Close();
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

class NestedFlowchartLiveTest : public CStackRegistryTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        CStackRegistryTest::SetUp();
        std::string pattern = "/tmp/zu-nested-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        ZuInstallFlowchartKernelSeams();
        ZuInstallNestedScriptLoader();
    }
    void TearDown() override
    {
        ZuSetNestedScriptLoader(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        CStackRegistryTest::TearDown();
    }
    std::string m_dir;
};

TEST_P(NestedFlowchartLiveTest, TheNestedSendLeavesThroughTheParentsTransceivers)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    ZU_REQUIRE_TOOL("tcpdump");
    ZU_REQUIRE_TOOL("tshark");
    const bool savedCompiled = GetParam();
    kerneltest::CEchoCapture peers("marlowin-nested");
    const std::string payload = savedCompiled ? "nested flowchart, compiled part saved" : "nested flowchart, compiled";

    CZuKernel kernel;
    CZuRunTransceivers set;
    const int localPort = enginetest::OpenKernelUDP(kernel, set);
    ASSERT_NE(localPort, 0);

    std::vector<std::string> events;
    ZuIncludeContext quiet;
    quiet.log = [](void* data, const CZuEngine::CEvent& ev) {
        static_cast<std::vector<std::string>*>(data)->push_back(ev.m_text.GetText().GetString());
    };
    quiet.logData = &events;

    // The child stops with 7 only once the echo's answer reached its Receive block.
    CColumn child;
    child.sdl.m_Nodes.m_UDVars.Add(Var("data", CZuDTDOctetStr::Default()));
    child.SendUDP(localPort, peers.port, payload);
    child.WaitForData(3, {Op(13, "", "7")});
    if (savedCompiled) {
        ASSERT_EQ(CompileFlowchart(child.sdl, quiet, "child.qdl", false, nullptr), 1)
            << (events.empty() ? "" : events[0]);
    }
    Save(m_dir + "/child.qdl", child.sdl);

    CColumn main;
    main.sdl.m_Nodes.m_UDVars.Add(Var("r", CZuDTDInteger::Default()));
    main.Operations({Op(5, "r", "child.qdl")});
    ASSERT_EQ(CompileFlowchart(main.sdl, quiet, "main.qdl", false, nullptr), 1) << (events.empty() ? "" : events[0]);

    // The run ends by itself in seconds; a loaded machine may take several times that.
    struct CSeen
    {
        std::vector<std::string>* events;
        std::chrono::steady_clock::time_point giveUp;
    } seen{&events, std::chrono::steady_clock::now() + std::chrono::seconds(60)};
    CZuEngine::CExecuteArgs args;
    args.model = &main.sdl;
    args.docPath = (m_dir + "/main.qdl").c_str();
    args.transceivers = &set;
    args.verbosity = 2;
    args.context = &seen;
    args.event = [](void* data, const CZuEngine::CEvent& ev) {
        static_cast<CSeen*>(data)->events->push_back(ev.m_text.GetText().GetString());
    };
    args.poll = [](void* data, int32_t, const CZuScriptPos*) {
        return std::chrono::steady_clock::now() > static_cast<CSeen*>(data)->giveUp ? 2 : 0;
    };
    EXPECT_EQ(kernel.Execute(args), 1);
    std::string all;
    for (const std::string& e : events)
        all += e + "\n";
    EXPECT_NE(all.find("Sent Data Request to the echo"), std::string::npos) << all;
    EXPECT_NE(all.find("Received"), std::string::npos) << all;
    EXPECT_EQ(all.find("Error"), std::string::npos) << all;

    int64_t r = -1;
    for (CZuInstance* i = kernel.GetFirstInstance(); i; i = i->m_pNext)
        if (!i->IsNullInstance())
            if (const CZuDVInteger* v = ZuAsIntegerDV(i->m_pVars->GetValueByName("r"))) r = v->GetVal();
    EXPECT_EQ(r, 7) << all;

    enginetest::Stack().ip->Off(set.states, nullptr);
    kernel.SetTransceiverSet(nullptr);
    kernel.SetRunStates(nullptr);
    peers.Wait();

    // The first datagram of the capture is the child's: from the parent's socket to the echo,
    // carrying the octets of the child's Send.
    std::string fields;
    ASSERT_EQ(ZuTestRunTool("tshark",
                            {"-r", peers.capFile, "-T", "fields", "-E", "separator=,", "-e", "udp.srcport", "-e",
                             "udp.dstport", "-e", "data.data"},
                            "", fields),
              0);
    std::string first = fields.substr(0, fields.find('\n'));
    std::erase(first, ':');
    EXPECT_EQ(first, std::to_string(localPort) + "," + std::to_string(peers.port) + "," + Hex(payload)) << fields;
}

// Without peers: the compile step proper builds the child from its file, and its Stop value and
// a variable it sets on the way reach the caller; a child that cannot compile gives -2.
TEST_P(NestedFlowchartLiveTest, TheCompiledChildsStopValueComesBack)
{
    const bool savedCompiled = GetParam();
    std::vector<std::string> events;
    ZuIncludeContext quiet;
    quiet.log = [](void* data, const CZuEngine::CEvent& ev) {
        static_cast<std::vector<std::string>*>(data)->push_back(ev.m_text.GetText().GetString());
    };
    quiet.logData = &events;
    CColumn child;
    child.sdl.m_Nodes.m_UDVars.Add(Var("k", CZuDTDInteger::Default()));
    child.Operations({Op(0, "k", "40"), Op(0, "k", "k + 2")});
    child.Operations({Op(13, "", "k")});
    if (savedCompiled) {
        ASSERT_EQ(CompileFlowchart(child.sdl, quiet, "child.qdl", false, nullptr), 1);
    }
    Save(m_dir + "/child.qdl", child.sdl);
    // A child whose Operations block names a variable it does not define.
    CColumn broken;
    broken.Operations({Op(0, "undefined_variable", "1")});
    Save(m_dir + "/broken.qdl", broken.sdl);

    struct Case
    {
        const char* script;
        int result;
    } cases[] = {{"child.qdl", 42}, {"broken.qdl", -2}};
    for (const Case& c : cases) {
        static std::string s_script;
        static int s_result;
        s_script = c.script;
        s_result = -12345;
        CZuKernel parent;
        parent.SetProvider(enginetest::Stack().provider);
        CZuEngine::CExecuteArgs args;
        args.docPath = (m_dir + "/main.qdl").c_str();
        args.native = [](CZuEngine* engine) {
            VARIANT result;
            VariantInit(&result);
            ZuRunNestedScript(engine, CString(s_script.c_str()), nullptr, 2, {}, nullptr, -1, &result);
            s_result = result.vt == VT_EMPTY ? -9999 : static_cast<int>(ZuVariantToInt(result));
            VariantClear(&result);
        };
        parent.Execute(args);
        EXPECT_EQ(s_result, c.result) << c.script;
    }
}

INSTANTIATE_TEST_SUITE_P(ChildFile, NestedFlowchartLiveTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithSavedCompiledPart")
                                               : std::string("CompiledByTheLoader");
                         });

} // namespace
