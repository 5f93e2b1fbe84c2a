// The composite text kinds: structures (members in order with separators), unions (one of
// several alternatives), arrays (a repetition with separators) and the default place holder (any
// remaining text).
#pragma once

#include "text/TextType.h"

class CZuTextTypeStruct : public CZuDTDStruct, public CZuTextType
{
public:
    CZuTextTypeStruct();
    CZuTextTypeStruct(const CZuTextTypeStruct& src);

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    // Positioned elements stand after the members that exist when they are added.
    void AddElem(const CZuIdentified& ident, CZuTextType* rule, int32_t optional, int32_t kind,
                 int32_t prepend) override;
    ZU_TEXT_KIND_COMMON(CZuTextTypeStruct, CZuDTDStruct)
    void OnSubDTDsCloned();

    void AddMember(const CZuIdentified& ident, CZuTextType* type, BOOL optional, CZuDV* defaultVal);
    void AddMember(const char* name, CZuTextType* type, BOOL optional = FALSE, CZuDV* defaultVal = nullptr);
    CZuTextType* GetMbrTextType(int32_t i) const { return m_mbrTypes[static_cast<size_t>(i)]; }

protected:
    std::vector<CZuTextType*> m_mbrTypes;
};

class CZuTextTypeUnion : public CZuDTDUnion, public CZuTextType
{
public:
    CZuTextTypeUnion();
    CZuTextTypeUnion(const CZuTextTypeUnion& src);

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    ZU_TEXT_KIND_COMMON(CZuTextTypeUnion, CZuDTDUnion)
    void OnSubDTDsCloned();

    void AddAlternative(const CZuIdentified& ident, CZuTextType* type);
    void AddAlternative(const char* name, CZuTextType* type);
    CZuTextType* GetAltTextType(int32_t i) const { return m_altTypes[static_cast<size_t>(i)]; }
    void SetReverse(int32_t reverse) { m_nReverse = reverse; }
    int32_t GetReverse() const { return m_nReverse; }

protected:
    std::vector<CZuTextType*> m_altTypes;
    // Per alternative: whether its text type is a token (known when it is added).
    std::vector<uint8_t> m_altIsToken;
    int32_t m_nReverse = 0;
};

class CZuTextTypeArray : public CZuDTDArray, public CZuTextType
{
public:
    explicit CZuTextTypeArray(CZuTextType* elemType);
    CZuTextTypeArray(const CZuTextTypeArray& src);

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    ZU_TEXT_KIND_COMMON(CZuTextTypeArray, CZuDTDArray)
    void OnSubDTDsCloned();

    CZuTextType* GetElemTextType() const { return m_pElemType; }
    // Items first (negative: 0) to before end (negative: the item count).
    BOOL EncodeRange(const CZuDV* val, int32_t first, int32_t end, CZuCharString& out, ErrorTrace& trace,
                     DWORD flags) const;
    // Minimum item count and maximum (-1 none), computed once from the size constraints.
    void GetSizeBounds(int32_t& minCount, int32_t& maxCount) const;
    // The builders' item-count range (hi 0xFFFFFFFF: no upper bound); the first size constraint
    // stays (ZuAddFirstSizeRange). Answers the size constraint found or made.
    CZuDCSize* AddSizeRange(uint32_t lo, uint32_t hi);

protected:
    CZuTextType* m_pElemType;
    mutable CZuOnceFlag m_sizeOnce;
    mutable int32_t m_nMin = 0;
    mutable int32_t m_nMax = -1;
};

class CZuTextTypeDefaultPlaceHolder : public CZuDTDDefaultPlaceHolder, public CZuTextType
{
public:
    CZuTextTypeDefaultPlaceHolder();
    CZuTextTypeDefaultPlaceHolder(const CZuTextTypeDefaultPlaceHolder& src) = default;

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    ZU_TEXT_KIND_COMMON(CZuTextTypeDefaultPlaceHolder, CZuDTDDefaultPlaceHolder)
};
