// Hand-written text kinds for the hottest rules of header lines: the rest of a line, linear
// white space and a line end that tolerates a bare LF or extra CRs. They scan the characters once
// instead of running a grammar.
#pragma once

#include "text/TextType.h"

class CTextFastGrammarElemBase : public CZuDTDCharStr, public CZuTextType
{
public:
    CTextFastGrammarElemBase() : CZuDTDCharStr(8, FALSE, 0, FALSE), CZuTextType(8) {}
    CTextFastGrammarElemBase(const CTextFastGrammarElemBase& src)
        : CZuDCMultiple(src), CZuDTD(src), CZuDTDSized(src), CZuDTDField(src), CZuDTDComplexField(src),
          CZuDTDCharStr(src), CZuTextType(src)
    {
    }
    void AddElem(const CZuIdentified&, CZuTextType*, int32_t, int32_t, int32_t) override {}

protected:
    // Reports a missing value on encoding.
    static BOOL NoValue(ErrorTrace& trace)
    {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVCharStr");
        return FALSE;
    }
};

// A line end: any number of CRs and an LF. A bare LF and several CRs are accepted with a warning
// item; with the kept form the line end is written as received.
class CTextPermissiveCRLF : public CTextFastGrammarElemBase
{
public:
    CTextPermissiveCRLF() = default;
    CTextPermissiveCRLF(const CTextPermissiveCRLF& src) = default;
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    ZU_TEXT_KIND_COMMON(CTextPermissiveCRLF, CZuDTDCharStr)
    // The process-wide instance.
    static CTextPermissiveCRLF* Shared();
};

// The rest of a line (with folding: continued over a line end followed by a space or tab).
class CTextFastAny : public CTextFastGrammarElemBase
{
public:
    CTextFastAny(BOOL mayBeEmpty, BOOL crlfPadded, BOOL folding);
    CTextFastAny(const CTextFastAny& src) = default;
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    ZU_TEXT_KIND_COMMON(CTextFastAny, CZuDTDCharStr)

protected:
    int32_t m_nMayBeEmpty;
    int32_t m_nCRLFPadded;
    int32_t m_nFolding;
};

// Linear white space; its value is always a single space.
class CTextFastLWS : public CTextFastGrammarElemBase
{
public:
    CTextFastLWS(BOOL mayBeEmpty, BOOL folding, BOOL crlfIsWhiteSpace)
        : m_nMayBeEmpty(mayBeEmpty), m_nFolding(folding), m_nCRLFIsWS(crlfIsWhiteSpace)
    {
    }
    CTextFastLWS(const CTextFastLWS& src) = default;
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    ZU_TEXT_KIND_COMMON(CTextFastLWS, CZuDTDCharStr)
    // Whether no white space at all matches too (then the kind always matches).
    BOOL MayBeEmpty() const { return m_nMayBeEmpty; }

protected:
    int32_t m_nMayBeEmpty;
    int32_t m_nFolding;
    int32_t m_nCRLFIsWS;
};
