// The transport subsystem's bodies of the TLS record and handshake types (installed behind the
// field-type library's CTLSCodecBodies):
//
// - handshake decoding keeps the connection state of the encoding context: randoms, version,
//   cipher suite and compression, the key-log secrets that match the client random, the master
//   secret of a Client Key Exchange, the sequence-number resets of TLS 1.3 and key updates;
// - record encoding protects "Data (clear)" with the connection's keys (TLS 1.0 to 1.3), with
//   DEFLATE record compression when negotiated. After each protected record the writer's
//   sequence number advances (the first record after a key change is number 0) and, for stream
//   ciphers, TLS 1.0 CBC and compression, the record joins the direction's write history, so
//   that no nonce repeats and the cipher and compressor states continue;
// - the creation of record, handshake and certificate-entry values;
// - the length callbacks that cut TLS records and handshake messages out of a stream.
#pragma once

#include "fieldtypes/tls/TLSRecord.h"
#include "stack/model/Transformer.h"

class CTLSRecordBodies : public CTLSCodecBodies
{
public:
    void EncodeRecord(const CTLSPDU& dtd, const CZuDV* val, CZuBitString& out, DWORD flags) const override;
    std::unique_ptr<CZuDV> CreateRecordDV(const CTLSPDU& dtd, DWORD creationFlags, CZuDV* parent,
                                          int32_t idx) const override;
    void DecodeHandshake(const CTLSHandshakePDU& dtd, CZuDV* val, const CZuBitString& in, int32_t& pos,
                         DWORD flags) const override;
    std::unique_ptr<CZuDV> CreateHandshakeDV(const CTLSHandshakePDU& dtd, DWORD creationFlags, CZuDV* parent,
                                             int32_t idx) const override;
    void DecodeCertificateEntry(const CTLSCertificateEntry& dtd, CZuDV* val, const CZuBitString& in, int32_t& pos,
                                DWORD flags) const override;
    std::unique_ptr<CZuDV> CreateCertificateEntryDV(const CTLSCertificateEntry& dtd, DWORD creationFlags, CZuDV* parent,
                                                    int32_t idx) const override;

private:
    // Protects the record; false leaves it to go out unprotected.
    bool Protect(const CTLSPDU& dtd, CZuDVStructured* rec, bool isHandshake, bool inner13) const;
};

// The octet string of the TLS types: with decode flag 0x2 a 32-bit size comes first; else, with
// take-rest, all whole octets that are left.
class CTLSConsistentOctetStr : public CZuDTDOctetStr
{
public:
    explicit CTLSConsistentOctetStr(BOOL takeRest);
    CTLSConsistentOctetStr(const CTLSConsistentOctetStr& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The shared instance with take-rest clear.
    static CTLSConsistentOctetStr* GetShared();

    BOOL m_bTakeRest;
};

// Length callbacks: 2 and the position moved past one complete record (5-octet header and the
// length at octet 3) or handshake message (4-octet header, 24-bit length at octet 1), else 0.
int32_t TLS_MeasureRecord(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos);
int32_t TLS_MeasureHandshakeMsg(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos);

// Installs the record cipher, the connection look-up and the record bodies behind the
// field-type library's hooks (start-up; tests call it too). False when libgcrypt cannot be used
// (the connection look-up and bodies are installed all the same).
bool ZuInstallTLSHooks();
