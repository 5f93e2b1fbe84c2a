// The "Algorithm Name" of a TSIG record: a domain name of the record set's label rules that must be
// one of the known algorithm names. Names compare as DNS names do (RFC 4343): without regard to the
// case of ASCII letters, so "hmac-sha256." from a dig or tsig-keygen key and "HMAC-SHA256" both
// meet the constraint.
#pragma once

#include "fieldtypes/dns/DNSDomainName.h"

#include <memory>
#include <string>
#include <vector>

class CTSIGAlgorithmName : public CDNSDomainName
{
public:
    // The name is one of the permitted names.
    class CKnownNameDC : public CZuDC
    {
    public:
        BOOL Check(const CZuDV* val, DWORD flags) const override;
        // "must be one of" and the names.
        void Describe(CZuFormattedList& out) const override;
        std::vector<std::string> names;
    };

    CTSIGAlgorithmName(int32_t maxLabelLen, int32_t restrictAlphabet);
    CTSIGAlgorithmName(const CTSIGAlgorithmName& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The own constraint sets, then the permitted names.
    int32_t GetCount() const override;
    CZuDC* GetAt(int32_t i) const override;

    // A new value holding the default name, "HMAC-MD5.SIG-ALG.REG.INT".
    std::unique_ptr<CZuDV> NewDefault() const;
    const std::vector<std::string>& GetNames() const { return m_pKnown->names; }

private:
    std::shared_ptr<CKnownNameDC> m_pKnown;
};
