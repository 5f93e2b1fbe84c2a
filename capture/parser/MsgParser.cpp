#include "capture/parser/MsgParser.h"

#include "capture/filter/FilterEntries.h"
#include "foundation/text/HexDump.h"
#include "foundation/trace/Trace.h"
#include "protocols/ip/IPFamily.h"
#include "stack/capture/StoredState.h"
#include "stack/provider/DecodePass.h"
#include "stack/provider/Encoco.h"
#include "stack/provider/ValueCopies.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

namespace {

// Capture flags every frame decode carries: markers, short names and the sequencing flag.
constexpr DWORD kBaseDecodeFlags = 0x4140;
// The encoding flags of the stored encoding-context split (the generic form).
constexpr DWORD kSplitEncFlags = 8;

std::atomic<uint64_t> g_nextParserSerial{1};

// This thread's hook data of each parser it decoded for, by the parser's serial.
thread_local std::unordered_map<uint64_t, CIPHookData*> t_threadHookData;

using zu_msg_header::U16;
using zu_msg_header::U32;
using zu_msg_header::U64;

bool HasCodeIn(const stock_msg& msg, uint32_t low, uint32_t high)
{
    bool found = false;
    msg.FindCodeInRange(low, high, found);
    return found;
}

// The socket address of a caught address and port: IPv6 for 16 octets on a message that went
// through IPv6, else IPv4; none for 3 octets or fewer.
CSockAddr CaughtSockAddr(const CZuBitString& address, int32_t port, bool ipv6)
{
    CSockAddr a;
    const UINT length = address.GetLengthInBytes();
    if (length <= 3 || !address.GetData()) return a;
    if (ipv6 && length == 16) {
        a.SetAddress(address.GetData(), ZU_AF_INET6);
    } else {
        BYTE v4[4] = {};
        std::memcpy(v4, address.GetData(), length < 4 ? length : 4);
        a.SetAddress(v4, ZU_AF_INET);
    }
    if (port != -1) a.SetPort(port);
    return a;
}

} // namespace

CTraceDisplaySettings& ZuGetTraceDisplaySettings()
{
    static CTraceDisplaySettings settings;
    return settings;
}

CString SummaryToString(const CString& buffer)
{
    return buffer;
}

CString ZuSummaryColumnText(const CString& buffer)
{
    const CString text = SummaryToString(buffer);
    if (text.IsEmpty()) return "<empty>";
    if (text.GetLength() <= kSummaryTextLimit) return text;
    return text.Left(kSummaryTextLimit) + "...";
}

CMsgParser::CMsgParser(const CPr_IPFamily* family)
    : m_pFamily(family), m_pCache(std::make_unique<CZuReassCache>()), m_nSerial(g_nextParserSerial++)
{
    TakeDumpOptions();
    MakeIntake(std::vector<CCallFilterEntry>());
}

void CMsgParser::TakeDumpOptions()
{
    m_dumpOptions.nSummaryFilterMode = m_settings.m_LayerMode;
    m_dumpOptions.filterNames = m_settings.m_LayerProtocols;
    m_dumpOptions.filterModes = m_settings.m_LayerProtocolMarks;
    m_dumpOptions.dwFlags = m_settings.m_Flags;
}

void CMsgParser::MakeIntake(std::vector<CCallFilterEntry> entries)
{
    m_pIntake = std::make_unique<CCallIntake>(m_settings, std::move(entries));
    m_pIntake->SetSequentialPass(m_bSequential != 0);
    m_pIntake->SetDirectionAware(m_bDirectionAware != 0);
    // Markers are decoded as they are made; a queued message is decoded again from its snapshots.
    m_pIntake->SetDecoder([this](stock_msg& msg, bool sequential) {
        const BYTE kept = m_bSequential;
        m_bSequential = sequential ? 1 : 0;
        DecodeMsg(msg, zu_decode_request::rowsWithFrameTexts, 0);
        m_bSequential = kept;
    });
}

