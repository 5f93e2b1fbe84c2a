// The import of a capture into a trace store: every packet read, made a message, decoded, taken
// into calls and stored, under a progress window that the user can cancel.
#pragma once

#include "capture/export/ExportOptions.h"
#include "capture/file/CaptureFile.h"
#include "capture/file/CaptureImportSettings.h"
#include "capture/parser/MsgParser.h"
#include "capture/store/TraceStore.h"
#include "platform/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CZuMSAction;
class IZuCaptureImportUI;

// The progress window of an import; the user interface fills it with its progress dialog.
class IZuImportProgress
{
public:
    virtual ~IZuImportProgress() = default;
    // Opens the window with the text, the range and the format of its time line.
    virtual void Show(const CString& text, int range, const CString& format) = 0;
    virtual void Step(int position) = 0;
    // Whether the user asked to cancel.
    virtual bool Canceled() = 0;
    virtual void Close() = 0;
};

// The import's own decoder: decodes each message at once, numbers messages of equal time and
// stores what the call intake hands out.
class COnlineManager
{
public:
    explicit COnlineManager(const CPr_IPFamily* family = nullptr) : m_parser(family) {}

    // 1 (0 when given no message).
    int DecodeMessage(stock_msg* msg, CTraceStore& store);
    // Lets the intake emit what its open calls still hold and stores it.
    void Flush(CTraceStore& store);
    CMsgParser& GetParser() { return m_parser; }

private:
    void StoreEmitted(CTraceStore& store);

    CMsgParser m_parser;
    bool m_hasLast = false;
    uint32_t m_last[2] = {0, 0};
    BYTE m_sameTime = 0;
};

class CTraceCreator
{
public:
    static constexpr const char* kCanceled = "Canceled";
    static constexpr const char* kInternalFailure = "internal failure 1";

    CTraceCreator(CCaptureFile& file, CCaptureImportSettings& settings, const CPr_IPFamily* family = nullptr);
    ~CTraceCreator();
    CTraceCreator(const CTraceCreator&) = delete;
    CTraceCreator& operator=(const CTraceCreator&) = delete;

    // Imports the capture into a store at the base path (an empty one: a store in a private
    // folder, removed with this object). The empty text on success, "internal failure 1" when
    // the store cannot be made, "Canceled" when the user cancelled or the packet limit was
    // reached, or the capture's reading error. With closeAfter the store is closed, its files
    // kept.
    CString Create(const char* basePath, bool closeAfter, IZuImportProgress* progress);
    // Fills the message from a frame record of kind 56; now (seconds) stands in for a time of
    // all ones. False for another kind or a record shorter than its header.
    static bool MakeMessage(const CCaptureFrame& frame, stock_msg& msg, uint32_t now);
    // Attaches to the message what came with its packet: the comment (the store keeps it as the
    // message's third block), the other options (the fourth block) and the octets of an extended
    // classic record header.
    static void AttachExtras(const CCaptureFrameExtras& extras, stock_msg& msg);

    // The whole capture into a temporary store (an empty title) or one named by the title; the
    // text of Create.
    CString LoadCapture(const char* title, IZuImportProgress* progress = nullptr);
    // Converts messages from the first number on until the batch has that many messages that
    // gave rows; mode 3 collects the packets' addresses, mode 5 makes steps. The number of the
    // last message handled, or the first number when none was.
    int32_t ConvertMessages(int32_t first, int32_t batch, int mode);
    // Every message in batches of 100, without progress.
    void ConvertAll(int mode);
    // The export of the trace to steps: the question for a long trace, the address pass, the
    // options dialog and the step pass under progress. True when the export ran to its end; the
    // steps made stay in the step list either way.
    bool ExportToSequence(IZuCaptureImportUI& ui);

    // The steps made; they belong to whoever takes them out.
    std::vector<std::unique_ptr<CZuMSAction>>& GetSteps() { return m_steps; }
    CaptureAddressList& GetAddressList() { return m_addresses; }
    // The options of the step pass (the process-wide ones by default).
    void SetExportOptions(const CaptureExportOptions& options) { m_options = options; }
    const CaptureExportOptions& GetExportOptions() const { return m_options; }
    uint32_t GetStepCount() const { return m_nStepsAdded; }
    // Starts a step pass anew: no steps, none counted, no last step time.
    void ResetSteps();

    // Keeps the import settings the trace was made with for as long as the trace lives.
    void KeepSettings(std::unique_ptr<CCaptureImportSettings> settings) { m_ownSettings = std::move(settings); }

    CTraceStore& GetStore() { return m_store; }
    COnlineManager& GetOnlineManager() { return *m_online; }
    // The private folder of a store made without a base path (none otherwise).
    const CTraceStoreFolder* GetFolder() const { return m_folder.get(); }

private:
    void CollectAddresses(stock_msg& msg, CIPHookData* data);
    int MakeSteps(stock_msg& msg, CZuProvider::CDecodedMessage& record, CIPHookData* data);

    CCaptureFile& m_file;
    std::unique_ptr<CCaptureImportSettings> m_ownSettings;
    CCaptureImportSettings& m_settings;
    std::unique_ptr<COnlineManager> m_online;
    const CPr_IPFamily* m_family;
    std::vector<std::unique_ptr<CZuMSAction>> m_steps;
    uint32_t m_nStepsAdded = 0;
    DWORD m_dwExportDecodeOptions = 0;
    uint32_t m_lastStepTime[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    CaptureAddressList m_addresses;
    CaptureExportOptions m_options = ZuGetCaptureExportOptions();
    std::unique_ptr<CTraceStoreFolder> m_folder;
    // Declared after the folder: the store's files go before their folder.
    CTraceStore m_store;
};
