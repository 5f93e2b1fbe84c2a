#include "transport/emulator/EmulatorTransceivers.h"

#include "datatypes/discrimination/TypeDiscr.h"
#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"
#include "foundation/errors/ArchiveException.h"
#include "foundation/system/TickCount.h"
#include "foundation/trace/Trace.h"
#include "transport/net/ValueAccess.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t LE32(const BYTE* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t LE16(const BYTE* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool HasLink(uint64_t links, int32_t link)
{
    return (links >> (link & 63)) & 1;
}

} // namespace

CAtZuTransceiverBase::CAtZuTransceiverBase(CAtZuDataIfaceClient* client, int32_t link, const CZuIdentified& ident)
    : CTransceiver(ident), m_pClient(client), m_nLink(link)
{
}

CAtZuTransceiverBase::CIFaceState* CAtZuTransceiverBase::FindIFace(CStateMap& states) const
{
    return static_cast<CIFaceState*>(states.Find(m_pClient));
}

BOOL CAtZuTransceiverBase::On(CStateMap& states, CStateMap* outer, const SAtZuTrafficFilterRecords& filter, DWORD mode,
                              CZuInterrupter* interrupter)
{
    if ((mode & modeNormalRun) && m_pClient->GetState() == CAtZuDataIfaceClient::csNotTried)
        m_pClient->Connect(interrupter);
    if (m_pClient->GetState() != CAtZuDataIfaceClient::csUsable || !HasLink(m_pClient->GetAvailableLinks(), m_nLink))
        return FALSE;
    std::unique_ptr<CZuPCO::CTransceiver::CState>& own = states.Slot(this);
    if (!own) own = std::make_unique<CState>();
    std::unique_ptr<CZuPCO::CTransceiver::CState>& slot = states.Slot(m_pClient);
    if (!slot) slot = std::make_unique<CIFaceState>();
    auto* iface = static_cast<CIFaceState*>(slot.get());
    if (std::find(iface->Transceivers.begin(), iface->Transceivers.end(), this) == iface->Transceivers.end())
        iface->Transceivers.Add(this);
    if (iface->TrafficIndex >= 0) return TRUE;
    if (!(mode & modeOwnLink) && outer && (!(mode & modeNormalRun) || m_pClient->Traffics.GetSize() > 0)) {
        if (const auto* outerIface = static_cast<const CIFaceState*>(outer->Find(m_pClient)))
            iface->TrafficIndex = outerIface->TrafficIndex;
        if (iface->TrafficIndex >= 0) return TRUE;
    }
    iface->TrafficIndex = m_pClient->OpenTraffic(filter);
    iface->Opened = 1;
    return iface->TrafficIndex != -1;
}

int32_t CAtZuTransceiverBase::On(CStateMap& states, CStateMap* outer, DWORD mode, CZuInterrupter* interrupter)
{
    return On(states, outer, SAtZuTrafficFilterRecords(), mode, interrupter);
}

int32_t CAtZuTransceiverBase::Off(CStateMap& states, DWORD mode, CString* text, CZuInterrupter* interrupter)
{
    const BOOL ready = IsReady2(states);
    states.Slot(this).reset();
    if (CIFaceState* iface = FindIFace(states)) {
        if (!(mode & modeNormalRun) && iface->Opened && iface->TrafficIndex >= 0)
            m_pClient->CloseTraffic(iface->TrafficIndex);
        states.Slot(m_pClient).reset();
    }
    if (!(mode & modeNormalRun)) return 1;
    if (!m_pClient->Control.IsOpen()) return 1;
    for (auto& chan : m_pClient->Traffics)
        chan->Shutdown();
    m_pClient->Control.Shutdown();
    const int32_t result = ready ? m_pClient->ReportErrors(text, TRUE, interrupter) : 1;
    if (m_pClient->Control.IsOpen() && !m_pClient->Control.CheckForDisconnect(5000, interrupter))
        ZuTrace("WARNING: CAtZuTransceiverBase::Off(), DataIface->Control not closed smoothly");
    m_pClient->Close();
    return result;
}

