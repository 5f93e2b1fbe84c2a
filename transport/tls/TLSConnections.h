// The TLS connection records of an encoding context: the addresses of a message from the PDUs
// below it (GetSrcAndDst), the look-up and creation of a connection record in the context's
// "Connections" (CPr_IP::TLS_GetConnection, installed behind the field-type library's
// connection hook as TLS_LookUpConnection), the encoding-context callback of the TLS group, and
// the record-protection object of the TLS types.
//
// EAP-TLS: an EAP packet carries no addresses, and its Identifier changes at every round trip,
// so EAP gives fixed addresses: the EAP peer (the TLS client, which sends the Responses) is
// 0.0.0.0 port 1 and the authenticator (which sends the Requests) 0.0.0.0 port 0. All records
// of one conversation thus find one connection, in the right direction.
#pragma once

#include "transport/tls/SSLCipher.h"

#include "stack/model/PCO.h"

#include <memory>

// The source and destination socket-address values of the message at the node (walking down
// through the lower PDUs), or false.
bool GetSrcAndDst(CZuPDUNode* node, std::unique_ptr<CZuDV>& src, std::unique_ptr<CZuDV>& dst);
// Whether GetSrcAndDst finds the addresses, told without making them where the lower PDUs are TCP
// or UDP over IPv4 or IPv6.
bool HasSrcAndDst(CZuPDUNode* node);

// The connection record of the encoding context for the node's addresses: any = the first
// record; create = append one when none matches, with the source as client when srcIsClient.
// out (optional): whether the source of the message is the connection's client. Every record
// is compared, so a client address and port used again towards another server finds its own
// connection.
CZuDVStruct* TLS_LookUpConnection(CZuDV* encoco, BOOL any, CZuPDUNode* node, BOOL create, BOOL srcIsClient, BOOL* out);

// d->CopyFrom(s, ZU_COPY_EXACT) for a connection record s and the fresh element d of a
// context's "Connections" under that array's change guard: the same copy, made member by member
// without the general copy's per-value steps where the classes and states allow.
void ZuCopyConnectionRecord(CZuDV* d, const CZuDV* s);

// The encoding-context callback: element 0 of the target's "Connections" becomes a copy of the
// node's connection and the target's "Client" the direction; "Client" 0 when none is found.
void TLS_SetEncocoConnection(CZuDV* encoco, CZuPDUNode* node, CZuDV* target);

// TLS 1.3: "Version" 772 or a pre-standard 32526 to 32540.
bool IsTLS13(const CZuDVStruct* connection);

// The record-protection object of the TLS types (initialised once), or null.
CGcryptSSLCipher* GetTLSSSLCipher();

// Installs the connection look-up behind the field-type library's hook.
void ZuInstallTLSConnectionHook();
