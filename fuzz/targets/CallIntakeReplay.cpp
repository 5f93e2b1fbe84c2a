// The call intake over a stored trace read back from arbitrary bytes: the first bytes choose the
// filter mode, the pass, two time-outs and the fields of two filter entries (direction mask, code
// set and mode, lists, anchor, a party pattern of the call filter), the rest is a stream of flat
// message records (frames and call markers with their call data), each followed by a byte of
// what happens around it (an expiry, a new call, a release). A damaged record, marker or entry
// must end in a refused record or an unattached message, never in a crash, a double free or a
// leak.
#include "capture/calls/CallIntake.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct CInput
{
    const uint8_t* p;
    size_t n;
    uint8_t Byte() { return n ? (--n, *p++) : 0; }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
};

void FillEntry(CCallFilterEntry& e, CInput& in)
{
    e.m_Msg.m_DirectionMask = in.Byte() & 3;
    e.m_Msg.m_CodeMode = in.Byte() & 3;
    e.m_Msg.m_Codes.m_bDefault = in.Byte() & 1;
    for (int i = in.Byte() & 3; i > 0; --i) {
        const uint32_t low = in.U16();
        e.m_Msg.m_Codes.AddRange(low, low + in.Byte());
    }
    for (CZuRangeList16* list : {&e.m_Msg.m_Services, &e.m_Msg.m_CallIds, &e.m_Msg.m_Circuits})
        for (int i = in.Byte() & 3; i > 0; --i)
            list->m_values.push_back(in.U16());
    e.m_Msg.m_bAnchor = in.Byte() & 1;
    e.m_Msg.m_AnchorKey = in.U32();
    const int length = in.Byte() & 15;
    std::string pattern;
    for (int i = 0; i < length; ++i)
        pattern += static_cast<char>(in.Byte());
    if (!pattern.empty()) e.m_Call.m_FirstParty = pattern;
    e.m_Call.m_bPatterns = in.Byte() & 1;
    if (in.Byte() & 1) e.m_Call.m_MinDuration = in.Byte();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInput in{data, size};
    CDecodingSettings settings;
    settings.m_FilterMode = static_cast<BYTE>(in.Byte() % 3);
    const bool sequential = in.Byte() & 1;
    settings.m_Limits[8] = in.Byte();
    settings.m_Limits[9] = in.Byte();
    std::vector<CCallFilterEntry> entries = CCallIntake::PassingEntries();
    FillEntry(entries[kMsgFilterFrameEntry], in);
    FillEntry(entries[in.Byte() % kMsgFilterFrameEntry], in);
    CCallIntake intake(settings, entries);
    intake.SetSequentialPass(sequential);
    while (in.n > 0) {
        auto* msg = new stock_msg;
        int64_t used = -1;
        try {
            used = msg->FromFlat(in.p, in.n);
        } catch (const CException&) {
        }
        if (used <= 0) {
            delete msg;
            break;
        }
        in.p += used;
        in.n -= static_cast<size_t>(used);
        const uint8_t op = in.Byte();
        if (op & 1) intake.ExpireCalls(static_cast<uint32_t>(msg->Get32(14)) + (op >> 4), 0);
        if ((op & 6) == 2) intake.NewCall(*msg, op & 8);
        intake.TakeMsg(msg);
        if (op & 0x10) intake.ReleaseMsgs();
    }
    intake.FlushCalls();
    intake.ReleaseMsgs();
    return 0;
}
