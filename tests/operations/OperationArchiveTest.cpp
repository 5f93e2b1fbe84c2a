// The operation archive: the current record byte for byte, older records with their upgrades
// (argument layouts, kinds, renamed settings) and the split of the old single constraint-check
// setting in versioned lists.
#include "operations/records/OperationArchive.h"

#include "foundation/errors/ArchiveException.h"
#include "platform/Exceptions.h"

#include "tests/operations/RecordTestSupport.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Op = CZuEngineRecords::CUDVarOp;
using recordtest::CBytes;

// An operation record as a file of the given version wrote it.
struct COld
{
    COld(int v, std::string x_, std::string y_, std::vector<std::string> args_, int32_t kind_, uint8_t flags_ = 0,
         uint8_t inColumn_ = 0, uint16_t procedure_ = 0xFFFF, std::string format_ = "")
        : version(v), x(std::move(x_)), y(std::move(y_)), args(std::move(args_)), kind(kind_), flags(flags_),
          inColumn(inColumn_), procedure(procedure_), format(std::move(format_))
    {
    }
    int version;
    std::string x, y;
    std::vector<std::string> args;
    int32_t kind;
    uint8_t flags;
    uint8_t inColumn;
    uint16_t procedure;
    std::string format;

    CBytes Bytes() const
    {
        CBytes b;
        b.Byte(static_cast<uint8_t>(version)).Str(x).Str(y);
        if (version >= 2) {
            b.Count(static_cast<uint16_t>(args.size()));
            for (const std::string& a : args)
                b.Str(a);
        }
        b.I32(kind);
        if (version >= 5) b.Byte(flags);
        if (version <= 6) b.Byte(inColumn);
        b.Byte(static_cast<uint8_t>(procedure)).Byte(static_cast<uint8_t>(procedure >> 8));
        if (version >= 8) b.Str(format);
        return b;
    }
};

Op Load(const std::vector<uint8_t>& bytes)
{
    Op op;
    zutest::LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeUDVarOp(ar, op); });
    return op;
}

std::vector<std::string> Args(const Op& op)
{
    std::vector<std::string> v;
    for (int32_t i = 0; i < op.m_args.GetSize(); ++i)
        v.emplace_back(op.m_args[i].GetString());
    return v;
}

TEST(OperationArchive, CurrentRecordByteForByteAndBack)
{
    Op op;
    op.m_nKind = 3;
    op.m_strX = "";
    op.m_strY = "n";
    op.m_args.Add(CString("\"a\""));
    op.m_args.Add(CString("n + 1"));
    op.m_bOptions = Op::optToReport | Op::optToWatch;
    op.m_nValue3 = 5;
    op.m_strPrintFormat = "%d";
    const std::vector<BYTE> bytes = zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeUDVarOp(ar, op); });
    const COld expected{14, "", "n", {"\"a\"", "n + 1"}, 3, 0x14, 0, 5, "%d"};
    EXPECT_EQ(zutest::HexOf(bytes), zutest::HexOf(expected.Bytes().b));
    const Op back = Load(bytes);
    EXPECT_EQ(back.m_nKind, 3);
    EXPECT_EQ(back.m_strY, "n");
    EXPECT_EQ(Args(back), (std::vector<std::string>{"\"a\"", "n + 1"}));
    EXPECT_EQ(back.m_bOptions, 0x14);
    EXPECT_EQ(back.m_nValue3, 5);
    EXPECT_EQ(back.m_strPrintFormat, "%d");
}

// A record too new for this reader names the file it was read from.
TEST(OperationArchive, NewerVersionNamesTheFile)
{
    const std::vector<uint8_t> bytes = COld{15, "a", "b", {}, 0}.Bytes().b;
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    ar.m_strFileName = "/tmp/flow.qdl";
    Op op;
    try {
        ZuSerializeUDVarOp(ar, op);
        FAIL() << "no exception";
    } catch (const CZuArchiveException& e) {
        EXPECT_EQ(e.m_cause, 257);
        EXPECT_STREQ(e.GetErrorMessage().GetString(),
                     "\"/tmp/flow.qdl\" file is possibly created with a more recent version of the software.\n"
                     "Please contact manufacturer to receive the upgrade.");
    }
}

