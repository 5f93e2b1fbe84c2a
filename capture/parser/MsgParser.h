// The captured-frame decoder: turns the messages of a trace into their protocol codes, socket
// addresses, packet-list rows and decode trees. In the sequential pass over an imported capture
// the reassembly cache and the encoding context (with the TLS keys of every connection) advance
// from message to message, and each message keeps snapshots of both; any single message can
// later be decoded again alone from those snapshots without touching the parser's state.
#pragma once

#include "capture/calls/CallIntake.h"
#include "capture/filter/MsgFilter.h"
#include "capture/parser/KeptSplits.h"
#include "capture/parser/MsgHeader.h"
#include "capture/parser/ReassSnapshot.h"
#include "capture/resolve/CaptureHookOwner.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "decoding_settings/trace/StockMsg.h"
#include "stack/capture/DecodedMessage.h"
#include "stack/provider/Encoco.h"
#include "stack/reassembly/ReassCache.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CZuEncoco;

// Protocol codes that the decoder reads or writes.
namespace zu_codes {
constexpr int32_t nothingDecoded = 261;
constexpr int32_t ipv6 = 284;
constexpr uint32_t sessionFirstLow = 6912, sessionFirstHigh = 6913;
constexpr uint32_t sessionSecondLow = 6947, sessionSecondHigh = 6948;
constexpr uint32_t transactionLow = 10752, transactionHigh = 11007;
constexpr uint32_t messageIdLow = 21760, messageIdHigh = 22015;
} // namespace zu_codes

// Message kinds of a trace.
namespace zu_msg_kind {
constexpr BYTE text5 = 5;
constexpr BYTE frame = 56;
constexpr BYTE callMarker = 100;
constexpr BYTE text101 = 101;
constexpr BYTE text108 = 108;
} // namespace zu_msg_kind

// A recorded wire length of all ones: none recorded (or equal to the captured length).
constexpr uint32_t kNoWireLength = 0xFFFFFFFF;
// The summary buffer text of a row is cut after this many characters.
constexpr int kSummaryTextLimit = 120;

// The global trace display settings the decoder reads.
struct CTraceDisplaySettings
{
    // Positions in the rows relative to their PDU (decode flag 0x10000); off by default.
    bool bRelativePositions = false;
};
CTraceDisplaySettings& ZuGetTraceDisplaySettings();

// What a trace was made with: its decoding settings, the capture-source record and the secrets
// that a pcapng capture carried.
class CTraceDescription
{
public:
    CDecodingSettings m_Settings;
    // The capture-source record; the low 6 bits of its first byte name the source kind (1:
    // direction-aware point-code matching).
    std::vector<BYTE> m_CaptureSource;
    std::vector<pcapng_secrets_entry> m_Secrets;
    // Set for a description read back from a stored trace: its key-log path came from a file and
    // is not followed; the user's current key-log file is used instead.
    bool m_bFromStoredTrace = false;
    // The message and call filter entries of the intake (33), when given apart from the settings;
    // none: the settings' link filters are the entries.
    std::vector<CCallFilterEntry> m_CallFilterEntries;
};

// Request kinds of a decode.
namespace zu_decode_request {
constexpr int noRows = 8;
constexpr int noRowsEither = 11;
// No rows, and no error or warning counts (both stay 0): for a pass that reads neither, as the
// import, which stores the messages without them.
constexpr int noRowsNoCounts = 12;
constexpr int rowsWithDump = 0;
constexpr int rowsWithFrameTexts = 10;
constexpr int everything = -1;
} // namespace zu_decode_request

// What a caller wants of one decode besides the message's own rows; every part may be null.
struct CMsgDecodeOutput
{
    // The decode trees (values, PCOs, event lists ...) of the frame.
    CZuProvider::CDecodedMessage* pRecord = nullptr;
    // The dump's receivers (text dump lines, error lines, value copies ...).
    CZuDumpOutputs* pOutputs = nullptr;
    // The error list: the provider's parse errors and the capture-length warning.
    CArrayEx<CZuProvider::CParseError>* pErrors = nullptr;
    // The protocol codes the decode produced (in a re-decode too, where the message keeps its
    // own list).
    std::vector<int32_t>* pCodes = nullptr;
};

class CMsgParser : public CCaptureParserHost
{
public:
    // Over the IP family (the current provider's when none is given).
    explicit CMsgParser(const CPr_IPFamily* family = nullptr);
    CMsgParser(const CMsgParser&) = delete;
    CMsgParser& operator=(const CMsgParser&) = delete;
    ~CMsgParser() override;

    // Starts over for a trace: releases every message, takes the description's settings,
    // empties the reassembly cache, makes a new encoding context and configures the hook owner
    // (the TLS key log is loaded there). current, when given, is the user's current settings
    // record: a stored trace's key-log path is replaced by its key-log path (by none without it).
    void Reset(const CTraceDescription& description, const CDecodingSettings* current = nullptr);

    CCaptureHookOwner* GetHookOwner() override;
    bool IsSequentialPass() const override { return m_bSequential != 0; }
    void SetSequentialPass(bool on)
    {
        m_bSequential = on ? 1 : 0;
        m_pIntake->SetSequentialPass(on);
    }
    // The open calls of the intake whose time-out has passed at the time stamp (seconds).
    void ExpireCalls(double timeStamp) override;
    // The message intake and call correlation of this trace (made anew by Reset); the sequential
    // pass offers every decoded frame to its correlation.
    CCallIntake& GetIntake() { return *m_pIntake; }

