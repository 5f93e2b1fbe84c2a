// CZuTextType: the face that turns a descriptor kind into a text kind. Its values travel as
// characters: the decoding and encoding frame converts between the bit level of the descriptor's
// Decode and Encode entries and a character string; the kinds read and write their values from
// and to that string, with text elements matched before, between and after their own characters.
// Decoders never throw: they answer false and leave the error in the trace; only the frame turns
// committed errors into value errors.
#pragma once

#include "datatypes/datatypes.h"

#include <map>
#include <memory>
#include <vector>

// Call flags of text decoding and encoding.
constexpr DWORD ZU_TXT_METHOD_MASK = 0xF;
constexpr DWORD ZU_TXT_METHOD_TEXT = 4;
constexpr DWORD ZU_TXT_METHOD_GENERIC = 8;
constexpr DWORD ZU_TXT_METHOD_TEXT_COMPACT = 0x84;
constexpr DWORD ZU_TXT_DISPLAY_MASK = 0xFF0;
constexpr DWORD ZU_TXT_COMPACT = 0x80;
constexpr DWORD ZU_TXT_HEX_CASE_FIXED = 0x200;
constexpr DWORD ZU_TXT_HEX_LOWER = 0x400;
constexpr DWORD ZU_TXT_KEEP_FORM = 0x2000;
constexpr DWORD ZU_TXT_APPEND_ITEMS = 0x8000;
constexpr DWORD ZU_TXT_STRICT = 0x800000;

// Text element kinds.
constexpr int32_t ZU_TXT_ELEM_LEADING = 1;
constexpr int32_t ZU_TXT_ELEM_POSITIONED = 2;
constexpr int32_t ZU_TXT_ELEM_TRAILING = 3;

// Option flags of a text type.
constexpr DWORD ZU_TXT_OPT_COMPACT_LITERAL = 0x1;
constexpr DWORD ZU_TXT_OPT_COMPACT_METHOD = 0x2;
constexpr DWORD ZU_TXT_OPT_RAW_FALLBACK = 0x4;

// Codes of the text layer's errors (names of the codes in ZuErr).
inline constexpr auto ZU_ERR_TXT_INVALID_TYPE = ZuErr::badTextEncodedType;
inline constexpr auto ZU_ERR_TXT_INVALID_CLASS = ZuErr::badTextEncodedClass;
inline constexpr auto ZU_ERR_TXT_STRING = ZuErr::textStringDecodeFailed;
inline constexpr auto ZU_ERR_TXT_PARSER = ZuErr::textParserError;
inline constexpr auto ZU_ERR_TXT_UNION = ZuErr::textUnionDecodeFailed;
inline constexpr auto ZU_ERR_TXT_INTEGER = ZuErr::textIntegerDecodeFailed;
inline constexpr auto ZU_ERR_TXT_PROHIBITED = ZuErr::textFieldProhibited;
inline constexpr auto ZU_ERR_TXT_CREATES_PROHIBITED = ZuErr::textFieldCreatesProhibited;
inline constexpr auto ZU_ERR_TXT_STRING_ARG = ZuErr::textStringDecodeFailedBecause;
inline constexpr auto ZU_ERR_TXT_VALUE = ZuErr::genericEncoding; // "%s": a value error raised while decoding

// Nested decodes deeper than this fail (recursive grammars over hostile input).
constexpr int32_t ZU_TXT_MAX_DEPTH = 200;

class CZuTextTypeStr;

