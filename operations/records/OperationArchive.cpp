#include "operations/records/OperationArchive.h"

#include "engine/settings/NativeDTReg.h"
#include "foundation/sync/OnceGuard.h"
#include "foundation/text/StringHelpers.h"
#include "operations/records/OperationText.h"
#include "operations/records/RecordArchive.h"
#include "platform/Archive.h"

#include <utility>
#include <vector>

namespace {

constexpr BYTE kOpVersion = 14;
constexpr BYTE kListVersion = 3;

using CPairs = std::vector<std::pair<CString, CString>>;

// The renaming tables of older setting names, built once per process.
struct CUpgradeTables
{
    CString verbosity, arguments, sendCheck, compact;
    // Settings this system's tree does not define: their new texts are empty, so an upgrade
    // deletes the old names.
    CString berIndefinite, berOmitDefaults, softStopIrreversible, softStopCause;
    CPairs a, b, c, d, e, f, g;
};

CString Plain(const CZuValPath& path)
{
    return path.ToStr();
}
CString Script(const CZuValPath& path)
{
    return path.ToScriptIds().ToStr();
}

CUpgradeTables BuildTables()
{
    CUpgradeTables t;
    CZuEngine::CNativeDTRegSample* reg = GetNativeDTRegSample();
    t.verbosity = Plain(reg->GetValuePath(0));
    t.arguments = Plain(reg->GetValuePath(1));
    t.sendCheck = Plain(reg->GetValuePath(2));
    t.compact = Plain(reg->GetValuePath(4));
    t.berIndefinite = Plain(reg->GetValuePath(5));
    t.berOmitDefaults = Plain(reg->GetValuePath(6));
    t.softStopIrreversible = Plain(reg->GetValuePath(7));
    t.softStopCause = Plain(reg->GetValuePath(8));

    const CString kasme = Script(CZuValPath("Settings", "SendSide", "Encoding Context", "LTE NAS", "Kasme"));
    const CString smbKey = Script(CZuValPath("Settings", "SendSide", "Encoding Context", "SMB", "MAC Key"));
    const CString smbSeq = Script(CZuValPath("Settings", "SendSide", "Encoding Context", "SMB", "MAC Sequence Number"));

    t.a = {{Script(CZuValPath("Check constraints")), t.sendCheck},
           {CString("Verbosity"), t.verbosity},
           {CString("Arguments(0)"), t.arguments + "(0)"},
           {Script(CZuValPath("Soft Stop invocation cause")), t.softStopCause}};
    t.b = {{t.arguments + "(0)", t.arguments + "[0]"}};

    // Old names of the single "sending" branch, as plain paths (table C) and in script form (D).
    const auto sending = [](auto... rest) { return CZuValPath("Settings", "sending", rest...); };
    const CZuValPath oldCheck = sending("Check constraints");
    const CZuValPath oldIndefinite = sending("Sender options", "ASN.1", "BER", "Indefinite form");
    const CZuValPath oldOmit = sending("Sender options", "ASN.1", "BER", "Omit DEFAULTs");
    const CZuValPath oldCompact = sending("Sender options", "Text-based", "Compact form");
    const CZuValPath oldKasme = sending("LTE NAS Kasme");
    const CZuValPath oldSmbKey = sending("SMB MAC Key");
    const CZuValPath oldSmbSeq = sending("SMB MAC Sequence Number");
    const CZuValPath oldCause("Results", "Soft Stop invocation cause");
    t.c = {{Plain(oldCheck), t.sendCheck},
           {Plain(oldIndefinite), t.berIndefinite},
           {Plain(oldOmit), t.berOmitDefaults},
           {Plain(oldCompact), t.compact},
           {Plain(oldKasme), kasme},
           {Plain(oldSmbKey), smbKey},
           {Plain(oldSmbSeq), smbSeq},
           {Plain(oldCause), t.softStopCause}};
    t.d = {{Script(CZuValPath("Settings", "Logging", "Verbosity")), t.verbosity},
           {Script(CZuValPath("Settings", "Arguments")), t.arguments},
           {Script(oldCheck), t.sendCheck},
           {Script(oldIndefinite), t.berIndefinite},
           {Script(oldOmit), t.berOmitDefaults},
           {Script(oldCompact), t.compact},
           {Script(oldKasme), kasme},
           {Script(oldSmbKey), smbKey},
           {Script(oldSmbSeq), smbSeq},
           {Script(CZuValPath("Settings", "Soft Stop irreversible")), t.softStopIrreversible},
           {Script(oldCause), t.softStopCause}};
    t.e = {{Script(CZuValPath("Settings", "SendSide", "CIFS MAC Key")), smbKey},
           {Script(CZuValPath("Settings", "SendSide", "CIFS MAC Sequence Number")), smbSeq}};
    t.f = {{Script(CZuValPath("Settings", "SendSide", "SMB MAC Key")), smbKey},
           {Script(CZuValPath("Settings", "SendSide", "SMB MAC Sequence Number")), smbSeq}};
    t.g = {{Script(CZuValPath("Settings", "SendSide", "LTE NAS Kasme")), kasme}};
    return t;
}

const CUpgradeTables& Tables()
{
    static CZuOnceFlag s_once;
    static CUpgradeTables s_tables;
    CZuOnceGuard guard(s_once);
    if (!guard.IsDone()) s_tables = BuildTables();
    return s_tables;
}

// Every pair of the table, in order, over X, Y and each argument.
void Apply(CZuEngineRecords::CUDVarOp& op, const CPairs& table, BOOL caseSensitive)
{
    const auto replaceIn = [&](CString& text) {
        for (const auto& [from, to] : table)
            ZuReplace(text, from.GetString(), to.GetString(), caseSensitive, TRUE);
    };
    replaceIn(op.m_strX);
    replaceIn(op.m_strY);
    for (int32_t i = 0; i < op.m_args.GetSize(); ++i)
        replaceIn(op.m_args[i]);
}

// Old records kept a Print's text in X and the arguments of Print and calls in Y, separated by
// commas.
void SplitOldArguments(CZuEngineRecords::CUDVarOp& op)
{
    op.m_args.RemoveAll();
    const int32_t kind = op.m_nKind;
    if (kind == 3 && !op.m_strX.IsEmpty()) {
        const CString& x = op.m_strX;
        const bool quoted = x.GetLength() >= 2 && x[0] == '"' && x[x.GetLength() - 1] == '"';
        op.m_args.Add(quoted ? x : CString("\"") + x + "\"");
        op.m_strX.Empty();
    }
    if (kind != 3 && kind != 5 && kind != 6) return;
    CArrayEx<CString> pieces;
    CString rest = op.m_strY;
    for (;;) {
        const int comma = rest.Find(',');
        if (comma < 0) break;
        CString piece = rest.Left(comma);
        piece.TrimRight();
        pieces.Add(piece);
        rest = rest.Mid(comma + 1);
        rest.TrimLeft();
    }
    pieces.Add(rest);
    if (kind == 3) {
        for (int32_t i = 0; i < pieces.GetSize(); ++i)
            op.m_args.Add(pieces[i]);
        return;
    }
    op.m_strY = pieces[0];
    for (int32_t i = 1; i < pieces.GetSize(); ++i)
        op.m_args.Add(pieces[i]);
}

} // namespace

