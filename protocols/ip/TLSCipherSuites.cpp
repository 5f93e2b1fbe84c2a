// The TLS cipher-suite and compression-method types: 16-bit and 8-bit numbers with the names of
// the IANA registries, not confined to them (an unnamed value stays a plain number).
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"

#include <iterator>

namespace {

const CZuTLSCipherSuiteName kCipherSuites[] = {
#include "protocols/ip/TLSCipherSuiteNames.inc"
};

} // namespace

const CZuTLSCipherSuiteName* ZuTLSCipherSuiteNames(int32_t& count)
{
    count = static_cast<int32_t>(std::size(kCipherSuites));
    return kCipherSuites;
}

void CPr_IPFamily::BuildTLSCipherSuiteTypes()
{
    m_tlsDocRef = CZuDocReference("The TLS Protocol", "");

    m_pTLSCipherSuite = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
    for (const CZuTLSCipherSuiteName& row : kCipherSuites)
        m_pTLSCipherSuite->AddNamedVal(row.value, CZuIdentified(row.name, m_tlsDocRef));

    m_pTLSCompressionMethod = Own(new CZuDTDInteger(FALSE, 8, TRUE, 0));
    m_pTLSCompressionMethod->AddNamedVal(0, CZuIdentified("null", m_tlsDocRef));
    m_pTLSCompressionMethod->AddNamedVal(1, CZuIdentified("DEFLATE", m_tlsDocRef));
}
