// Whole captures decoded through the stack at the Ethernet root, frame after frame, with one
// reassembly cache and one live receive-side encoding context (its "TLS" group's "Keys" filled
// from a key log when one is given), either without a per-PCO context map (as the engine's
// receive path decodes) or with a fresh one for every frame (as the capture import's sequential
// pass decodes); and what such a decode shows in tshark's terms: the protocol chain of a frame
// (eth:ip:tcp:http2, eth:ip:udp:quic:tls:http3 ...), its HTTP/2 HEADERS with their header lists
// and its HTTP/3 frames.
#pragma once

#include "tests/http/HTTP2LiveDecode.h"
#include "tests/http/HTTP3FrameFixture.h"
#include "tests/http/HTTPProviderSet.h"
#include "tests/ip/IPLayerSupport.h"

#include "capture/tls/TLSKeyLog.h"
#include "fieldtypes/http3/HTTP3HeadersPDU.h"
#include "protocols/ntp_quic_mime/QUICProvider.h"
#include "stack/capture/DecodedMessage.h"
#include "stack/capture/StoredState.h"
#include "stack/provider/Encoco.h"

#include <functional>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace stackcap {

using h2test::Fields;

// One HTTP/3 frame of a decoded frame: its type and length, the QUIC stream it came on and
// whether the STREAM frame that completed it holds it whole.
struct CH3Frame
{
    int64_t type = -1, length = -1, stream = -1;
    bool begunHere = true;
    std::string data; // of a DATA frame
    bool operator==(const CH3Frame& o) const { return type == o.type && length == o.length; }
};
inline std::ostream& operator<<(std::ostream& os, const CH3Frame& f)
{
    return os << "type " << f.type << " length " << f.length << " stream " << f.stream
              << (f.begunHere ? "" : " (begun before)");
}

// One HTTP/1.x message of a decoded frame: its registered type, its "Content-Length" (-1
// without), its body's octets as received (its form kept), the message written back with its
// received form, and the octets it was decoded from.
struct CH1Message
{
    std::string type;
    int64_t contentLength = -1;
    std::string body, writtenBack, received;
};

// What one frame decoded to.
struct CDecoded
{
    std::vector<std::string> chain;   // in tshark's protocol names
    std::vector<bool> chainBegunHere; // per chain entry (false: see CH3Frame)
    // Per chain entry: a STREAM frame whose data the stream had already (sent again), shown as
    // "http3" although nothing was decoded from it again.
    std::vector<bool> chainSentAgain;
    std::vector<std::pair<int64_t, Fields>> h2Headers; // stream, header list
    std::vector<std::pair<int64_t, Fields>> h3Headers; // stream, field list
    // Per entry of h3Headers: the text of a section that waits for inserts (empty for none).
    std::vector<std::string> h3Blocked;
    std::vector<CH3Frame> h3Frames;
    // The registered types of the "HTTP/3 Stream" PDUs ("Start", "Control Stream" ...), in order.
    std::vector<std::string> h3StreamPDUs;
    std::vector<CH1Message> h1Messages;
    int64_t sourcePort = -1;
    int dynamicReferences = 0; // header fields resolved from a dynamic table
    int streamFramesSentAgain = 0;
    // The TLS handshake messages decoded from the frame's CRYPTO data (their types, in order),
    // and the CRYPTO frames whose data the stream had already (sent again).
    std::vector<int64_t> handshakeTypes;
    int cryptoFramesSentAgain = 0;
    std::vector<std::string> errors;
};

inline int64_t Num(const CZuDV* v, const char* name, int64_t def = -1)
{
    const CZuDV* m = fieldtypes::FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(v)), name);
    const int64_t n = h2test::IntOf(m);
    return m ? n : def;
}

// The octets of a QUIC variable-length integer of that value in its shortest form.
inline int64_t VarIntOctets(int64_t v)
{
    return v < 64 ? 1 : v < 16384 ? 2 : v < 1073741824 ? 4 : 8;
}

