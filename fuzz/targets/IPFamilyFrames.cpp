// Frames decoded at the Ethernet root through the whole IP family, with every PCO built as the
// headless run's protocol set-up builds it (the record protection and IPv6 hooks installed as the
// program installs them), the way capture decoding runs a capture: one reassembly cache and one
// receive-side encoding context across the frames of an input, so that reassembly, TCP streams
// and TLS connection state carry over from frame to frame, and each frame dumped to view rows.
//
// Input: one option octet, then frames, each a two-octet big-endian length and that many octets
// (the last frame takes what remains). Options: bit 0 names the TLS record layers for the decoding
// (as a "decode as" does), bit 1 leaves the IP, TCP and SCTP checksums unchecked, bit 2 dumps with
// markers and short names. Every failure must be a decoding error; nothing may crash, and no
// decode climbs past the decoder's layer limit.
#include "fuzz/targets/DecodeDepthOracle.h"

#include "protocols/ip/IPFamily.h"
#include "protocols/ntp_quic_mime/Builders.h"
#include "stack/capture/DecodedMessage.h"
#include "stack/provider/Encoco.h"
#include "stack/provider/ProviderState.h"
#include "transport/ipopts/IPOptions.h"
#include "transport/tls/TLSRecordBodies.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kMaxFrames = 32;

// The protocol set as the headless run's set-up builds it: the builders of this program
// installed, the provider constructed with the application flags 0x171C and the registry
// finished with 0x131C. (The set-up also attaches the script functions, which add no PCO.)
CPr_NWK& SetUp()
{
    static CPr_NWK* s_set = [] {
        ZuInstallTLSHooks();
        ZuInstallIPv6LastNextHeaderHook();
        ZuInstallNTPQUICMIMEBuilders();
        auto* set = new CPr_NWK(); // lives to process exit
        set->Construct(CSockAddr(), CSockAddr(), CZuProvider::flagsApplication | CZuProvider::flagNoFinish);
        set->GetRegistry().Finish(0x131C);
        return set;
    }();
    return *s_set;
}

// A PCO of the set-up's registry by its id (the set-up hides or removes some of the family's).
CZuPCO* FindPCO(CZuDataTypeRegistry& reg, const char* id)
{
    for (int32_t i = 0; i < reg.GetPCOCount(); ++i)
        if (std::strcmp(reg.GetPCO(i)->GetIdText(), id) == 0) return reg.GetPCO(i);
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 262144) return 0;
    CPr_NWK& set = SetUp();
    CZuDataTypeRegistry& reg = set.GetRegistry();
    ZuSetCurrentRegistry(&reg);
    static CZuPCO* const s_ethernet = FindPCO(reg, "Ethernet II");
    if (!s_ethernet) {
        std::fprintf(stderr, "the protocol set-up has no \"Ethernet II\" PCO\n");
        std::abort();
    }
    const uint8_t options = data[0];
    CArrayEx<CZuPCO*> allowed;
    if (options & 1)
        for (const char* id : {"TLS 1.0", "TLS 1.1", "TLS 1.2"})
            if (CZuPCO* p = FindPCO(reg, id)) allowed.Add(p);
    DWORD flags = zu_capture::markers;
    if (options & 2) flags |= zu_capture::noChecksumIp | zu_capture::noChecksumTcp | zu_capture::noChecksumSctp;
    if (options & 4) flags |= zu_capture::shortNames;
    CZuReassCache cache;
    auto rx = std::make_unique<CZuEncoco>(0);
    size_t at = 1;
    for (int32_t n = 0; at < size && static_cast<size_t>(n) < kMaxFrames; ++n) {
        size_t len = size - at;
        if (len >= 2) {
            const size_t want = static_cast<size_t>(data[at]) << 8 | data[at + 1];
            at += 2;
            len = want < size - at ? want : size - at;
        }
        const CZuBitString frame(data + at, static_cast<int>(len));
        at += len;
        CZuCaptureDecodeIn in;
        in.pRegistry = &reg;
        in.pCache = &cache;
        in.nMsgNum = n;
        in.pRxContext = rx.get();
        if (allowed.GetSize() > 0) in.pAllowed = &allowed;
        CViewList rows;
        CZuDumpReceivers r;
        r.pRows = &rows;
        CZuProvider::CDecodedMessage rec;
        CZuProvider::DecodeMessage(&set, frame, 0, nullptr, flags, nullptr, s_ethernet, in, r, &rec);
        fuzzsupport::CheckDecodeDepth(rec);
    }
    rx.reset();
    ZuSetCurrentRegistry(nullptr);
    return 0;
}
