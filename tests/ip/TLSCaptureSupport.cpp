#include "tests/ip/TLSCaptureSupport.h"
#include "capture/tls/TLSKeyLog.h"

#include "tests/support/ExternalTool.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "stack/capture/DecodedMessage.h"
#include "stack/provider/ProviderState.h"

#include <fstream>
#include <ostream>
#include <sstream>

namespace iptest {

std::ostream& operator<<(std::ostream& os, const CTLSRecordView& r)
{
    return os << "{frame " << r.frame << " " << r.dir << " type " << r.outer << "/" << r.inner << " version "
              << r.version << " length " << r.length << " alert " << r.alertLevel << "/" << r.alertDescription << "}";
}

std::ostream& operator<<(std::ostream& os, const CTLSRecordClear& r)
{
    os << "{handshakes";
    for (int t : r.handshakes)
        os << " " << t;
    os << " data ";
    if (!r.hasData) return os << "-}";
    for (BYTE b : r.data)
        os << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
    return os << "}";
}

std::string IPTestDataDir()
{
    if (const char* d = std::getenv("MARLOWIN_TEST_DATA")) return d;
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/data";
}

namespace {

int ToInt(const std::string& s)
{
    return s == "-" ? -1 : static_cast<int>(std::stol(s, nullptr, 0));
}

} // namespace

int CaptureTLSSession(const std::string& dir, const std::string& label, const std::string& serverOpts,
                      const std::string& clientOpts, int segment, CTLSCapture& out, const std::string& actions)
{
    std::string text;
    const int rc = ZuTestRunTool("/usr/bin/python3",
                                 {IPTestDataDir() + "/tls_session_pcap.py", dir, label, serverOpts, clientOpts,
                                  std::to_string(segment), actions},
                                 "", text);
    if (rc != 0) return rc;
    out = CTLSCapture();
    out.pcap = dir + "/" + label + ".pcap";
    out.keyLog = dir + "/" + label + ".keys";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream w(line);
        std::string tag;
        w >> tag;
        if (tag == "SENT" || tag == "CLEAR") {
            std::string d, hex;
            w >> d >> hex;
            (tag == "SENT" ? out.sent : out.clear)[d[0]] = Hex(hex.c_str());
        } else if (tag == "REC") {
            std::string frame, d, opaque, type, version, length, level, desc;
            w >> frame >> d >> opaque >> type >> version >> length >> level >> desc;
            CTLSRecordView r;
            r.frame = ToInt(frame);
            r.dir = d[0];
            r.outer = opaque == "-" ? ToInt(type) : ToInt(opaque);
            r.inner = opaque == "-" ? -1 : ToInt(type);
            r.version = ToInt(version);
            r.length = ToInt(length);
            r.alertLevel = ToInt(level);
            r.alertDescription = ToInt(desc);
            out.records.push_back(r);
            std::string types, data;
            w >> types >> data;
            CTLSRecordClear c;
            std::istringstream t(types == "-" ? "" : types);
            for (std::string one; std::getline(t, one, ',');)
                c.handshakes.push_back(ToInt(one));
            c.hasData = !data.empty() && data != "-";
            if (c.hasData) c.data = Hex(data.c_str());
            out.recordClear.push_back(c);
        } else if (tag == "REUSED") {
            w >> out.reused;
        }
    }
    return 0;
}

int AppendKeyLog(CZuDV* tlsGroup, const std::string& keyLogText)
{
    // The product's key-log reader, line by line, appending to what the list holds.
    auto* st = ZuAsStructuredDV(tlsGroup);
    const int32_t k = st ? st->FindMbrIdx("Keys") : -1;
    CZuDV* keys = k >= 0 ? st->GetOrCreateSubVal(k, ZU_DV_MBR_DEFAULTS) : nullptr;
    auto* list = ZuAsArrayDV(keys);
    if (list == nullptr) return 0;
    int added = 0;
    std::istringstream lines(keyLogText);
    for (std::string line; std::getline(lines, line);) {
        const int32_t before = list->GetSize();
        if (ParseKeyLogLine(line.c_str(), keys) == 0) {
            if (list->GetSize() > before) list->SetSize(before);
        } else if (list->GetSize() > before) {
            ++added;
        }
    }
    return added;
}

CTLSCaptureDecoder::CTLSCaptureDecoder(CFamily& f, CZuPCO* root) : m_f(f), m_pRoot(root)
{
    if (!f.reg.IsFinished()) f.reg.Finish();
    ZuSetCurrentRegistry(&f.reg);
    m_pRx = std::make_unique<CZuEncoco>(0);
    // The record layers are never taken implicitly above TCP: they are named for this decoding.
    for (CZuPCO* p : {f.ip.m_pTLS10, f.ip.m_pTLS11, f.ip.m_pTLS12})
        m_allowed.Add(p);
}

CTLSCaptureDecoder::~CTLSCaptureDecoder()
{
    m_pRx.reset();
    ZuSetCurrentRegistry(nullptr);
}

