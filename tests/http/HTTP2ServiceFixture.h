// Helpers of the HTTP/2 service primitive tests: the primitives of "HTTP/2 Service" with values
// built as a script fills them, their wire octets, and the PCO's emulator link switched on for
// one run.
#pragma once

#include "tests/http/HTTP2BlockFixture.h"
#include "tests/http/HTTPProviderSet.h"

#include "protocols/http/HTTP2DataWithContentLen.h"
#include "transport/emulator/EmulatorTransceivers.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace h2svc {

using h2test::Bytes;

inline std::string ToHex(const Bytes& b)
{
    return h2test::ToHex(b);
}

inline Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline Bytes Le16(size_t n)
{
    return Bytes{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
}

// The wire octets of a value (the transceiver's encoding).
inline Bytes Encode(const CZuDV* v)
{
    CZuBitString bits;
    v->Encode(bits, 0);
    return h2test::OctetsOf(bits);
}

// The octets of the body's wire form.
inline std::string BodyOctets(const CZuDV* v)
{
    const CZuDV* body = ZuMbr(v, "Message-Body");
    if (body == nullptr) return "<none>";
    CZuBitString bits;
    body->GetDTD()->EncodeValSpecific(body, bits, 0);
    const Bytes b = h2test::OctetsOf(bits);
    return std::string(b.begin(), b.end());
}

struct CServicePrimitives
{
    explicit CServicePrimitives(CPr_NWK& provider)
        : pco(const_cast<CZuPCO*>(provider.GetRegistry().FindPCO("HTTP/2 Service")))
    {
    }

    CZuDTD* Type(const char* name) const
    {
        const CZuPCO::CRegisteredType* t = pco ? pco->FindRegisteredType(name) : nullptr;
        return t ? t->GetType() : nullptr;
    }
    // A new value as a Send block makes it: mandatory members with their defaults or samples.
    std::unique_ptr<CZuDV> New(const char* name) const
    {
        return Type(name)->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1);
    }
    // The registered type a value belongs to.
    const CZuDTD* TypeOf(const CZuDV* v) const { return v ? v->GetDTD() : nullptr; }

    static void SetAddress(CZuDV* v, const char* member, const std::vector<BYTE>& octets)
    {
        ZuSetMbrOctets(v, member, octets.data(), static_cast<uint32_t>(octets.size()));
    }
    std::unique_ptr<CZuDV> Start(int64_t host, const std::vector<BYTE>& local, int64_t localPort,
                                 const std::vector<BYTE>& remote, int64_t remotePort) const
    {
        auto v = New("HTTP2_Session_start");
        ZuSetMbrInt(v.get(), "Host Id", host);
        SetAddress(v.get(), "Local Address", local);
        ZuSetMbrInt(v.get(), "Local Port", localPort);
        SetAddress(v.get(), "Remote Address", remote);
        ZuSetMbrInt(v.get(), "Remote Port", remotePort);
        return v;
    }

    // A header IE of the primitive's "Headers" with its integer members and a raw-coded value.
    static CZuDV* SetField(CZuDV* data, const char* ie, std::initializer_list<std::pair<const char*, int64_t>> ints,
                           const char* value = nullptr)
    {
        CZuDV* field = ZuMakeMbr(ZuMakeMbr(data, "Headers"), ie);
        for (const auto& [m, n] : ints)
            CZuDVRef(field, 0).GetSubValByName(m).SetVal(n);
        if (value) {
            CZuDVRef(field, 0).GetSubValByName("Value").FromStr("");
            CZuDV* sub = ZuMbr(field, "Value");
            ZuGetHTTP2Services()->DecodeText(sub, CString(value), ZU_TXT_KEEP_FORM);
            sub->SetOptFlags(ZU_HPACK_CODING_CHOSEN);
        }
        return field;
    }
    // "HTTP2_Data" with ":status = 200", a content type and the body (none: no "Message-Body").
    std::unique_ptr<CZuDV> Data(int64_t host, int64_t session, const std::optional<std::string>& body,
                                const std::string& contentType = "application/json") const
    {
        auto v = New("HTTP2_Data");
        ZuSetMbrInt(v.get(), "Host Id", host);
        ZuSetMbrInt(v.get(), "Session Id", session);
        SetField(v.get(), ":status = 200", {{"Presentation", 1}, {"Index", 8}});
        SetField(v.get(), "content-type",
                 {{"Presentation", 0}, {"Indexing", 0}, {"Further indexing permission", 0}, {"Index", 31}},
                 contentType.c_str());
        ZuRemoveMbr(v.get(), "Message-Body");
        if (body) {
            CZuDV* b = ZuMakeMbr(v.get(), "Message-Body");
            const CZuBitString bits(reinterpret_cast<const BYTE*>(body->data()), static_cast<int>(body->size()));
            int32_t pos = 0;
            b->GetDTD()->Decode(b, bits, pos, nullptr, 0);
        }
        return v;
    }
    // A "content-length" field that the value holds before it is encoded.
    static void SetContentLength(CZuDV* data, const std::string& text)
    {
        SetField(data, "content-length", {{"Presentation", 0}, {"Indexing", 1}, {"Index", 28}}, text.c_str());
    }
    // The text of "Headers"."content-length"."Value", "<none>" without the field.
    static std::string ContentLength(const CZuDV* data)
    {
        const CZuDV* value = ZuMbr(ZuMbr(ZuMbr(data, "Headers"), "content-length"), "Value");
        if (value == nullptr) return "<none>";
        CString text;
        if (ZuGetHTTP2Services()->IsTextType(value->GetDTD())) {
            if (!ZuGetHTTP2Services()->EncodeText(value, text, 0)) return "<bad>";
        } else {
            text = ZuTextOf(value);
        }
        return std::string(text);
    }

    // The octets decoded as the primitive; null on an error (its code to code).
    std::unique_ptr<CZuDV> Decode(const char* name, const Bytes& octets, int32_t* code = nullptr) const
    {
        auto v = Type(name)->CreateDV(0x23, nullptr, 0);
        const CZuBitString bits = h2test::Bits(octets);
        int32_t pos = 0;
        try {
            v->GetDTD()->DecodeValSpecific(v.get(), bits, pos, 0);
        } catch (const CExceptionEx& e) {
            if (code) *code = e.GetCode();
            return nullptr;
        }
        return v;
    }
    // The type that a received data event of the octets becomes, or null.
    CZuDTD* Discriminate(const Bytes& payload) const
    {
        auto* link = dynamic_cast<CAtZuTransceiverEncDV*>(pco->GetTransceivers()[0]);
        Bytes event = {36, 1, 0, 0};
        const Bytes n = Le16(payload.size());
        event.insert(event.end(), n.begin(), n.end());
        event.insert(event.end(), {0, 0});
        event.insert(event.end(), payload.begin(), payload.end());
        BOOL error = FALSE;
        auto v = link->Data2DV(event.data(), static_cast<uint32_t>(event.size()), &error, nullptr);
        return v ? v->GetDTD() : nullptr;
    }

    CZuPCO* pco;
};

