// The Output pane's rows saved as text: prefixes, continued lines, PDU layers field by field,
// further texts, rows hidden by the filter, and the write errors.
#include "ui/panes/model/SavedLogText.h"
#include "LogPaneFixture.h"
#include "operations/formula/FormulaNode.h"

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>

namespace {

using panestest::CHeadlessPane;
using panestest::CLayerRegistry;
using panestest::Event;

std::string Saved(const CZuLogCore& core)
{
    std::ostringstream out;
    EXPECT_TRUE(ZuWriteLogText(core, out));
    return out.str();
}

class SavedLogText : public ::testing::Test
{
protected:
    // Eth > IPv4 > UDP > NTP; the NTP layer's fields x = 4 and mode = 3.
    CZuObjectPDUTree* Chain()
    {
        auto* tree = new CZuObjectPDUTree(TRUE, layers.Value(layers.eth, 1));
        m_trees.emplace_back(tree);
        CZuPDUNode* node = tree;
        int64_t x = 2;
        for (CZuDTDStruct* t : {&layers.ipv4, &layers.udp, &layers.ntp}) {
            auto* child = new CZuPDUNode(layers.Value(*t, x++));
            node->InsertChild(child);
            node = child;
        }
        CLayerRegistry::SetField(node->GetValue(), 1, layers.u8, 3);
        return tree;
    }
    CLayerRegistry layers;
    CHeadlessPane pane;
    std::vector<std::unique_ptr<CZuObjectPDUTree>> m_trees;
};

TEST_F(SavedLogText, AMessageWithoutPositionHasNoPrefixAndNoLastLineEnd)
{
    EXPECT_EQ(Saved(pane.core), "");
    pane.core.AppendEvent(Event(16, "Compiled.\r\nNo errors"));
    EXPECT_EQ(Saved(pane.core), "\nCompiled.\nNo errors");
}

TEST_F(SavedLogText, PrefixRepeatsTheColumns)
{
    CZuLogEvent ev = Event(5, "Sleep 10 ms");
    ev.m_nSeqNo = 12;
    ev.m_pos.nIdx1 = 2;
    ev.m_pos.coords = CZuSDLCellCoords(0, 2, 3);
    ev.m_strSource = "/tmp/P.qdl";
    EXPECT_EQ(ZuLogPrefix(ev), "00012       [2] [/tmp/P.qdl]   S1:C-04: ");
    // Without instance and cell but with a position: blanks in their place.
    CZuLogEvent plain = Event(16, "x");
    plain.m_bHasPos = 1;
    EXPECT_EQ(ZuLogPrefix(plain), CString(' ', 10) + CString(' ', 9) + ": ");
    // Errors without a place have none.
    CZuLogEvent error = Event(15, "Error: x");
    error.m_bHasPos = 1;
    EXPECT_EQ(ZuLogPrefix(error), "");
}

TEST_F(SavedLogText, TimeCarriesRoundedMicrosecondsIntoSeconds)
{
    struct Case
    {
        uint32_t sec, nsec;
        uint32_t shownSec;
        const char* micros;
    } cases[] = {
        {1000, 999999600, 1001, "000000"},
        {1000, 999999400, 1000, "999999"},
        {1000, 1500, 1000, "000002"},
        {1000, 0, 1000, "000000"},
    };
    for (const Case& c : cases) {
        CZuLogEvent ev = Event(5, "t");
        ev.m_nSeqNo = 1;
        ev.m_nTimeSec = c.sec;
        ev.m_nTimeNsec = c.nsec;
        ev.m_bHasPos = 1;
        time_t t = c.shownSec;
        struct tm local = {};
        localtime_r(&t, &local);
        char clock[16];
        std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
        const std::string expected = std::string("00001 ") + clock + "." + c.micros + " " + std::string(10, ' ');
        EXPECT_EQ(std::string(ZuLogPrefix(ev).GetString()).substr(0, expected.size()), expected) << c.nsec;
    }
}

TEST_F(SavedLogText, AChainIsWrittenInnermostFirstFieldByField)
{
    CZuLogEvent ev = Event(2, "Received NTP.NTP", 0, 1);
    ev.m_nSeqNo = 3;
    ev.m_bHasPos = 1;
    ev.m_nValue4 = reinterpret_cast<int64_t>(Chain());
    ev.m_text.Add(CZuFormatted("Packet analysis"));
    ev.m_text.GetSubItem(0).Add(CZuFormatted("all fields known"));
    pane.core.AppendEvent(ev);
    EXPECT_EQ(Saved(pane.core), "\n00003                    : Received NTP.NTP"
                                "\n\tNTP.NTP = {...}\n\t\tx = 4\n\t\tmode = 3"
                                "\n\tUDP.Datagram = {...}\n\t\tx = 3"
                                "\n\tIP.IPv4 = {...}\n\t\tx = 2"
                                "\n\tEth.Frame = {...}\n\t\tx = 1"
                                "\n\tPacket analysis\n\t\tall fields known");
}

// A tree that is not a chain: each PDU as heading and caption, its notes after its value, its
// children two tabs deeper.
TEST_F(SavedLogText, ATreeIsWrittenWithHeadingsAndNotes)
{
    auto* tree = new CZuObjectPDUTree(TRUE, layers.Value(layers.eth, 1));
    m_trees.emplace_back(tree);
    tree->InsertChild(new CZuPDUNode(layers.Value(layers.ipv4, 2)));
    tree->InsertChild(new CZuPDUNode(layers.Value(layers.ipv4, 3)));
    CZuLogEvent ev = Event(0, "Sent Eth.Frame");
    ev.m_nValue2 = reinterpret_cast<int64_t>(static_cast<CZuPDUNode*>(tree));
    ev.m_errors = CZuTree<CZuFormatted>(CZuFormatted());
    ev.m_errors.GetValue().Add(CZuFormatted("two lines\r\nof note"));
    pane.core.AppendEvent(ev);
    EXPECT_EQ(Saved(pane.core), "\nSent Eth.Frame"
                                "\n\tEth.Frame\n\t\tEth.Frame = {...}"
                                "\n\t\t\ttwo lines\n\t\t\tof note\n\t\t\t--------------------"
                                "\n\t\t\tx = 1"
                                "\n\t\t\tIP.IPv4 (1)\n\t\t\t\tIP.IPv4 = {...}\n\t\t\t\t\tx = 2"
                                "\n\t\t\tIP.IPv4 (2)\n\t\t\t\tIP.IPv4 = {...}\n\t\t\t\t\tx = 3");
}

// A receive's outcome continues the waiting line: one line, the outcome's layers after it; the
// waiting event's further texts come before the outcome's text.
TEST_F(SavedLogText, AnOutcomeContinuesTheWaitingLine)
{
    CZuLogEvent wait = Event(1, "Waiting for NTP.NTP...", -1, 2000);
    wait.m_nSeqNo = 4;
    wait.m_bHasPos = 1;
    CZuLogEvent got = Event(2, " received", 0, 0);
    got.m_nSeqNo = 4;
    got.m_nValue4 = reinterpret_cast<int64_t>(Chain());
    pane.core.AppendEvent(wait);
    pane.core.AppendEvent(got);
    ASSERT_EQ(pane.TopRows().size(), 1u);
    const std::string text = Saved(pane.core);
    EXPECT_EQ(text.substr(0, text.find("\n\tNTP.NTP")), "\n00004                    : Waiting for NTP.NTP... received");

    pane.core.Clear();
    wait.m_text.Add(CZuFormatted("from 127.0.0.1"));
    got.m_nValue4 = -1;
    pane.core.AppendEvent(wait);
    pane.core.AppendEvent(got);
    EXPECT_EQ(Saved(pane.core), "\n00004                    : Waiting for NTP.NTP...\n\tfrom 127.0.0.1 received");
}

// Events of a line with events of another line in between: the continuation lands on the row of
// the line in between, which then carries it; that row is written from the run of same-numbered
// events just before its event only, so the text in between is not written.
TEST_F(SavedLogText, AnInterleavedLineIsWrittenFromItsLastRunOnly)
{
    CZuLogEvent wait = Event(1, "Waiting...", -1, 2000);
    wait.m_nSeqNo = 5;
    wait.m_bHasPos = 1;
    CZuLogEvent other = Event(16, "note");
    other.m_nSeqNo = 6;
    CZuLogEvent got = Event(2, " done", 0, 0);
    got.m_nSeqNo = 5;
    pane.core.AppendEvent(wait);
    pane.core.AppendEvent(other);
    pane.core.AppendEvent(got);
    EXPECT_EQ(Saved(pane.core), "\n00005                    : Waiting... done");
}

TEST_F(SavedLogText, RowsHiddenByTheFilterAreNotWritten)
{
    ZuInstallFormulaFactory();
    pane.core.StartSession(true, "/tmp/f.qdl", true);
    for (int32_t inst = 1; inst <= 3; ++inst) {
        CZuLogEvent ev = Event(5, ZuFormat("of %d", inst).GetString());
        ev.m_nSeqNo = inst;
        ev.m_pos.nIdx1 = inst;
        pane.core.AppendEvent(ev);
    }
    pane.core.ApplyFilter("Instance == 2", true);
    EXPECT_EQ(Saved(pane.core), "\n00002       [2]          : of 2");
    EXPECT_EQ(pane.core.Events().size(), 3u);
}

TEST_F(SavedLogText, FilesAreWrittenAndFailuresNamed)
{
    pane.core.AppendEvent(Event(16, "one"));
    char dir[] = "/tmp/savedlogXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/log.txt";
    CString error;
    ASSERT_TRUE(SaveLogAsText(pane.core, path.c_str(), error)) << error.GetString();
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "\none");
    const std::string missing = std::string(dir) + "/no/such/log.txt";
    EXPECT_FALSE(SaveLogAsText(pane.core, missing.c_str(), error));
    EXPECT_EQ(error, ZuFormat("Error writing file \"%s\"", missing.c_str()));
    // A full disk.
    for (int i = 0; i < 2000; ++i)
        pane.core.AppendEvent(Event(16, std::string(100, 'x').c_str()));
    EXPECT_FALSE(SaveLogAsText(pane.core, "/dev/full", error));
    EXPECT_EQ(error, "Error writing file \"/dev/full\"");
    std::remove(path.c_str());
    rmdir(dir);
}

} // namespace
