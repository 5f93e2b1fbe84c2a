// Internet text messages: a start line whose fields come in order, header fields recognised by
// their names in any order (repeated headers gathered into one list), an empty line and a body.
#pragma once

#include "text/PrefixDiscr.h"
#include "text/ScalarKinds.h"

inline constexpr auto ZU_ERR_TXT_REPEATED = ZuErr::duplicateElement;
inline constexpr auto ZU_ERR_MANDATORY_MISSING = ZuErr::mandatoryMemberMissing;

// Option flags of a text PDU.
constexpr DWORD ZU_TXTPDU_SKIP_BAD_HEADERS = 0x1;
constexpr DWORD ZU_TXTPDU_EMPTY_LINE_ENDS_HEADERS = 0x2;
constexpr DWORD ZU_TXTPDU_ELEMS_SEPARATE = 0x4;
constexpr DWORD ZU_TXTPDU_NO_BODY = 0x8;
constexpr DWORD ZU_TXTPDU_TOLERATE_NO_EMPTY_LINE = 0x10;

// Encoding flag: the Internet message leaves "Content-Length" as it is.
constexpr DWORD ZU_TXT_KEEP_CONTENT_LENGTH = 0x100000;
// Display flags of header order and repeated headers.
constexpr DWORD ZU_TXT_SHUFFLE_HEADERS = 0x40;
constexpr DWORD ZU_TXT_HEADER_ONE_LINE = 0x100;

// What a header type answers to the message that holds it.
class CTextIE
{
public:
    virtual ~CTextIE() = default;
    // Whether the header's leading elements (its name) match at the position. A message answers
    // this from the name's literals alone where they decide it (see CTextPDU::CNameKey).
    BOOL MatchName(const CZuTextType* type, const CZuCharString& text, int32_t pos) const;
    virtual BOOL IsTextIE() const { return TRUE; }
    // Decodes one occurrence of the header; a second occurrence fails with 62018.
    virtual BOOL DecodeRepetition(const CZuTextType* type, CZuDV* val, const CZuCharString& text, int32_t& pos,
                                  CZuTextType::ErrorTrace& trace, const CString& name, BOOL first, int32_t base,
                                  DWORD flags) const;
};

class CTextIEStruct : public CTextIE, public CZuTextTypeStruct
{
public:
    CTextIEStruct() = default;
    CTextIEStruct(const CTextIEStruct& src) = default;
    ZU_TEXT_KIND_COMMON(CTextIEStruct, CZuDTDStruct)
};

class CTextIEReal : public CTextIE, public CZuTextTypeReal
{
public:
    CTextIEReal() = default;
    CTextIEReal(const CTextIEReal& src) = default;
    ZU_TEXT_KIND_COMMON(CTextIEReal, CZuDTDReal)
    static CTextIEReal* Shared();
};

// A header that may occur on several lines: one member, the list of its items over all lines.
class CTextRepeatedHeaderIE2 : public CTextIE, public CZuTextTypeStruct
{
public:
    // Where the received lines began: the item count before each line.
    class CXSenderOpts : public CZuTextType::CXSenderOpts
    {
    public:
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override { return std::make_unique<CXSenderOpts>(*this); }
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        std::vector<int32_t> m_lineStarts;
    };

    CTextRepeatedHeaderIE2() = default;
    CTextRepeatedHeaderIE2(const CTextRepeatedHeaderIE2& src) = default;
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeRepetition(const CZuTextType* type, CZuDV* val, const CZuCharString& text, int32_t& pos,
                          ErrorTrace& trace, const CString& name, BOOL first, int32_t base, DWORD flags) const override;
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override { return std::make_unique<CXSenderOpts>(); }
    ZU_TEXT_KIND_COMMON(CTextRepeatedHeaderIE2, CZuDTDStruct)

    // Writes the items first to before end as one header line.
    BOOL EncodeLine(const CZuDV* val, const CZuDV* list, int32_t first, int32_t end, CZuCharString& out,
                    ErrorTrace& trace, DWORD flags) const;
    const CZuTextTypeArray* GetListType() const;
};

class CTextPDU : public CZuTextTypeStruct
{
public:
    explicit CTextPDU(DWORD flags);
    CTextPDU(const CTextPDU& src);

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    // Every element stands at position -1 (-2 prepended), whatever its kind.
    void AddElem(const CZuIdentified& ident, CZuTextType* rule, int32_t optional, int32_t kind,
                 int32_t prepend) override;
    ZU_TEXT_KIND_COMMON(CTextPDU, CZuDTDStruct)
    void OnSubDTDsCloned();
    // The list of unrecognised lines is read back as a list of the extension rule.
    void DecodeValGeneric(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                          int32_t version) const override;

    virtual CTextIE* GetTextIE(CZuTextType* type) const;
    BOOL MatchHeader(const CTextIE* ie, const CZuTextType* type, const CZuCharString& text, int32_t pos) const;
    virtual BOOL SkipHeaderLine(const CZuCharString& text, int32_t& pos) const;

