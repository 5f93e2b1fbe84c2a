// Real TLS 1.0, 1.2 and 1.3 sessions (openssl s_server and s_client on 127.0.0.1 under tcpdump,
// with a key log, known text in odd sizes, closed with an alert) decoded from their TCP payload
// through the TLS record layers, compared with tshark's view of the same capture: record
// boundaries, layers by version, content types, versions, lengths, TLS 1.3 inner types and
// alerts; "Keys" records made from the key log; the clear data of the application records.
#include "tests/ip/TLSTestFamily.h"
#include "tests/support/TLSLiveCaptureTest.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/Equality.h"
#include "fieldtypes/tls/TLSRecord.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "stack/provider/DecodingContext.h"
#include "transport/tls/TLSRecordBodies.h"

#include "../support/ExternalTool.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <sstream>

using namespace iptest;

namespace {

const char* const kSessionScript = R"PY(
import os, sys, subprocess, time, binascii
import xml.etree.ElementTree as ET
from scapy.all import rdpcap, TCP, IP
work, port, opts, cli_extra = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4].split()
cli_opts = cli_extra if len(sys.argv) > 5 and sys.argv[5] == 'own' else opts + cli_extra
env = dict(os.environ, OPENSSL_CONF='/dev/null')
key, cert = os.path.join(work, 'k.pem'), os.path.join(work, 'c.pem')
subprocess.run(['timeout', '30', 'openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key,
                '-out', cert, '-days', '1', '-subj', '/CN=localhost'], env=env, check=True, capture_output=True)
pcap, keylog = os.path.join(work, 'cap.pcap'), os.path.join(work, 'keys.log')
dump = subprocess.Popen(['timeout', '40', 'tcpdump', '-i', 'lo', '-U', '-w', pcap, 'tcp port %d' % port],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(1.0)
srv = subprocess.Popen(['timeout', '25', 'openssl', 's_server', '-accept', '127.0.0.1:%d' % port, '-naccept', '1',
                        '-cert', cert, '-key', key] + opts, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env)
time.sleep(1.0)
cli = subprocess.Popen(['timeout', '25', 'openssl', 's_client', '-connect', '127.0.0.1:%d' % port, '-keylogfile',
                        keylog] + cli_opts, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env)
time.sleep(1.0)
sent = {'c': b'', 's': b''}
# Known text in odd sizes, each written at once so that it travels as one record.
for i, n in enumerate((1, 17, 333, 1001, 4099)):
    for d, p in (('c', cli), ('s', srv)):
        text = (('%s%d:' % (d, i)) * n).encode()[:n - 1] + b'\n'
        try:
            p.stdin.write(text); p.stdin.flush(); sent[d] += text; time.sleep(0.3)
        except OSError:
            pass
try:
    cli.stdin.write(b'Q\n'); cli.stdin.flush(); time.sleep(0.5)
    cli.stdin.close()
except OSError:
    pass
for p in (cli, srv):
    try:
        p.wait(5)
    except Exception:
        p.kill()
time.sleep(0.5)
dump.terminate(); dump.wait(5)
streams = {}
for pkt in rdpcap(pcap):
    if TCP not in pkt or IP not in pkt or not bytes(pkt[TCP].payload): continue
    t = pkt[TCP]
    streams.setdefault('c' if t.dport == port else 's', {}).setdefault(t.seq, bytes(t.payload))
for d in ('c', 's'):
    s = streams.get(d, {})
    print('STREAM', d, binascii.hexlify(b''.join(s[k] for k in sorted(s))).decode())
    print('SENT', d, binascii.hexlify(sent[d]).decode())
for line in open(keylog):
    if line.strip() and not line.startswith('#'): print('KEY', line.strip())
xml = subprocess.run(['timeout', '60', 'tshark', '-r', pcap, '-o', 'tls.keylog_file:' + keylog, '-d',
                      'tcp.port==%d,tls' % port, '-T', 'pdml'], capture_output=True, check=True).stdout
def field(node, name):
    for f in node.iter('field'):
        if f.get('name') == name: return f
    return None
for pkt in ET.fromstring(xml).iter('packet'):
    sport = None
    for f in pkt.iter('field'):
        if f.get('name') == 'tcp.srcport': sport = int(f.get('show')); break
    d = 's' if sport == port else 'c'
    for proto in pkt.iter('proto'):
        if proto.get('name') != 'tls': continue
        for rec in proto.iter('field'):
            if rec.get('name') != 'tls.record': continue
            def show(n):
                f = field(rec, n)
                return f.get('show') if f is not None else '-'
            hs = [f.get('show') for f in rec.iter('field') if f.get('name') == 'tls.handshake.type']
            print('REC', d, show('tls.record.opaque_type'), show('tls.record.content_type'), show('tls.record.version'),
                  show('tls.record.length'), ','.join(hs) or '-', show('tls.alert_message.level'),
                  show('tls.alert_message.desc'))
            for n in ('tls.handshake.random', 'tls.handshake.ciphersuite'):
                f = field(rec, n)
                if f is not None: print('HELLO', d, n, f.get('show'))
)PY";

