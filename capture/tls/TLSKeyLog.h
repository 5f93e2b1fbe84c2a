// The TLS key-log reader of the capture import: NSS key-log lines from the key-log file that the
// decoding settings name and from the key logs a pcapng capture carries become the key records
// of the encoding context's "TLS"."Keys" list, which the record decoding looks up by client
// random. Secrets are never traced.
#pragma once

#include "capture/readers/PcapngReader.h"

class CZuDV;
class CZuEncoco;

// Parses one key-log line into a new record at the end of the key list (the "Keys" array value).
// 1 when the line was taken (a record added, a comment, an "EXPORTER_SECRET" line), 0 when not;
// on 0 a record that the line added is the list's last element, for the caller to remove.
int ParseKeyLogLine(const char* line, CZuDV* keys);

// Empties the key list of the encoding context and loads it from the key-log file (skipped when
// the path is empty or the file does not open) and from the capture's TLS key-log secrets.
void LoadTLSKeyList(CZuEncoco* encoco, const char* keyLogPath, const pcapng_secrets_entry* secrets,
                    uint32_t secretsCount);