    // Building.
    void AddMember(const char* name, CZuTextType* type, BOOL optional, BOOL attrOption = FALSE);
    // The same under a full identification (a rule's own, or a new name with the rule's
    // description); while the header range is open, and for an optional member, the type's header
    // face is recorded beside the member.
    void AddMemberIE(const CZuIdentified& ident, CZuTextType* type, BOOL optional, BOOL attrOption = FALSE);
    int32_t BeginHeaders();
    int32_t EndHeaders();
    void SetExtensionRule(CZuTextType* rule);

    int32_t GetFirstHeader() const { return m_nFirstHeader; }
    int32_t GetHeaderEnd() const { return m_nHeaderEnd; }
    DWORD GetPDUFlags() const { return m_dwPDUFlags; }
    CZuTextType* GetExtensionRule() const { return m_pExtRule; }
    // The list of unrecognised header lines of a value (null when none).
    static CZuDVArray* GetExtList(const CZuDV* val);
    // Whether members are listed in the order of their encoding positions.
    BOOL HasUnorderedMbrs() const override { return m_nHeaderEnd >= 0; }

protected:
    // What one decode knows of each member: tried once (a later line is a repetition), decoded.
    static constexpr uint8_t kMemberSeen = 0x1;
    static constexpr uint8_t kMemberDecoded = 0x2;
    // Decodes one member; answers whether it counts as decoded.
    BOOL DecodeMember(CZuDVStructured* sv, int32_t i, const CZuCharString& text, int32_t& pos, ErrorTrace& trace,
                      int32_t base, DWORD flags, BOOL headerPhase, uint8_t* marks) const;
    BOOL IsRepeatedHeader(int32_t i) const;
    // Keeps the header face of the member just added (null: none) and its attribute bit.
    void RecordHeaderIE(CTextIE* ie, BOOL attrOption);
    int32_t HeaderEndIdx() const { return m_nHeaderEnd >= 0 ? m_nHeaderEnd : GetMbrCount(); }
    int32_t StartLineEnd() const { return m_nFirstHeader >= 0 ? m_nFirstHeader : GetMbrCount(); }

    // The literals that a header's leading elements begin with (mandatory tokens of one literal
    // each, such as the name and its colon), to pass over headers whose names cannot match
    // without decoding their elements. Where every leading element past them always matches
    // (optional, or white space that may be empty) the literals decide the match alone.
    struct CNameKey
    {
        // Letters of literals without case are kept in upper case, marked in fold.
        std::string text;
        std::string fold;
        bool known = false;
        bool decides = false;
        bool repeated = false;
    };
    const std::vector<CNameKey>& GetNameKeys() const;
    static bool KeyMatches(const CNameKey& key, const CZuCharString& text, int32_t pos);
    // Whether a header line at the position is member i (its key, then its leading elements).
    BOOL HeaderLineMatches(const std::vector<CNameKey>& keys, int32_t i, const CZuCharString& text, int32_t pos) const;
    // The members a header line may be, by the line's first octet: the members whose key
    // begins with that octet (either case for a letter without case) and those without a key, in
    // member order; made with the keys.
    struct CFirstOctetIndex
    {
        int32_t starts[257] = {};
        std::vector<int32_t> members;
    };

    mutable std::vector<CNameKey> m_nameKeys;
    mutable CFirstOctetIndex m_firstOctets;
    mutable CZuOnceFlag m_keysOnce;
    std::vector<CTextIE*> m_headerIEs;
    std::unique_ptr<CZuTextTypeArray> m_pExtDTD;
    DWORD m_dwPDUFlags;
    int32_t m_nFirstHeader = -1;
    int32_t m_nHeaderEnd = -1;
    CZuTextType* m_pExtRule = nullptr;
};

// A text PDU with a prefix test for the choice of the message kind.
class CPrefixedTextPDU : public CTextPDU, public CZuTextPrefixWrapped
{
public:
    explicit CPrefixedTextPDU(DWORD flags) : CTextPDU(flags) {}
    CPrefixedTextPDU(const CPrefixedTextPDU& src) = default;
    const CZuTextPrefixDiscr* GetTextPrefixDiscr() const override { return &m_prefix; }
    void SetTextPrefixDiscr(const CZuTextPrefixDiscr& test) { m_prefix = test; }
    ZU_TEXT_KIND_COMMON(CPrefixedTextPDU, CZuDTDStruct)

protected:
    CZuTextPrefixDiscr m_prefix;
};

// An Internet message: the empty line after the headers is an element, the body is written
// first so that "Content-Length" can be set to its length.
class CIMFMessage : public CPrefixedTextPDU
{
public:
    explicit CIMFMessage(BOOL tolerateNoEmptyLine = FALSE);
    CIMFMessage(const CIMFMessage& src) = default;
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    ZU_TEXT_KIND_COMMON(CIMFMessage, CZuDTDStruct)
};