int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// One record as tshark shows it.
struct CSharkRecord
{
    int outer = -1; // the record's content type on the wire
    int inner = -1; // TLS 1.3: the decrypted inner type
    int version = -1;
    int length = -1;
    std::string handshakeTypes;
    int alertLevel = -1, alertDescription = -1;
};

struct CSession
{
    std::map<char, Bytes> stream, sent;
    std::vector<std::string> keyLines;
    std::map<char, std::vector<CSharkRecord>> records;
    std::map<char, Bytes> random;
    int suite = -1;
};

int ToInt(const std::string& s)
{
    if (s == "-") return -1;
    return static_cast<int>(std::stol(s, nullptr, 0));
}

Bytes FromColonHex(std::string s)
{
    std::string plain;
    for (char ch : s)
        if (ch != ':') plain += ch;
    return Hex(plain.c_str());
}

CSession Parse(const std::string& out)
{
    CSession s;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream w(line);
        std::string tag;
        w >> tag;
        if (tag == "STREAM" || tag == "SENT") {
            std::string d, hex;
            w >> d >> hex;
            (tag == "STREAM" ? s.stream : s.sent)[d[0]] = Hex(hex.c_str());
        } else if (tag == "KEY") {
            s.keyLines.push_back(line.substr(4));
        } else if (tag == "REC") {
            std::string d, opaque, type, version, length, hs, level, desc;
            w >> d >> opaque >> type >> version >> length >> hs >> level >> desc;
            CSharkRecord r;
            r.outer = opaque == "-" ? ToInt(type) : ToInt(opaque);
            r.inner = opaque == "-" ? -1 : ToInt(type);
            r.version = ToInt(version);
            r.length = ToInt(length);
            r.handshakeTypes = hs;
            r.alertLevel = ToInt(level);
            r.alertDescription = ToInt(desc);
            s.records[d[0]].push_back(r);
        } else if (tag == "HELLO") {
            std::string d, name, value;
            w >> d >> name >> value;
            if (name == "tls.handshake.random") s.random[d[0]] = FromColonHex(value);
            if (name == "tls.handshake.ciphersuite" && d == "s") s.suite = ToInt(value);
        }
    }
    return s;
}

CZuDV* Mbr(CZuDV* v, const char* name)
{
    auto* st = static_cast<CZuDVStructured*>(v);
    const int32_t i = st->FindMbrIdx(name);
    return i >= 0 ? st->GetOrCreateSubVal(i, ZU_DV_MBR_DEFAULTS) : nullptr;
}

