// marlowin-decode-capture: a whole-process decoder of a pcap or pcapng capture, for timing the
// capture decoder against tshark as process against process on the same file.
//
// It starts as the program does (its hooks, then the protocol set the program builds), reads the
// capture with the import's reader, makes each packet a message as the import does and decodes it
// in the sequential pass at the root its link type names (Ethernet for Ethernet captures), with
// the TLS key log, the default port map and the checksum setting given. Each message is dropped
// once it is written out. What it writes to standard output:
//   --fields=F,F,...  one line per frame, the fields tab-separated as `tshark -T fields -e F ...`
//                     writes them: frame.number, ip.src, udp.srcport and tcp.srcport (as the
//                     capture hooks caught them), or PCO/step/step (every value the value path
//                     reaches in the frame's PDUs of that PCO, comma-separated, as display text);
//   --dump            every row of every frame's decode with its dump (the field tree, one line a
//                     field, comparable to `tshark -V`);
//   neither           nothing per frame;
//   --import          nothing: the capture is imported as the program imports it (read, decoded,
//                     taken into calls, stored in a private trace store removed at the end).
// Options: --key-log=FILE (tshark: -o tls.keylog_file:FILE); --checksums=on|off (on checks IPv4,
// UDP and TCP checksums, as tshark's ip/udp/tcp.check_checksum:TRUE; off checks none, tshark's
// default); --tls-port=N, repeatable (TCP port N carries TLS, as tshark's -d tcp.port==N,tls; 443
// is one by default in tshark); --fixed-layout=on|off (off: structures of a fixed layout make
// their member values as they decode, for timing both forms). At the end, standard error gets
// "frames N errors E". After the sequential pass the process ends without freeing what it decoded
// (see EndProcess).
#include "app/core/ProgramStart.h"
#include "app/core/ProtocolSetUp.h"
#include "capture/calls/ZuRef.h"
#include "capture/file/CaptureFile.h"
#include "capture/parser/MsgParser.h"
#include "capture/store/TraceCreator.h"
#include "datatypes/encoding/FixedLayout.h"
#include "datatypes/paths/ValRef.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "foundation/system/StartupExit.h"
#include "protocols/ip/IPFamily.h"
#include "stack/provider/ProviderState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: marlowin-decode-capture [--key-log=FILE] [--checksums=on|off] [--tls-port=N]... "
                               "[--fixed-layout=on|off] [--fields=F,F,...|--dump|--import] CAPTURE\n";

// One output column.
struct CField
{
    enum EKind
    {
        frameNumber,
        ipSource,
        udpSourcePort,
        tcpSourcePort,
        valuePath
    } kind = valuePath;
    std::string pco;
    CZuValPath path;
};

struct COptions
{
    std::string capture, keyLog;
    bool checksums = true;
    bool fixedLayout = true;
    bool dump = false;
    bool import = false;
    std::vector<CField> fields;
    std::vector<int> tlsPorts;
};

std::vector<std::string> Split(const std::string& text, char by)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find(by, from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

bool ParseField(const std::string& name, CField& f)
{
    static const std::pair<const char*, CField::EKind> kBuiltIn[] = {{"frame.number", CField::frameNumber},
                                                                     {"ip.src", CField::ipSource},
                                                                     {"udp.srcport", CField::udpSourcePort},
                                                                     {"tcp.srcport", CField::tcpSourcePort}};
    for (const auto& [text, kind] : kBuiltIn)
        if (name == text) {
            f.kind = kind;
            return true;
        }
    const std::vector<std::string> steps = Split(name, '/');
    if (steps.size() < 2 || steps[0].empty()) return false;
    f.kind = CField::valuePath;
    f.pco = steps[0];
    for (size_t i = 1; i < steps.size(); ++i) {
        if (steps[i].empty()) return false;
        f.path.AddStep(steps[i].c_str());
    }
    return true;
}

bool ParseOptions(int argc, char** argv, COptions& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&a](const char* option) -> const char* {
            const size_t n = std::strlen(option);
            return a.compare(0, n, option) == 0 ? a.c_str() + n : nullptr;
        };
        if (const char* v = value("--key-log=")) {
            o.keyLog = v;
        } else if (const char* v = value("--checksums=")) {
            if (std::strcmp(v, "on") != 0 && std::strcmp(v, "off") != 0) return false;
            o.checksums = std::strcmp(v, "on") == 0;
        } else if (const char* v = value("--fixed-layout=")) {
            if (std::strcmp(v, "on") != 0 && std::strcmp(v, "off") != 0) return false;
            o.fixedLayout = std::strcmp(v, "on") == 0;
        } else if (const char* v = value("--tls-port=")) {
            char* end = nullptr;
            const long port = std::strtol(v, &end, 10);
            if (*v == '\0' || *end != '\0' || port < 0 || port > 65535) return false;
            o.tlsPorts.push_back(static_cast<int>(port));
        } else if (const char* v = value("--fields=")) {
            for (const std::string& name : Split(v, ',')) {
                CField f;
                if (!ParseField(name, f)) return false;
                o.fields.push_back(std::move(f));
            }
        } else if (a == "--dump") {
            o.dump = true;
        } else if (a == "--import") {
            o.import = true;
        } else if (!a.empty() && a[0] != '-' && o.capture.empty()) {
            o.capture = a;
        } else {
            return false;
        }
    }
    const int outputs = (o.dump ? 1 : 0) + (o.import ? 1 : 0) + (o.fields.empty() ? 0 : 1);
    return !o.capture.empty() && outputs <= 1;
}

