// Capture import: the capture file readers and the TLS key-log reader.
#pragma once

#include "capture/readers/PcapFile.h"
#include "capture/readers/PcapngReader.h"
#include "capture/tls/TLSKeyLog.h"
