// TLS record types and record decryption. CTLSPDU is one TLS record: its wire decoding removes
// the record protection of TLS 1.0 to 1.3 (with the pre-standard TLS 1.3 versions) with the keys
// of the connection state in the current encoding context, undoes DEFLATE record compression,
// replays the stream-cipher and compression history of the record's direction, keeps the
// per-direction sequence numbers and hands the clear fragment on in "Data (clear)".
//
// The bodies that the transport subsystem owns (the record encoder that protects "Data (clear)",
// the handshake decoder that fills the connection state, the value factories) are installed
// through CTLSCodecBodies; without them the descriptors code as their bases do.
#pragma once

#include "fieldtypes/tls/ConnectionState.h"
#include "fieldtypes/tls/RecordCipher.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "fieldtypes/wrappers/WrappedInLen.h"

class CTLSPDU;
class CTLSHandshakePDU;
class CTLSCertificateEntry;

// Bodies installed by the transport subsystem.
class CTLSCodecBodies
{
public:
    virtual ~CTLSCodecBodies() = default;
    virtual void EncodeRecord(const CTLSPDU& dtd, const CZuDV* val, CZuBitString& out, DWORD flags) const = 0;
    virtual std::unique_ptr<CZuDV> CreateRecordDV(const CTLSPDU& dtd, DWORD creationFlags, CZuDV* parent,
                                                  int32_t idx) const = 0;
    virtual void DecodeHandshake(const CTLSHandshakePDU& dtd, CZuDV* val, const CZuBitString& in, int32_t& pos,
                                 DWORD flags) const = 0;
    virtual std::unique_ptr<CZuDV> CreateHandshakeDV(const CTLSHandshakePDU& dtd, DWORD creationFlags, CZuDV* parent,
                                                     int32_t idx) const = 0;
    virtual void DecodeCertificateEntry(const CTLSCertificateEntry& dtd, CZuDV* val, const CZuBitString& in,
                                        int32_t& pos, DWORD flags) const = 0;
    virtual std::unique_ptr<CZuDV> CreateCertificateEntryDV(const CTLSCertificateEntry& dtd, DWORD creationFlags,
                                                            CZuDV* parent, int32_t idx) const = 0;
};
void ZuSetTLSCodecBodies(const CTLSCodecBodies* bodies);
const CTLSCodecBodies* ZuGetTLSCodecBodies();

namespace fieldtypes {
// TLS 1.3: 0x0304 or a pre-standard version 0x7F0E to 0x7F1C.
inline bool IsTLS13Version(int64_t v)
{
    return v == 0x0304 || (v >= 0x7F0E && v <= 0x7F1C);
}
} // namespace fieldtypes

class CTLSPDU : public CWrapInLen<CStructWithUnencodedTrailingMbrs>
{
public:
    using Base = CWrapInLen<CStructWithUnencodedTrailingMbrs>;
    explicit CTLSPDU(BOOL mostDerived = TRUE);
    CTLSPDU(const CTLSPDU& src) = default;

    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    // The base's coding, for the installed bodies.
    void BaseEncode(const CZuDV* val, CZuBitString& out, DWORD flags) const
    {
        Base::EncodeValSpecific(val, out, flags);
    }
    std::unique_ptr<CZuDV> BaseCreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
    {
        return Base::CreateDV(creationFlags, parent, idx);
    }

private:
    void DeleteMbr(CZuDVStructured* rec, const char* name) const;
    void SetClear(CZuDVStructured* rec, const BYTE* fragment, size_t length) const;
    void DecryptRecord(CZuDVStructured* rec, const CZuBitString& in, int32_t recStart, DWORD flags,
                       fieldtypes::CTLSConnView& c, int32_t perPCO, bool tls13, bool isHandshake,
                       bool encapsulated) const;
    // A protected TLS 1.0 to 1.2 alert: its body decrypted through a scratch value of the
    // layer's "Application Data" type, its members decoded from the clear fragment.
    void DecryptAlert(CZuDVStructured* rec, const CZuBitString& in, int32_t recStart, int32_t recEnd, DWORD flags,
                      fieldtypes::CTLSConnView& c, int32_t perPCO, const CZuDTD* appType) const;
};

class CTLSHandshakePDU : public CWrapInLen<CStructWithTrailingOpts>
{
public:
    using Base = CWrapInLen<CStructWithTrailingOpts>;
    explicit CTLSHandshakePDU(BOOL mostDerived = TRUE);
    CTLSHandshakePDU(const CTLSHandshakePDU& src) = default;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    void BaseDecode(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
    {
        Base::DecodeValSpecific(val, in, pos, flags);
    }
    std::unique_ptr<CZuDV> BaseCreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
    {
        return Base::CreateDV(creationFlags, parent, idx);
    }
};

class CTLSCertificateEntry : public CZuDTDStruct
{
public:
    explicit CTLSCertificateEntry(BOOL mostDerived = TRUE);
    CTLSCertificateEntry(const CTLSCertificateEntry& src) = default;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    void BaseDecode(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
    {
        CZuDTDStruct::DecodeValSpecific(val, in, pos, flags);
    }
    std::unique_ptr<CZuDV> BaseCreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
    {
        return CZuDTDStruct::CreateDV(creationFlags, parent, idx);
    }
};
