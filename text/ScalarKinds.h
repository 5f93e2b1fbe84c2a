// The scalar text kinds: strings limited by an alphabet and a size, tokens (one of a list of
// literals), tokens that follow a grammar, integers and reals.
#pragma once

#include "text/TextGrammar.h"

#include <array>

// Fast membership of character codes: a bitmap below 256, ranges above.
class CZuTextCharSet
{
public:
    void AddRange(DWORD from, DWORD to);
    bool Contains(int32_t code) const
    {
        if (code >= 0 && code < 256) return (m_low[static_cast<size_t>(code) >> 6] >> (code & 63)) & 1;
        for (const auto& r : m_high)
            if (static_cast<DWORD>(code) >= r.first && static_cast<DWORD>(code) <= r.second) return true;
        return false;
    }
    bool IsEmpty() const { return m_bEmpty; }
    // The membership bits of the codes below 256 (code c: bit c & 63 of word c >> 6).
    const std::array<uint64_t, 4>& GetLowBits() const { return m_low; }

private:
    std::array<uint64_t, 4> m_low{};
    std::vector<std::pair<DWORD, DWORD>> m_high;
    bool m_bEmpty = true;
};

class CZuTextTypeStr : public CZuDTDCharStr, public CZuTextType
{
public:
    CZuTextTypeStr(int32_t width, BOOL elemsSwitch);
    CZuTextTypeStr(const CZuTextTypeStr& src);

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    CZuDV* GetDefaultDV() const override { return m_pDefault.get(); }
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    ZU_TEXT_KIND_COMMON(CZuTextTypeStr, CZuDTDCharStr)

    void AddCharRange(DWORD from, DWORD to);
    void AddTolerantCharRange(DWORD from, DWORD to);
    // One code (a range of one).
    void AddChar(DWORD code) { AddCharRange(code, code); }
    void CopyAlphabet(const CZuTextTypeStr* other);
    // Replaces the alphabet by every code from 0 to 255 that it did not hold (codes of 256 and
    // above are dropped).
    void InvertAlphabet();
    void AllowAllChars();
    void SetDefaultValue(const CZuCharString& text);
    // Size bounds of the last constraint set (minimum; maximum, -1 none), computed once.
    void GetSizeBounds(int32_t& minSize, int32_t& maxSize) const
    {
        if (!m_sizeOnce.Get()) ComputeSizeBounds();
        minSize = m_nMinSize;
        maxSize = m_nMaxSize;
    }

protected:
    void ComputeSizeBounds() const;
    std::unique_ptr<CZuDVCharStr> m_pDefault;
    mutable CZuOnceFlag m_sizeOnce;
    mutable int32_t m_nMinSize = 0;
    mutable int32_t m_nMaxSize = -1;
    std::unique_ptr<CZuDCCharStr> m_pTolerated;
    CZuTextCharSet m_permitted;
    CZuTextCharSet m_tolerated;
    int32_t m_nElemsSwitch;
};

class CZuTextTypeToken : public CZuDTDCharStr, public CZuTextType
{
public:
    CZuTextTypeToken(int32_t width, BOOL caseSensitive);
    CZuTextTypeToken(const CZuTextTypeToken& src);

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    CZuDV* GetDefaultDV() const override { return m_pDefault.get(); }
    BOOL IsFixedText() const override;
    BOOL IsFixedTextCached() const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    ZU_TEXT_KIND_COMMON(CZuTextTypeToken, CZuDTDCharStr)

    void AddLiteral(const CZuIdentified* ident, const CZuCharString& text, BOOL isDefault);
    void AddLiteral(const CZuIdentified* ident, int32_t code, BOOL isDefault);
    // A literal of one character (not the default).
    void AddLiteralChar(const CZuIdentified* ident, int32_t code) { AddLiteral(ident, code, FALSE); }
    int32_t GetLiteralCount() const;
    const CZuDVCharStr* GetLiteral(int32_t i) const;
    // Nonzero when literals compare with regard to letter case.
    BOOL IsCaseSensitive() const { return IsCaseInsensitive() ? FALSE : TRUE; }

protected:
    // The decoding of any token: its elements around the first of its literals that matches.
    [[gnu::noinline]] BOOL DecodeLiterals(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace,
                                          int32_t base, DWORD flags) const;
    // The literals as matched by decoding, kept in step by AddLiteral.
    struct CLiteral
    {
        const CZuCharString* pChars;
        const char* pNarrow;
        int32_t nLength;
    };

    std::shared_ptr<CZuDVCharStr> m_pDefault;
    std::vector<CLiteral> m_literals;
    mutable CZuOnceFlag m_fixedOnce;
    mutable int32_t m_nFixed = 0;
};

