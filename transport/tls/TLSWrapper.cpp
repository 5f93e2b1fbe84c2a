#include "transport/tls/TLSWrapper.h"

#include "foundation/system/LibraryLoader.h"
#include "foundation/trace/Trace.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

struct CTLSWrapper::CApi
{
    decltype(&gnutls_global_init) global_init = nullptr;
    decltype(&gnutls_global_deinit) global_deinit = nullptr;
    decltype(&gnutls_check_version) check_version = nullptr;
    void* dh_params_init = nullptr;
    void* dh_params_generate2 = nullptr;
    decltype(&gnutls_certificate_allocate_credentials) certificate_allocate_credentials = nullptr;
    decltype(&gnutls_certificate_free_credentials) certificate_free_credentials = nullptr;
    decltype(&gnutls_init) init = nullptr;
    decltype(&gnutls_deinit) deinit = nullptr;
    decltype(&gnutls_set_default_priority) set_default_priority = nullptr;
    decltype(&gnutls_credentials_set) credentials_set = nullptr;
    decltype(&gnutls_certificate_server_set_request) certificate_server_set_request = nullptr;
    decltype(&gnutls_dh_set_prime_bits) dh_set_prime_bits = nullptr;
    decltype(&gnutls_transport_set_ptr) transport_set_ptr = nullptr;
    decltype(&gnutls_record_send) record_send = nullptr;
    decltype(&gnutls_record_recv) record_recv = nullptr;
    decltype(&gnutls_record_check_pending) record_check_pending = nullptr;
    decltype(&gnutls_handshake) handshake = nullptr;
    void* handshake_set_max_packet_length = nullptr;
    void* bye = nullptr;
    decltype(&gnutls_strerror) strerror_ = nullptr;
    decltype(&gnutls_error_is_fatal) error_is_fatal = nullptr;
    decltype(&gnutls_certificate_verify_peers2) certificate_verify_peers2 = nullptr;
    decltype(&gnutls_certificate_type_get) certificate_type_get = nullptr;
    decltype(&gnutls_certificate_get_peers) certificate_get_peers = nullptr;
    void* certificate_set_x509_trust = nullptr;
    void* certificate_set_x509_trust_mem = nullptr;
    decltype(&gnutls_certificate_set_x509_trust_file) certificate_set_x509_trust_file = nullptr;
    void* certificate_set_x509_key = nullptr;
    void* certificate_set_x509_key_mem = nullptr;
    decltype(&gnutls_certificate_set_x509_key_file) certificate_set_x509_key_file = nullptr;
    decltype(&gnutls_x509_crt_init) x509_crt_init = nullptr;
    decltype(&gnutls_x509_crt_import) x509_crt_import = nullptr;
    decltype(&gnutls_x509_crt_get_activation_time) x509_crt_get_activation_time = nullptr;
    decltype(&gnutls_x509_crt_get_expiration_time) x509_crt_get_expiration_time = nullptr;
    decltype(&gnutls_x509_crt_check_hostname) x509_crt_check_hostname = nullptr;
    decltype(&gnutls_x509_crt_deinit) x509_crt_deinit = nullptr;
    // Optional.
    decltype(&gnutls_alpn_set_protocols) alpn_set_protocols = nullptr;
    decltype(&gnutls_session_get_random) session_get_random = nullptr;
    decltype(&gnutls_session_get_master_secret) session_get_master_secret = nullptr;
    decltype(&gnutls_session_set_keylog_function) session_set_keylog_function = nullptr;
    decltype(&gnutls_alpn_get_selected_protocol) alpn_get_selected_protocol = nullptr;
};

// Secrets of sessions whose handshake is in progress, kept until it completes.
struct CTLSWrapper::CSessionLogs
{
    struct CEntry
    {
        bool completed = false;
        CString pending;
    };
    std::unordered_map<void*, CEntry> entries;
};

