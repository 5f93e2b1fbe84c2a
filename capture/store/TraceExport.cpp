// The export of a loaded trace to message-sequence steps: the address pass, the step pass that
// turns each IP packet into a 'TCP/IP Control' "Data Request" Send (and the Receive and Sleep
// steps around it), and the export's dialogs and progress.
#include "capture/calls/ZuRef.h"
#include "capture/export/ExportDialog.h"
#include "capture/export/ImportUI.h"
#include "capture/export/LowMemory.h"
#include "capture/hooks/IPHookData.h"
#include "capture/parser/MsgHeader.h"
#include "capture/store/TraceCreator.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "flowchart/model/Actions.h"
#include "platform/MessageBoxStyles.h"
#include "protocols/ip/IPFamily.h"
#include "stack/pdutypes/GnrlzdPDUType.h"
#include "stack/registry/DataTypeRegistry.h"

namespace {

constexpr int kAddressPass = 3;
constexpr int kStepPass = 5;
constexpr DWORD kStepDecodeFlag = 8;
constexpr int kBatch = 100;
constexpr uint32_t kLongTrace = 500;
constexpr const char* kProgressFormat = "Elapsed: %s.   Estimated: %s.";

CZuPCO* PCOOf(const CZuDataTypeRegistry& registry, const CZuDV* value)
{
    if (!value) return nullptr;
    CZuDataTypeRegistry::CPCOAndRegTypeInd found;
    return registry.LookupType(value->GetDTD(), found) ? found.pPCO : nullptr;
}

// The one child of the node that holds a value, or null (none, several, or a value-less one).
CZuPDUNode* OnlyValuedChild(const CZuPDUNode& node)
{
    if (node.GetChildCount() != 1) return nullptr;
    CZuPDUNode* child = node.GetChild(0);
    return child && child->GetValue() ? child : nullptr;
}

CZuDV* Member(const CZuDV* value, const char* name)
{
    return CZuDVRef(value, 1).GetSubValByName(name).GetVal();
}

// The IP protocol an IPv6 packet carries: the "Next Header" of its last extension header when it
// has any (none when that one has none), else the header's own.
bool IPv6UpperProtocol(const CZuDV* ipv6, int64_t& protocol)
{
    const CZuDVRef packet(ipv6, 1);
    const CZuDVRef chain = packet.GetSubValByName("Extension Headers");
    const auto* list = chain ? ZuAsArrayDV(chain.GetVal()) : nullptr;
    const int32_t count = list ? static_cast<int32_t>(list->GetSize()) : 0;
    CZuDVRef next;
    if (count > 0) {
        const CZuDVRef last = chain.GetSubValByIdx(count - 1);
        next = last.GetSubValByName("Next Header");
        if (!next) {
            const CZuDVRef content = last.GetContent();
            if (content) next = content.GetSubValByName("Next Header");
        }
    } else {
        next = packet.GetSubValByName("Next Header");
    }
    if (!next) return false;
    protocol = next.GetVal64();
    return true;
}

bool IsAnyOrNone(const CSockAddr& a)
{
    return a.IsEmpty() || a.IsAnyAddr();
}

} // namespace

CString CTraceCreator::LoadCapture(const char* title, IZuImportProgress* progress)
{
    return Create(title ? title : "", false, progress);
}

void CTraceCreator::ResetSteps()
{
    m_steps.clear();
    m_nStepsAdded = 0;
    m_dwExportDecodeOptions = 0;
    m_lastStepTime[0] = m_lastStepTime[1] = 0xFFFFFFFF;
}