void ZuUpgradeUDVarOp(CZuEngineRecords::CUDVarOp& op, BYTE v)
{
    const CUpgradeTables& t = Tables();
    if (v < 4 && op.m_nKind == 6) op.m_nKind = 5;
    if (v < 2) SplitOldArguments(op);
    if (v < 3) Apply(op, t.a, TRUE);
    if (v < 6) {
        if (op.m_nKind == 7 && op.m_strX == t.arguments + "(0)") {
            const CString oldY = op.m_strY;
            op.m_nKind = 14;
            op.m_strX.Empty();
            op.m_strY = (!oldY.IsEmpty() && oldY[0] == '"') ? "Str(" : "Int(";
            op.m_strY += t.arguments + "[0]) == " + oldY;
        }
        Apply(op, t.b, TRUE);
    }
    if (v >= 3 && v <= 8) Apply(op, t.c, FALSE);
    if (v < 10) Apply(op, t.d, FALSE);
    if (v < 11 && op.m_nKind == 6 && op.m_strY.Left(4) == "rtp_") {
        if (op.m_strY.CompareNoCase("rtp_setup_payload") == 0) op.m_strY = "rtp_rx_setup_payload";
        const CZuFunRegistry::CRegisteredFun* fun = GetNativeDTRegSample()->FindFun(op.m_strY.GetString());
        if (fun && !(fun->GetFunFlags() & CZuFunRegistry::funHasRetVal)) op.m_strX.Empty();
    }
    if (v < 12) Apply(op, t.e, FALSE);
    if (v < 13) Apply(op, t.f, FALSE);
    if (v < 14) Apply(op, t.g, FALSE);
}

