// Capture import: the capture file readers.
#pragma once

#include "capture/readers/PcapFile.h"
#include "capture/readers/PcapngReader.h"