class CZuTextTypeTokenWithGrammar : public CZuDTDCharStr, public CZuTextType, public CZuDCCharStrWithGrammarSubtypeable
{
public:
    CZuTextTypeTokenWithGrammar(int32_t width, BOOL caseSensitive);
    CZuTextTypeTokenWithGrammar(const CZuTextTypeTokenWithGrammar& src);

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    CZuDV* GetDefaultDV() const override { return m_pDefault.get(); }
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    void CollectSubTextTypes(std::vector<CZuTextType*>& types) const override;
    ZU_TEXT_KIND_COMMON(CZuTextTypeTokenWithGrammar, CZuDTDCharStr)

    // The constraint list answers with the grammar sets.
    BOOL Check(const CZuDV* val, DWORD flags, int32_t* failIdx) const override;
    int32_t GetCount() const override { return CZuDCCharStrWithGrammarSubtypeable::GetCount(); }
    CZuDC* GetAt(int32_t i) const override { return CZuDCCharStrWithGrammarSubtypeable::GetAt(i); }
    CZuDC* GetNewSet() override { return CZuDCCharStrWithGrammarSubtypeable::GetNewSet(); }
    void AddExtMarker() override { CZuDCCharStrWithGrammarSubtypeable::AddExtMarker(); }
    BOOL HasExtMarkerAt(int32_t i) const override { return CZuDCCharStrWithGrammarSubtypeable::HasExtMarkerAt(i); }

    void SetDefaultText(const CZuCharString& text);
    // The grammar of the last set (a shared empty grammar when there is none), and that of the
    // last set made when there is none (for building).
    const CZuTextGrammar& GetGrammar() const;
    CZuTextGrammar& GetBuildGrammar() { return CZuDCCharStrWithGrammarSubtypeable::GetLastEntry()->GetGrammar(); }
    // The grammar constraint of the last set (made when there is none): its grammar takes the
    // elements and prohibited values, its single values the permitted values.
    CZuDCCharStrWithGrammar& GetGrammarDC() { return *CZuDCCharStrWithGrammarSubtypeable::GetLastEntry(); }
    // Nonzero when prohibited values and literals compare with regard to letter case.
    BOOL IsCaseSensitive() const { return IsCaseInsensitive() ? FALSE : TRUE; }
    // Writes a text from the grammar (up to five attempts against the prohibited entries).
    BOOL GenerateText(CZuCharString& out, ErrorTrace& trace, DWORD creationFlags) const;

protected:
    std::unique_ptr<CZuDVCharStr> m_pDefault;
};

class CZuTextTypeInteger : public CZuDTDInteger, public CZuTextType
{
public:
    // Integers add: leading zeros up to the maximum digit count; a "-" before zero.
    class CXSenderOpts : public CZuTextType::CXSenderOpts
    {
    public:
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override { return std::make_unique<CXSenderOpts>(*this); }
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        int32_t m_nLeadingZeros = 0;
        int32_t m_nNegativeZero = 0;
    };
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override { return std::make_unique<CXSenderOpts>(); }

    CZuTextTypeInteger(BOOL confined, uint32_t maxDigits, int32_t minDigits, int32_t base, BOOL isUnsigned,
                       BOOL spacePadding, int32_t width, BOOL signMandatory);
    CZuTextTypeInteger(const CZuTextTypeInteger& src) = default;

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    CZuDV* GetDefaultDV() const override { return m_pDefault.get(); }
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    ZU_TEXT_KIND_COMMON(CZuTextTypeInteger, CZuDTDInteger)

    void SetDefaultVal(int64_t number);
    uint32_t GetMaxDigits() const { return m_nMaxDigits; }
    int32_t GetMinDigits() const { return m_nMinDigits; }
    int32_t GetBase() const { return m_nBase; }

protected:
    uint32_t m_nMaxDigits;
    int32_t m_nMinDigits;
    int32_t m_nBase;
    std::shared_ptr<CZuDVInteger> m_pDefault;
    int32_t m_nSpacePadding;
    int32_t m_nSignMandatory;
};

class CZuTextTypeReal : public CZuDTDReal, public CZuTextType
{
public:
    CZuTextTypeReal();
    CZuTextTypeReal(const CZuTextTypeReal& src) = default;

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    CZuDV* GetDefaultDV() const override { return m_pDefault; }
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    ZU_TEXT_KIND_COMMON(CZuTextTypeReal, CZuDTDReal)

    // The default value is shared, not owned.
    void SetDefaultVal(CZuDVReal* val) { m_pDefault = val; }

protected:
    CZuDVReal* m_pDefault = nullptr;
};
