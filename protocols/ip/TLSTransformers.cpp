// The binder of TCP-borne protocols (their data in 'TCP/IP Control' and "TCP" and, when asked,
// in the clear data of TLS application-data records), the transformers of 'TLS Handshake' and
// the length callbacks that cut TLS records and handshake messages out of a stream.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"

#include "transport/tls/TLSRecordBodies.h"

#include <iterator>

namespace {

constexpr const char* kEncapsulatedType = "Content type (encapsulated)";

CZuDCInnerMultiple::CComponents PresentList(std::initializer_list<const char*> names)
{
    CZuDCInnerMultiple::CComponents comps(1); // the other members are not constrained
    for (const char* n : names)
        comps.AddEntry(n, CZuDCInnerMultiple::present, std::shared_ptr<CZuDC>());
    return comps;
}

} // namespace

int32_t TLS_GetRecordLength(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos)
{
    return TLS_MeasureRecord(transformer, stream, pos);
}

int32_t TLS_GetHandshakeMsgLength(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos)
{
    return TLS_MeasureHandshakeMsg(transformer, stream, pos);
}

CArrayEx<CZuDC*> ZuAlternativeConstraints(int32_t altIndex, int32_t altCount)
{
    CArrayEx<CZuDC*> list;
    if (altIndex == -1) return list;
    for (int32_t i = 0; i < altCount; ++i)
        list.Add(i == altIndex ? static_cast<CZuDC*>(CZuDCTrue::Default()) : CZuDCFalse::Default());
    return list;
}

CZuPCO::CTransformer* CPr_IPFamily::OwnTransformer(std::unique_ptr<CZuPCO::CTransformer> t)
{
    m_transformers.push_back(std::move(t));
    return m_transformers.back().get();
}

CArrayEx<CZuPCO::CTransformer*>&
CPr_IPFamily::MakeStreamTransformers(CArrayEx<CZuPCO::CTransformer*>& out,
                                     CZuPCO::CTransformer::CLengthCallback lengthCallback, DWORD flags,
                                     CZuDC* encodedDataConstraint, BOOL tlsPart, int32_t altIndex, int32_t altCount)
{
    const CArrayEx<CZuDC*> alts = ZuAlternativeConstraints(altIndex, altCount);
    if (!m_pBinderConditions) m_pBinderConditions = std::make_shared<CBinderConditions>();
    CBinderConditions& c = *m_pBinderConditions;
    if (!c.pDataPresent) c.pDataPresent = OwnDC(new CZuDCInnerMultiple("Data"));
    if (!c.pTCPProtocol) c.pTCPProtocol = OwnDC(new CZuDCInnerMultiple("Protocol", 6));

    CZuPCO* const tls[] = {m_pTLS10, m_pTLS11, m_pTLS12};
    if (tlsPart) {
        if (!c.pClearDataPresent) c.pClearDataPresent = OwnDC(new CZuDCInnerMultiple("Data (clear)"));
        for (size_t i = 0; i < std::size(tls); ++i) {
            if (c.pTLSRecordCondition[i] || !tls[i]) continue;
            CZuDC* appData = OwnDC(new CZuDCRegType(tls[i], "Application Data"));
            CZuDC* cond = OwnDC(new CZuDCAnd(appData, c.pClearDataPresent));
            if (tls[i] == m_pTLS12) {
                // TLS 1.3 records ride on "TLS 1.2": only the inner type 23 is application data.
                auto* inner = new CZuDCInnerMultiple(CZuDCInnerMultiple::CComponents(kEncapsulatedType, 23));
                CZuDCInnerMultiple::CComponents absent(1);
                absent.AddEntry(kEncapsulatedType, CZuDCInnerMultiple::absent, std::shared_ptr<CZuDC>());
                inner->AddComponents(absent);
                cond = OwnDC(new CZuDCAnd(cond, OwnDC(inner)));
            }
            c.pTLSRecordCondition[i] = cond;
        }
    }

    CArrayEx<CZuValPath> checkPaths;
    checkPaths.Add(CZuValPath());
    auto bind = [&](const CZuPCO* owner, const char* sdu, CZuDC* valueCheck, CZuDC* typeCheck) {
        return OwnTransformer(std::make_unique<CZuPCO::CTransformer>(
            owner, CZuValPath(sdu), valueCheck, flags, checkPaths, alts, CArrayEx<CZuPCO::CTransformer::CDirMap>(),
            lengthCallback, nullptr, nullptr, nullptr, typeCheck, CZuBitString(), encodedDataConstraint));
    };
    CArrayEx<CZuPCO::CTransformer*> made;
    if (m_pTCPIPControl) made.Add(bind(m_pTCPIPControl, "Data", c.pDataPresent, c.pTCPProtocol));
    if (m_pTCP) made.Add(bind(m_pTCP, "Data", nullptr, nullptr));
    if (tlsPart)
        for (size_t i = 0; i < std::size(tls); ++i)
            if (tls[i]) made.Add(bind(tls[i], "Data (clear)", c.pTLSRecordCondition[i], nullptr));
    out.Copy(made);
    return out;
}

CArrayEx<CZuPCO::CTransformer*> CPr_IPFamily::MakeTLSHandshakeTransformers()
{
    CArrayEx<CZuValPath> checkPaths;
    checkPaths.Add(CZuValPath());
    CArrayEx<CZuPCO::CTransformer*> made;
    for (CZuPCO* pco : {m_pTLS10, m_pTLS11, m_pTLS12}) {
        if (!pco) continue;
        CZuDC* check = OwnDC(
            new CZuDCAnd(OwnDC(new CZuDCRegType(pco, "Handshake")), OwnDC(new CZuDCInnerMultiple("Data (clear)"))));
        if (pco == m_pTLS12) {
            // TLS 1.3: handshake messages in application-data records of inner type 22.
            CZuDCInnerMultiple::CComponents comps = PresentList({"Data (clear)"});
            comps.AddEntry(kEncapsulatedType, CZuDCInnerMultiple::present, std::make_shared<CZuDCInteger>(22));
            CZuDC* inner = OwnDC(
                new CZuDCAnd(OwnDC(new CZuDCRegType(pco, "Application Data")), OwnDC(new CZuDCInnerMultiple(comps))));
            check = OwnDC(new CZuDCOr(check, inner));
        }
        made.Add(OwnTransformer(std::make_unique<CZuPCO::CTransformer>(
            pco, CZuValPath("Data (clear)"), check, CZuPCO::CTransformer::flagMutex, checkPaths, CArrayEx<CZuDC*>(),
            CArrayEx<CZuPCO::CTransformer::CDirMap>(), &TLS_GetHandshakeMsgLength, nullptr, nullptr, nullptr, nullptr,
            CZuBitString(), nullptr)));
    }
    return made;
}