int32_t CTraceCreator::ConvertMessages(int32_t first, int32_t batch, int mode)
{
    int32_t handled = 0, result = first;
    const int64_t start = m_store.FindBlock(first);
    if (start < 0) return result;
    CMsgParser& parser = m_online->GetParser();
    for (size_t block = static_cast<size_t>(start); handled < batch && block <= m_store.GetBlockCount(); ++block) {
        const BYTE* data = nullptr;
        size_t size = 0;
        if (!m_store.GetBlockBytes(block, data, size) || !size) break;
        // The records are copied out one at a time: the decode may read the store again.
        const std::vector<BYTE> bytes(data, data + size);
        size_t at = 0;
        while (handled < batch && at < bytes.size()) {
            ZuRef<stock_msg> held(new stock_msg());
            stock_msg& msg = *held.get();
            const int64_t used = msg.FromFlat(bytes.data() + at, bytes.size() - at);
            if (used <= 0) return result;
            at += static_cast<size_t>(used);
            if (msg.GetMessageNumber() < first) continue;
            m_store.RestoreFrameFields(msg);
            if (mode == kAddressPass && !CTraceStore::IsPacketRecord(msg)) continue;

            CZuProvider::CDecodedMessage record;
            CMsgDecodeOutput out;
            out.pRecord = &record;
            CIPHookData* hookData = nullptr;
            const DWORD flags = mode == kStepPass ? (m_dwExportDecodeOptions | kStepDecodeFlag) : 0;
            parser.DecodeMsg(msg, zu_decode_request::noRowsNoCounts, flags, mode == kStepPass ? &out : nullptr, nullptr,
                             &hookData);
            if (mode == kAddressPass)
                CollectAddresses(msg, hookData);
            else if (mode == kStepPass)
                MakeSteps(msg, record, hookData);
            if (parser.MakesShownRow(msg)) ++handled;
            if (msg.GetMessageNumber() != -1) result = msg.GetMessageNumber();
        }
    }
    return result;
}

void CTraceCreator::ConvertAll(int mode)
{
    for (int32_t start = 0;;) {
        const int32_t d = ConvertMessages(start, kBatch, mode);
        if (d == start) return;
        start = d + 1;
    }
}

void CTraceCreator::CollectAddresses(stock_msg& msg, CIPHookData* data)
{
    if (msg.GetKind() != zu_msg_kind::frame || !data) return;
    if (!m_online->GetParser().GetHookOwner()->IsEnabled()) return;
    for (const CSockAddr* a : {&data->m_srcSockAddr, &data->m_dstSockAddr})
        if (!a->IsEmpty() && m_addresses.Find(*a) < 0) m_addresses.Add(*a);
}