CZuDV* CTLSCaptureDecoder::TLSGroup()
{
    return CZuDVRef(m_pRx.get(), 0).GetSubValByName("TLS").GetVal();
}

namespace {

struct CFramePDU
{
    std::string pco;
    const CZuDV* val;
};

void Collect(const CZuPDUNode* v, const CZuTree<CZuPCO*>* p, std::vector<CFramePDU>& out)
{
    if (v->GetValue() && p->GetValue()) out.push_back(CFramePDU{p->GetValue()->GetIdText(), v->GetValue()});
    for (int64_t i = 0; i < v->GetChildCount() && i < p->GetChildCount(); ++i)
        Collect(v->GetChild(i), p->GetChild(i), out);
}

} // namespace

void CTLSCaptureDecoder::Decode(const Bytes& frame, bool inspect)
{
    CZuProvider::CDecodedMessage rec;
    const CZuBitString bits(frame.data(), static_cast<int>(frame.size()));
    CZuCaptureDecodeIn in;
    in.pRegistry = &m_f.reg;
    in.pCache = &m_cache;
    in.nMsgNum = frames++;
    in.pRxContext = m_pRx.get();
    in.pAllowed = pResolvers ? nullptr : &m_allowed;
    in.pResolvers = pResolvers;
    in.pSelectorContext = pSelectorContext;
    in.pHooks = pHooks;
    CViewList rows;
    CZuDumpReceivers r;
    if (inspect) r.pRows = &rows;
    // The kernel leaves the TCP checksums of the loopback to an offload that never happens, so
    // the capture holds partial sums: they are not checked, as tshark does not by default.
    const DWORD flags =
        (inspect ? zu_capture::markers : zu_capture::markers | zu_capture::shortNames) | zu_capture::noChecksumTcp;
    CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, flags, nullptr, m_pRoot, in, r, &rec);
    if (!inspect) return;
    for (const view_data& row : rows)
        if (row.kind == view_data::kindError)
            errors.push_back("frame " + std::to_string(frames) + ": " + static_cast<const char*>(row.text));
    std::vector<CFramePDU> pdus;
    Collect(&rec.values, &rec.pcos, pdus);
    char dir = '?';
    for (const CFramePDU& p : pdus) {
        pcos.insert(p.pco);
        if (p.pco == "TCP") {
            // The capture begins with a client's first segment: its destination is the server. A
            // connection's opening overrides that guess: the segments before it may belong to a
            // connection that only probed the port and was answered as it closed.
            const auto flag = [&p](const char* name) {
                const int64_t v = Num(p.val, (std::string("Flags.") + name).c_str());
                return v >= 0 ? v : Num(p.val, (std::string("Control Bits.") + name).c_str());
            };
            const bool opening = flag("SYN") == 1 && flag("ACK") == 0;
            if (m_nServerPort < 0 || (opening && !m_bServerFromOpening)) {
                m_nServerPort = Num(p.val, "Destination Port");
                m_bServerFromOpening = opening;
            }
            dir = Num(p.val, "Source Port") == m_nServerPort ? 's' : 'c';
            continue;
        }
        if (p.pco == "EAP") {
            // EAP-TLS: the client (the EAP peer) answers with Responses.
            dir = Num(p.val, "Code") == 2 ? 'c' : 's';
            continue;
        }
        if (p.pco == "TLS Handshake" && !recordClear.empty()) {
            recordClear.back().handshakes.push_back(static_cast<int>(Num(p.val, "Handshake Type")));
            continue;
        }
        if (p.pco != "TLS 1.0" && p.pco != "TLS 1.1" && p.pco != "TLS 1.2") continue;
        CTLSRecordView v;
        v.frame = frames;
        v.dir = dir;
        v.outer = static_cast<int>(Num(p.val, "Content Type"));
        v.version = static_cast<int>(Num(p.val, "Version"));
        v.length = static_cast<int>(Num(p.val, "Length"));
        if (Has(p.val, "Content type (encapsulated)"))
            v.inner = static_cast<int>(Num(p.val, "Content type (encapsulated)"));
        const char* alert = v.outer == 21 ? "" : v.inner == 21 ? "Alert." : nullptr;
        if (alert) {
            v.alertLevel = static_cast<int>(Num(p.val, (std::string(alert) + "AlertLevel").c_str()));
            v.alertDescription = static_cast<int>(Num(p.val, (std::string(alert) + "AlertDescription").c_str()));
        }
        CTLSRecordClear rc;
        if (v.inner == 23 || (v.inner < 0 && v.outer == 23)) {
            const Bytes b = Octets(p.val, "Data (clear)");
            clear[dir].insert(clear[dir].end(), b.begin(), b.end());
            rc.hasData = !b.empty(); // an empty fragment carries no data, as tshark shows it
            rc.data = b;
        }
        records.push_back(v);
        recordClear.push_back(rc);
    }
}

} // namespace iptest
