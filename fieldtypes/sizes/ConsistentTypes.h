// The "consistent" field types: the program's own self-delimiting binary form, in which every
// variable size and every optional member is written out (32-bit element and octet counts, a
// length of configurable width before character strings, 32-bit presence words before optional
// members, a 32-bit alternative index before a union's alternative, a numeric id of fixed width
// at the start of a discriminated structure), so that a value encodes and decodes back to itself
// without help from any protocol rule. The 'TCP/IP Control' primitives and the TLS connection
// table are built from them.
//
// Numbers are written most significant bit first and are unsigned on the wire.
#pragma once

#include "datatypes/datatypes.h"

// An array written as its element count (32 bits), then the elements.
class CConsistentArray : public CZuDTDArray
{
public:
    explicit CConsistentArray(CZuDTD* elementDTD);
    CConsistentArray(const CConsistentArray& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// The value of a CConsistentArrayWithMap: an array with an index from a key (the users' choice,
// e.g. a connection's address) to an element index. Any change of the array drops the index;
// its users then search the elements.
class CConsistentArrayWithMapVal : public CZuDVArray
{
public:
    using CIndexMap = CMapEx<int32_t, int32_t, int32_t, int32_t>;

    CConsistentArrayWithMapVal(CZuDTDArray* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    ~CConsistentArrayWithMapVal() override;
    // A copy from a value of the same descriptor takes over the index and its validity.
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    void MarkChanged(BOOL deep) override;

    CIndexMap& GetIndexMap() { return m_indexMap; }
    const CIndexMap& GetIndexMap() const { return m_indexMap; }
    BOOL IsIndexValid() const { return m_bIndexValid; }
    void SetIndexValid(BOOL valid) { m_bIndexValid = valid; }

private:
    CIndexMap m_indexMap;
    BOOL m_bIndexValid = TRUE;
    // A copy made under the value's own change guard is marked changed when the guard ends:
    // the validity taken over from the source survives that one marking (-1: none pending).
    int32_t m_nValidAfterCopy = -1;
};

class CConsistentArrayWithMap : public CConsistentArray
{
public:
    explicit CConsistentArrayWithMap(CZuDTD* elementDTD) : CConsistentArray(elementDTD) {}
    CConsistentArrayWithMap(const CConsistentArrayWithMap& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// An octet string written as its size in octets (32 bits), then the octets.
class CConsistentOctetStr : public CZuDTDOctetStr
{
public:
    CConsistentOctetStr() = default;
    CConsistentOctetStr(const CConsistentOctetStr& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The process-wide instance.
    static CConsistentOctetStr* GetShared();
};

// A consistent octet string of one or two permitted sizes in octets (-1: no second size).
class CConsistentFixedSizeOctetStr : public CConsistentOctetStr
{
public:
    CConsistentFixedSizeOctetStr(int32_t size1, int32_t size2 = -1);
    CConsistentFixedSizeOctetStr(const CConsistentFixedSizeOctetStr& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// A character string (8 bits per character) written as its length in lengthWidth bits, then the
// characters.
class CConsistentCharStr : public CZuDTDCharStr
{
public:
    explicit CConsistentCharStr(int32_t lengthWidth);
    CConsistentCharStr(const CConsistentCharStr& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    int32_t GetLengthWidth() const { return m_nLengthWidth; }
    // The process-wide instance with a 32-bit length.
    static CConsistentCharStr* GetShared();

protected:
    int32_t m_nLengthWidth;
};

// A structure written as its members in order, each optional member preceded by a 32-bit
// presence word (1 present, 0 absent); mandatory and conditional members have none.
class CConsistentStruct : public CZuDTDStruct
{
public:
    CConsistentStruct() = default;
    CConsistentStruct(const CConsistentStruct& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

protected:
    void EncodeMbrs(const CZuDV* val, CZuBitString& bits, DWORD opts) const;
    // extensible: an optional member whose presence word would pass the end of the data is
    // absent, and nothing is read for it.
    void DecodeMbrs(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts, bool extensible) const;
};

// The same, except that the encoding may end before trailing optional members (an encoding made
// before they were added still decodes).
class CConsistentExtensibleStruct : public CConsistentStruct
{
public:
    CConsistentExtensibleStruct() = default;
    CConsistentExtensibleStruct(const CConsistentExtensibleStruct& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// A union written as the index of its alternative (32 bits), then the alternative.
class CConsistentUnion : public CZuDTDUnion
{
public:
    CConsistentUnion() = default;
    CConsistentUnion(const CConsistentUnion& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    // An index outside the alternatives raises 61330.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// The numeric id and its width in bits that a discriminated consistent structure starts with.
// Kept beside the structure kind (not a second structure base), so that a discriminated
// structure has one structure part.
class CConsistentDiscriminateableBase
{
public:
    CConsistentDiscriminateableBase(uint64_t id, int32_t idWidth) : m_nId(id), m_nIdWidth(idWidth) {}
    CConsistentDiscriminateableBase(const CConsistentDiscriminateableBase& src) = default;
    virtual ~CConsistentDiscriminateableBase() = default;
    uint64_t GetId() const { return m_nId; }
    int32_t GetIdWidth() const { return m_nIdWidth; }
    // Compares the id found at the position with the own id: a mismatch raises 61313 with
    // "%d (must be %d)". The position does not move.
    void CheckId(const CZuDV* val, const CZuBitString& bits, int32_t pos) const;

protected:
    uint64_t m_nId;
    int32_t m_nIdWidth;
};

// A consistent structure kind that begins with its id: the id, then the members; decoding checks
// the id and reads the members with the extensible-structure rule.
template <class TStruct> class CConsistentDiscriminateable : public TStruct, public CConsistentDiscriminateableBase
{
public:
    CConsistentDiscriminateable(uint64_t id, int32_t idWidth) : CConsistentDiscriminateableBase(id, idWidth) {}
    CConsistentDiscriminateable(const CConsistentDiscriminateable& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override
    {
        bits.AppendBits(m_nId, static_cast<UINT>(m_nIdWidth), 0);
        this->EncodeMbrs(val, bits, opts);
    }
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        CheckId(val, bits, pos);
        pos += m_nIdWidth;
        this->DecodeMbrs(val, bits, pos, opts, true);
    }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override
    {
        std::unique_ptr<CZuDTD> copy(new CConsistentDiscriminateable(*this));
        if (deep) CZuDTD::CloneSubDTDs(copy.get());
        return copy;
    }
};

// Chooses among discriminated consistent structures by the id at the start of the data.
class CConsistentStructTypeDiscr : public CZuTypeDiscr
{
public:
    CConsistentStructTypeDiscr() = default;
    CConsistentStructTypeDiscr(const CConsistentStructTypeDiscr& src);
    ~CConsistentStructTypeDiscr() override = default;
    // The alternative of the id at bit 0, or -1 (with "numeric id %d" in error).
    int32_t Get(const CZuBitString& bits, CString* error) override;
    // alt must be a CConsistentDiscriminateableBase; the first alternative sets the id width.
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) override;
    std::unique_ptr<CZuTypeDiscr> Clone() const override;
    int32_t GetIdWidth() const { return m_nIdWidth; }

private:
    CMapEx<int64_t, int64_t, int32_t, int32_t> m_idMap;
    int32_t m_nIdWidth = -1;
};