int CTraceCreator::MakeSteps(stock_msg& msg, CZuProvider::CDecodedMessage& record, CIPHookData* data)
{
    if (!m_family) return 0;
    if (record.values.GetChildCount() != 1 || !record.values.GetChild(0)) return 0;
    const CZuDataTypeRegistry& registry = m_family->GetRegistry();
    const CPr_IPFamily& ip = *m_family;

    // Down the link layers to the IP packet.
    CZuPDUNode* n = record.values.GetChild(0);
    CZuPDUNode* c = nullptr;
    for (;;) {
        if (!n->GetValue()) return 0;
        c = OnlyValuedChild(*n);
        if (!c) return 0;
        const CZuPCO* pco = PCOOf(registry, n->GetValue());
        if (pco && (pco == ip.m_pIPv4 || pco == ip.m_pIPv6)) break;
        if (!pco || (pco != ip.m_pEthernet && pco != ip.m_pLLC && pco != ip.m_pSLL && pco != ip.m_pVLAN)) return 0;
        n = c;
    }
    const bool v6 = PCOOf(registry, n->GetValue()) == ip.m_pIPv6;

    // The IP node (with its TCP or UDP child) becomes one "Data Request".
    CZuPDUNode* s = nullptr;
    try {
        const CZuPCO::CRegisteredType* type =
            ip.m_pTCPIPControl ? ip.m_pTCPIPControl->FindRegisteredType("Data Request") : nullptr;
        if (!type || !type->GetType()) return 0;
        std::unique_ptr<CZuDV> v = type->GetType()->CreateDV(16, nullptr, -1);
        const CZuDVRef request(v.get());
        const CZuDV* packet = n->GetValue();
        if (v6) {
            int64_t protocol = 0;
            if (!IPv6UpperProtocol(packet, protocol)) return 0;
            request.GetSubValByName("Protocol").SetVal(protocol);
        } else {
            const CZuDV* protocol = Member(packet, "Protocol");
            if (!protocol) return 0;
            CZuDVRef target = request.GetSubValByName("Protocol");
            target = protocol;
        }
        const CZuDVRef local = request.GetSubValByName("Local Address");
        const CZuDVRef remote = request.GetSubValByName("Remote Address");
        local.GetSubValByName("Family").SetVal(v6 ? 23 : 2);
        remote.GetSubValByName("Family").SetVal(v6 ? 23 : 2);
        CZuDVRef localIP = local.GetSubValByName("IP Address");
        CZuDVRef remoteIP = remote.GetSubValByName("IP Address");
        const CZuDV* source = Member(packet, "Source Address");
        const CZuDV* destination = Member(packet, "Destination Address");
        if (!source || !destination) return 0;
        localIP = source;
        remoteIP = destination;
        if (m_options.m_bSubstituteLoopback) {
            const char* loopback = v6 ? "::1" : "127.0.0.2";
            localIP.FromStr(loopback);
            remoteIP.FromStr(loopback);
        }
        CZuPDUNode* replace = n;
        const CZuPCO* upper = PCOOf(registry, c->GetValue());
        if (upper && (upper == ip.m_pTCP || upper == ip.m_pUDP)) {
            const CZuDV* segment = c->GetValue();
            const CZuDV* sourcePort = Member(segment, "Source Port");
            const CZuDV* destinationPort = Member(segment, "Destination Port");
            if (!sourcePort || !destinationPort) return 0;
            CZuDVRef lp = local.GetSubValByName("Port");
            lp = sourcePort;
            CZuDVRef rp = remote.GetSubValByName("Port");
            rp = destinationPort;
            if (const CZuDV* payload = Member(segment, "Data")) {
                CZuDVRef d = request.GetSubValByName("Data");
                d = payload;
            }
            replace = c;
        }
        // The values of the replaced node and of the layers above it go; the node takes v.
        for (CZuPDUNode* x = replace; x && x->GetValue(); x = x->GetParent()) {
            delete x->GetValue();
            x->SetValue(nullptr);
        }
        replace->SetValue(v.release());
        s = replace;
        if (CZuPDUNode* parent = s->GetParent(); parent && parent->GetParent()) {
            CArrayEx<CZuDV*> removed;
            parent->MakeRoot(&removed);
            for (CZuDV* r : removed)
                delete r;
        }
    } catch (...) {
        return 0;
    }
    if (s->GetChildCount() == 0) return 0;

    // The PDU types of the leaves; the first one's registration gives the send and receive flags.
    CArrayEx<CZuPDUNode*> leaves;
    s->GetLeaves(leaves);
    CZuGnrlzdPDUTypes types;
    for (CZuPDUNode* leaf : leaves)
        if (leaf && leaf->GetValue()) {
            const CZuGnrlzdPDUType t(leaf->GetValue()->GetDTD());
            if (!t.IsEmpty()) types.Add(t);
        }
    if (types.GetSize() == 0) return 0;
    const CZuPCO::CRegisteredType* first = types[0].GetRegisteredType();
    const DWORD typeFlags = first ? first->GetFlags() : 0;
    const bool sendable = (typeFlags & 0x10) != 0, receivable = (typeFlags & 0x20) != 0;

    bool sending = false, receiving = false;
    const CSockAddr& selected = m_options.m_SelectedAddress;
    if (msg.GetKind() == zu_msg_kind::frame) {
        if (!m_online->GetParser().GetHookOwner()->IsEnabled() || !data) {
        } else if (IsAnyOrNone(selected)) {
            sending = true;
        } else {
            sending = data->m_srcSockAddr == selected;
            receiving = data->m_dstSockAddr == selected;
        }
    } else {
        sending = !m_options.m_bAddressSelected;
        receiving = !sending;
    }

    using namespace zu_msg_header;
    const uint32_t seconds = U32(msg, timeSeconds), nanos = U32(msg, timeNanoseconds);
    int appended = 0;
    if (sending && sendable) {
        const bool hasLast = m_lastStepTime[0] != 0xFFFFFFFF || m_lastStepTime[1] != 0xFFFFFFFF;
        if (m_options.m_bAddSleeps && m_nStepsAdded > 0 && hasLast) {
            const uint64_t now = static_cast<uint64_t>(seconds) * 1000000000ull + nanos;
            const uint64_t last = static_cast<uint64_t>(m_lastStepTime[0]) * 1000000000ull + m_lastStepTime[1];
            if (now >= last) {
                const uint64_t d = now - last;
                const uint32_t delay =
                    ZuHresTimeToMs(static_cast<uint32_t>(std::min<uint64_t>(d / 1000000000ull, 0xFFFFFFFF)),
                                   static_cast<uint32_t>(d % 1000000000ull));
                if (delay >= m_options.m_nSleepThreshold) {
                    const uint32_t sleep = (delay - m_options.m_nSleepThreshold) / 500 * 500;
                    if (sleep) {
                        m_steps.push_back(std::make_unique<CZuMSActionSleep>(
                            static_cast<int32_t>(std::min<uint32_t>(sleep, 0x7FFFFFFF))));
                        ++appended;
                    }
                }
            }
        }
        auto send = std::make_unique<CZuMSActionSend>(*s, std::vector<std::pair<const CZuDV*, CString>>());
        send->m_State = CZuMSAction::kStateNew;
        m_steps.push_back(std::move(send));
        ++appended;
    }
    if (m_options.m_bLoopbackSimulation ? sending : receiving) {
        CZuGnrlzdPDUTypes expected;
        if (receivable) {
            expected = types;
        } else if (types.GetSize() == 1 && ip.m_pTCPIPControl &&
                   types[0].GetRegisteredType() == ip.m_pTCPIPControl->FindRegisteredType("Data Request")) {
            if (const CZuPCO::CRegisteredType* indication = ip.m_pTCPIPControl->FindRegisteredType("Data Indication"))
                expected.Add(CZuGnrlzdPDUType(indication));
        }
        if (expected.GetSize() > 0) {
            m_steps.push_back(std::make_unique<CZuMSActionReceive>(expected, s, ZuGetMSOptions(), -2));
            ++appended;
        }
    }
    if (appended) {
        m_lastStepTime[0] = seconds;
        m_lastStepTime[1] = nanos;
        m_nStepsAdded += static_cast<uint32_t>(appended);
    }
    return appended;
}

