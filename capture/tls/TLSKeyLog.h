// The TLS key-log reader of the capture import: NSS key-log lines from the key-log file that the
// decoding settings name and from the key logs a pcapng capture carries become the key records
// of the encoding context's "TLS"."Keys" list, which the record decoding looks up by client
// random. Secrets are never traced.
#pragma once

#include "capture/readers/PcapngReader.h"

#include <cstdint>

class CZuDV;
class CZuEncoco;

// Parses one key-log line into a new record at the end of the key list (the "Keys" array value).
// 1 when the line was taken (a record added, a comment, an "EXPORTER_SECRET" line), 0 when not;
// on 0 a record that the line added is the list's last element, for the caller to remove.
int ParseKeyLogLine(const char* line, CZuDV* keys);

// The largest key-log file that is read (64 MiB, some hundred thousand sessions).
constexpr int64_t kMaxKeyLogFileSize = int64_t{64} << 20;

// Empties the key list of the encoding context and loads it from the key-log file and from the
// capture's TLS key-log secrets. The file is skipped when the path is empty, when it does not
// open, when it is not a regular file (a symbolic link as the last component is not followed; a
// FIFO or device is refused without blocking) or when it is larger than the limit.
void LoadTLSKeyList(CZuEncoco* encoco, const char* keyLogPath, const pcapng_secrets_entry* secrets,
                    uint32_t secretsCount);