class CZuTextType : public virtual CZuDTD
{
public:
    // One error: code (0 none), the argument of its message, the character position (-1 none)
    // and context lines.
    struct ErrorDescrItem
    {
        int32_t nCode = 0;
        CString strText;
        int64_t nPos = -1;
        std::vector<CString> context;
        void Clear()
        {
            nCode = 0;
            strText.Empty();
            nPos = -1;
            context.clear();
        }
    };
    // The errors of one decode or encode.
    struct ErrorTrace
    {
        int32_t nDepth = 0;
        ErrorDescrItem current;
        std::vector<ErrorDescrItem> items;
        std::vector<ErrorTrace> nested;
        // Clears the current item and stores the code, the position and the text.
        void SetError(int32_t code, int64_t pos, const char* text = nullptr)
        {
            current.Clear();
            current.nCode = code;
            current.nPos = pos;
            if (text) current.strText = text;
        }
        // Appends the current item to the items when it holds an error, and clears it.
        void Commit()
        {
            if (current.nCode != 0) items.push_back(std::move(current));
            current.Clear();
        }
    };
    // One text element.
    struct CTextElem
    {
        CZuIdentified ident;
        CZuTextType* pRule = nullptr;
        int32_t nOptional = 0;
        int32_t nKind = ZU_TXT_ELEM_LEADING;
        int64_t nPos = -1;
        // The text the element produces with default values, filled once on first use.
        mutable CZuCharString cachedText;
        mutable CZuOnceFlag once;
    };
    // The characters that a value produced, attached to the value.
    // It serves only encodings with the same flags (the kept form and the display flags change
    // the text), apart from the caching threshold in the top byte.
    class CEncCache : public CZuDV::CEncCache
    {
    public:
        explicit CEncCache(DWORD flags) : CZuDV::CEncCache(ZU_TXT_METHOD_TEXT), m_dwFlags(flags & 0xFFFFFF) {}
        const CZuBitString* GetBits() const override { return nullptr; }
        std::unique_ptr<CZuDV::CEncCache> Clone() const override { return std::make_unique<CEncCache>(*this); }
        bool Fits(DWORD flags) const { return (flags & 0xFFFFFF) == m_dwFlags; }
        CZuCharString m_chars;
        DWORD m_dwFlags;
    };
    // The received form of a text value: element texts and number formatting.
    class CXSenderOpts : public CZuDTD::CXSenderOpts
    {
    public:
        // Element index and occurrence; ordered by element index, then occurrence.
        struct CTxtMbrEncKey
        {
            int32_t nElem = 0;
            int32_t nOccurrence = -1;
            bool operator<(const CTxtMbrEncKey& o) const
            {
                return nElem != o.nElem ? nElem < o.nElem : nOccurrence < o.nOccurrence;
            }
            bool operator==(const CTxtMbrEncKey& o) const { return nElem == o.nElem && nOccurrence == o.nOccurrence; }
        };
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override { return std::make_unique<CXSenderOpts>(*this); }
        // Generic encoding: the element texts sorted by key, then the fields of a subclass.
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        const CZuCharString* FindElemText(const CTxtMbrEncKey& key) const
        {
            auto it = m_elemTexts.find(key);
            return it == m_elemTexts.end() ? nullptr : &it->second;
        }
        void SetElemText(const CTxtMbrEncKey& key, const CZuCharString& text) { m_elemTexts[key] = text; }
        int32_t GetElemTextCount() const { return static_cast<int32_t>(m_elemTexts.size()); }

        std::map<CTxtMbrEncKey, CZuCharString> m_elemTexts;
    };
    using CTxtMbrEncKey = CXSenderOpts::CTxtMbrEncKey;

    explicit CZuTextType(int32_t width = 8);
    CZuTextType(const CZuTextType& src);
    // Copies the ABNF text, width, option flags and elements (not the character set).
    CZuTextType& operator=(const CZuTextType& src);
    ~CZuTextType() override;