int32_t CAtZuTransceiverBase::Off(CStateMap& states, CString* messages)
{
    return Off(states, modeNormalRun, messages, nullptr);
}

int32_t CAtZuTransceiverBase::Drain(CStateMap&, DWORD mode, CString* text, CZuInterrupter* interrupter)
{
    if (!(mode & modeNormalRun)) return 1;
    return m_pClient->ReportErrors(text, FALSE, interrupter);
}

int32_t CAtZuTransceiverBase::Drain(CStateMap& states, int32_t pollMode, CString* messages)
{
    return Drain(states, static_cast<DWORD>(pollMode), messages, nullptr);
}

BOOL CAtZuTransceiverBase::IsReadyWith(CStateMap& states, uint64_t links)
{
    const CIFaceState* iface = FindIFace(states);
    if (!iface || !HasLink(links, m_nLink)) return FALSE;
    CZuSRWLockShared traffic(&m_pClient->GetTrafficLock());
    const int32_t i = iface->TrafficIndex;
    return i >= 0 && i < m_pClient->Traffics.GetSize() && m_pClient->Traffics[i]->IsOpen();
}

BOOL CAtZuTransceiverBase::IsReady(CStateMap& states)
{
    return IsReadyWith(states, m_pClient->GetAvailableLinks());
}

BOOL CAtZuTransceiverBase::IsReady2(CStateMap& states)
{
    return IsReadyWith(states, m_pClient->GetSendingLinks());
}

int32_t CAtZuTransceiverBase::IsBusy(CStateMap& states)
{
    const CIFaceState* iface = FindIFace(states);
    return iface ? m_pClient->CheckServerAvailability(iface->TrafficIndex) : 0;
}

void CAtZuTransceiverBase::GetWaitHandles(CStateMap& states, CArrayEx<int>& descriptors)
{
    auto addOnce = [&](int fd) {
        if (fd >= 0 && std::find(descriptors.begin(), descriptors.end(), fd) == descriptors.end()) descriptors.Add(fd);
    };
    if (const CIFaceState* iface = FindIFace(states)) {
        CZuSRWLockShared traffic(&m_pClient->GetTrafficLock());
        const int32_t i = iface->TrafficIndex;
        if (i >= 0 && i < m_pClient->GetTraffCtrlCount()) addOnce(m_pClient->GetTraffCtrl(i).TrafficEvent);
    }
    addOnce(m_pClient->GetControlEvent());
}

CZuDV* CAtZuTransceiverBase::RX(CStateMap& states, int32_t timeoutMs, CZuInterrupter* interrupter, BOOL* errorFlag,
                                uint16_t* value16, CZuFormattedList* errors,
                                const CArrayEx<CAtZuTransceiverBase*>& others, BOOL* gotData)
{
    auto* own = static_cast<CState*>(states.Find(this));
    const CIFaceState* iface = FindIFace(states);
    if (!own || !iface) return nullptr;
    const int32_t index = iface->TrafficIndex;
    const DWORD start = ZuGetTickCount();
    std::unique_ptr<CAtZuEvent> event(new CAtZuEvent);
    for (;;) {
        const int32_t remaining = ZuAtZuRemainingMs(timeoutMs, start);
        if (m_pClient->Receive(index, *event, remaining, interrupter, FALSE)) {
            if (gotData) *gotData = TRUE;
            const uint32_t held = std::min<uint32_t>(event->data_length, kAtZuEventDataMax);
            const int32_t c = event->data[0];
            if (c == (m_nLink & 0xFF)) break;
            // A notice on link 34 carries its value in octets 9-12; shorter ones are no notice.
            if (c == 34 && held >= 13) {
                const uint32_t v = LE32(event->data + 9);
                if (v != own->Notice) {
                    own->Notice = v;
                    return nullptr;
                }
            }
            for (const CAtZuTransceiverBase* t : others)
                if (t != this && t->m_pClient == m_pClient && (t->m_nLink & 0xFF) == c) return nullptr;
            m_pClient->Remove(index);
        }
        own->Notice = 0;
        if (timeoutMs != -1 && ZuGetTickCount() - start >= static_cast<DWORD>(std::max(timeoutMs, 0))) return nullptr;
        if (interrupter && interrupter->CheckInterrupt()) return nullptr;
    }
    const uint32_t held = std::min<uint32_t>(event->data_length, kAtZuEventDataMax);
    std::unique_ptr<CZuDV> value = Data2DV(event->data, held, errorFlag, errors);
    if (value && value16 && held >= 8) *value16 = LE16(event->data + 6);
    m_pClient->Remove(index);
    own->Notice = 0;
    return value.release();
}

