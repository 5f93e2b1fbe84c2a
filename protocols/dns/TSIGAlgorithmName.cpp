#include "protocols/dns/TSIGAlgorithmName.h"

#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/fieldtypes.h"

#include <cctype>

namespace {

const char* const kDefaultName = "HMAC-MD5.SIG-ALG.REG.INT";

const char* const kKnownNames[] = {
    "HMAC-MD5.SIG-ALG.REG.INT", "gss-tsig",    "hmac-sha1",       "hmac-sha224", "hmac-sha256",
    "hmac-sha256-128",          "hmac-sha384", "hmac-sha384-192", "hmac-sha512", "hmac-sha512-256",
};

// The name in lower case, without the dot of the root at its end.
std::string Folded(std::string text)
{
    if (!text.empty() && text.back() == '.') text.pop_back();
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

BOOL CTSIGAlgorithmName::CKnownNameDC::Check(const CZuDV* val, DWORD) const
{
    const auto* labels = ZuAsArrayDV(const_cast<CZuDV*>(val));
    if (!labels) return TRUE;
    const std::string name = Folded(CDNSDomainNameValBase::GetNameText(labels).GetString());
    for (const std::string& known : names)
        if (Folded(known) == name) return TRUE;
    return FALSE;
}

void CTSIGAlgorithmName::CKnownNameDC::Describe(CZuFormattedList& out) const
{
    CString text("must be one of ");
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) text += ", ";
        text += names[i].c_str();
    }
    out.Add(CZuFormatted(text));
}

CTSIGAlgorithmName::CTSIGAlgorithmName(int32_t maxLabelLen, int32_t restrictAlphabet)
    : CDNSDomainName(1, 1, maxLabelLen, 1, restrictAlphabet), m_pKnown(std::make_shared<CKnownNameDC>())
{
    for (const char* name : kKnownNames)
        m_pKnown->names.emplace_back(name);
}

std::unique_ptr<CZuDTD> CTSIGAlgorithmName::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

int32_t CTSIGAlgorithmName::GetCount() const
{
    return CDNSDomainName::GetCount() + 1;
}

CZuDC* CTSIGAlgorithmName::GetAt(int32_t i) const
{
    return i == CDNSDomainName::GetCount() ? m_pKnown.get() : CDNSDomainName::GetAt(i);
}

std::unique_ptr<CZuDV> CTSIGAlgorithmName::NewDefault() const
{
    std::unique_ptr<CZuDV> val = CreateDV(0, nullptr, -1);
    if (auto* labels = ZuAsArrayDV(val.get())) CDNSDomainNameValBase::SetNameText(labels, kDefaultName);
    return val;
}
