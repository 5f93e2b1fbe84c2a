#include "capture/store/TraceCreator.h"

#include "capture/calls/ZuRef.h"
#include "capture/parser/MsgHeader.h"
#include "capture/store/GlobalDecodingSettings.h"
#include "decoding_settings/trace/TraceHeader.h"
#include "flowchart/model/Actions.h"

#include <cstring>
#include <ctime>
#include <optional>

namespace {

uint32_t RecordU32(const BYTE* p)
{
    return zu_msg_header::U32(p, 0);
}

bool Earlier(uint32_t s1, uint32_t n1, const CCaptureTime& t)
{
    return s1 < t.m_Seconds || (s1 == t.m_Seconds && n1 < t.m_Nanoseconds);
}
bool Later(uint32_t s1, uint32_t n1, const CCaptureTime& t)
{
    return s1 > t.m_Seconds || (s1 == t.m_Seconds && n1 > t.m_Nanoseconds);
}

} // namespace

int COnlineManager::DecodeMessage(stock_msg* msg, CTraceStore& store)
{
    using namespace zu_msg_header;
    if (!msg) return 0;
    if (msg->GetKind() == zu_msg_kind::frame && !m_parser.GetHookOwner()->IsEnabled()) return 1;
    // The store keeps no error or warning counts: the decode leaves them out.
    m_parser.DecodeMsg(*msg, zu_decode_request::noRowsNoCounts, 0);
    const uint32_t seconds = U32(*msg, timeSeconds), nanos = U32(*msg, timeNanoseconds);
    if (!m_hasLast || seconds != m_last[0] || nanos != m_last[1]) {
        m_sameTime = 0;
        m_hasLast = true;
        m_last[0] = seconds;
        m_last[1] = nanos;
    }
    msg->m_Header[1] = m_sameTime++;
    m_parser.GetIntake().TakeMsg(msg, 0);
    StoreEmitted(store);
    return 1;
}

void COnlineManager::Flush(CTraceStore& store)
{
    m_parser.GetIntake().FlushCalls();
    StoreEmitted(store);
}

void COnlineManager::StoreEmitted(CTraceStore& store)
{
    CCallIntake& intake = m_parser.GetIntake();
    for (size_t i = 0; i < intake.GetMsgCount(); ++i)
        store.StoreRecord(*intake.GetMsg(i));
    intake.ReleaseMsgs();
}

CTraceCreator::CTraceCreator(CCaptureFile& file, CCaptureImportSettings& settings, const CPr_IPFamily* family)
    : m_file(file), m_settings(settings), m_online(std::make_unique<COnlineManager>(family)),
      m_family(family ? family : ZuCurrentIPFamily())
{
}

CTraceCreator::~CTraceCreator()
{
    m_store.CloseStore(true);
    m_online.reset();
}

bool CTraceCreator::MakeMessage(const CCaptureFrame& frame, stock_msg& msg, uint32_t now)
{
    using namespace zu_msg_header;
    const BYTE* r = frame.m_Record.data();
    if (r[1] != zu_msg_kind::frame) return false;
    const uint32_t length = frame.m_Length;     // counted from byte 4
    const uint32_t header = r[4] == 8 ? 13 : 9; // link code, lengths and interface (and the pseudo-header)
    if (length < header + 8 || length + 4 > frame.m_Record.size()) return false;
    uint32_t seconds = RecordU32(r + 4 + length - 8), nanos = RecordU32(r + 4 + length - 4);
    if (seconds == 0xFFFFFFFF && nanos == 0xFFFFFFFF) seconds = now, nanos = 0;
    msg.m_Header[0] = zu_msg_kind::frame;
    msg.m_Header[1] = 255;
    msg.Set32(timeSeconds, static_cast<int32_t>(seconds));
    msg.Set32(timeNanoseconds, static_cast<int32_t>(nanos));
    msg.m_LinkType = r[4];
    const uint32_t wire = RecordU32(r + 5);
    const uint32_t data = length - header - 8;
    msg.m_WireLength = wire == data ? kNoWireLength : wire;
    msg.m_MsgValue1 = static_cast<int32_t>(RecordU32(r + 9)); // the capture interface
    if (r[4] == 8) msg.m_Direction = r[16];
    return msg.SetRaw(r + 4 + header, static_cast<int>(data), false);
}

void CTraceCreator::AttachExtras(const CCaptureFrameExtras& extras, stock_msg& msg)
{
    // The packet's comment, its other options in the file's encoding and the octets of an
    // extended classic record header go with the message.
    if (extras.m_CommentLength != -1) {
        const CString& c = extras.m_Comment;
        msg.Extras().m_Block3.assign(c.GetString(), c.GetString() + c.GetLength());
        msg.Extras().m_HasBlock3 = true;
    }
    if (extras.m_OptionsPresent) {
        msg.Extras().m_Block4 = extras.m_Options;
        msg.Extras().m_HasBlock4 = true;
    }
    if (extras.m_ExtensionPresent) {
        const PcapRecordExtension& e = extras.m_Extension;
        stock_msg::CExtras& rare = msg.Extras();
        std::memcpy(rare.m_Extension, &e.ifindex, 4);
        std::memcpy(rare.m_Extension + 4, &e.protocol, 2);
        rare.m_Extension[6] = e.pkttype;
        rare.m_Extension[7] = e.pad;
        rare.m_HasExtension = true;
    }
}