CZuDV* CAtZuTransceiverBase::RX(CStateMap& states, DWORD timeoutMs, DWORD, BOOL* activity, BOOL* kept)
{
    if (kept) *kept = FALSE;
    // The other transceivers of this client that the run switched on keep their events.
    CArrayEx<CAtZuTransceiverBase*> others;
    if (const CIFaceState* iface = FindIFace(states)) others = iface->Transceivers;
    BOOL errorFlag = FALSE;
    CZuFormattedList errors;
    return RX(states, static_cast<int32_t>(timeoutMs), nullptr, &errorFlag, nullptr, &errors, others, activity);
}

CAtZuTransceiverEncDV::CAtZuTransceiverEncDV(CAtZuDataIfaceClient* client, int32_t link, const CZuIdentified& ident,
                                             const char* hostMember)
    : CAtZuTransceiverBase(client, link, ident), m_strHostMember(hostMember ? hostMember : "")
{
}

int64_t CAtZuTransceiverEncDV::HostOf(const CZuDV* pdu) const
{
    const CZuDV* member = ZuMbr(pdu, m_strHostMember);
    return member ? ZuIntOf(member) : 1;
}

BOOL CAtZuTransceiverEncDV::WantsTX(CStateMap&, const CZuDV* pdu)
{
    if (m_strHostMember.IsEmpty()) return FALSE;
    const int64_t host = HostOf(pdu);
    if (host < 1 || host > 255) {
        // Such a value cannot be sent (TX refuses it), so this transceiver does not want it.
        ZuTrace("CAtZuTransceiverEncDV::WantsTX: out of range %s: %lld", static_cast<const char*>(m_strHostMember),
                static_cast<long long>(host));
        return FALSE;
    }
    for (int32_t h : m_pClient->GetHosts())
        if ((h & 0xFF) == host) return TRUE;
    return FALSE;
}

int32_t CAtZuTransceiverEncDV::TX(CStateMap& states, CZuInterrupter*, CZuDV* pdu, CString*, DWORD flags)
{
    BYTE data[kAtZuEventDataMax] = {};
    data[0] = static_cast<BYTE>(m_nLink);
    if (!m_strHostMember.IsEmpty()) {
        const int64_t host = HostOf(pdu);
        if (host < 1 || host > 255) {
            // Its low 8 bits would name another host: the value is refused instead.
            ZuTrace("CAtZuTransceiverEncDV::TX: out of range %s: %lld", static_cast<const char*>(m_strHostMember),
                    static_cast<long long>(host));
            CString reason;
            reason.Format("%s %lld is outside 1 to 255", static_cast<const char*>(m_strHostMember),
                          static_cast<long long>(host));
            throw CZuExceptionDV(pdu, ZuErr::sendFailed, static_cast<const char*>(reason));
        }
        data[1] = static_cast<BYTE>(host);
    }
    CZuBitString bits;
    pdu->Encode(bits, 0);
    const uint32_t size = bits.GetLengthInBytes();
    if (size > static_cast<uint32_t>(kAtZuMaxPayload)) {
        const CZuPCO* pco = GetOwnerPCO();
        CString reason;
        reason.Format("too long %s data: %u bytes, whereas %d bytes only permitted",
                      pco ? pco->GetIdText() : GetIdText(), size, kAtZuMaxPayload);
        throw CZuExceptionDV(pdu, ZuErr::sendFailed, static_cast<const char*>(reason));
    }
    data[4] = static_cast<BYTE>(size);
    data[5] = static_cast<BYTE>(size >> 8);
    if (size > 0) std::memcpy(data + 8, bits.GetData(), size);
    const CIFaceState* iface = FindIFace(states);
    const int32_t index = iface ? iface->TrafficIndex : -1;
    if (!m_pClient->Send(index, data, 8 + size, (flags & txWait) ? TRUE : FALSE))
        throw CZuExceptionDV(pdu, ZuErr::sendFailed, "failed to send data via emulator interface");
    return 1;
}

