// The binder of UDP-borne protocols: their data in the "Data" of 'TCP/IP Control' primitives of
// UDP sockets and in the "Data" of "UDP" frames.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"

namespace {

// "Data" present and, when a caller constraint is given, satisfying it.
CZuDC* NewDataCheck(const CZuDC* callerConstraint)
{
    CZuDCInnerMultiple::CComponents comps(1); // the other members are not constrained
    // The caller keeps its constraint; the check only refers to it.
    std::shared_ptr<CZuDC> ref(const_cast<CZuDC*>(callerConstraint), [](CZuDC*) {});
    comps.AddEntry("Data", CZuDCInnerMultiple::present, callerConstraint ? ref : std::shared_ptr<CZuDC>());
    return new CZuDCInnerMultiple(comps);
}

} // namespace

CArrayEx<CZuPCO::CTransformer*>& CPr_IPFamily::MakeTransportTransformers(CArrayEx<CZuPCO::CTransformer*>& out,
                                                                         DWORD flags, CZuDC* callerConstraint,
                                                                         int32_t altIndex, int32_t altCount)
{
    const CArrayEx<CZuDC*> alts = ZuAlternativeConstraints(altIndex, altCount);
    if (!m_pBinderConditions) m_pBinderConditions = std::make_shared<CBinderConditions>();
    CBinderConditions& c = *m_pBinderConditions;
    if (!c.pUDPProtocol) c.pUDPProtocol = OwnDC(new CZuDCInnerMultiple("Protocol", 17));
    auto cached = [this, callerConstraint](std::map<const CZuDC*, CZuDC*>& cache) {
        CZuDC*& check = cache[callerConstraint];
        if (!check) check = OwnDC(NewDataCheck(callerConstraint));
        return check;
    };

    auto bind = [&](const CZuPCO* owner, CZuDC* valueCheck, CZuDC* typeCheck, CZuDC* encodedCheck) {
        return OwnTransformer(
            std::make_unique<CZuPCO::CTransformer>(owner, CZuValPath("Data"), valueCheck, flags, CArrayEx<CZuValPath>(),
                                                   alts, CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr,
                                                   nullptr, nullptr, typeCheck, CZuBitString(), encodedCheck));
    };
    CArrayEx<CZuPCO::CTransformer*> made;
    if (m_pTCPIPControl) made.Add(bind(m_pTCPIPControl, cached(c.controlDataChecks), c.pUDPProtocol, nullptr));
    if (m_pUDP) {
        if ((flags & CZuPCO::CTransformer::flagSharedHost) && callerConstraint)
            made.Add(bind(m_pUDP, OwnDC(new CZuDCInnerMultiple("Data")), nullptr, callerConstraint));
        else
            made.Add(bind(m_pUDP, callerConstraint ? cached(c.udpDataChecks) : nullptr, nullptr, nullptr));
    }
    out.Copy(made);
    return out;
}