namespace {

std::mutex g_sessionOwnersLock;
std::unordered_map<void*, CTLSWrapper*> g_sessionOwners;

CString Hex(const unsigned char* p, unsigned n)
{
    CString s;
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

} // namespace

CTLSWrapper::CTLSWrapper() : m_sessionLogs(std::make_unique<CSessionLogs>()) {}

CTLSWrapper::~CTLSWrapper()
{
    if (m_library && m_api && m_api->global_deinit) m_api->global_deinit();
    CloseKeyLogFile();
    // The library itself stays loaded until the process ends.
}

bool CTLSWrapper::Init()
{
    if (m_initDone) return m_library != nullptr;
    m_initDone = true;
    void* lib = ZuLoadLibraryNextToExe("libgnutls.so.30");
    if (!lib) {
        ZuTrace("WARNING: CTLSWrapper::Init(), failed to load libgnutls");
        return false;
    }
    auto api = std::make_unique<CApi>();
    struct Ep
    {
        const char* name;
        void** slot;
        bool required;
    };
#define ZU_SLOT(f) reinterpret_cast<void**>(&api->f)
    const Ep eps[] = {
        {"gnutls_global_init", ZU_SLOT(global_init), true},
        {"gnutls_global_deinit", ZU_SLOT(global_deinit), true},
        {"gnutls_check_version", ZU_SLOT(check_version), true},
        {"gnutls_dh_params_init", ZU_SLOT(dh_params_init), true},
        {"gnutls_dh_params_generate2", ZU_SLOT(dh_params_generate2), true},
        {"gnutls_certificate_allocate_credentials", ZU_SLOT(certificate_allocate_credentials), true},
        {"gnutls_certificate_free_credentials", ZU_SLOT(certificate_free_credentials), true},
        {"gnutls_init", ZU_SLOT(init), true},
        {"gnutls_deinit", ZU_SLOT(deinit), true},
        {"gnutls_set_default_priority", ZU_SLOT(set_default_priority), true},
        {"gnutls_credentials_set", ZU_SLOT(credentials_set), true},
        {"gnutls_certificate_server_set_request", ZU_SLOT(certificate_server_set_request), true},
        {"gnutls_dh_set_prime_bits", ZU_SLOT(dh_set_prime_bits), true},
        {"gnutls_transport_set_ptr", ZU_SLOT(transport_set_ptr), true},
        {"gnutls_record_send", ZU_SLOT(record_send), true},
        {"gnutls_record_recv", ZU_SLOT(record_recv), true},
        {"gnutls_record_check_pending", ZU_SLOT(record_check_pending), true},
        {"gnutls_handshake", ZU_SLOT(handshake), true},
        {"gnutls_handshake_set_max_packet_length", ZU_SLOT(handshake_set_max_packet_length), true},
        {"gnutls_bye", ZU_SLOT(bye), true},
        {"gnutls_strerror", ZU_SLOT(strerror_), true},
        {"gnutls_error_is_fatal", ZU_SLOT(error_is_fatal), true},
        {"gnutls_certificate_verify_peers2", ZU_SLOT(certificate_verify_peers2), true},
        {"gnutls_certificate_type_get", ZU_SLOT(certificate_type_get), true},
        {"gnutls_certificate_get_peers", ZU_SLOT(certificate_get_peers), true},
        {"gnutls_certificate_set_x509_trust", ZU_SLOT(certificate_set_x509_trust), true},
        {"gnutls_certificate_set_x509_trust_mem", ZU_SLOT(certificate_set_x509_trust_mem), true},
        {"gnutls_certificate_set_x509_trust_file", ZU_SLOT(certificate_set_x509_trust_file), true},
        {"gnutls_certificate_set_x509_key", ZU_SLOT(certificate_set_x509_key), true},
        {"gnutls_certificate_set_x509_key_mem", ZU_SLOT(certificate_set_x509_key_mem), true},
        {"gnutls_certificate_set_x509_key_file", ZU_SLOT(certificate_set_x509_key_file), true},
        {"gnutls_x509_crt_init", ZU_SLOT(x509_crt_init), true},
        {"gnutls_x509_crt_import", ZU_SLOT(x509_crt_import), true},
        {"gnutls_x509_crt_get_activation_time", ZU_SLOT(x509_crt_get_activation_time), true},
        {"gnutls_x509_crt_get_expiration_time", ZU_SLOT(x509_crt_get_expiration_time), true},
        {"gnutls_x509_crt_check_hostname", ZU_SLOT(x509_crt_check_hostname), true},
        {"gnutls_x509_crt_deinit", ZU_SLOT(x509_crt_deinit), true},
        {"gnutls_alpn_set_protocols", ZU_SLOT(alpn_set_protocols), false},
        {"gnutls_session_get_random", ZU_SLOT(session_get_random), false},
        {"gnutls_session_get_master_secret", ZU_SLOT(session_get_master_secret), false},
        {"gnutls_session_set_keylog_function", ZU_SLOT(session_set_keylog_function), false},
        {"gnutls_alpn_get_selected_protocol", ZU_SLOT(alpn_get_selected_protocol), false},
    };
#undef ZU_SLOT
    bool usable = true;
    for (const Ep& ep : eps) {
        *ep.slot = ZuGetLibraryProc(lib, ep.name);
        if (!*ep.slot) {
            ZuTrace("WARNING: CTLSWrapper::Init(), '%s' is not exported", ep.name);
            if (ep.required) usable = false;
        }
    }
    if (!usable) {
        ZuTrace("WARNING: CTLSWrapper::Init(), failed to use libgnutls, some required exports from it are missing");
        ZuFreeLibrary(lib);
        return false;
    }
    m_library = lib;
    m_api = std::move(api);
    const char* version = m_api->check_version(nullptr);
    ZuTrace("CTLSWrapper::Init(), gnutls ver=%s", version ? version : "");
    if (const int res = m_api->global_init(); res != 0)
        ZuTrace("WARNING: CTLSWrapper::Init(), gnutls_global_init() failed, res=%d", res);
    return true;
}

bool CTLSWrapper::AllocateCredentials(void** credentials)
{
    if (!m_library) return false;
    m_api->certificate_allocate_credentials(reinterpret_cast<gnutls_certificate_credentials_t*>(credentials));
    return true;
}

bool CTLSWrapper::FreeCredentials(void* credentials)
{
    if (!m_library) return false;
    m_api->certificate_free_credentials(static_cast<gnutls_certificate_credentials_t>(credentials));
    return true;
}

bool CTLSWrapper::AddTrustFile(void* credentials, const char* path)
{
    if (!m_library) return false;
    auto cred = static_cast<gnutls_certificate_credentials_t>(credentials);
    int res = m_api->certificate_set_x509_trust_file(cred, path, GNUTLS_X509_FMT_DER);
    if (res <= 0) res = m_api->certificate_set_x509_trust_file(cred, path, GNUTLS_X509_FMT_PEM);
    return res > 0;
}

bool CTLSWrapper::SetupCredentials(void* credentials, const char* certPath, const char* keyPath)
{
    if (!m_library) return false;
    auto cred = static_cast<gnutls_certificate_credentials_t>(credentials);
    int res = m_api->certificate_set_x509_key_file(cred, certPath, keyPath, GNUTLS_X509_FMT_DER);
    if (res < 0) res = m_api->certificate_set_x509_key_file(cred, certPath, keyPath, GNUTLS_X509_FMT_PEM);
    return res >= 0;
}

bool CTLSWrapper::SetKeyLogFile(const char* path)
{
    if (!m_library) return false;
    CloseKeyLogFile();
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        errno = EACCES;
        return false;
    }
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;
        return false;
    }
    m_keyLog = fd;
    return true;
}