// The PCO's emulator link, switched on as a run switches it on.
class CServiceLink
{
public:
    explicit CServiceLink(const CServicePrimitives& p)
        : m_link(dynamic_cast<CAtZuTransceiverEncDV*>(p.pco->GetTransceivers()[0]))
    {
    }
    ~CServiceLink() { Off(); }
    bool On()
    {
        m_on = m_link && m_link->On(m_states, nullptr, 1, nullptr);
        return m_on;
    }
    void Off()
    {
        if (!m_on) return;
        CString text;
        m_link->Off(m_states, 1, &text, nullptr);
        m_on = false;
    }
    // The fake emulator's name of the run's traffic link.
    std::string TrafficName() const { return std::to_string(m_link->GetClient()->GetTraffCtrl(0).TrafficUID); }
    int32_t Send(CZuDV* v) { return m_link->TX(m_states, nullptr, v, nullptr, 0); }
    // The text of the error that sending raises ("" when none).
    std::string SendRaised(CZuDV* v, int32_t* code)
    {
        try {
            Send(v);
        } catch (const CExceptionEx& e) {
            *code = e.GetCode();
            return std::string(static_cast<const char*>(e.GetErrorText()));
        }
        return "";
    }
    std::unique_ptr<CZuDV> Receive(int32_t timeoutMs = 3000)
    {
        BOOL errorFlag = FALSE, gotData = FALSE;
        uint16_t value16 = 0;
        CZuFormattedList errors;
        std::unique_ptr<CZuDV> got(m_link->RX(m_states, timeoutMs, nullptr, &errorFlag, &value16, &errors,
                                              CArrayEx<CAtZuTransceiverBase*>(), &gotData));
        std::string texts;
        for (int32_t i = 0; i < errors.GetSize(); ++i)
            texts += std::string(static_cast<const char*>(errors[i].GetText())) + "\n";
        EXPECT_FALSE(errorFlag) << texts;
        return got;
    }

private:
    CAtZuTransceiverEncDV* m_link;
    CZuPCO::CTransceiver::CStateMap m_states;
    bool m_on = false;
};

} // namespace h2svc
