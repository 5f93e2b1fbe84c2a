// CTLSWrapper: TLS over the TCP sockets of the 'TCP/IP Control' transceiver, through GnuTLS
// loaded at run time by soname ("libgnutls.so.30"): credentials and trusted certificates, sessions
// with their role and ALPN list, handshake steps, record send and receive, and verification of
// the peer's certificate chain with readable failure texts.
//
// Key log: when a script has set a key-log file, the session secrets of every handshake that
// completes are appended in the NSS key-log format (GnuTLS's key-log callback: the TLS 1.3
// traffic secrets, or CLIENT_RANDOM for TLS 1.2; with an old library, CLIENT_RANDOM from the
// master secret). Secrets of a handshake that fails are dropped. The file is created 0600, opened
// for appending and never through a symbolic link; it belongs to the run that set it and is
// closed when the run ends (CloseKeyLogFile).
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <memory>

class CTLSWrapper
{
public:
    // GnuTLS codes the callers test.
    static constexpr int32_t E_AGAIN = -28;
    static constexpr int32_t E_INTERRUPTED = -52;
    static constexpr int32_t E_WARNING_ALERT_RECEIVED = -16;
    static constexpr int32_t E_GOT_APPLICATION_DATA = -38;
    static constexpr int32_t ROLE_SERVER = 1;
    static constexpr int32_t ROLE_CLIENT = 2;

    CTLSWrapper();
    virtual ~CTLSWrapper();
    CTLSWrapper(const CTLSWrapper&) = delete;
    CTLSWrapper& operator=(const CTLSWrapper&) = delete;

    // Loads and initialises the library once per process (a failed load is not retried); true
    // when it is loaded and usable.
    bool Init();
    bool IsLoaded() const { return m_library != nullptr; }

    bool AllocateCredentials(void** credentials);
    bool FreeCredentials(void* credentials);
    // True when at least one trusted CA certificate was taken from the file (DER, then PEM).
    bool AddTrustFile(void* credentials, const char* path);
    // The certificate and key files (DER, then PEM); true when the last attempt succeeded.
    bool SetupCredentials(void* credentials, const char* certPath, const char* keyPath);
    // Opens the key-log file (closing the previous one); false (errno EACCES) when it cannot be
    // opened or is a symbolic link. Not loaded: false.
    bool SetKeyLogFile(const char* path);
    void CloseKeyLogFile();
    bool HasKeyLogFile() const { return m_keyLog >= 0; }

    // Sets up a session on the socket: role flags (ROLE_SERVER or ROLE_CLIENT), the
    // client-certificate request (server role only) and the ALPN list (names separated by blanks
    // or commas; the first ten are used).
    bool InitSession(void* credentials, int32_t roleFlags, int socket, void** session, bool requestClientCert,
                     const char* alpnList);
    void DeinitSession(void* session);
    // One handshake step; the result of gnutls_handshake. The error text is the library's
    // message unless the result is 0, -16, -28, -38 or -52.
    int32_t Handshake(void* session, CString& errorText);
    int32_t RecordSend(void* session, const void* bytes, size_t size);
    int32_t RecordRecv(void* session, void* buffer, size_t size);
    size_t RecordCheckPending(void* session);
    bool IsFatalError(int32_t code);
    // Checks the peer's certificates; the host name (when not empty) against the leaf
    // certificate, activation and expiry against every certificate of the chain.
    bool VerifyPeer(void* session, const char* hostName, CString& errorText);
    // The protocol that ALPN selected, empty when none.
    CString GetSelectedAlpn(void* session);

private:
    struct CApi;
    struct CSessionLogs;
    void WriteKeyLog(const CString& lines);
    void FlushSessionLog(void* session, bool completed);
    static int KeyLogCallback(void* session, const char* label, const void* secret);

    void* m_library = nullptr;
    bool m_initDone = false;
    std::unique_ptr<CApi> m_api;
    int m_keyLog = -1;
    std::unique_ptr<CSessionLogs> m_sessionLogs;
};