void CMsgParser::ExpireCalls(double timeStamp)
{
    if (timeStamp >= 0 && timeStamp < 4294967296.0) m_pIntake->ExpireCalls(static_cast<uint32_t>(timeStamp), 0);
}

CMsgParser::~CMsgParser()
{
    m_pIntake.reset();
    ReleaseMsgs();
    t_threadHookData.erase(m_nSerial);
}

CCaptureHookOwner* CMsgParser::GetHookOwner()
{
    if (!m_pHookOwner) m_pHookOwner = std::make_unique<CCaptureHookOwner>(m_pFamily);
    return m_pHookOwner.get();
}

void CMsgParser::AddMsg(stock_msg* msg)
{
    if (!msg) return;
    msg->AddRef();
    m_msgs.Add(msg);
}

bool CMsgParser::MakesShownRow(const stock_msg& msg)
{
    const BYTE kind = msg.GetKind();
    if (kind == zu_msg_kind::callMarker) return false;
    return kind != zu_msg_kind::frame || GetHookOwner()->IsEnabled();
}

void CMsgParser::SetKeepsSplits(bool on)
{
    m_bKeepsSplits = on;
    if (!on) m_splits.Clear();
}

void CMsgParser::ReleaseMsgs()
{
    m_splits.Clear();
    for (stock_msg* msg : m_msgs)
        stock_msg::Release(msg);
    m_msgs.RemoveAll();
}

void CMsgParser::Reset(const CTraceDescription& description, const CDecodingSettings* current)
{
    ReleaseMsgs();
    m_bDirectionAware = !description.m_CaptureSource.empty() && (description.m_CaptureSource[0] & 0x3F) == 1 ? 1 : 0;
    m_settings = description.m_Settings;
    // A key-log path read back from a stored trace names a file of whoever made the trace: the
    // user's own current setting is taken instead.
    if (description.m_bFromStoredTrace) m_settings.m_KeyLogFile = current ? current->m_KeyLogFile : CString();
    TakeDumpOptions();
    m_pCache = std::make_unique<CZuReassCache>();
    m_reassSnapshots.Clear();
    m_pEncoco = std::make_unique<CZuEncoco>(0);
    // What the decoders kept of the previous trace's pass goes with it.
    ZuStartDecodePass();
    // The filter entries are the settings' own, unless the description gives its own.
    MakeIntake(description.m_CallFilterEntries.empty() ? ZuCallFilterEntriesOf(m_settings)
                                                       : description.m_CallFilterEntries);
    CCaptureHookOwner* owner = GetHookOwner();
    owner->Disable();
    owner->Configure(m_settings, m_settings.m_IPPortMaps, m_pEncoco.get(), m_bMultiThreaded != 0,
                     description.m_Secrets.empty() ? nullptr : description.m_Secrets.data(),
                     static_cast<uint32_t>(description.m_Secrets.size()));
}

CIPHookData* CMsgParser::GetThreadHookSet(bool& created)
{
    created = false;
    CCaptureHookOwner* owner = GetHookOwner();
    if (!owner->IsMultiThreaded()) return &owner->GetOwnHookData();
    CIPHookData*& slot = t_threadHookData[m_nSerial];
    if (!slot) {
        slot = owner->NewThreadHookData();
        created = true;
    }
    return slot;
}