class CDecoder
{
public:
    // keyLog: an NSS key log for QUIC (empty: none); perPCOMap: a fresh per-PCO context map per
    // frame.
    // keepForm: the values keep their received form (the capture flag that the decoding hands on
    // to value decoding as the keep-form flag).
    // keepResults: every frame's reassembly result is kept in its stored form (as the capture
    // import's pass keeps it with the message), and with perPCOMap its context map, for
    // DecodeAgain.
    CDecoder(const std::string& keyLog, bool perPCOMap, bool keepForm = false, bool keepResults = false)
        : m_bPerPCOMap(perPCOMap), m_bKeepForm(keepForm), m_bKeepResults(keepResults)
    {
        CPr_HTTP* http = ZuGetHTTPProvider();
        m_pRegistry = &http->GetRegistry();
        m_pRoot = http->GetIP().m_pEthernet;
        m_pRx = std::make_unique<CZuEncoco>(0);
        if (!keyLog.empty()) {
            LoadTLSKeyList(m_pRx.get(), keyLog.c_str(), nullptr, 0);
            // QUIC above UDP is named for the decoding (tshark's "-d udp.port==...,quic").
            m_allowed.Add(ZuGetQUICProvider()->m_QUIC);
        }
    }

    CZuEncoco* Rx() { return m_pRx.get(); }

    // Called with every frame's decoded message and its rows (null without rows) before anything
    // else reads the message (null: nothing is called); without rows the decoding makes none.
    std::function<void(CZuProvider::CDecodedMessage&, const CViewList*)> inspect;
    bool makeRows = true;

    CDecoded Decode(const iptest::Bytes& frame)
    {
        CReassResult result;
        const int32_t number = m_nFrames++;
        auto split = std::make_unique<CZuPCO::CEncocoSplit>();
        CDecoded out = Run(frame, number, &m_cache, m_pRx.get(), m_bKeepResults ? &result : nullptr, split.get());
        if (m_bKeepResults) {
            m_results.resize(static_cast<size_t>(number) + 1);
            ZuSaveReassResult(result, m_results.back());
            m_splits.resize(static_cast<size_t>(number) + 1);
            if (m_bPerPCOMap) m_splits.back() = std::move(split);
        }
        return out;
    }