void ZuSerializeUDVarOp(CArchive& ar, CZuEngineRecords::CUDVarOp& op)
{
    if (ar.IsStoring()) {
        ar << kOpVersion << op.m_strX << op.m_strY;
        ar.WriteCount(static_cast<ULONGLONG>(op.m_args.GetSize()));
        for (int32_t i = 0; i < op.m_args.GetSize(); ++i)
            ar << op.m_args[i];
        ar << op.m_nKind << op.m_bOptions << static_cast<WORD>(op.m_nValue3) << op.m_strPrintFormat;
        return;
    }
    const BYTE v = ZuSerializeVersion(ar, kOpVersion);
    ar >> op.m_strX >> op.m_strY;
    op.m_args.RemoveAll();
    if (v >= 2) {
        const ULONGLONG count = ar.ReadCount();
        ar.EnsureRemaining(count); // each argument text takes at least one byte
        for (ULONGLONG i = 0; i < count; ++i) {
            CString arg;
            ar >> arg;
            op.m_args.Add(arg);
        }
    }
    ar >> op.m_nKind;
    op.m_bOptions = 0;
    if (v >= 5) ar >> op.m_bOptions;
    if (v <= 6) {
        BYTE inColumn = 0;
        ar >> inColumn;
        if (inColumn)
            op.m_bOptions |= CZuEngineRecords::CUDVarOp::optInColumn;
        else
            op.m_bOptions &= static_cast<BYTE>(~CZuEngineRecords::CUDVarOp::optInColumn);
    }
    WORD procedure = 0;
    ar >> procedure;
    op.m_nValue3 = static_cast<int16_t>(procedure);
    op.m_strPrintFormat.Empty();
    if (v >= 8) ar >> op.m_strPrintFormat;
    // The compiled forms are made again on first execution.
    op.m_nValue1 = 0;
    op.m_nValue2 = -1;
    ZuUpgradeUDVarOp(op, v);
}

void ZuSerializeUDVarOps(CArchive& ar, CZuEngineRecords::CUDVarOps& ops)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(ops.GetSize()));
        for (int32_t i = 0; i < ops.GetSize(); ++i)
            ZuSerializeUDVarOp(ar, ops[i]);
        return;
    }
    ops.RemoveAll();
    const ULONGLONG count = ar.ReadCount();
    ar.EnsureRemaining(count); // each operation record takes at least one byte
    for (ULONGLONG i = 0; i < count; ++i) {
        CZuEngineRecords::CUDVarOp op;
        ZuSerializeUDVarOp(ar, op);
        ops.Add(op);
    }
}

void ZuSerializeUDVarOpsVersioned(CArchive& ar, CZuEngineRecords::CUDVarOps& ops)
{
    const BYTE v = ZuSerializeVersion(ar, kListVersion);
    ZuSerializeUDVarOps(ar, ops);
    if (ar.IsStoring()) return;
    if (v <= 1) {
        CString dropped;
        ar >> dropped;
    }
    if (v < 3) ZuAddReceiveSideCheckConstraints(ops);
}