void CMsgParser::DecodeMsg(stock_msg& msg, int requestKind, DWORD baseFlags, CMsgDecodeOutput* out, void* buffer,
                           CIPHookData** hookDataOut, const CArrayEx<CZuPCO*>* start)
{
    using namespace zu_decode_request;
    if (hookDataOut) *hookDataOut = nullptr;
    if (msg.GetRows()) msg.Rows().clear();
    CString summary, warning;
    const bool makeRows = requestKind != noRows && requestKind != noRowsEither && requestKind != noRowsNoCounts;
    const bool rowsToDump = makeRows && requestKind != rowsWithFrameTexts;
    CViewList* rows = nullptr;
    if (makeRows) rows = &msg.Rows();
    msg.m_ErrorCount = 0;
    msg.m_WarningCount = 0;
    DWORD flags = baseFlags | kBaseDecodeFlags;
    if (ZuGetTraceDisplaySettings().bRelativePositions) flags |= zu_capture::relativePositions;
    if (rowsToDump || (out && out->pOutputs && out->pOutputs->pTextDumps)) flags |= zu_capture::textDumps;
    flags |= m_settings.m_OtherFlags;

    const BYTE kind = msg.GetKind();
    const auto timeRow = [&](view_data& row) {
        row.MakeFrameHeader(U32(msg, zu_msg_header::timeSeconds), U32(msg, zu_msg_header::timeNanoseconds),
                            U64(msg, zu_msg_header::secondTime));
    };
    switch (kind) {
    case zu_msg_kind::text5:
    case zu_msg_kind::text101:
    case zu_msg_kind::text108:
        if (rows) {
            const std::vector<BYTE>& raw = msg.GetRaw();
            const size_t end = std::find(raw.begin(), raw.end(), BYTE{0}) - raw.begin();
            view_data& row = rows->AddEmptyRow();
            timeRow(row);
            row.kind = kind == zu_msg_kind::text5 ? view_data::kindTextMessage5 : view_data::kindTextMessage;
            row.text = CString(reinterpret_cast<const char*>(raw.data()), static_cast<int>(end));
        }
        break;
    case zu_msg_kind::callMarker: break;
    case zu_msg_kind::frame: {
        // A frame that carries codes went through the sequential pass already (a message read back
        // from the trace store): it is decoded again from its own snapshots, the pass's flag
        // cleared around the decode, as a re-decode.
        struct CPassGuard
        {
            BYTE& flag;
            const BYTE kept;
            ~CPassGuard() { flag = kept; }
        } guard{m_bSequential, m_bSequential};
        if (msg.CodeCount() > 0) m_bSequential = 0;
        DecodeFrame(msg, requestKind, flags, rows, rowsToDump, out, buffer, hookDataOut, start, summary, warning);
        break;
    }
    default:
        if (rows)
            rows->NewNode(view_data::kindTextMessage, 0,
                          ZuFormat("ERROR: Unhandled message! TYPE: %d LEN: %d", kind, msg.GetRawLength()));
        msg.AddCode(zu_codes::nothingDecoded);
        if (out && out->pCodes) out->pCodes->assign(1, zu_codes::nothingDecoded);
        break;
    }
    if (!rows) return;
    for (view_data& row : *rows)
        row.dwMessageNumber = static_cast<DWORD>(msg.GetMessageNumber());
    if (rows->empty()) return;
    view_data& first = rows->front();
    CViewDataTexts& c = first.Columns();
    c.dwFrameNumber = U32(msg, zu_msg_header::frameNumber);
    if (first.kind == view_data::kindHeader || first.kind == view_data::kindFrameHeader) {
        const int dataLength = msg.GetRawLength();
        c.texts[CViewDataTexts::colDataLength].Format("%d", dataLength);
        c.texts[CViewDataTexts::colWireLength].Format(
            "%d", msg.m_WireLength == kNoWireLength ? dataLength : static_cast<int>(msg.m_WireLength));
        const char* blank = "   ";
        c.texts[CViewDataTexts::colErrorStatus] = msg.m_ErrorCount > 0 ? "ERR" : blank;
        c.texts[CViewDataTexts::colWarningStatus] = msg.m_WarningCount > 0 ? "WRN" : blank;
        c.texts[CViewDataTexts::colStatus] = msg.m_ErrorCount > 0 ? "ERR" : msg.m_WarningCount > 0 ? "WRN" : blank;
        if (msg.m_SummaryFlag) c.texts[CViewDataTexts::colSummary] = ZuSummaryColumnText(msg.m_Summary);
    }
}

