// Reading and writing the members of a TLS/QUIC connection-state element (an element of the
// encoding context's "Connections"), seen from the writer of the record or packet in hand.
#pragma once

#include "datatypes/datatypes.h"
#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/wrappers/StructKinds.h"

class CTLSKeyMaterial;

namespace fieldtypes {

// The index of the member of that name (-1: none). The connection code asks for the same few
// members of the same types for every record: an index found is remembered per type and name.
int32_t FindMbrIdxCached(const CZuDVStructured* v, const char* name);

// The present member of that name, or null (also when the type has no such member).
inline CZuDV* FindSubVal(const CZuDVStructured* v, const char* name)
{
    const int32_t idx = v ? FindMbrIdxCached(v, name) : -1;
    return idx >= 0 ? v->GetSubVal(idx) : nullptr;
}

class CTLSConnView
{
public:
    CTLSConnView(CZuDVStruct* conn, BOOL byClient) : m_pConn(conn), m_bByClient(byClient != 0) {}

    CZuDVStruct* Get() const { return m_pConn; }
    bool ByClient() const { return m_bByClient; }
    // The value that change guards cover: "Connections" (the element's parent).
    CZuDV* Guarded() const { return m_pConn->GetParent() ? m_pConn->GetParent() : m_pConn; }
    const char* Seq() const { return m_bByClient ? "Client Write Sequence Number" : "Server Write Sequence Number"; }
    const char* Hist() const { return m_bByClient ? "Client Write History" : "Server Write History"; }
    // The TLS 1.3 secret that protects the writer's records: the handshake secret for handshake
    // records (and application data the writer treats as handshake), else the traffic secret.
    const char* RecordSecretName(bool isHandshake) const;
    // Copies the TLS 1.0-1.2 randoms, premaster and master keys that the connection holds; those
    // it lacks are left empty.
    void CopyKeyMaterial(::CTLSKeyMaterial& keys) const;

    bool Has(const char* name) const { return FindSubVal(m_pConn, name) != nullptr; }
    int64_t Int(const char* name, int64_t def) const;
    // Creates the member when absent.
    void SetInt(const char* name, int64_t v);
    const CZuBitString* Octets(const char* name) const;
    void SetOctets(const char* name, const BYTE* data, size_t size);
    // The direction's history array (created when asked and absent).
    CZuDVArray* History(BOOL create);
    // A new handshake between the same two ends (a new EAP-TLS conversation, a TCP port pair
    // used again): everything the record holds but the two addresses is forgotten.
    void Restart();

    static const CZuBitString* ElementOctets(CZuDV* elem, const char* name);
    static void SetElementOctets(CZuDV* elem, const char* name, const BYTE* data, size_t size);
    static CZuDV* AppendElement(CZuDVArray* arr);

private:
    CZuDVStruct* m_pConn;
    bool m_bByClient;
};

} // namespace fieldtypes