std::unique_ptr<CZuDV> CAtZuTransceiverEncDV::Data2DV(const BYTE* data, uint32_t length, BOOL* errorFlag,
                                                      CZuFormattedList* errors)
{
    const CZuPCO* pco = GetOwnerPCO();
    if (!pco || length < 8) {
        if (errorFlag) *errorFlag = TRUE;
        if (errors) {
            CString text;
            text.Format("a data event of %u octets carries no data header", length);
            errors->Add(CZuFormatted(text));
        }
        return nullptr;
    }
    // The payload as far as the event holds it.
    const uint32_t payloadLength = std::min<uint32_t>(LE16(data + 4), length - 8);
    CZuBitString payload(data + 8, static_cast<int>(payloadLength));

    CZuDTD* type = nullptr;
    if (pco->GetRegisteredTypeCount() < 2) {
        if (pco->GetRegisteredTypeCount() == 1) type = pco->GetRegisteredType(0)->GetType();
    } else if (pco->GetTypeDiscrs().GetSize() > 0) {
        const int32_t i = pco->GetTypeDiscrs()[0]->Get(payload, nullptr);
        if (i >= 0 && i < pco->GetRegisteredTypeCount()) type = pco->GetRegisteredType(i)->GetType();
    }
    if (!type) return nullptr;

    std::unique_ptr<CZuDV> value = type->CreateDV(0x23, nullptr, 0);
    CZuExceptions collected;
    try {
        value->Decode(payload, &collected, 0);
    } catch (const CExceptionEx& e) {
        collected.AddCopy(e);
    }
    if (!m_strHostMember.IsEmpty()) {
        int64_t host = 1;
        try {
            host = HostOf(value.get());
        } catch (const CExceptionEx&) {
        }
        if (host < 1 || host > 255)
            ZuTrace("CAtZuTransceiverEncDV::Data2DV: out of range %s: %lld", static_cast<const char*>(m_strHostMember),
                    static_cast<long long>(host));
    }
    if (collected.GetSize() > 0) {
        if (errorFlag) *errorFlag = TRUE;
        if (errors)
            for (const CExceptionEx* e : collected)
                errors->Add(CZuFormatted(e->GetErrorText()));
    }
    return value;
}

CATCProvider::~CATCProvider() = default;

void CATCProvider::CreateDataIfaceClients(const CSockAddr& first, const CSockAddr& second)
{
    m_pFirst = std::make_unique<CAtZuDataIfaceClient>(first, kFirstLinks);
    m_pSecond = std::make_unique<CAtZuDataIfaceClient>(second, kSecondLinks);
}

void CATCProvider::SetMultiThreaded(BOOL on, BOOL flag)
{
    if (m_pFirst) m_pFirst->SetMultiThreaded(on, flag);
    if (m_pSecond) m_pSecond->SetMultiThreaded(on, flag);
}
