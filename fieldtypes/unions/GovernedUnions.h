// Unions that choose their alternative from a value found at a fixed bit offset inside the
// union's own encoding: an integer code (CUnionGovernedByCode: IPv4 and TCP option lists) or a
// character string (CUnionGovernedByStr: tag-value entries keyed by a padded tag). The code or
// string stays part of the chosen alternative's encoding: decoding only peeks at it and then
// decodes the alternative from the union's start. One alternative may be the default for codes
// or strings that no alternative registered.
#pragma once

#include "datatypes/datatypes.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CUnionGovernedByCode : public CZuDTDUnion
{
public:
    // codeDTD: the integer type of the code (not owned); codeBitOffset: from the union's start.
    CUnionGovernedByCode(CZuDTD* codeDTD, int32_t codeBitOffset, const char* msgPrefix);
    CUnionGovernedByCode(const CUnionGovernedByCode& src) = default;

    void AddAlt(const CZuIdentified& ident, CZuDTD* dtd, int64_t code);
    // The alternative for codes (strings) that no alternative registered.
    void AddDefaultAlt(const CZuIdentified& ident, CZuDTD* dtd);

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

    int32_t GetDefaultAltIdx() const { return m_nDefaultAlt; }
    int32_t GetCodeBitOffset() const { return m_nCodeBitOffset; }

protected:
    // Decodes the governing value at the union's start plus the offset, without moving pos.
    std::unique_ptr<CZuDV> Peek(CZuDV* val, const CZuBitString& bits, int32_t pos, DWORD opts) const;
    // Selects the alternative and decodes the union from the unchanged position.
    void DecodeAlt(CZuDV* val, int32_t idx, const CZuBitString& bits, int32_t& pos, DWORD opts) const;

    int32_t m_nCodeBitOffset;
    CString m_msgPrefix;
    std::unordered_map<int64_t, int32_t> m_codes;
    CZuDTD* m_pCodeDTD; // not owned
    int32_t m_nDefaultAlt = -1;
};

class CUnionGovernedByStr : public CUnionGovernedByCode
{
public:
    // strDTD: the character-string type of the governing string (not owned).
    CUnionGovernedByStr(CZuDTD* strDTD, int32_t codeBitOffset, const char* msgPrefix);
    CUnionGovernedByStr(const CUnionGovernedByStr& src);

    // key: a value of the string type (copied).
    void AddAlt(const CZuIdentified& ident, CZuDTD* dtd, const CZuDV* key);

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The alternative of a governing string: the mapped one, else the default; without a
    // default, error 61313 on val.
    int32_t ChooseAlt(CZuDV* val, const CZuDV* key) const;

private:
    struct CKey
    {
        std::unique_ptr<CZuDV> val;
        int32_t alt;
    };
    // Keys by hash; equal hashes are told apart by value equality. A key added again maps to
    // the later alternative.
    std::unordered_multimap<uint64_t, CKey> m_strs;
};