    // Decodes frame number (from 0) of the pass again alone, from its stored reassembly result
    // and a copy of its context map when the pass kept one (no reassembly cache, no live context),
    // as the capture import decodes a stored message again.
    CDecoded DecodeAgain(const iptest::Bytes& frame, int32_t number)
    {
        CReassResult result;
        const std::vector<BYTE>& blob = m_results.at(static_cast<size_t>(number));
        EXPECT_TRUE(ZuLoadReassResult(result, blob.data(), blob.size(), FALSE));
        CZuPCO::CEncocoSplit split;
        if (const CZuPCO::CEncocoSplit* kept = m_splits.at(static_cast<size_t>(number)).get())
            for (const auto& [pco, perKey] : kept->GetMap())
                for (const auto& [key, value] : perKey)
                    split.Set(pco, key, value->Clone(0, ZU_COPY_EXACT));
        return Run(frame, number, nullptr, nullptr, &result, &split);
    }

private:
    CDecoded Run(const iptest::Bytes& frame, int32_t number, CZuReassCache* cache, CZuEncoco* rx, CReassResult* result,
                 CZuPCO::CEncocoSplit* split)
    {
        CZuProvider::CDecodedMessage rec;
        const CZuBitString bits(frame.data(), static_cast<int>(frame.size()));
        CZuCaptureDecodeIn in;
        in.pRegistry = m_pRegistry;
        in.pCache = cache;
        in.nMsgNum = number;
        in.pRxContext = rx;
        in.pResult = result;
        in.pAllowed = m_allowed.GetSize() ? &m_allowed : nullptr;
        if (m_bPerPCOMap) in.pSplit = split;
        CViewList rows;
        CZuDumpReceivers r;
        r.pRows = makeRows ? &rows : nullptr;
        // Loopback checksums are left to an offload that never happens (tshark checks none).
        const DWORD flags = zu_capture::markers | zu_capture::textDumps | zu_capture::noChecksumTcp |
                            zu_capture::noChecksumUdp | (m_bKeepForm ? zu_capture::compression : 0);
        CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, flags, nullptr, m_pRoot, in, r, &rec);
        if (inspect) inspect(rec, makeRows ? &rows : nullptr);
        CDecoded out;
        for (const view_data& row : rows)
            if (row.kind == view_data::kindError) out.errors.push_back(static_cast<const char*>(row.text));
        CWalk walk{*this, out};
        walk.Node(&rec.values, &rec.pcos, &rec.reass, &rec.bits);
        out.chainBegunHere.resize(out.chain.size(), true);
        out.chainSentAgain.resize(out.chain.size(), false);
        return out;
    }

    struct CWalk
    {
        CDecoder& d;
        CDecoded& out;
        bool quic = false, http2 = false;
        int64_t stream = -1, streamOffset = 0;

        static std::string Id(const CZuTree<CZuPCO*>* p) { return p->GetValue() ? p->GetValue()->GetIdText() : ""; }

        void Node(const CZuPDUNode* v, const CZuTree<CZuPCO*>* p, const CZuTree<CZuReassInfo>* r,
                  const CZuTree<CZuBitString>* b)
        {
            const std::string id = Id(p);
            const CZuDV* val = v->GetValue();
            if (id == "Ethernet II") out.chain.push_back("eth");
            if (id == "IPv4") out.chain.push_back("ip");
            if (id == "IPv6") out.chain.push_back("ipv6");
            if (id == "TCP" || id == "UDP") {
                out.chain.push_back(id == "TCP" ? "tcp" : "udp");
                out.sourcePort = Num(val, "Source Port");
            }
            // Coalesced QUIC packets are one "quic" to tshark, as the HTTP/2 frames of a segment are
            // one "http2".
            if (id == "QUIC" && !quic) out.chain.push_back("quic");
            quic = quic || id == "QUIC";
            if (id == "HTTP/2") {
                if (!http2) out.chain.push_back("http2");
                http2 = true;
                if (val && dynamic_cast<const CHTTP2HeadersPDU*>(val->GetDTD()) && Num(val, "Type") == 1) {
                    const Fields headers = h2test::HeaderList(val);
                    for (const CZuDVStructured* ie : h2test::WireOrder(val))
                        if (h2test::IntOf(fieldtypes::FindSubVal(ie, "Index")) >= 62) ++out.dynamicReferences;
                    out.h2Headers.emplace_back(Num(val, "Stream Identifier"), headers);
                }
            }
            if (id == "HTTP" && val) {
                if (out.chain.empty() || out.chain.back() != "http") out.chain.push_back("http");
                HTTPMessage(p->GetValue(), val, b);
            }
            if (id == "QUIC Frame") {
                QUICFrame(v, p, r);
                return;
            }
            for (int64_t i = 0; i < v->GetChildCount() && i < p->GetChildCount(); ++i)
                Node(v->GetChild(i), p->GetChild(i), r && i < r->GetChildCount() ? r->GetChild(i) : nullptr,
                     b && i < b->GetChildCount() ? b->GetChild(i) : nullptr);
        }

        static std::string Octets(const CZuBitString& bits)
        {
            const BYTE* data = bits.GetData();
            return data ? std::string(reinterpret_cast<const char*>(data), bits.GetLengthInBits() / 8) : std::string();
        }

        void HTTPMessage(const CZuPCO* pco, const CZuDV* val, const CZuTree<CZuBitString>* b)
        {
            CH1Message m;
            for (int32_t k = 0; k < pco->GetRegisteredTypeCount(); ++k)
                if (pco->GetRegisteredType(k)->GetType() == val->GetDTD())
                    m.type = pco->GetRegisteredType(k)->GetIdText();
            const auto* st = ZuAsStructuredDV(const_cast<CZuDV*>(val));
            if (const CZuDV* length = fieldtypes::FindSubVal(st, "Content-Length"))
                m.contentLength = Num(length, "length");
            if (const CZuDV* body = fieldtypes::FindSubVal(st, "Message-Body")) {
                CZuBitString bits;
                body->GetDTD()->Encode(body, bits, 0x2000);
                m.body = Octets(bits);
            }
            CZuBitString back;
            try {
                val->GetDTD()->Encode(val, back, 0x2000);
                m.writtenBack = Octets(back);
            } catch (const CExceptionEx& e) {
                m.writtenBack = "<" + std::string(static_cast<const char*>(e.GetDescription())) + ">";
            }
            if (b) m.received = Octets(b->GetValue());
            out.h1Messages.push_back(m);
        }

        void Push(const char* p, bool begunHere, bool sentAgain)
        {
            out.chain.push_back(p);
            out.chainBegunHere.resize(out.chain.size(), true);
            out.chainSentAgain.resize(out.chain.size(), false);
            out.chainBegunHere.back() = begunHere;
            out.chainSentAgain.back() = sentAgain;
        }

        // A QUIC frame: "tls" when its CRYPTO data completed handshake messages, "http3" when its
        // STREAM data completed HTTP/3 PDUs (begun here unless every HTTP/3 frame of a request
        // stream began in an earlier STREAM frame) or was data sent again.
        void QUICFrame(const CZuPDUNode* v, const CZuTree<CZuPCO*>* p, const CZuTree<CZuReassInfo>* r)
        {
            const CZuDV* val = v->GetValue();
            bool tls = false, h3 = false, h3Here = false;
            stream = val ? Num(val, "Stream ID") : -1;
            const int64_t offset = val ? Num(val, "Offset", 0) : 0;
            const auto* data = val ? ZuAsOctetStrDV(const_cast<CZuDV*>(fieldtypes::FindSubVal(
                                         ZuAsStructuredDV(const_cast<CZuDV*>(val)), "Stream Data")))
                                   : nullptr;
            const int64_t end = offset + (data ? static_cast<int64_t>(data->GetLengthInBytes()) : 0);
            int64_t& consumed = d.m_consumed[{out.sourcePort, stream}];
            for (int64_t i = 0; i < v->GetChildCount() && i < p->GetChildCount(); ++i) {
                const std::string child = Id(p->GetChild(i));
                const CZuDV* cv = v->GetChild(i)->GetValue();
                if (child == "TLS Handshake") {
                    tls = true;
                    if (cv) out.handshakeTypes.push_back(Num(cv, "Handshake Type"));
                }
                if (child.rfind("HTTP/3", 0) != 0 || cv == nullptr) continue;
                const bool contentEnd = child == "HTTP/3" && Num(cv, "Type") < 0;
                if (!contentEnd) h3 = true;
                bool here = true;
                if (child == "HTTP/3" && !contentEnd && stream >= 0 && (stream & 2) == 0) {
                    const int64_t size =
                        VarIntOctets(Num(cv, "Type")) + VarIntOctets(Num(cv, "Length")) + Num(cv, "Length");
                    here = consumed >= offset && consumed + size <= end;
                    consumed += size;
                }
                if (!contentEnd) h3Here = h3Here || here;
                Upper(v->GetChild(i), p->GetChild(i), here);
            }
            const bool sentAgain = stream >= 0 && r && !r->GetValue().m_retrans.IsEmpty();
            const bool crypto = val && fieldtypes::FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(val)), "Crypto Data");
            if (crypto && r && !r->GetValue().m_retrans.IsEmpty()) ++out.cryptoFramesSentAgain;
            if (tls) Push("tls", true, false);
            if (h3 || sentAgain) Push("http3", h3Here || !h3, sentAgain && !h3);
            if (sentAgain) ++out.streamFramesSentAgain;
        }

        // HTTP/3 PDUs below a STREAM frame (frames of the control stream below its message).
        void Upper(const CZuPDUNode* v, const CZuTree<CZuPCO*>* p, bool here)
        {
            const CZuDV* val = v->GetValue();
            if (const CZuPCO* pco = p->GetValue(); val && Id(p) == "HTTP/3 Stream")
                for (int32_t k = 0; k < pco->GetRegisteredTypeCount(); ++k)
                    if (pco->GetRegisteredType(k)->GetType() == val->GetDTD())
                        out.h3StreamPDUs.push_back(pco->GetRegisteredType(k)->GetIdText());
            if (val && Id(p) == "HTTP/3" && Num(val, "Type") >= 0) {
                out.h3Frames.push_back(CH3Frame{Num(val, "Type"), Num(val, "Length"), stream, here, {}});
                if (out.h3Frames.back().type == 0)
                    out.h3Frames.back().data =
                        h2test::Text(fieldtypes::FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(val)), "Data"));
                const CZuDV* section = fieldtypes::FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(val)), "Field Lines");
                if (section) {
                    const Fields fields = h3test::FieldList(val);
                    const auto* lines = ZuAsArrayDV(const_cast<CZuDV*>(section));
                    for (int32_t k = 0; lines && k < lines->GetSize(); ++k) {
                        const auto* hv = dynamic_cast<const CHTTP3HeaderVal*>(lines->GetElement(k));
                        const auto* line = hv ? ZuAsStructuredDV(hv->GetChosenVal()) : nullptr;
                        if (line &&
                            (fieldtypes::FindSubVal(line, "Dynamic Index") || fieldtypes::FindSubVal(line, "Index")))
                            ++out.dynamicReferences;
                    }
                    out.h3Headers.emplace_back(stream, fields);
                    const auto* held = dynamic_cast<const CHTTP3HeadersVal*>(val);
                    out.h3Blocked.push_back(held ? h2test::Str(held->GetBlockedText()) : std::string());
                }
            }
            for (int64_t i = 0; i < v->GetChildCount() && i < p->GetChildCount(); ++i)
                if (Id(p->GetChild(i)).rfind("HTTP/3", 0) == 0) Upper(v->GetChild(i), p->GetChild(i), here);
        }
    };

    bool m_bPerPCOMap;
    bool m_bKeepForm;
    bool m_bKeepResults;
    std::vector<std::vector<BYTE>> m_results;
    std::vector<std::unique_ptr<CZuPCO::CEncocoSplit>> m_splits;
    CZuDataTypeRegistry* m_pRegistry = nullptr;
    CZuPCO* m_pRoot = nullptr;
    CZuReassCache m_cache;
    std::unique_ptr<CZuEncoco> m_pRx;
    CArrayEx<CZuPCO*> m_allowed;
    int32_t m_nFrames = 0;
    // Per source port and request stream: the octets of the HTTP/3 frames decoded so far.
    std::map<std::pair<int64_t, int64_t>, int64_t> m_consumed;
};

// tshark's chain of a frame in the names the decoder uses (the protocols that carry no HTTP
// layer below them, such as ethertype and the certificate's x509 parts, left out).
inline std::vector<std::string> TsharkChain(const std::string& protocols)
{
    std::vector<std::string> out;
    std::istringstream in(protocols);
    bool http2 = false;
    for (std::string p; std::getline(in, p, ':');) {
        if (p == "http2" || p == "http") {
            if (!out.empty() && out.back() == p) continue;
            if (p == "http2" && http2) continue;
            http2 = http2 || p == "http2";
        }
        if (p == "eth" || p == "ip" || p == "ipv6" || p == "tcp" || p == "udp" || p == "quic" || p == "tls" ||
            p == "http2" || p == "http3" || p == "http")
            out.push_back(p);
    }
    return out;
}

} // namespace stackcap
