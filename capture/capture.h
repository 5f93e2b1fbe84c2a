// Capture import: the capture file readers, the capture hook data, the hook owner with the
// upper-protocol choice and the TLS key-log reader.
#pragma once

#include "capture/hooks/IPHookData.h"
#include "capture/readers/PcapFile.h"
#include "capture/readers/PcapngReader.h"
#include "capture/resolve/CaptureHookOwner.h"
#include "capture/tls/TLSKeyLog.h"