void SetOctetsOf(CZuDV* v, const char* name, const Bytes& b)
{
    auto* s = ZuAsOctetStrDV(Mbr(v, name));
    ASSERT_NE(s, nullptr) << name;
    s->SetSize(static_cast<int32_t>(b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        s->GetData()[i] = b[i];
}

void SetIntOf(CZuDV* v, const char* name, int64_t n)
{
    auto* st = static_cast<CZuDVStructured*>(v);
    CZuDV* m = Mbr(v, name);
    ASSERT_NE(m, nullptr) << name;
    if (auto* b = dynamic_cast<CZuDVBoolean*>(m))
        b->SetVal(n != 0);
    else
        ZuAsIntegerDV(m)->SetVal(n);
    const int32_t i = st->FindMbrIdx(name);
    if (st->IsSubValControlling(i)) st->UpdateCondMbrs(i, ZU_DV_MBR_DEFAULTS);
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream w(line);
    std::vector<std::string> out;
    for (std::string x; w >> x;)
        out.push_back(x);
    return out;
}

// The connection of the test's context, written by the client or the server.
CZuDV* g_pConnection = nullptr;
BOOL g_byClient = TRUE;
CZuDVStruct* TestConnection(CZuDV*, int32_t, CZuPDUNode*, BOOL, BOOL* byClient)
{
    if (byClient) *byClient = g_byClient;
    return dynamic_cast<CZuDVStruct*>(g_pConnection);
}

class TLSLiveSessions : public TLSLiveCaptureTest
{
protected:
    void SetUp() override
    {
        TLSLiveCaptureTest::SetUp();
        if (IsSkipped()) return;
        std::string out;
        if (ZuTestRunTool("/usr/bin/python3", {"-c", "import scapy.all"}, "", out) != 0)
            GTEST_SKIP() << "python3-scapy is not installed";
    }
    void TearDown() override
    {
        ZuSetTLSGetConnectionHook(nullptr);
        ZuInstallTLSHooks();
        g_pConnection = nullptr;
        TempFolderTest::TearDown();
    }

    void Check(const std::string& opts, const std::string& clientOpts, int64_t version, int32_t secretSize);
};

void TLSLiveSessions::Check(const std::string& opts, const std::string& clientOpts, int64_t version, int32_t secretSize)
{
    std::string out;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3",
                            {"-c", kSessionScript, m_dir, std::to_string(FreePort()), opts, clientOpts}, "", out),
              0)
        << out.substr(0, 2000);
    const CSession s = Parse(out);
    ASSERT_FALSE(s.stream.at('c').empty());
    ASSERT_FALSE(s.stream.at('s').empty());
    ASSERT_EQ(s.random.count('c'), 1u);
    ASSERT_EQ(s.random.count('s'), 1u);

    CTLSFamily f;
    ZuSetTLSGetConnectionHook(&TestConnection);
    std::unique_ptr<CZuDV> ctx(f.ip.m_pTLSGroup->GetGroupType()->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1));
    auto* keys = dynamic_cast<CZuDVArray*>(Mbr(ctx.get(), "Keys"));
    auto* conns = dynamic_cast<CZuDVArray*>(Mbr(ctx.get(), "Connections"));
    ASSERT_TRUE(keys && conns);
    conns->SetSize(1);
    CZuDV* conn = conns->GetElement(0);
    g_pConnection = conn;
    SetIntOf(conn, "Version", version);
    SetOctetsOf(conn, "Client Random", s.random.at('c'));
    SetOctetsOf(conn, "Server Random", s.random.at('s'));
    SetIntOf(conn, "Cipher Suite", s.suite);
    SetIntOf(conn, "Compression Method", 0);

    // "Keys": one record per key line of this connection, of the sizes the type allows.
    const std::map<std::string, const char*> secrets = {{"CLIENT_HANDSHAKE_TRAFFIC_SECRET", "Client Handshake Secret"},
                                                        {"SERVER_HANDSHAKE_TRAFFIC_SECRET", "Server Handshake Secret"},
                                                        {"CLIENT_TRAFFIC_SECRET_0", "Client Traffic Secret"},
                                                        {"SERVER_TRAFFIC_SECRET_0", "Server Traffic Secret"},
                                                        {"CLIENT_EARLY_TRAFFIC_SECRET", "Client Early Traffic Secret"}};
    int keyRecords = 0;
    for (const std::string& line : s.keyLines) {
        const std::vector<std::string> w = Words(line);
        if (w.size() != 3) continue;
        const Bytes a = Hex(w[1].c_str()), b = Hex(w[2].c_str());
        const bool rsa = w[0] == "RSA";
        const auto secret = secrets.find(w[0]);
        if (!rsa && w[0] != "CLIENT_RANDOM" && secret == secrets.end()) continue;
        if (!rsa && a != s.random.at('c')) continue;
        keys->SetSize(keys->GetSize() + 1);
        CZuDV* key = keys->GetElement(keys->GetSize() - 1);
        SetIntOf(key, "RSA", rsa ? 1 : 0);
        if (rsa) {
            SetOctetsOf(key, "Encrypted Premaster Key", a);
            SetOctetsOf(key, "Premaster Key", b);
        } else {
            SetOctetsOf(key, "Client Random", a);
            if (secret == secrets.end()) {
                SetOctetsOf(key, "Master Key", b);
                SetOctetsOf(conn, "Master Key", b);
            } else {
                SetOctetsOf(key, secret->second, b);
                SetOctetsOf(conn, secret->second, b);
                EXPECT_EQ(b.size(), static_cast<size_t>(secretSize)) << w[0];
            }
        }
        // The members the line filled have sizes their types allow (a TLS 1.3 line leaves the
        // master key of its record empty: the reader of the key log decides what it holds).
        const std::vector<const char*> filled =
            rsa ? std::vector<const char*>{"RSA", "Encrypted Premaster Key", "Premaster Key"}
                : std::vector<const char*>{"RSA", "Client Random",
                                           secret == secrets.end() ? "Master Key" : secret->second};
        for (const char* name : filled)
            EXPECT_NO_THROW(ZuValidate(Mbr(key, name), 0)) << line << " " << name;
        ++keyRecords;
    }
    EXPECT_GE(keyRecords, version == 772 ? 4 : 1);

    CZuPCO* const layers[] = {f.ip.m_pTLS10, f.ip.m_pTLS11, f.ip.m_pTLS12};
    for (char d : {'c', 's'}) {
        SCOPED_TRACE(std::string("direction ") + d);
        g_byClient = d == 'c';
        const char* seq = d == 'c' ? "Client Write Sequence Number" : "Server Write Sequence Number";
        const char* treat = d == 'c' ? "Client Treat App Data As Handshake" : "Server Treat App Data As Handshake";
        const Bytes& stream = s.stream.at(d);
        CZuBitString bits(stream.data(), static_cast<int>(stream.size()));
        const std::vector<CSharkRecord>& shark = s.records.at(d);
        Bytes clearText;
        size_t n = 0;
        int32_t pos = 0;
        bool helloSeen = false;
        for (int32_t start = pos; TLS_GetRecordLength(nullptr, bits, pos) == 2; start = pos, ++n) {
            SCOPED_TRACE("record " + std::to_string(n));
            ASSERT_LT(n, shark.size());
            const CSharkRecord& t = shark[n];
            const Bytes rec(stream.begin() + start / 8, stream.begin() + pos / 8);
            // The layer: the one whose binding accepts octets 1 and 2.
            std::unique_ptr<CZuDV> data(CZuDTDOctetStr::Default()->CreateDV(3, nullptr, -1));
            ZuAsOctetStrDV(data.get())->SetSize(static_cast<int32_t>(rec.size()));
            for (size_t i = 0; i < rec.size(); ++i)
                ZuAsOctetStrDV(data.get())->GetData()[i] = rec[i];
            CZuPCO* layer = nullptr;
            int accepting = 0;
            for (CZuPCO* l : layers)
                if (CTLSFamily::From(l, f.ip.m_pTCP)->GetSDUDataCheck()->Check(data.get(), 0)) {
                    layer = l;
                    ++accepting;
                }
            ASSERT_EQ(accepting, 1);
            EXPECT_EQ(layer, layers[t.version - 0x0301]);
            if (version == 772 && helloSeen) {
                EXPECT_EQ(layer, f.ip.m_pTLS12);
            }
            helloSeen = true;

            const bool tls13Protected = version == 772 && t.outer == 23;
            if (tls13Protected && !static_cast<CZuDVStructured*>(conn)->GetSubValByName(seq)) {
                SetIntOf(conn, seq, -1);
                SetIntOf(conn, treat, 1);
            }
            CZuDTD* type = layer->ChooseTypeOfData(CZuBitString(rec.data(), static_cast<int>(rec.size())));
            ASSERT_NE(type, nullptr);
            std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
            CZuExceptions errors;
            {
                CZuCurrentEncocoScope scope(ctx.get(), 0);
                CZuBitString one(rec.data(), static_cast<int>(rec.size()));
                int32_t p = 0;
                type->Decode(v.get(), one, p, &errors, 0);
            }
            EXPECT_EQ(errors.GetSize(), 0);
            EXPECT_EQ(Num(v.get(), "Content Type"), t.outer);
            EXPECT_EQ(Num(v.get(), "Version"), t.version);
            EXPECT_EQ(Num(v.get(), "Length"), t.length);
            if (t.inner >= 0) {
                EXPECT_EQ(Num(v.get(), "Content type (encapsulated)"), t.inner);
            }
            // Alerts that travel protected in TLS 1.0 to 1.2 are not opened by the record decoding;
            // TLS 1.3 alerts are, in the encapsulated "Alert".
            if (t.alertLevel >= 0 && t.inner == 21) {
                EXPECT_EQ(Num(v.get(), "Alert.AlertLevel"), t.alertLevel);
                EXPECT_EQ(Num(v.get(), "Alert.AlertDescription"), t.alertDescription);
            }
            const bool appData = t.inner >= 0 ? t.inner == 23 : t.outer == 23;
            if (appData) {
                const Bytes clear = Octets(v.get(), "Data (clear)");
                clearText.insert(clearText.end(), clear.begin(), clear.end());
            }
            // TLS 1.3: after its Finished a writer protects with its traffic secret.
            if (version == 772 && t.handshakeTypes.find("20") != std::string::npos && t.inner == 22) {
                SetIntOf(conn, seq, -1);
                SetIntOf(conn, treat, 0);
            }
        }
        EXPECT_EQ(n, shark.size());
        EXPECT_EQ(static_cast<size_t>(pos / 8), stream.size());
        EXPECT_EQ(clearText, s.sent.at(d));
    }
}

} // namespace