TEST(OperationArchive, NewerVersionAndTruncationFail)
{
    try {
        Load(COld{15, "a", "b", {}, 0}.Bytes().b);
        FAIL() << "no exception";
    } catch (const CZuArchiveException& e) {
        EXPECT_EQ(e.m_cause, 257);
    }
    const std::vector<uint8_t> whole = COld{14, "a", "b", {"c"}, 3, 0, 0, 1, "f"}.Bytes().b;
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(Load(cut), CArchiveException) << n;
    }
}

TEST(OperationArchive, FlagsAndTheOldPrintInColumnByte)
{
    struct CCase
    {
        int version;
        uint8_t flags, inColumn, expected;
    };
    const CCase cases[] = {{4, 0, 1, 0x02},    {4, 0, 0, 0x00},    {5, 0x05, 1, 0x07},
                           {6, 0x07, 0, 0x05}, {7, 0x13, 0, 0x13}, {14, 0x02, 0, 0x02}};
    for (const CCase& c : cases) {
        const Op op = Load(COld{c.version, "x", "1", {}, 0, c.flags, c.inColumn}.Bytes().b);
        EXPECT_EQ(op.m_bOptions, c.expected) << c.version;
    }
    Op op;
    op.SetDisabled(1);
    op.SetPrintInColumn(1);
    op.SetReport(1);
    op.SetWatch(1);
    EXPECT_EQ(op.m_bOptions, 0x17);
    op.SetPrintInColumn(0);
    op.SetDisabled(0);
    EXPECT_EQ(op.m_bOptions, 0x14);
    EXPECT_TRUE(op.IsToReport() && op.IsToWatch() && !op.IsInColumn() && !op.IsDisabled());
}

TEST(OperationArchive, OldArgumentLayouts)
{
    // A Print kept its text in X and its arguments in Y.
    Op op = Load(COld{1, "Hello", "a, b", {}, 3}.Bytes().b);
    EXPECT_EQ(op.m_nKind, 3);
    EXPECT_EQ(op.m_strX, "");
    EXPECT_EQ(Args(op), (std::vector<std::string>{"\"Hello\"", "a", "b"}));
    op = Load(COld{0, "\"Hi\"", "x ,y", {}, 3}.Bytes().b);
    EXPECT_EQ(Args(op), (std::vector<std::string>{"\"Hi\"", "x", "y"}));
    op = Load(COld{1, "\"", "", {}, 3}.Bytes().b);
    EXPECT_EQ(Args(op), (std::vector<std::string>{"\"\"\"", ""}));
    // A script call kept its path and arguments in Y.
    op = Load(COld{1, "", "lib/run.qdl, n + 1", {}, 5}.Bytes().b);
    EXPECT_EQ(op.m_strY, "lib/run.qdl");
    EXPECT_EQ(Args(op), (std::vector<std::string>{"n + 1"}));
    // An API call of a version below 4 is a script call.
    op = Load(COld{3, "", "a.qdl", {"1"}, 6}.Bytes().b);
    EXPECT_EQ(op.m_nKind, 5);
    EXPECT_EQ(Args(op), (std::vector<std::string>{"1"}));
    // Other kinds keep their texts; version 2 keeps its argument list.
    op = Load(COld{1, "n", "a, b", {}, 0}.Bytes().b);
    EXPECT_EQ(op.m_strY, "a, b");
    EXPECT_TRUE(Args(op).empty());
    op = Load(COld{2, "", "y", {"p, q"}, 3}.Bytes().b);
    EXPECT_EQ(Args(op), (std::vector<std::string>{"p, q"}));
}

