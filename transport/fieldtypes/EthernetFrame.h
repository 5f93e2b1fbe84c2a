// The Ethernet frame type: keeps its type/length member consistent with "Data" when encoding and
// computes the frame check sequence; when decoding, trims "Data" to the payload's real length,
// splits off an FCS and keeps octets between the payload and the FCS as trailing stray data.
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "fieldtypes/wrappers/StructKinds.h"

// The length in octets that an Ethernet payload really has, from the type/length value and the
// payload's octets; -1 when it cannot be told.
int64_t GetEtherPayloadLength(uint64_t typeOrLength, const BYTE* data, int64_t size);

class CEthernetFrame : public CZuDTDStruct
{
public:
    // The sender options of a frame: whether it was received with a wrong FCS.
    class CXSenderOpts : public CZuDTD::CXSenderOpts
    {
    public:
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override { return std::make_unique<CXSenderOpts>(*this); }
        int32_t m_nWrongChecksum = 0;
    };

    // typeMember: the name of the type/length member ("Type", or "Protocol").
    explicit CEthernetFrame(const char* typeMember);
    CEthernetFrame(const CEthernetFrame& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override { return std::make_unique<CXSenderOpts>(); }
    // A random sample (creation flags 0x10 and 0x40 without 0x4) is made sendable: no FCS, a
    // type instead of a length, and no IPv4 total length that would cut the payload short.
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    // Frames may carry trailing stray data (padding or a trailer after the payload).
    BOOL HasLengthWrapper() const override { return TRUE; }
    const CString& GetTypeMember() const { return m_strTypeMember; }

private:
    // A member of a frame by its name, through the index kept for this type when the frame is of it.
    CZuDV* Mbr(const CZuDVStructured* frame, const fieldtypes::CMbrName& name) const;

    CString m_strTypeMember;
    fieldtypes::CMbrName m_typeMbr;
    fieldtypes::CMbrName m_dataMbr;
    fieldtypes::CMbrName m_fcsMbr;
};