void CTLSWrapper::CloseKeyLogFile()
{
    if (m_keyLog >= 0) close(m_keyLog);
    m_keyLog = -1;
}

void CTLSWrapper::WriteKeyLog(const CString& lines)
{
    if (m_keyLog < 0 || lines.IsEmpty()) return;
    const char* p = lines;
    size_t left = static_cast<size_t>(lines.GetLength());
    while (left > 0) {
        const ssize_t n = write(m_keyLog, p, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

int CTLSWrapper::KeyLogCallback(void* session, const char* label, const void* secretDatum)
{
    CTLSWrapper* self = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_sessionOwnersLock);
        auto it = g_sessionOwners.find(session);
        if (it != g_sessionOwners.end()) self = it->second;
    }
    if (!self || !self->m_api->session_get_random) return 0;
    const auto* secret = static_cast<const gnutls_datum_t*>(secretDatum);
    gnutls_datum_t clientRandom{}, serverRandom{};
    self->m_api->session_get_random(static_cast<gnutls_session_t>(session), &clientRandom, &serverRandom);
    CString line = label;
    line += " ";
    line += Hex(clientRandom.data, clientRandom.size);
    line += " ";
    line += Hex(secret->data, secret->size);
    line += "\r\n";
    auto& entry = self->m_sessionLogs->entries[session];
    if (entry.completed)
        self->WriteKeyLog(line); // secrets after the handshake (key updates)
    else
        entry.pending += line;
    return 0;
}

void CTLSWrapper::FlushSessionLog(void* session, bool completed)
{
    auto it = m_sessionLogs->entries.find(session);
    if (completed) {
        if (it != m_sessionLogs->entries.end()) {
            WriteKeyLog(it->second.pending);
            it->second.pending.Empty();
            it->second.completed = true;
        } else {
            m_sessionLogs->entries[session].completed = true;
        }
    } else if (it != m_sessionLogs->entries.end()) {
        it->second.pending.Empty();
    }
}

bool CTLSWrapper::InitSession(void* credentials, int32_t roleFlags, int socket, void** session, bool requestClientCert,
                              const char* alpnList)
{
    if (!m_library) return false;
    gnutls_session_t s = nullptr;
    if (m_api->init(&s, static_cast<unsigned>(roleFlags)) != 0) return false;
    *session = s;
    if (alpnList && *alpnList) {
        std::vector<std::string> tokens;
        std::string cur;
        for (const char* p = alpnList;; ++p) {
            if (*p == 0 || *p == ' ' || *p == ',') {
                if (!cur.empty() && tokens.size() < 10) tokens.push_back(cur);
                cur.clear();
                if (*p == 0) break;
            } else
                cur.push_back(*p);
        }
        if (!tokens.empty() && m_api->alpn_set_protocols) {
            std::vector<gnutls_datum_t> list;
            for (std::string& t : tokens)
                list.push_back({reinterpret_cast<unsigned char*>(t.data()), static_cast<unsigned>(t.size())});
            if (const int ret = m_api->alpn_set_protocols(s, list.data(), static_cast<unsigned>(list.size()), 0))
                ZuTrace("WARNING: gnutls_alpn_set_protocols() failed, ret=%d", ret);
        }
    }
    m_api->set_default_priority(s);
    m_api->credentials_set(s, GNUTLS_CRD_CERTIFICATE, credentials);
    if (roleFlags == ROLE_SERVER && requestClientCert) m_api->certificate_server_set_request(s, GNUTLS_CERT_REQUEST);
    m_api->dh_set_prime_bits(s, 1024);
    // GnuTLS reads and writes the socket itself (the descriptor travels as the pointer).
    m_api->transport_set_ptr(s, reinterpret_cast<gnutls_transport_ptr_t>(static_cast<intptr_t>(socket)));
    m_sessionLogs->entries[s] = {};
    if (m_api->session_set_keylog_function) {
        {
            std::lock_guard<std::mutex> lock(g_sessionOwnersLock);
            g_sessionOwners[s] = this;
        }
        m_api->session_set_keylog_function(s, reinterpret_cast<gnutls_keylog_func>(&CTLSWrapper::KeyLogCallback));
    }
    return true;
}

void CTLSWrapper::DeinitSession(void* session)
{
    if (!m_library || !session) return;
    {
        std::lock_guard<std::mutex> lock(g_sessionOwnersLock);
        g_sessionOwners.erase(session);
    }
    m_sessionLogs->entries.erase(session);
    m_api->deinit(static_cast<gnutls_session_t>(session));
}

int32_t CTLSWrapper::Handshake(void* session, CString& errorText)
{
    errorText.Empty();
    if (!m_library) return GNUTLS_E_INTERNAL_ERROR;
    auto s = static_cast<gnutls_session_t>(session);
    const int32_t res = m_api->handshake(s);
    if (res != E_AGAIN && res != E_INTERRUPTED) {
        ZuTrace("gnutls_handshake(), ret=%d", res);
        const bool completed = res == 0 || res == E_WARNING_ALERT_RECEIVED || res == E_GOT_APPLICATION_DATA;
        if (m_keyLog >= 0 && completed && !m_api->session_set_keylog_function) {
            if (m_api->session_get_random && m_api->session_get_master_secret) {
                gnutls_datum_t cr{}, sr{}, ms{};
                m_api->session_get_random(s, &cr, &sr);
                m_api->session_get_master_secret(s, &ms);
                CString line = "CLIENT_RANDOM ";
                line += Hex(cr.data, cr.size);
                line += " ";
                line += Hex(ms.data, ms.size);
                line += "\r\n";
                WriteKeyLog(line);
            } else {
                ZuTrace("WARNING: CTLSWrapper::Handshake(), gnutls_session_get_random or "
                        "gnutls_session_get_master_secret is unsupported (old version of GnuTLS library)");
            }
        }
        FlushSessionLog(session, completed);
    }
    if (res != 0 && res != E_WARNING_ALERT_RECEIVED && res != E_AGAIN && res != E_GOT_APPLICATION_DATA &&
        res != E_INTERRUPTED)
        errorText = m_api->strerror_(res);
    return res;
}

int32_t CTLSWrapper::RecordSend(void* session, const void* bytes, size_t size)
{
    if (!m_library) return -1;
    return static_cast<int32_t>(m_api->record_send(static_cast<gnutls_session_t>(session), bytes, size));
}

int32_t CTLSWrapper::RecordRecv(void* session, void* buffer, size_t size)
{
    if (!m_library) return -1;
    return static_cast<int32_t>(m_api->record_recv(static_cast<gnutls_session_t>(session), buffer, size));
}

size_t CTLSWrapper::RecordCheckPending(void* session)
{
    if (!m_library || !session) return 0;
    return m_api->record_check_pending(static_cast<gnutls_session_t>(session));
}

bool CTLSWrapper::IsFatalError(int32_t code)
{
    return m_library && m_api->error_is_fatal(code) != 0;
}

CString CTLSWrapper::GetSelectedAlpn(void* session)
{
    if (!m_library || !m_api->alpn_get_selected_protocol || !session) return CString();
    gnutls_datum_t p{};
    if (m_api->alpn_get_selected_protocol(static_cast<gnutls_session_t>(session), &p) != 0) return CString();
    return CString(reinterpret_cast<const char*>(p.data), static_cast<int>(p.size));
}

bool CTLSWrapper::VerifyPeer(void* session, const char* hostName, CString& errorText)
{
    if (!m_library) return false;
    auto s = static_cast<gnutls_session_t>(session);
    unsigned status = 0;
    const int ret = m_api->certificate_verify_peers2(s, &status);
    if (ret < 0) {
        errorText = m_api->strerror_(ret);
        ZuTrace("gnutls_certificate_verify_peers2(), ret=%d, status=%d, res_err=%s", ret, static_cast<int>(status),
                static_cast<const char*>(errorText));
        return false;
    }
    bool ok = true;
    auto append = [&](const char* t) {
        if (!errorText.IsEmpty()) errorText += " ";
        errorText += t;
    };
    if (status != 0) {
        if (status & GNUTLS_CERT_INVALID) append("The certificate is not trusted.");
        if (status & GNUTLS_CERT_SIGNER_NOT_FOUND) append("The certificate hasn't got a known issuer.");
        if (status & GNUTLS_CERT_REVOKED) append("The certificate has been revoked.");
        ok = false;
    } else if (m_api->certificate_type_get(s) == GNUTLS_CRT_X509) {
        gnutls_x509_crt_t cert = nullptr;
        if (m_api->x509_crt_init(&cert) < 0) return false;
        unsigned count = 0;
        const gnutls_datum_t* chain = m_api->certificate_get_peers(s, &count);
        if (!chain || count == 0) {
            errorText = "No certificate was found!";
            ok = false;
        } else {
            const time_t now = time(nullptr);
            for (unsigned i = 0; i < count && ok; ++i) {
                if (m_api->x509_crt_import(cert, &chain[i], GNUTLS_X509_FMT_DER) < 0) {
                    errorText = "error parsing certificate";
                    ok = false;
                } else if (m_api->x509_crt_get_expiration_time(cert) < now) {
                    errorText = "The certificate has expired";
                    ok = false;
                } else if (m_api->x509_crt_get_activation_time(cert) > now) {
                    errorText = "The certificate is not yet activated";
                    ok = false;
                } else if (i == 0 && hostName && *hostName && m_api->x509_crt_check_hostname(cert, hostName) == 0) {
                    // The host name belongs to the leaf; issuers in the chain never carry it.
                    errorText.Format("The certificate's owner does not match hostname '%s'", hostName);
                    ok = false;
                }
            }
        }
        m_api->x509_crt_deinit(cert);
    }
    ZuTrace("gnutls_certificate_verify_peers2(), ret=%d, status=%d, res_err=%s", ret, static_cast<int>(status),
            static_cast<const char*>(errorText));
    return ok;
}
