// Texts of system and socket error codes. Socket errors keep the Winsock numbering that the
// workbench shows everywhere (10035, 10054, 10061, ...); the platform's errno values are mapped
// onto it where sockets fail.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

// The system's English message for an error number (errno), without trailing '.', line feed,
// carriage return, tab or blank; "unknown error (%x)" with the code in hex when the system has
// no message for it.
CString ZuGetSystemErrorText(DWORD code);

// Enters every row of the socket error name table (again, with the same texts, when repeated).
// The IP-family definitions call it when they are built.
void ZuFillSocketErrorNames();

// "socket error code %d", followed by ", " and the code's name once the table was filled and
// the code has one.
CString ZuGetSocketErrorText(int32_t code);

// The Winsock number of a socket call's errno (EWOULDBLOCK 10035, ECONNRESET 10054, ...);
// errno values without one give 10107 ("System call failure").
int32_t ZuSocketErrorFromErrno(int err);

// The Winsock number of a name-resolution failure (getaddrinfo's EAI_ codes): 11001 host not
// found, 11002 temporary failure, 11003 non-recoverable, 11004 no data; EAI_SYSTEM maps errno.
int32_t ZuSocketErrorFromResolver(int eaiCode, int err);
