// Steps and values made from Output rows for a copy or a drag: a delay row gives a Sleep of its
// milliseconds and the row's text, a sent row a Send of the whole packet or of its first value,
// several rows a count of steps and a sequence, every block read back by value; the
// serialization flags are as they were afterwards.
#include "ui/panes/model/LogSteps.h"
#include "LogPaneFixture.h"

#include "flowchart/sequence/SequenceArchive.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/persist/ValueRecords.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"

#include <gtest/gtest.h>

namespace {

using panestest::CHeadlessPane;
using panestest::CLayerRegistry;
using panestest::Event;

std::vector<std::unique_ptr<CZuMSAction>> ReadSteps(const std::vector<BYTE>& bytes, size_t count)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    CZuMSObjectArchive reader;
    size_t n = 1;
    if (count > 1) n = static_cast<size_t>(ar.ReadCount());
    std::vector<std::unique_ptr<CZuMSAction>> steps;
    for (size_t i = 0; i < n; ++i)
        steps.push_back(reader.ReadAction(ar));
    return steps;
}

class LogSteps : public ::testing::Test
{
protected:
    CZuLogCopyData Copy(const std::vector<HTREEITEM>& rows)
    {
        return ZuMakeLogCopyData(pane.tree, rows, false, [this](HTREEITEM r) { return pane.tree.GetCopyText(r); });
    }
    CZuObjectPDUTree* Packet()
    {
        auto* tree = new CZuObjectPDUTree(TRUE, layers.Value(layers.eth, 1));
        trees.emplace_back(tree);
        tree->InsertChild(new CZuPDUNode(layers.Value(layers.ipv4, 2)));
        return tree;
    }
    CLayerRegistry layers;
    CHeadlessPane pane;
    std::vector<std::unique_ptr<CZuObjectPDUTree>> trees;
};

TEST_F(LogSteps, ADelayRowGivesASleepOfItsMillisecondsAndItsText)
{
    pane.core.AppendEvent(Event(3, "Delay 250 ms", 250));
    const DWORD flags = ZuGetSerializeFlags();
    const CZuLogCopyData data = Copy(pane.TopRows());
    EXPECT_EQ(ZuGetSerializeFlags(), flags);
    EXPECT_EQ(data.text, pane.tree.GetCopyText(pane.TopRows()[0]));
    auto steps = ReadSteps(data.actions, 1);
    auto* sleep = dynamic_cast<CZuMSActionSleep*>(steps[0].get());
    ASSERT_NE(sleep, nullptr);
    EXPECT_EQ(sleep->m_Time, 250);
    // The sequence in the form the clipboard import reads: the class record, then the steps.
    CZuMS sequence;
    ASSERT_NE(ZuReadObjectBlock(data.sequence.data(), data.sequence.size(), RUNTIME_CLASS(CZuMS), &sequence), nullptr);
    ASSERT_EQ(sequence.GetCount(), 1);
    EXPECT_NE(dynamic_cast<CZuMSActionSleep*>(sequence.GetAt(0)), nullptr);
    // No value and no octets on a delay row.
    EXPECT_TRUE(data.value.empty());
    EXPECT_TRUE(data.binary.empty());
}

TEST_F(LogSteps, ASentRowGivesTheWholePacketOrItsFirstValueAndTheValue)
{
    for (int64_t whole : {1, 0}) {
        pane.core.Clear();
        CZuLogEvent ev = Event(0, "Sent Eth.Frame");
        ev.m_nValue2 = reinterpret_cast<int64_t>(static_cast<CZuPDUNode*>(Packet()));
        ev.m_nValue3 = whole;
        pane.core.AppendEvent(ev);
        const CZuLogCopyData data = Copy(pane.TopRows());
        auto steps = ReadSteps(data.actions, 1);
        auto* send = dynamic_cast<CZuMSActionSend*>(steps[0].get());
        ASSERT_NE(send, nullptr) << whole;
        EXPECT_EQ(send->m_PDUTree.GetChildCount(), whole ? 1 : 0);
        ASSERT_NE(send->m_PDUTree.GetValue(), nullptr);
        EXPECT_EQ(send->m_PDUTree.GetValue()->GetDTD(), &layers.eth);
        // The packet's first value, by value.
        CZuObjectDV value;
        ZuLoadFromBytes(value, data.value.data(), data.value.size());
        std::unique_ptr<CZuDV> loaded = value.TakeLoaded();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetDTD(), &layers.eth);
    }
}

TEST_F(LogSteps, SeveralRowsGiveTheirStepsAndTheirTextLines)
{
    pane.core.AppendEvent(Event(3, "Delay 5 ms", 5));
    pane.core.AppendEvent(Event(16, "a message"));
    pane.core.AppendEvent(Event(4, "Delay 7 ms", 7));
    const std::vector<HTREEITEM> rows = pane.TopRows();
    const CZuLogCopyData data = Copy(rows);
    EXPECT_EQ(data.text, pane.tree.GetCopyText(rows[0]) + "\r\n" + pane.tree.GetCopyText(rows[1]) + "\r\n" +
                             pane.tree.GetCopyText(rows[2]) + "\r\n");
    auto steps = ReadSteps(data.actions, 2);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(dynamic_cast<CZuMSActionSleep*>(steps[1].get())->m_Time, 7);
    // The sequence in the form the clipboard import reads: the class record, then the steps.
    CZuMS sequence;
    ASSERT_NE(ZuReadObjectBlock(data.sequence.data(), data.sequence.size(), RUNTIME_CLASS(CZuMS), &sequence), nullptr);
    EXPECT_EQ(sequence.GetCount(), 2);
    // A message row alone makes no step.
    EXPECT_TRUE(Copy({rows[1]}).actions.empty());
}

} // namespace
