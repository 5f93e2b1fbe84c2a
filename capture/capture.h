// Capture import: the capture file readers, the capture hook data and the TLS key-log reader.
#pragma once

#include "capture/hooks/IPHookData.h"
#include "capture/readers/PcapFile.h"
#include "capture/readers/PcapngReader.h"
#include "capture/tls/TLSKeyLog.h"