bool CTraceCreator::ExportToSequence(IZuCaptureImportUI& ui)
{
    m_steps.clear();
    const uint32_t count = m_store.GetMessageCount();
    if (count > kLongTrace) {
        const CString question =
            ZuFormat("The capture contains more than %d packets. Import may take long time.\nDo you want to continue?",
                     static_cast<int>(kLongTrace));
        if (ui.MessageBox(question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return false;
    }
    m_addresses.Reset();

    IZuImportProgress& progress = ui.GetProgress();
    const auto stepTo = [&](int32_t position) {
        progress.Step(count ? static_cast<int>(static_cast<uint64_t>(position) * 100 / count) : 100);
        return !progress.Canceled();
    };
    // The address pass.
    ui.BeginWaitCursor();
    progress.Show("Preparing to import...", 100, kProgressFormat);
    for (int32_t start = 0;;) {
        const int32_t d = ConvertMessages(start, kBatch, kAddressPass);
        if (d == start) break;
        start = d + 1;
        if (!stepTo(start)) {
            progress.Close();
            ui.EndWaitCursor();
            return false;
        }
    }
    progress.Close();
    ui.EndWaitCursor();

    // The options.
    CLog2VRKExportDlg dialog(&m_addresses);
    dialog.LoadFrom(ZuGetCaptureExportOptions());
    if (!ui.RunExportDialog(dialog)) return false;
    dialog.StoreTo(ZuGetCaptureExportOptions());
    m_options = ZuGetCaptureExportOptions();
    ResetSteps();

    // The step pass.
    const CZuLowMemoryMonitor lowMemory;
    progress.Show("Importing...", 100, kProgressFormat);
    bool result = false;
    for (int32_t start = 0;;) {
        const int32_t d = ConvertMessages(start, kBatch, kStepPass);
        if (d == start) {
            result = true;
            break;
        }
        start = d + 1;
        if (!stepTo(start)) break;
        if (lowMemory.IsSignalled()) {
            ui.MessageBox("Failed to export all packets: out of memory.", MB_ICONERROR);
            break;
        }
    }
    if (result && m_nStepsAdded == 0) ui.MessageBox("Nothing to import", MB_ICONEXCLAMATION);
    progress.Close();
    return result;
}
