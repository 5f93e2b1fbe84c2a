// Captures through the whole export to steps: the input's capture loaded into a temporary trace
// store, the address pass, then the step pass under the options of the first octet (bit 0 the
// loopback substitution, bit 1 Sleep steps with a threshold of 0, bit 2 the loopback simulation,
// bit 3 the first collected address chosen). The rest of the input is the capture file (classic
// pcap or pcapng). Nothing may crash or leak, and every step must be a Send, Receive or Sleep.
#include "capture/store/TraceCreator.h"
#include "flowchart/model/Actions.h"
#include "tests/capture/UpperProtocolSet.h"

#include "decoding_settings/portmap/DefaultPorts.h"
#include "stack/provider/ProviderState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

CUpperProtocolSet& Set()
{
    static CUpperProtocolSet* set = new CUpperProtocolSet(); // lives to process exit
    return *set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("capture", 0);
    if (fd < 0 || size < 1 || size > (1u << 18)) return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ZuSetCurrentRegistry(&Set().reg);
    CCaptureFile file;
    if (!file.Open(path.c_str()).IsEmpty()) return 0;
    CCaptureImportSettings settings;
    settings.m_Decoding.m_IPPortMaps = ZuGetDefaultPortMaps();
    settings.m_Decoding.m_OtherFlags |=
        zu_capture::noChecksumIp | zu_capture::noChecksumTcp | zu_capture::noChecksumUdp;
    settings.m_MaxPackets = 200;
    CTraceCreator trace(file, settings, &Set().ip);
    trace.Create("", false, nullptr);
    trace.GetOnlineManager().GetParser().SetSequentialPass(false);
    trace.ConvertAll(3);
    CaptureExportOptions options;
    options.m_bSubstituteLoopback = data[0] & 1;
    options.m_bAddSleeps = (data[0] >> 1) & 1;
    options.m_nSleepThreshold = 0;
    options.m_bLoopbackSimulation = (data[0] >> 2) & 1;
    if ((data[0] & 8) && !trace.GetAddressList().IsEmpty()) {
        options.m_bAddressSelected = 1;
        options.m_SelectedAddress = trace.GetAddressList().GetAt(0);
    }
    trace.SetExportOptions(options);
    trace.ResetSteps();
    trace.ConvertAll(5);
    for (const auto& step : trace.GetSteps())
        if (!dynamic_cast<CZuMSActionSend*>(step.get()) && !dynamic_cast<CZuMSActionReceive*>(step.get()) &&
            !dynamic_cast<CZuMSActionSleep*>(step.get()))
            std::abort();
    ZuSetCurrentRegistry(nullptr);
    return 0;
}
