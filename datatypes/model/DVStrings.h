// Bit-string and octet-string values: their bits, read also as named fields laid over them.
#pragma once

#include "datatypes/model/DVKinds.h"

// Strings whose bits are also read as the named fields of their descriptor.
class CZuDVFielded : public CZuDVStructured, public CZuDVSized
{
public:
    CZuDV* SizedDV() override { return this; }
    CZuDVFielded(CZuDTDFielded* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    // The bits the fields live in.
    virtual CZuBitString* GetBitStorage() = 0;
    // Field members are field values over the string's bits at their start bits.
    std::unique_ptr<CZuDV> CreateMbrDV(int32_t idx, DWORD creationFlags) override;
    // Brings the fields into step with the bits over a range (supplied by the wire layer).
    // Re-reads the fields over a range of changed bits (defined by the wire layer).
    virtual void SyncFields(UINT first, UINT end, DWORD flags);
    BOOL HasFields() const { return m_pFieldedDTD->GetMbrCount() > 0; }
    CZuDTDFielded* GetFieldedDTD() const { return m_pFieldedDTD; }

protected:
    // The first size of a sample: the smallest permitted size raised to the end of the fields.
    static int64_t SmallestSize(const CZuDCSize* sizeDC);
    CZuDTDFielded* m_pFieldedDTD;
};

class CZuDVBitStr : public CZuBitString, public CZuDVFielded
{
public:
    CZuDVBitStr(CZuDTDBitStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    // A view into the source bits from a bit offset.
    CZuDVBitStr(CZuDTDBitStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* source,
                int32_t bitOffset);
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    BOOL IsEqualTo(const CZuDV* other, DWORD eqFlags) const override;
    uint64_t GetHash() const override;
    CZuDTD* DoGetDTD() const override { return m_pBitDTD; }
    CZuBitString* GetBitStorage() override { return this; }
    int32_t GetSize() const override { return static_cast<int32_t>(GetLengthInBits()); }
    void SetSize(int32_t size) override;
    void OnModified(UINT first, UINT end) override;
    void SetBitLength(UINT bits, int32_t growStep = -1) override;
    using CZuDVStructured::GetDTD;

protected:
    void FillSample(DWORD creationFlags);
    CZuDTDBitStr* m_pBitDTD;
};

class CZuDVOctetStr : public CZuOctetString, public CZuDVFielded
{
public:
    CZuDVOctetStr(CZuDTDOctetStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    // A view into the source bits from the octet that holds the bit offset.
    CZuDVOctetStr(CZuDTDOctetStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* source,
                  int32_t bitOffset);
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    BOOL IsEqualTo(const CZuDV* other, DWORD eqFlags) const override;
    uint64_t GetHash() const override;
    CZuDTD* DoGetDTD() const override { return m_pOctetDTD; }
    CZuBitString* GetBitStorage() override { return this; }
    int32_t GetSize() const override { return static_cast<int32_t>(GetLengthInBytes()); }
    void SetSize(int32_t size) override;
    void OnModified(UINT first, UINT end) override;
    void SetBitLength(UINT bits, int32_t growStep = -1) override;
    BOOL HasLongText(int32_t* prefixLen, int32_t* lineCount) const override;
    using CZuDVStructured::GetDTD;

protected:
    void FillSample(DWORD creationFlags);
    CZuDTDOctetStr* m_pOctetDTD;
};
