// Fields whose size on the wire is decided by another value of the same PDU tree (the "remote"
// field, reached by a value path from the field's own value a number of levels up, or from the
// root), and octet strings whose octets mark the last one with their top bit.
//
// The remote field is read while coding; the octet string may also write its own size back
// into the remote field's bits that were already encoded into the same output (a length that
// precedes its data).
#pragma once

#include "datatypes/datatypes.h"
#include "fieldtypes/sizes/SpreadTypes.h"

// Size rule of older QUIC headers: 0, 1, 2, 3 give 8, 16, 32, 48 bits; any other number 0.
class C0123to1246Bytes : public CZuDTDMembered::CSizeDep
{
public:
    int64_t ValToSize(uint32_t val) const override;
    int64_t SizeToVal(uint32_t size) const override;
    // The one shared instance (lives to process exit).
    static C0123to1246Bytes* GetShared();
};

// Size rule of older QUIC headers: 1, 2, 3 give 8, 32, 64 bits; any other number 0.
class C123to148Bytes : public CZuDTDMembered::CSizeDep
{
public:
    int64_t ValToSize(uint32_t val) const override;
    int64_t SizeToVal(uint32_t size) const override;
    // The one shared instance (lives to process exit).
    static C123to148Bytes* GetShared();
};

// The reference to the remote field, shared by both kinds of remote-sized fields.
class CRemoteFieldRef
{
public:
    // level -1: the path starts at the root of the value tree; n >= 0: n levels up from the
    // field's own value (0 the value itself, 1 its parent). The size dependency is not owned.
    CRemoteFieldRef(int32_t level, const CZuValPath& path, CZuDTDMembered::CSizeDep* sizeDep, BOOL writeBack)
        : m_nLevel(level), m_path(path), m_bWriteBack(writeBack), m_pSizeDep(sizeDep)
    {
    }
    CRemoteFieldRef(const CRemoteFieldRef& src) = default;
    CRemoteFieldRef& operator=(const CRemoteFieldRef&) = delete;
    virtual ~CRemoteFieldRef() = default;

    // The first value the path reaches from the start value, or null.
    CZuDV* FindRemoteVal(const CZuDV* val) const;
    // The remote integer's number (-1 when it was never set), an array's element count, 0 for
    // any other kind; -1 when there is no remote value.
    int64_t GetRemoteNumber(const CZuDV* val) const;

    int32_t GetLevel() const { return m_nLevel; }
    const CZuValPath& GetPath() const { return m_path; }
    BOOL IsWriteBack() const { return m_bWriteBack; }
    CZuDTDMembered::CSizeDep* GetSizeDep() const { return m_pSizeDep; }

protected:
    int32_t m_nLevel;
    CZuValPath m_path;
    BOOL m_bWriteBack;
    CZuDTDMembered::CSizeDep* m_pSizeDep; // not owned; lives to process exit
};

// The remote reference of CIntWithRemoteEncSize: the remote number gives the width in bits.
class CControlledByRemote : public CRemoteFieldRef
{
public:
    using CRemoteFieldRef::CRemoteFieldRef;
    // The width in bits for the remote number: 0 without a remote number.
    uint32_t GetRemoteBits(const CZuDV* val) const;
};

// The remote reference of COctetStrWithRemoteSize.
class CSizedWithRemoteSize : public CRemoteFieldRef
{
public:
    using CRemoteFieldRef::CRemoteFieldRef;
    // Decoding: sizes the value from the remote number; false when there is none.
    BOOL ApplyRemoteSize(CZuDV* val) const;
    // Encoding: writes the value's size into the remote field's earlier encoding in out (write
    // back), or sizes the value from the remote field (spread flag off).
    void UpdateFromOwnSize(CZuDV* val, CZuBitString& out, DWORD opts, BOOL spread) const;

protected:
    // The size in octets for a remote number.
    int64_t SizeOf(int64_t number) const;
};

// An unsigned integer whose width on the wire comes from a remote field (the QUIC packet
// number). A number that does not fit the width is cut to its low bits. The remote field is only
// read (its write-back flag is set but never acted on).
class CIntWithRemoteEncSize : public CZuDTDInteger, public CControlledByRemote
{
public:
    CIntWithRemoteEncSize(int32_t width, int32_t level, const CZuValPath& path, CZuDTDMembered::CSizeDep* sizeDep);
    CIntWithRemoteEncSize(const CIntWithRemoteEncSize& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// An octet string whose size comes from a remote field (the QUIC STREAM frame's data and its
// optional "Length"). Without a remote number and with the spread flag it takes the rest of
// the data; with write back its size goes into the remote field on encoding.
class COctetStrWithRemoteSize : public CSpreadOctetStr, public CSizedWithRemoteSize
{
public:
    COctetStrWithRemoteSize(int32_t level, const CZuValPath& path, CZuDTDMembered::CSizeDep* sizeDep, BOOL writeBack,
                            BOOL spread);
    COctetStrWithRemoteSize(const COctetStrWithRemoteSize& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL IsSpreadWithoutRemote() const { return m_bSpread; }

protected:
    BOOL m_bSpread;
};

// Octets up to and including the first whose bit 0x80 is set (at least one octet). With the
// stop flag the octets end at the end of the data too.
class COctetStrWithExtBit : public CZuDTDOctetStr
{
public:
    explicit COctetStrWithExtBit(BOOL stopAtEnd);
    COctetStrWithExtBit(const COctetStrWithExtBit& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL IsStopAtEnd() const { return m_bStopAtEnd; }
    // The process-wide instance without the stop flag.
    static COctetStrWithExtBit* GetShared();

protected:
    BOOL m_bStopAtEnd;
};
