// Captured frames through the frame decoder as an import runs it: one sequential pass over the
// messages of an input (reassembly, TCP streams and TLS state carry over), then, when asked, the
// re-decode of every message alone: by the same parser from its kept snapshots, and by a parser
// of its own from the snapshots stored in the messages, or from snapshot bytes of the input.
//
// Input: one option octet, then records: a two-octet big-endian frame length, a two-octet
// big-endian wire length (0xFFFF: none recorded) and the frame (the last record takes what
// remains). Options: bits 0-2 choose the link type (Ethernet, raw IP, Linux cooked capture, IPv4,
// IPv6, cooked capture v2, Bluetooth HCI, one without a start PCO); bit 3 re-decodes; bit 4 makes
// the last record's octets the stored reassembly and encoding-context snapshots of every message
// for the second parser; bit 5 makes rows. Nothing may crash or leak.
#include "capture/parser/MsgParser.h"
#include "tests/capture/UpperProtocolSet.h"

#include "decoding_settings/portmap/DefaultPorts.h"
#include "protocols/dns/dns.h"
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "stack/provider/ProviderState.h"
#include "transport/tls/TLSRecordBodies.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kMaxRecords = 32;
constexpr int32_t kLinkTypes[8] = {0, 1, 3, 11, 12, 276, 8, 99};

// The record protection installed before the protocols are built, as the program does.
struct CTLSHooks
{
    bool tls = ZuInstallTLSHooks();
};
struct CUpperSet : CTLSHooks, CUpperProtocolSet
{
};

CUpperSet& Set()
{
    static CUpperSet* set = new CUpperSet(); // lives to process exit
    return *set;
}

struct CMsgReleaser
{
    void operator()(stock_msg* m) const { stock_msg::Release(m); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    CUpperSet& set = Set();
    ZuSetCurrentRegistry(&set.reg);
    const uint8_t options = data[0];
    const int32_t linkType = kLinkTypes[options & 7];
    const int kind = (options & 0x20) ? zu_decode_request::everything : zu_decode_request::noRows;
    CTraceDescription d;
    d.m_Settings.m_IPPortMaps = ZuGetDefaultPortMaps();
    d.m_Settings.m_OtherFlags |= zu_capture::noChecksumIp | zu_capture::noChecksumTcp | zu_capture::noChecksumUdp;
    CMsgParser parser(&set.ip);
    parser.Reset(d);
    parser.SetSequentialPass(true);
    std::vector<std::unique_ptr<stock_msg, CMsgReleaser>> msgs;
    const uint8_t* last = nullptr;
    size_t lastLength = 0;
    size_t at = 1;
    while (at + 4 <= size && msgs.size() < kMaxRecords) {
        size_t length = static_cast<size_t>(data[at] << 8 | data[at + 1]);
        const uint32_t wire = static_cast<uint32_t>(data[at + 2] << 8 | data[at + 3]);
        at += 4;
        if (length > size - at || msgs.size() + 1 == kMaxRecords) length = size - at;
        auto* msg = new stock_msg();
        msg->AddRef();
        msg->m_Header[0] = zu_msg_kind::frame;
        msg->SetMessageNumber(static_cast<int32_t>(msgs.size()));
        msg->SetRaw(data + at, static_cast<int>(length), false);
        msg->m_LinkType = linkType;
        msg->m_Direction = static_cast<BYTE>(wire & 1);
        msg->m_WireLength = wire == 0xFFFF ? kNoWireLength : wire;
        parser.DecodeMsg(*msg, kind, 0);
        parser.AddMsg(msg);
        msgs.emplace_back(msg);
        last = data + at;
        lastLength = length;
        at += length;
    }
    if (options & 8) {
        parser.SetSequentialPass(false);
        for (auto& msg : msgs)
            parser.DecodeMsg(*msg, kind, 0);
        CMsgParser other(&set.ip);
        other.Reset(d);
        for (auto& msg : msgs) {
            if ((options & 0x10) && last) {
                msg->m_Reass.assign(last, last + lastLength);
                msg->m_Block2.assign(last, last + lastLength);
            }
            other.DecodeMsg(*msg, kind, 0);
        }
    }
    ZuSetCurrentRegistry(nullptr);
    return 0;
}
