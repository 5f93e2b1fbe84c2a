// The script-API extender: the process's registry of the kernel's own script functions (the TLS
// set-up of the 'TCP/IP Control' transceiver), offered to scripts beside the built-in natives.
#pragma once

#include "engine/functions/FunRegistry.h"

class CZuDataTypeRegistry;
class CZuProvider;

class CScrAPIExtender : public CZuFunRegistry
{
public:
    CScrAPIExtender() = default;
    ~CScrAPIExtender() override;

    // Offers the extender's functions through the data-type registry (once, during the protocol
    // set-up) and registers TLS_AddTrustFile, TLS_SetupCredentials and TLS_SetKeyLogFile.
    void Attach(CZuDataTypeRegistry* registry);

    // The extender attached to a provider's registry, or null.
    static CScrAPIExtender* Find(const CZuProvider* provider);
    static CScrAPIExtender* Find(const CZuDataTypeRegistry* registry);

private:
    const CZuDataTypeRegistry* m_pRegistry = nullptr;
};

// The TLS operations on the calling thread's current engine: true when there is a current engine
// whose run has the 'TCP/IP Control' transceiver switched on and the operation succeeded. Key
// material never reaches an event or a trace; the key-log file is the transceiver's (created
// 0600, appended to, never through a symbolic link).
bool ZuTLSAddTrustFile(const char* path);
bool ZuTLSSetupCredentials(const char* certPath, const char* keyPath);
bool ZuTLSSetKeyLogFile(const char* path);
