// The ngtcp2 sessions of the HTTP/3 field-section checks (tests/http/data/h3_headers_capture.py)
// as the live test and the benchmark read them: the STREAM data of each direction in capture
// order, tshark's frames and SETTINGS, the peers' received field lists, and one direction decoded
// in capture order with our types.
#pragma once

#include "tests/http/HTTP3FrameFixture.h"

#include "fieldtypes/http3/HTTP3StreamSegments.h"

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace h3test {

struct CPiece
{
    int port;
    int64_t id, offset;
    Bytes data;
};

struct CSession
{
    int serverPort = 0;
    std::vector<CPiece> pieces; // in capture order
    std::map<int, std::set<std::string>> frames, settings;
    // Receiver ("server", "client") -> stream -> the lists in order.
    std::map<std::string, std::map<int64_t, std::vector<Fields>>> peer;
};

inline std::map<std::string, CSession> ReadSessions(const std::string& output)
{
    std::map<std::string, CSession> sessions;
    std::string name;
    Fields pending;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string tag;
        f >> tag;
        CSession& s = sessions[name];
        if (tag == "S") {
            f >> name;
            sessions[name];
        } else if (tag == "Q") {
            f >> s.serverPort;
        } else if (tag == "D") {
            CPiece p;
            std::string hex;
            f >> p.port >> p.id >> p.offset >> hex;
            p.data = hex == "-" ? Bytes() : Hex(hex);
            s.pieces.push_back(std::move(p));
        } else if (tag == "F") {
            int port = 0;
            std::string type, length;
            f >> port >> type >> length;
            s.frames[port].insert(type + " " + length);
        } else if (tag == "G") {
            int port = 0;
            std::string id, value;
            f >> port >> id >> value;
            s.settings[port].insert(id + " " + value);
        } else if (tag == "P") {
            std::string who, n, v;
            int64_t id = 0;
            f >> who >> id >> n >> v;
            pending.emplace_back(TextOfHex(n), TextOfHex(v));
        } else if (tag == "E") {
            std::string who;
            int64_t id = 0;
            f >> who >> id;
            s.peer[who][id].push_back(pending);
            pending.clear();
        }
    }
    sessions.erase("");
    return sessions;
}

// One direction of a session, decoded in capture order: encoder instructions applied as they
// arrive, request and control stream frames cut and decoded with the type the PCO's
// discriminator chooses. Frames that did not decode whole go to problems.
struct CDirectionRun
{
    CZuDV* ctx = nullptr; // shared by both directions, as in a decoding of the capture
    uint8_t from = 0, to = 0;
    int port = 0, peerPort = 0;
    std::map<int64_t, Bytes> streams; // whole data so far
    std::map<int64_t, size_t> done;   // bytes already decoded
    std::map<int64_t, std::map<int64_t, Bytes>> early;
    std::map<int64_t, int64_t> uniType;
    std::map<int64_t, std::unique_ptr<CStreamPDU>> pdus; // the STREAM frame below each stream's data
    std::set<std::string> frames, settings;
    std::map<int64_t, std::vector<Fields>> lists;
    std::vector<Fields> inOrder;
    std::string oracleInput;
    int headers = 0, errors = 0, dynamicLines = 0, decoded = 0;
    std::vector<std::string> problems;

    void Add(const CPiece& p)
    {
        Bytes& s = streams[p.id];
        early[p.id][p.offset] = p.data;
        // Place every piece that continues the stream; a retransmission adds nothing.
        for (auto it = early[p.id].begin(); it != early[p.id].end();) {
            const int64_t off = it->first;
            if (off > static_cast<int64_t>(s.size())) break;
            const Bytes& d = it->second;
            if (off + static_cast<int64_t>(d.size()) > static_cast<int64_t>(s.size()))
                s.insert(s.end(), d.begin() + (static_cast<int64_t>(s.size()) - off), d.end());
            it = early[p.id].erase(it);
        }
        Consume(p.id);
    }

    void Consume(int64_t id)
    {
        const Bytes& s = streams[id];
        size_t& at = done[id];
        std::unique_ptr<CStreamPDU>& below = pdus[id];
        if (!below) below = std::make_unique<CStreamPDU>(from, port, to, peerPort, id);
        const CStreamPDU& pdu = *below;
        if (id & 2) {
            if (at == 0) {
                if (s.empty()) return;
                uniType[id] = s[0];
                at = 1;
            }
            if (uniType[id] == 2) {
                // Whole encoder instructions, applied to the direction's table.
                size_t end = at, len = 0;
                while (end < s.size() && ZuQPACKEncoderInstructionLength(s.data() + end, s.size() - end, len) == 1)
                    end += len;
                if (end == at) return;
                const Bytes run(s.begin() + static_cast<std::ptrdiff_t>(at),
                                s.begin() + static_cast<std::ptrdiff_t>(end));
                CDecodedPDU d = DecodeAs("QPACK Encoder Stream", run, ctx, &pdu);
                errors += d.errors;
                oracleInput += "enc " + ToHex(run) + "\n";
                at = end;
                return;
            }
            if (uniType[id] != 0) return;
        }
        for (;;) {
            int32_t pos = static_cast<int32_t>(at * 8);
            if (CPr_HTTP::HTTP3_FrameLength(nullptr, Bits(s), pos) != 2) return;
            const Bytes frame(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + pos / 8);
            at = static_cast<size_t>(pos / 8);
            size_t i = 0;
            const uint64_t code = VarInt(frame, i);
            const uint64_t length = VarInt(frame, i);
            const char* type = FrameTypeName(code);
            // The PCO's frame discriminator chooses the type; reserved and unknown frames are
            // cut but have none.
            const int32_t idx = Http().m_pcoHTTP3->GetTypeDiscrs()[0]->Get(Bits(frame), nullptr);
            const std::string chosen = idx >= 0 ? Str(Http().m_pcoHTTP3->GetRegisteredType(idx)->GetIdText()) : "";
            if (chosen != (type ? type : "")) problems.push_back("frame " + std::to_string(code) + " chose " + chosen);
            if (type == nullptr) continue;
            ++decoded;
            CDecodedPDU d = DecodeFrame3(type, frame, ctx, &pdu);
            if (d.errors || d.end != static_cast<int32_t>(frame.size() * 8))
                problems.push_back(std::string(type) + ": " + d.firstText);
            errors += d.errors;
            if (code != 0) frames.insert(std::to_string(code) + " " + std::to_string(length));
            if (code == 4) {
                const auto* list = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(d.value.get()), "Settings"));
                for (int32_t k = 0; list && k < list->GetSize(); ++k) {
                    const auto* e = ZuAsStructuredDV(list->GetElement(k));
                    settings.insert(std::to_string(IntOf(fieldtypes::FindSubVal(e, "Name"))) + " " +
                                    std::to_string(IntOf(fieldtypes::FindSubVal(e, "Value"))));
                }
            }
            if (code == 1) {
                ++headers;
                const auto* lines = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(d.value.get()), "Field Lines"));
                for (int32_t k = 0; lines && k < lines->GetSize(); ++k) {
                    const auto* line = ZuAsStructuredDV(ZuAsUnionDV(lines->GetElement(k))->GetChosenVal());
                    if (fieldtypes::FindSubVal(line, "Dynamic Index") || fieldtypes::FindSubVal(line, "Index"))
                        ++dynamicLines;
                }
                lists[id].push_back(FieldList(d.value.get()));
                inOrder.push_back(lists[id].back());
                oracleInput +=
                    "sec " + ToHex(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(i), frame.end())) + "\n";
            }
        }
    }
};

} // namespace h3test