// A refused handshake: the server's alert travels in the clear and decodes as tshark shows it.
TEST_F(TLSLiveSessions, ClearAlertOfARefusedHandshake)
{
    std::string out;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3",
                            {"-c", kSessionScript, m_dir, std::to_string(FreePort()), "-tls1_3", "-tls1_2", "own"}, "",
                            out),
              0)
        << out.substr(0, 2000);
    const CSession s = Parse(out);
    CTLSFamily f;
    int alerts = 0;
    for (char d : {'c', 's'}) {
        const Bytes& stream = s.stream.at(d);
        CZuBitString bits(stream.data(), static_cast<int>(stream.size()));
        const std::vector<CSharkRecord>& shark = s.records.at(d);
        size_t n = 0;
        int32_t pos = 0;
        for (int32_t start = pos; TLS_GetRecordLength(nullptr, bits, pos) == 2; start = pos, ++n) {
            ASSERT_LT(n, shark.size());
            if (shark[n].outer != 21) continue;
            const Bytes rec(stream.begin() + start / 8, stream.begin() + pos / 8);
            CZuPCO* layer = f.ip.m_pTLS10;
            for (CZuPCO* l : {f.ip.m_pTLS10, f.ip.m_pTLS11, f.ip.m_pTLS12})
                if (shark[n].version == 0x0301 + (l == f.ip.m_pTLS11) + 2 * (l == f.ip.m_pTLS12)) layer = l;
            const std::vector<CLayer> decoded = Walk(layer, rec);
            ASSERT_FALSE(decoded.empty());
            EXPECT_TRUE(decoded[0].errors.empty());
            EXPECT_EQ(Num(decoded[0].val.get(), "AlertLevel"), shark[n].alertLevel);
            EXPECT_EQ(Num(decoded[0].val.get(), "AlertDescription"), shark[n].alertDescription);
            ++alerts;
        }
        EXPECT_EQ(n, shark.size());
    }
    EXPECT_GE(alerts, 1);
}

TEST_F(TLSLiveSessions, TLS10)
{
    Check("-tls1 -cipher AES128-SHA:@SECLEVEL=0", "-no_etm", 769, 0);
}

TEST_F(TLSLiveSessions, TLS12)
{
    Check("-tls1_2 -cipher AES128-GCM-SHA256", "", 771, 0);
}

TEST_F(TLSLiveSessions, TLS13)
{
    Check("-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384", "", 772, 48);
}