TEST(OperationArchive, RenamedSettingsByVersion)
{
    struct CCase
    {
        int version;
        int32_t kind;
        const char* x;
        const char* y;
        const char* expectedX;
        const char* expectedY;
    };
    const CCase cases[] = {
        // Table A: bare names, case-sensitive, whole words.
        {0, 0, "Check_constraints", "Verbosity + verbosity + Verbosity2", "Settings.SendSide.Check_constraints",
         "Settings.Logging.Verbosity + verbosity + Verbosity2"},
        {2, 0, "n", "Arguments(0)", "n", "Settings.Arguments[0]"},
        {3, 0, "n", "Arguments(0)", "n", "Arguments(0)"},
        // Table B alone.
        {5, 0, "n", "Settings.Arguments(0) + 1", "n", "Settings.Arguments[0] + 1"},
        // Table C: plain paths of the old sending branch, any case.
        {4, 0, "SETTINGS.Sending.Sender options.Text-based.Compact form", "1",
         "Settings.SendSide.Sender_options.Text_based.Compact_form", "1"},
        {8, 0, "Settings.sending.LTE NAS Kasme", "0", "Settings.SendSide.Encoding_Context.LTE_NAS.Kasme", "0"},
        {9, 0, "Settings.sending.LTE NAS Kasme", "0", "Settings.sending.LTE NAS Kasme", "0"},
        // Table D: script forms of the old names, any case; a longer word is not touched.
        {9, 0, "settings.SENDING.check_constraints", "Settings.sending.Check_constraintsX",
         "Settings.SendSide.Check_constraints", "Settings.sending.Check_constraintsX"},
        {9, 0, "Settings.Sending.SMB_MAC_Sequence_Number", "Results.Soft_Stop_invocation_cause",
         "Settings.SendSide.Encoding_Context.SMB.MAC_Sequence_Number", ""},
        {10, 0, "Settings.sending.Check_constraints", "1", "Settings.sending.Check_constraints", "1"},
        // Tables E to G.
        {11, 0, "Settings.SendSide.CIFS_MAC_Key", "1", "Settings.SendSide.Encoding_Context.SMB.MAC_Key", "1"},
        {12, 0, "Settings.SendSide.CIFS_MAC_Key", "1", "Settings.SendSide.CIFS_MAC_Key", "1"},
        {12, 0, "settings.sendside.smb_mac_key", "1", "Settings.SendSide.Encoding_Context.SMB.MAC_Key", "1"},
        {13, 0, "Settings.SendSide.LTE_NAS_Kasme", "1", "Settings.SendSide.Encoding_Context.LTE_NAS.Kasme", "1"},
        {14, 0, "Settings.SendSide.LTE_NAS_Kasme", "1", "Settings.SendSide.LTE_NAS_Kasme", "1"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.x);
        const Op op = Load(COld{c.version, c.x, c.y, {}, c.kind}.Bytes().b);
        EXPECT_EQ(op.m_strX, c.expectedX);
        EXPECT_EQ(op.m_strY, c.expectedY);
    }
    // The arguments are renamed too.
    const Op op = Load(COld{9, "", "x", {"Settings.Logging.VERBOSITY"}, 3}.Bytes().b);
    EXPECT_EQ(Args(op), (std::vector<std::string>{"Settings.Logging.Verbosity"}));
}

TEST(OperationArchive, OldArgumentComparisonBecomesALogicalExpression)
{
    Op op = Load(COld{5, "Settings.Arguments(0)", "\"abc\"", {}, 7}.Bytes().b);
    EXPECT_EQ(op.m_nKind, 14);
    EXPECT_EQ(op.m_strX, "");
    EXPECT_EQ(op.m_strY, "Str(Settings.Arguments[0]) == \"abc\"");
    op = Load(COld{1, "Arguments(0)", "3", {}, 7}.Bytes().b);
    EXPECT_EQ(op.m_nKind, 14);
    EXPECT_EQ(op.m_strY, "Int(Settings.Arguments[0]) == 3");
    op = Load(COld{6, "Settings.Arguments(0)", "3", {}, 7}.Bytes().b);
    EXPECT_EQ(op.m_nKind, 7);
}