CTraceDescription Description(const COptions& o, const CCaptureFile& file)
{
    CTraceDescription d;
    d.m_Settings.m_IPPortMaps = ZuGetDefaultPortMaps();
    if (!o.tlsPorts.empty()) {
        // The TLS table decides by its ports whatever protocol its entry names.
        IPPortMapItem item;
        item.proto = IPP_SIP;
        item.m_Enabled = true;
        std::string ports;
        for (int p : o.tlsPorts) {
            if (!ports.empty()) ports += ',';
            ports += std::to_string(p);
        }
        CString error;
        IPPortMapItem::ParsePorts(item, ports.c_str(), error);
        d.m_Settings.m_IPPortMaps[IPT_TLS].SetItem(IPP_SIP, item);
    }
    if (!o.checksums)
        d.m_Settings.m_OtherFlags |= zu_capture::noChecksumIp | zu_capture::noChecksumTcp | zu_capture::noChecksumUdp;
    d.m_Settings.m_KeyLogFile = o.keyLog.c_str();
    if (const pcapng_file_info* info = file.GetPcapngInfo())
        d.m_Secrets.assign(info->secrets, info->secrets + std::min<size_t>(info->secrets_count, zu_pcapng::maxSecrets));
    return d;
}

// Standard output through one large buffer.
class COut
{
public:
    COut() { m_buffer.reserve(1 << 20); }
    ~COut() { Flush(); }
    void Put(const char* p, size_t n)
    {
        m_buffer.append(p, n);
        if (m_buffer.size() >= (1 << 20)) Flush();
    }
    void Put(const std::string& s) { Put(s.data(), s.size()); }
    void Put(const CString& s) { Put(s.GetString(), static_cast<size_t>(s.GetLength())); }
    void Put(char c) { m_buffer.push_back(c); }
    void Number(int64_t n)
    {
        char b[24];
        const int k = std::snprintf(b, sizeof b, "%lld", static_cast<long long>(n));
        Put(b, static_cast<size_t>(k));
    }
    void Flush()
    {
        if (!m_buffer.empty()) std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
    }

private:
    std::string m_buffer;
};

// Every value the field's path reaches in the PDUs of its PCO, depth first, comma-separated.
void PutPathValues(const CField& f, const CZuTree<CZuPCO*>& pcos, const CZuPDUNode& values, bool& first,
                   std::vector<CZuDV*>& found, COut& out)
{
    const CZuPCO* pco = pcos.GetValue();
    const CZuDV* val = values.GetValue();
    if (pco && val && strcasecmp(pco->GetIdText(), f.pco.c_str()) == 0) {
        found.clear();
        CZuDVRef(val, 1).FindAllByPath(found, f.path, ZU_FIND_NO_COND_CREATE | ZU_FIND_CACHE_IDXS);
        for (const CZuDV* v : found) {
            CString text;
            v->ToStr(text, 0);
            if (!first) out.Put(',');
            out.Put(text);
            first = false;
        }
    }
    const int64_t n = std::min(pcos.GetChildCount(), values.GetChildCount());
    for (int64_t i = 0; i < n; ++i)
        PutPathValues(f, *pcos.GetChild(i), *values.GetChild(i), first, found, out);
}