    // Text operations of the kinds.
    virtual BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const = 0;
    virtual BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                            DWORD flags) const = 0;
    virtual void AddElem(const CZuIdentified& ident, CZuTextType* rule, int32_t optional, int32_t kind,
                         int32_t prepend);
    virtual CZuDV* GetDefaultDV() const { return nullptr; }
    virtual std::unique_ptr<CZuTextType> CloneText(BOOL deep) const = 0;
    // Whether the text of a value depends on values beside it (a body coded as the headers of
    // its message say): such a text is not cached with the value, whose own changes alone would
    // drop it.
    virtual BOOL IsTextOfContext() const { return FALSE; }
    virtual BOOL IsFixedText() const { return FALSE; }
    virtual BOOL IsFixedTextCached() const { return FALSE; }
    virtual void CollectSubTextTypes(std::vector<CZuTextType*>& types) const;

    // Descriptor entries of every text kind.
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void Encode(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    // The two halves of the text method's Encode (flags with the method nibble set to text):
    // the text written for the value (the received text that a lenient value kept when its
    // grammar rejected it, else the value's rendering; a failure throws as Encode does), and the
    // bits of a text for the value (through the character set with the value's kept form, else
    // as characters, then the value's stray data past its end).
    void EncodeTextOf(const CZuDV* val, CZuCharString& out, DWORD flags) const;
    void EncodeTextBits(const CZuDV* val, const CZuCharString& text, CZuBitString& bits, DWORD flags) const;
    void Decode(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts) const override;
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override { return std::make_unique<CXSenderOpts>(); }
    CZuTextType* AsTextType() override { return this; }
    CZuDTD* GetDefaultPlaceHolder() const override;
    void GetEncMethods(std::vector<CEncMethodDescr>& methods) const override;
    // The target type of the method "text": the character set, else a shared 8-bit string type.
    CZuDTD* GetTextMethodTarget() const;

    // The descriptor part.
    CZuDTD* AsDTD() { return this; }
    const CZuDTD* AsDTD() const { return this; }

    // Elements.
    [[gnu::always_inline]] BOOL DecodeElems(const CZuCharString& text, int32_t& pos, int32_t kind, int32_t& elemIdx,
                                            CZuDV* val, ErrorTrace& trace, DWORD flags, int32_t occurrence) const
    {
        // Most types have no elements of a kind: nothing to do.
        if (static_cast<size_t>(elemIdx) >= m_elems.size() || m_elems[static_cast<size_t>(elemIdx)].nKind != kind)
            return TRUE;
        return DecodeElemRun(text, pos, kind, elemIdx, val, trace, flags, occurrence);
    }
    BOOL DecodeElem(int32_t elemIdx, CZuDV* val, const CTxtMbrEncKey& key, const CZuCharString& text, int32_t& pos,
                    ErrorTrace& trace, DWORD flags) const;
    BOOL EncodeElems(CZuCharString& out, int32_t kind, int32_t& elemIdx, const CZuDV* val, ErrorTrace& trace,
                     DWORD creationFlags, DWORD flags, int32_t occurrence) const;
    BOOL EncodeElem(int32_t elemIdx, const CZuDV* val, const CTxtMbrEncKey& key, CZuCharString& out, ErrorTrace& trace,
                    DWORD creationFlags, DWORD flags) const;
    // Encodes a member, alternative or item value with the text type its composite gives it.
    static BOOL EncodeSubVal(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, const CZuTextType* type,
                             DWORD flags);
    void AddLeadingElem(CZuTextType* rule, int32_t optional);
    void ResetElemPositions();
    void RemoveElem(int32_t index);
    const CTextElem& GetElem(int32_t index) const { return m_elems[static_cast<size_t>(index)]; }
    int32_t GetElemCount() const { return static_cast<int32_t>(m_elems.size()); }
    void SkipElems(int32_t kind, int32_t& index) const
    {
        while (static_cast<size_t>(index) < m_elems.size() && m_elems[static_cast<size_t>(index)].nKind == kind)
            ++index;
    }
    BOOL AreElemsFixed() const;

    // Called on a deep copy after its sub-descriptors were cloned (composites re-link).
    void OnSubDTDsCloned() {}
    // Enters the representation type of the first encoding method (the text method's target) for
    // this descriptor in the stack model's table (ZuSetReprType); a finished definition does it,
    // the destructor takes the entry out again.
    void EnterReprType();

    void SetCharSet(CZuDTD* charSet) { m_pCharSet = charSet; }
    CZuDTD* GetCharSet() const { return m_pCharSet; }
    void SetRawFallback() { m_dwOptions |= ZU_TXT_OPT_RAW_FALLBACK; }
    void SetAbnfText(const char* text) { m_pszAbnf = text ? text : ""; }
    const char* GetAbnfText() const { return m_pszAbnf; }
    int32_t GetCharWidth() const { return m_nWidth; }
    void SetCharWidth(int32_t width) { m_nWidth = static_cast<uint16_t>(width); }
    // The builders' name for setting the width of the kinds whose constructor takes none.
    void SetCharBits(int32_t width) { SetCharWidth(width); }
    DWORD GetOptions() const { return m_dwOptions; }
    void SetOptions(DWORD opts) { m_dwOptions = opts; }

protected:
    BOOL DecodeElemRun(const CZuCharString& text, int32_t& pos, int32_t kind, int32_t& elemIdx, CZuDV* val,
                       ErrorTrace& trace, DWORD flags, int32_t occurrence) const;
    // Records the text an element matched from start to end (start -1: none) in the value's kept
    // form, unless the element always reads the same text.
    static void KeepElemText(const CTextElem& e, CZuDV* val, const CTxtMbrEncKey& key, const CZuCharString& text,
                             int32_t start, int32_t end);
    // Appends the element rules' descriptors (the text part of CollectSubDTDs).
    void CollectTextSubDTDs(std::vector<CZuDTD*>& dtds) const;
    // Inserts an element record by the ordering rule.
    void InsertElem(CTextElem&& elem);

    const char* m_pszAbnf = "";
    uint16_t m_nWidth = 8;
    CZuDTD* m_pCharSet = nullptr;
    std::vector<CTextElem> m_elems;
    DWORD m_dwOptions = 0;
    bool m_bReprEntered = false; // not copied: each descriptor enters itself
};