CString CTraceCreator::Create(const char* basePath, bool closeAfter, IZuImportProgress* progress)
{
    CString base = basePath ? basePath : "";
    if (base.IsEmpty()) {
        ZuSweepStaleTraceStores();
        m_folder = std::make_unique<CTraceStoreFolder>();
        if (!m_folder->IsValid()) return kInternalFailure;
        base = m_folder->GetPath() + "/Tessvar_tmp";
        ZuMakeFreeTraceBaseName(base);
    }
    if (!m_store.CreateStore(base + ".ocap")) return kInternalFailure;
    m_store.SetMarkerClearsTime((m_settings.m_Decoding.m_Flags & kZuFlagMarkerClearsTime) != 0);

    // The trace's description: the import's decoding settings; the secrets go to the decoder
    // only and are never stored.
    CTraceDescription description;
    description.m_Settings = m_settings.m_Decoding;
    description.m_Secrets = m_settings.m_Secrets;
    // The global record and the trace take the system's offset from UTC.
    CGlobalDecodingSettings& global = ZuGetGlobalDecodingSettings();
    global.m_Fields.m_UtcOffset = ZuLocalUtcOffsetMinutes();
    m_store.Fields().m_UtcOffset = global.m_Fields.m_UtcOffset;
    CMsgParser& parser = m_online->GetParser();
    parser.Reset(description);
    parser.SetSequentialPass(true);
    // Calls that ended are in the store: only the open ones stay in memory.
    parser.GetIntake().SetForgetEndedCalls(true);
    if (m_settings.m_FirstTime.IsSet()) {
        m_store.Fields().m_First[0] = static_cast<int32_t>(m_settings.m_FirstTime.m_Seconds);
        m_store.Fields().m_First[1] = static_cast<int32_t>(m_settings.m_FirstTime.m_Nanoseconds);
    }
    // For the import the trace's description is the global one; the former comes back at its
    // end, whichever way it ends.
    std::optional<CGlobalDecodingSettingsSwap> swap;
    swap.emplace(CGlobalDecodingSettings{description, m_store.Fields()});

    CString result;
    // The window closes on every way out, a failure of the store's files included.
    struct CProgressCloser
    {
        IZuImportProgress* p;
        ~CProgressCloser()
        {
            if (p) p->Close();
        }
    } closer{progress};
    if (progress) progress->Show("Loading", 100, "Elapsed: %s.   Estimated: %s.");
    CCaptureFrame frame;
    CCaptureFrameExtras extras;
    for (uint64_t a = 0;; ++a) {
        const uint32_t limit = m_settings.m_MaxPackets;
        if (limit && m_store.GetPacketCount() >= limit) {
            result = kCanceled;
            break;
        }
        if (progress && a % 100 == 0) {
            const bool sequential = parser.IsSequentialPass();
            parser.SetSequentialPass(false);
            if (limit)
                progress->Step(static_cast<int>(a * 100 / limit));
            else if (m_file.GetFileSize())
                progress->Step(static_cast<int>(m_file.GetPosition() * 100 / m_file.GetFileSize()));
            parser.SetSequentialPass(sequential);
        }
        if (progress && progress->Canceled()) {
            result = kCanceled;
            break;
        }
        bool stop = false;
        CString error;
        if (!m_file.ReadFrame(frame, stop, error, &extras)) {
            if (!error.IsEmpty()) {
                result = error;
                break;
            }
            if (stop) break;
            continue;
        }
        ZuRef<stock_msg> held(new stock_msg());
        stock_msg* msg = held.get();
        if (!MakeMessage(frame, *msg, static_cast<uint32_t>(std::time(nullptr)))) continue;
        // Until the store numbers it, the message carries its number in the capture, which the
        // filter's frame-number list names.
        msg->Set32(zu_msg_header::frameNumber, static_cast<int32_t>(a + 1));
        AttachExtras(extras, *msg);
        const uint32_t s = zu_msg_header::U32(*msg, zu_msg_header::timeSeconds);
        const uint32_t n = zu_msg_header::U32(*msg, zu_msg_header::timeNanoseconds);
        if (!m_settings.m_FirstTime.IsSet() || Earlier(s, n, m_settings.m_FirstTime)) {
            m_settings.m_FirstTime = {s, n};
            m_store.Fields().m_First[0] = static_cast<int32_t>(s);
            m_store.Fields().m_First[1] = static_cast<int32_t>(n);
        }
        if (!m_settings.m_LastTime.IsSet() || Later(s, n, m_settings.m_LastTime)) m_settings.m_LastTime = {s, n};
        m_online->DecodeMessage(msg, m_store);
    }
    closer.p = nullptr;
    if (progress) progress->Close();
    for (int i = 0; i < 2; ++i) {
        const CCaptureTime& first = m_settings.m_FirstTime;
        const CCaptureTime& last = m_settings.m_LastTime;
        for (CTraceStoreFields* fields : {&m_store.Fields(), &global.m_Fields}) {
            fields->m_First[i] = static_cast<int32_t>(i ? first.m_Nanoseconds : first.m_Seconds);
            fields->m_Last[i] = static_cast<int32_t>(i ? last.m_Nanoseconds : last.m_Seconds);
        }
    }
    m_online->Flush(m_store);
    m_store.WriteTail(m_settings.m_Decoding);
    swap.reset();
    // The sequential pass ends with the import: what reads the trace from here on decodes its
    // stored messages again from their snapshots.
    parser.SetSequentialPass(false);
    if (closeAfter) m_store.CloseStore(false);
    return result;
}