    // This thread's hook data: the owner's own one when the owner is single-threaded, else one
    // per thread made on its first call (created is then set).
    CIPHookData* GetThreadHookSet(bool& created);

    // Decodes one message (request kinds in zu_decode_request); baseFlags are the caller's
    // capture flags. hookData, when given, receives the hook data used; start is the target PCO
    // list handed to the provider as it is (none: no targets).
    //
    // In the sequential pass a frame decodes statefully and keeps its codes, addresses and
    // snapshots; a frame that already went through the pass (one read back from the trace store:
    // it carries its codes) is decoded again from its own snapshots, whatever the pass, so that it
    // neither loses its upper layers nor moves the pass's state. A re-decode of a message whose
    // reassembly count is all ones goes through the reassembly cache and keeps its result.
    void DecodeMsg(stock_msg& msg, int requestKind, DWORD baseFlags, CMsgDecodeOutput* out = nullptr,
                   void* buffer = nullptr, CIPHookData** hookData = nullptr, const CArrayEx<CZuPCO*>* start = nullptr);

    // Whether a decode of the message that makes rows gives it a shown row: every decode with
    // rows shows its first row, and only a call marker, or a frame while the hook owner is not
    // enabled, gets none.
    bool MakesShownRow(const stock_msg& msg);

    // The messages of the trace in order (each holds one count).
    void AddMsg(stock_msg* msg);
    const CArrayEx<stock_msg*>& GetMsgs() const { return m_msgs; }
    void ReleaseMsgs();

    // The message filter and call-relevance rules over this parser's settings.
    bool MatchFilter(const CMsgFilterEntry& entry, const stock_msg& msg, bool skipDetail) const
    {
        return CMsgFilterRules(m_settings).MatchFilter(entry, msg, skipDetail);
    }
    static bool MatchFilterCodes(const CMsgFilterEntry& entry, const stock_msg& msg)
    {
        return CMsgFilterRules::MatchFilterCodes(entry, msg);
    }
    static bool MatchFilterAddresses(const CMsgFilterEntry& entry, const stock_msg& msg)
    {
        return CMsgFilterRules::MatchFilterAddresses(entry, msg);
    }
    bool IsCallStart(const stock_msg& msg) const { return CMsgFilterRules(m_settings).IsCallStart(msg); }
    bool IsNonCallMsg(const stock_msg& msg) const { return CMsgFilterRules(m_settings).IsNonCallMsg(msg); }

    const CDecodingSettings& GetSettings() const { return m_settings; }
    bool IsDirectionAware() const { return m_bDirectionAware != 0; }
    void SetMultiThreaded(bool on) { m_bMultiThreaded = on ? 1 : 0; }
    // Whether the sequential pass keeps each message's encoding-context split in memory for its
    // re-decode (off after construction): for an owner that decodes its messages again from
    // memory while the parser lives (a trace view). Off, a re-decode reads the split stored in
    // the message, as a parser that did not make the trace does; a pass that never decodes again
    // (the import, a one-pass decoder) keeps nothing of it beside the message.
    void SetKeepsSplits(bool on);
    bool KeepsSplits() const { return m_bKeepsSplits; }
    // The splits the parser keeps in memory (their messages, and the values they share).
    const CKeptSplits& GetKeptSplits() const { return m_splits; }
    CZuEncoco* GetEncoco() const { return m_pEncoco.get(); }

private:
    void MakeIntake(std::vector<CCallFilterEntry> entries);
    void TakeDumpOptions();
    void DecodeFrame(stock_msg& msg, int requestKind, DWORD flags, CViewList* rows, bool rowsToDump,
                     CMsgDecodeOutput* out, void* buffer, CIPHookData** hookDataOut, const CArrayEx<CZuPCO*>* start,
                     CString& summary, CString& warning);
    void CompleteFirstRow(stock_msg& msg, CViewList& rows, const CString& summary, const CIPHookData* data);

    std::unique_ptr<CCaptureHookOwner> m_pHookOwner;
    BYTE m_bSequential = 0;
    BYTE m_bDirectionAware = 1;
    BYTE m_bMultiThreaded = 0;
    bool m_bKeepsSplits = false;
    const CPr_IPFamily* m_pFamily;
    std::unique_ptr<CZuReassCache> m_pCache;
    // The reassembly snapshots of the sequential pass (the last one kept for the next message).
    CReassSnapshots m_reassSnapshots;
    std::unique_ptr<CZuEncoco> m_pEncoco;
    CArrayEx<stock_msg*> m_msgs;
    std::unique_ptr<CCallIntake> m_pIntake;
    // The encoding-context split of every message that the sequential pass gave one, by message
    // number, for its re-decode while this parser lives (only while it keeps splits).
    CKeptSplits m_splits;
    CDecodingSettings m_settings;
    // The dump's layer filter and flags of the settings, made once by Reset for every frame.
    CZuDumpOptions m_dumpOptions;
    // Tells this parser's per-thread hook data apart from a parser's made earlier at this place.
    uint64_t m_nSerial;
};

// The summary buffer as text (an empty text for an empty buffer).
CString SummaryToString(const CString& buffer);
// The summary column of a row: "<empty>" for none, the text cut to 120 characters and "..."
// when longer.
CString ZuSummaryColumnText(const CString& buffer);