// One nested decode: clears the value's raw data, raises the depth, decodes under the value's
// change guard and records the value's encoding position when a base bit position is given.
BOOL DecodeTextAt(const CZuTextType* type, CZuDV* val, const CZuCharString& text, int32_t& pos,
                  CZuTextType::ErrorTrace& trace, int32_t base, DWORD flags);

// Characters from a bit position to the end in units of the width (a unit of 256 or more makes
// the text hold code points), and each character appended as one unit of the width.
void ZuBitsToTextChars(const CZuBitString& bits, int32_t pos, int32_t width, CZuCharString& out);
void ZuTextCharsToBits(const CZuCharString& text, int32_t width, CZuBitString& bits);

// The size operations of the builders on a kind's constraint list: the first size
// constraint stays. A set whose only content is a size constraint (searched from the last set
// back) is answered as it is; otherwise the size range goes into the size part of a new set (a
// closed range with equal bounds as a single size).
template <class Subtypeable> CZuDCSize* ZuAddFirstSizeRange(Subtypeable& list, uint32_t lo, uint32_t hi)
{
    for (int32_t i = list.GetSetCount() - 1; i >= 0; --i) {
        auto* set = list.GetSetAt(i);
        if (set->GetPart1().HasSizes() && set->Core::IsEmptySet() && ZuIsPartEmpty(set->GetPart2()))
            return &set->GetPart1();
    }
    CZuDCSize& size = list.GetNewSetTyped()->GetPart1();
    if (lo == hi)
        size.AddSize(lo);
    else
        size.AddSizeRange(CZuRangeSize(lo, hi));
    return &size;
}

// The value's text sender options, made on demand.
CZuTextType::CXSenderOpts* ZuGetOrMakeTextSenderOpts(CZuDV* val);
CZuTextType::CXSenderOpts* ZuGetTextSenderOpts(const CZuDV* val);

// Items of the sender options' generic encoding: counts of version 1 are 32-bit numbers, of
// version 2 lengths; a count is refused (61265) when the bits left cannot hold that many items of
// at least bitsPerItem bits.
uint64_t ZuReadSenderOptsCount(const CZuBitString& bits, int32_t& pos, int32_t version, uint64_t bitsPerItem);

// A value error of a code met while decoding or encoding text: codes whose message takes one
// text get the text as its argument, the others their plain message.
CZuExceptionDV ZuTextCodeException(const CZuDV* val, int32_t code, const char* text);

// The single places where the text layer creates values (creation flags as for CreateDV).
std::unique_ptr<CZuDV> ZuNewTextDV(const CZuDTD* dtd, DWORD creationFlags, CZuDV* parent = nullptr, int32_t idx = -1);

// The common overrides of a text kind Cls over the descriptor kind Base: the descriptor copy is
// the text copy, and the sub-descriptors include the element rules.
#define ZU_TEXT_KIND_COMMON(Cls, Base)                                                                                 \
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override                                                            \
    {                                                                                                                  \
        return CloneText(deep);                                                                                        \
    }                                                                                                                  \
    std::unique_ptr<CZuTextType> CloneText(BOOL deep) const override                                                   \
    {                                                                                                                  \
        auto copy = std::make_unique<Cls>(*this);                                                                      \
        if (deep) {                                                                                                    \
            CZuDTD::CCloneScope scope(this, copy.get());                                                               \
            CZuDTD::CloneSubDTDs(copy.get());                                                                          \
            copy->OnSubDTDsCloned();                                                                                   \
        }                                                                                                              \
        return copy;                                                                                                   \
    }                                                                                                                  \
    void CollectSubDTDs(std::vector<CZuDTD*>& dtds) override                                                           \
    {                                                                                                                  \
        Base::CollectSubDTDs(dtds);                                                                                    \
        CollectTextSubDTDs(dtds);                                                                                      \
    }                                                                                                                  \
    void FinishDef(int32_t opts) override                                                                              \
    {                                                                                                                  \
        Base::FinishDef(opts);                                                                                         \
        EnterReprType();                                                                                               \
    }