void CMsgParser::DecodeFrame(stock_msg& msg, int requestKind, DWORD flags, CViewList* rows, bool rowsToDump,
                             CMsgDecodeOutput* out, void* buffer, CIPHookData** hookDataOut,
                             const CArrayEx<CZuPCO*>* start, CString& summary, CString& warning)
{
    CCaptureHookOwner* owner = GetHookOwner();
    if (!owner->IsEnabled()) return;
    const bool sequential = m_bSequential != 0;
    const std::vector<BYTE>& raw = msg.GetRaw();
    const int dataLength = static_cast<int>(raw.size());
    const uint32_t wire = msg.m_WireLength;
    const bool wireRecorded = wire != kNoWireLength;
    const int decodeLength =
        wireRecorded && static_cast<int64_t>(wire) < dataLength ? static_cast<int>(wire) : dataLength;
    // Every code unset (-1: all bits set).
    int32_t codes[stock_msg::kCodeCount];
    std::memset(codes, 0xFF, sizeof codes);

    const bool wantsErrors = out && out->pErrors;
    if (wireRecorded && (rows || wantsErrors)) {
        if (static_cast<int64_t>(wire) > dataLength)
            warning.Format("Warning: Packet truncated from %d to %d bytes during capture.", static_cast<int>(wire),
                           dataLength);
        else
            warning.Format("Warning: Excessive data (%d bytes) at the end of the packet.",
                           dataLength - static_cast<int>(wire));
    }
    const bool hasWarning = !warning.IsEmpty();
    if (rows) {
        view_data& header = rows->AddEmptyRow();
        header.MakeFrameHeader(U32(msg, zu_msg_header::timeSeconds), U32(msg, zu_msg_header::timeNanoseconds),
                               U64(msg, zu_msg_header::secondTime));
        header.kind = view_data::kindFrameHeader;
        if (hasWarning) {
            header.flags = view_data::flagError;
            rows->NewNode(view_data::kindError, 0, warning, view_data::flagError);
        }
    }
    CString hexText, charText, bitText;
    const bool frameTexts = rows && requestKind != zu_decode_request::rowsWithDump;
    if (rows)
        ZuHexDump(rows, frameTexts ? &hexText : nullptr, frameTexts ? &charText : nullptr,
                  frameTexts ? &bitText : nullptr, raw.data(), dataLength, true, 0);

    bool created = false;
    CIPHookData* data = GetThreadHookSet(created);
    if (hookDataOut) *hookDataOut = data;
    data->Reset();

    int32_t bitOffset = 0;
    const int linkType = msg.m_LinkType;
    CZuPCO* entry = GetCaptureStartPCO(linkType, raw.data(), decodeLength, m_pFamily, &bitOffset);
    const int32_t octetOffset = bitOffset / 8;
    const CZuBitString bits(raw.data() + octetOffset, decodeLength - octetOffset);

    // The reassembly result and the encoding-context split: filled in the sequential pass, loaded
    // from the message's snapshots in a re-decode (a snapshot that does not read is traced by its
    // loader and leaves the rest unloaded). The split that this parser made in its pass is taken
    // from memory when the parser keeps splits.
    // A message without a reassembly snapshot of its own (count all ones) is reassembled through
    // the cache in a re-decode too.
    const bool useCache = sequential || msg.m_bReassUnset;
    CReassResult reass;
    CZuPCO::CEncocoSplit split;
    // The pass's reassembly keeps the streams that are open: the frame's time moves its clock on,
    // and the states of streams that ended or stayed idle past their bounds go.
    if (sequential)
        m_pCache->AdvanceClock(static_cast<double>(U32(msg, zu_msg_header::timeSeconds)) +
                               static_cast<double>(U32(msg, zu_msg_header::timeNanoseconds)) * 1e-9);
    if (!sequential) {
        if (!useCache && !msg.m_Reass.empty()) ZuLoadReassResult(reass, msg.m_Reass.data(), msg.m_Reass.size(), FALSE);
        if (!m_splits.Restore(msg.GetMessageNumber(), split) && !msg.m_Block2.empty())
            ZuLoadEncocoSplit(split, msg.m_Block2.data(), msg.m_Block2.size(), kSplitEncFlags);
    }

    CCaptureResolveContext ctx;
    ctx.pParser = this;
    ctx.pHookData = data;
    ctx.pDecoderData = buffer;
    ctx.nStoredCode = msg.m_DecoderCode < 0 ? kDecoderCodeNone : msg.m_DecoderCode;
    ctx.timeStamp = static_cast<double>(U32(msg, zu_msg_header::timeSeconds));

    CZuCaptureDecodeIn in;
    in.pHooks = &data->GetHooks(rows != nullptr);
    in.pResolvers = &owner->GetResolvers();
    in.pSelectorContext = &ctx;
    in.pCache = useCache ? m_pCache.get() : nullptr;
    in.pHandle = buffer;
    in.nStream = linkType == 8 ? msg.m_Direction : U16(msg, zu_msg_header::linkWord);
    in.nMsgNum = msg.GetMessageNumber();
    in.pResult = &reass;
    in.pRxContext = sequential ? m_pEncoco.get() : nullptr;
    in.pSplit = &split;
    in.pTargets = start;
    if (m_pFamily) in.pRegistry = const_cast<CZuDataTypeRegistry*>(&m_pFamily->GetRegistry());

    CZuProvider::CDecodedMessage local;
    CZuProvider::CDecodedMessage* record = out && out->pRecord ? out->pRecord : &local;
    int32_t errors = 0, warnings = 0;
    CZuDumpReceivers receivers;
    receivers.pRows = rowsToDump ? rows : nullptr;
    const bool counts = requestKind != zu_decode_request::noRowsNoCounts;
    receivers.pErrorCount = counts ? &errors : nullptr;
    receivers.pWarningCount = counts ? &warnings : nullptr;
    receivers.pEventCodes = codes;
    receivers.nEventCodeCapacity = stock_msg::kCodeCount;
    receivers.pSummary = rows ? &summary : nullptr;
    // The caller's receivers, with an error-line tree of our own when it asks for the error list
    // without one.
    CZuDumpOutputs outputs;
    if (out && out->pOutputs) outputs = *out->pOutputs;
    CZuTree<CArrayEx<CZuProvider::CParseError>> errorTree;
    if (wantsErrors && !outputs.pErrorLines) outputs.pErrorLines = &errorTree;
    receivers.pOutputs = (out && out->pOutputs) || wantsErrors ? &outputs : nullptr;
    CZuProvider::DecodeMessage(nullptr, bits, bitOffset, &m_dumpOptions, flags, nullptr, entry, in, receivers, record);
    msg.m_ErrorCount += errors;
    msg.m_WarningCount += warnings;
    // The codes the decode wrote end at the last one set: the unset ones after it change nothing.
    // Whole runs of unset codes are passed over a run at a time.
    static const int32_t kUnsetRun[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    constexpr int kRun = 16;
    int codeEnd = stock_msg::kCodeCount;
    while (codeEnd >= kRun && std::memcmp(codes + codeEnd - kRun, kUnsetRun, sizeof kUnsetRun) == 0)
        codeEnd -= kRun;
    while (codeEnd > 0 && codes[codeEnd - 1] == -1)
        --codeEnd;

    if (out && out->pCodes) {
        out->pCodes->clear();
        for (int i = 0; i < codeEnd; ++i)
            if (codes[i] != -1) out->pCodes->push_back(codes[i]);
        if (out->pCodes->empty()) out->pCodes->push_back(zu_codes::nothingDecoded);
    }
    if (sequential) {
        if (!msg.AppendCodes(codes, codeEnd)) msg.AddCode(zu_codes::nothingDecoded);
    }
    // Both addresses come from the hook data; a re-decode checks for IPv6 in the stored codes.
    const bool ipv6 =
        msg.FindCode(zu_codes::ipv6) || std::find(codes, codes + codeEnd, zu_codes::ipv6) != codes + codeEnd;
    data->m_srcSockAddr = CaughtSockAddr(data->m_srcAddress, data->m_nSrcPort, ipv6);
    data->m_dstSockAddr = CaughtSockAddr(data->m_dstAddress, data->m_nDstPort, ipv6);
    if (sequential) {
        msg.m_DecoderCode = ctx.nDecoderCode;
        msg.m_Header[zu_msg_header::secondCode] = 255;
        msg.m_Short1 = msg.m_Short2 = -1;
        msg.m_Addr1 = data->m_srcSockAddr;
        msg.m_Addr2 = data->m_dstSockAddr;
        if (HasCodeIn(msg, zu_codes::transactionLow, zu_codes::transactionHigh))
            msg.Set32(zu_msg_header::transactionNumber, static_cast<int32_t>(data->m_dwTransactionNumber));
        m_reassSnapshots.Save(reass, msg.m_Reass);
        ZuSaveEncocoSplit(split, msg.m_Block2, kSplitEncFlags);
        // The decode is done with the split: its values are kept (shared with the messages
        // before where they hold the same).
        if (m_bKeepsSplits) m_splits.Keep(msg.GetMessageNumber(), split);
        m_pIntake->CorrelateCalls(msg, *data);
    } else if (useCache) {
        // The result of the cache becomes the message's snapshot.
        ZuSaveReassResult(reass, msg.m_Reass);
        msg.m_bReassUnset = false;
    }
    if (wantsErrors) {
        // The provider's parse errors, in tree order.
        std::vector<const CZuTree<CArrayEx<CZuProvider::CParseError>>*> stack{outputs.pErrorLines};
        while (!stack.empty()) {
            const auto* n = stack.back();
            stack.pop_back();
            if (!n) continue;
            for (const CZuProvider::CParseError& e : n->GetValue())
                out->pErrors->Add(e);
            for (int64_t i = n->GetChildCount() - 1; i >= 0; --i)
                stack.push_back(n->GetChild(i));
        }
    }
    if (wireRecorded && hasWarning) {
        if (wantsErrors) out->pErrors->Add(CZuProvider::CParseError(warning, 0));
        ++msg.m_WarningCount;
    }
    if (rows) {
        CompleteFirstRow(msg, *rows, summary, data);
        if (frameTexts && !rows->empty()) {
            CViewDataTexts& last = rows->back().Columns();
            last.texts[CViewDataTexts::colHexText] = hexText;
            last.texts[CViewDataTexts::colCharText] = charText;
            last.texts[CViewDataTexts::colBitText] = bitText;
        }
    }
}

void CMsgParser::CompleteFirstRow(stock_msg& msg, CViewList& rows, const CString& summary, const CIPHookData* data)
{
    view_data& first = rows.front();
    CString suffix;
    if (HasCodeIn(msg, zu_codes::sessionFirstLow, zu_codes::sessionFirstHigh) ||
        HasCodeIn(msg, zu_codes::sessionSecondLow, zu_codes::sessionSecondHigh))
        suffix.Format(" [session_id=%d]", static_cast<int>(data->m_dwSessionId));
    else if (HasCodeIn(msg, zu_codes::messageIdLow, zu_codes::messageIdHigh))
        suffix.Format(" (%d)", data->m_nMessageId);
    first.text = summary + suffix;
    msg.m_SummaryLength = first.text.GetLength();
    first.SetAddresses(data->m_srcSockAddr, data->m_dstSockAddr);
    CViewDataTexts& c = first.Columns();
    CString& source = c.texts[CViewDataTexts::colSource];
    CString& destination = c.texts[CViewDataTexts::colDestination];
    if (!source.IsEmpty() || !destination.IsEmpty()) return;
    if (msg.m_LinkType == 8) {
        source = msg.m_Direction ? "controller" : "host";
        destination = msg.m_Direction ? "host" : "controller";
    } else if (!data->m_strSrcName.IsEmpty() || !data->m_strDstName.IsEmpty()) {
        source = data->m_strSrcName;
        destination = data->m_strDstName;
    }
}