TEST(OperationArchive, OldRtpApiName)
{
    Op op = Load(COld{10, "r", "rtp_Setup_Payload", {}, 6}.Bytes().b);
    EXPECT_EQ(op.m_nKind, 6);
    EXPECT_EQ(op.m_strY, "rtp_rx_setup_payload");
    EXPECT_EQ(op.m_strX, "r"); // no such function here: its result variable stays
    op = Load(COld{10, "r", "RTP_setup_payload", {}, 6}.Bytes().b);
    EXPECT_EQ(op.m_strY, "RTP_setup_payload");
    op = Load(COld{11, "r", "rtp_setup_payload", {}, 6}.Bytes().b);
    EXPECT_EQ(op.m_strY, "rtp_setup_payload");
}

std::vector<uint8_t> OldList(int version, const std::vector<COld>& ops)
{
    CBytes b;
    b.Byte(static_cast<uint8_t>(version)).Count(static_cast<uint16_t>(ops.size()));
    for (const COld& o : ops) {
        const CBytes r = o.Bytes();
        b.b.insert(b.b.end(), r.b.begin(), r.b.end());
    }
    if (version <= 1) b.Str("dropped");
    return b.b;
}

CZuEngineRecords::CUDVarOps LoadList(const std::vector<uint8_t>& bytes)
{
    CZuEngineRecords::CUDVarOps ops;
    zutest::LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeUDVarOpsVersioned(ar, ops); });
    return ops;
}

TEST(OperationArchive, VersionedListSplitsTheOldCheckSetting)
{
    const char* send = "Settings.SendSide.Check_constraints";
    const char* receive = "Settings.ReceiveSide.Check_constraints";
    CZuEngineRecords::CUDVarOps ops =
        LoadList(OldList(2, {{14, "n", "1", {}, 0}, {14, "settings.sendside.check_constraints", "0", {}, 0}}));
    ASSERT_EQ(ops.GetSize(), 3);
    EXPECT_EQ(ops[2].m_strX, receive);
    EXPECT_EQ(ops[2].m_strY, "0");
    // Version 0 drops its string and renames the old bare name first.
    ops = LoadList(OldList(0, {{0, "Check_constraints", "1", {}, 0}, {0, "n", "2", {}, 0}}));
    ASSERT_EQ(ops.GetSize(), 3);
    EXPECT_EQ(ops[0].m_strX, send);
    EXPECT_EQ(ops[1].m_strX, receive);
    EXPECT_EQ(ops[2].m_strX, "n");
    // Both present, a current list, or the setting in a comparison: unchanged.
    EXPECT_EQ(LoadList(OldList(1, {{14, send, "1", {}, 0}, {14, receive, "0", {}, 0}})).GetSize(), 2);
    EXPECT_EQ(LoadList(OldList(3, {{14, send, "1", {}, 0}})).GetSize(), 1);
    EXPECT_EQ(LoadList(OldList(2, {{14, send, "1", {}, 7}})).GetSize(), 1);
    try {
        LoadList(OldList(4, {}));
        FAIL() << "no exception";
    } catch (const CZuArchiveException& e) {
        EXPECT_EQ(e.m_cause, 257);
    }
}

TEST(OperationArchive, ListsRoundTrip)
{
    CZuEngineRecords::CUDVarOps ops;
    for (int i = 0; i < 1200; ++i) {
        Op op;
        op.m_nKind = i % 16;
        op.m_strX = CString("v") + std::to_string(i).c_str();
        ops.Add(op);
    }
    const std::vector<BYTE> plain = zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeUDVarOps(ar, ops); });
    CZuEngineRecords::CUDVarOps back;
    zutest::LoadFromBytes(plain, [&](CArchive& ar) { ZuSerializeUDVarOps(ar, back); });
    ASSERT_EQ(back.GetSize(), 1200);
    EXPECT_EQ(back[1199].m_strX, "v1199");
    EXPECT_EQ(back[17].m_nKind, 1);
    const std::vector<BYTE> versioned =
        zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeUDVarOpsVersioned(ar, ops); });
    ASSERT_EQ(versioned.size(), plain.size() + 1);
    EXPECT_EQ(versioned[0], 3);
    // A count far beyond the data fails at the end of the data instead of allocating.
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_THROW(zutest::LoadFromBytes(huge, [&](CArchive& ar) { ZuSerializeUDVarOps(ar, back); }), CArchiveException);
}

} // namespace