void PutFields(const COptions& o, int64_t number, const CIPHookData* hooks, CZuProvider::CDecodedMessage* record,
               std::vector<CZuDV*>& found, COut& out)
{
    for (size_t i = 0; i < o.fields.size(); ++i) {
        if (i) out.Put('\t');
        const CField& f = o.fields[i];
        switch (f.kind) {
        case CField::frameNumber: out.Number(number); break;
        case CField::ipSource:
            if (hooks && hooks->m_srcAddress.GetLengthInBytes() == 4) {
                const BYTE* a = hooks->m_srcAddress.GetData();
                char b[16];
                const int k = std::snprintf(b, sizeof b, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
                out.Put(b, static_cast<size_t>(k));
            }
            break;
        case CField::udpSourcePort:
        case CField::tcpSourcePort:
            if (hooks && hooks->m_nSrcPort >= 0 && hooks->m_nIPProtocol == (f.kind == CField::udpSourcePort ? 17 : 6))
                out.Number(hooks->m_nSrcPort);
            break;
        case CField::valuePath:
            if (record) {
                bool first = true;
                PutPathValues(f, record->pcos, record->values, first, found, out);
            }
            break;
        }
    }
    out.Put('\n');
}

void PutRows(const stock_msg& msg, COut& out)
{
    const CViewList* rows = msg.GetRows();
    if (!rows) return;
    for (const view_data& row : *rows) {
        const int level = row.level == view_data::none16 ? 0 : row.level;
        out.Put(std::string(static_cast<size_t>(level) * 4, ' '));
        out.Put(row.text);
        if (!row.strBitPattern.IsEmpty()) {
            out.Put(' ');
            out.Put(row.strBitPattern);
        }
        out.Put('\n');
    }
    out.Put('\n');
}

// The import as the program runs it; the messages stored, -1 when it failed.
int64_t Import(const COptions& o, CCaptureFile& file, const CPr_IPFamily& family)
{
    CCaptureImportSettings settings;
    const CTraceDescription d = Description(o, file);
    settings.m_Decoding = d.m_Settings;
    settings.m_Secrets = d.m_Secrets;
    CTraceCreator creator(file, settings, &family);
    const CString result = creator.Create(nullptr, false, nullptr);
    if (!result.IsEmpty()) {
        std::fprintf(stderr, "%s\n", result.GetString());
        return -1;
    }
    return static_cast<int64_t>(creator.GetStore().GetMessageCount());
}

// The end of the process after a sequential pass, whose decoded state (the reassembly records, the
// receive contexts and their connection records, the protocol set) nothing keeps beyond it: the
// exit steps run and the output is flushed as at a normal end, and a build without sanitizers or
// assertions ends there, without freeing that state piece by piece first. A build with them
// answers the code and frees everything as main returns, so that its leak check sees it all go.
int EndProcess(int code)
{
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    ZuRunExitSteps();
    std::fflush(nullptr);
    std::_Exit(code);
#endif
    return code;
}

bool WantsRecord(const COptions& o)
{
    for (const CField& f : o.fields)
        if (f.kind == CField::valuePath) return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    COptions o;
    if (!ParseOptions(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ZuInstallProgramHooks();
    ZuSetFixedLayoutRecords(o.fixedLayout);
    CPr_NWK& set = ZuProtocolSetUp();
    ZuSetCurrentRegistry(&set.GetRegistry());

    CCaptureFile file;
    const CString openError = file.Open(o.capture.c_str());
    if (!openError.IsEmpty()) {
        std::fprintf(stderr, "%s\n", openError.GetString());
        return 1;
    }
    if (o.import) {
        const int64_t stored = Import(o, file, set.GetIP());
        if (stored < 0) return 1;
        std::fprintf(stderr, "messages %lld\n", static_cast<long long>(stored));
        return 0;
    }
    CMsgParser parser(&set.GetIP());
    parser.Reset(Description(o, file));
    parser.SetSequentialPass(true);

    const bool record = WantsRecord(o);
    const int request = o.dump ? zu_decode_request::rowsWithDump : zu_decode_request::noRows;
    COut out;
    std::vector<CZuDV*> found;
    CZuProvider::CDecodedMessage decoded;
    CMsgDecodeOutput extra;
    extra.pRecord = &decoded;
    CCaptureFrame frame;
    int64_t frames = 0, errors = 0;
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    for (;;) {
        bool stop = false;
        CString error;
        if (!file.ReadFrame(frame, stop, error)) {
            if (!error.IsEmpty()) {
                std::fprintf(stderr, "%s\n", error.GetString());
                return 1;
            }
            if (stop) break;
            continue;
        }
        ZuRef<stock_msg> held(new stock_msg());
        stock_msg& msg = *held;
        if (!CTraceCreator::MakeMessage(frame, msg, now)) continue;
        msg.SetMessageNumber(static_cast<int32_t>(frames));
        msg.Set32(zu_msg_header::frameNumber, static_cast<int32_t>(frames + 1));
        CIPHookData* hooks = nullptr;
        parser.DecodeMsg(msg, request, 0, record ? &extra : nullptr, nullptr, &hooks);
        ++frames;
        errors += msg.m_ErrorCount > 0;
        if (!o.fields.empty()) PutFields(o, frames, hooks, record ? &decoded : nullptr, found, out);
        if (o.dump) PutRows(msg, out);
        if (record) decoded.Clear();
    }
    out.Flush();
    std::fflush(stdout);
    std::fprintf(stderr, "frames %lld errors %lld\n", static_cast<long long>(frames), static_cast<long long>(errors));
    return EndProcess(0);
}
