// Test helpers of the HTTP/3 stack tests and fuzz target: QUIC STREAM frames decoded at the
// "QUIC Frame" PCO with one reassembly cache across them, their data going up the HTTP/3 PCOs'
// transformers; the PDUs found above each, by PCO and registered type.
#pragma once

#include "tests/http/HTTP3FrameFixture.h"

#include "protocols/ntp_quic_mime/QUICProvider.h"
#include "stack/decode/Decode.h"
#include "stack/provider/Provider.h"
#include "transport/net/ValueAccess.h"

#include <functional>
#include <string>
#include <vector>

namespace h3test {

// A QUIC STREAM frame of the stream with the data at the offset (-1: the frame leaves the offset
// out, which stands for 0).
inline std::unique_ptr<CZuDV> NewStreamFrame(int64_t streamId, int fin, const Bytes& data, int64_t offset)
{
    CDefinitions::Get();
    const CZuDTD* stream = ZuGetQUICProvider()->m_QUICFrame->FindRegisteredType("STREAM")->GetType();
    std::unique_ptr<CZuDV> v = stream->CreateDV(3, nullptr, -1);
    ZuSetMbrInt(v.get(), "Stream ID", streamId);
    ZuSetMbrInt(v.get(), "FIN", fin);
    if (offset >= 0) {
        ZuSetMbrInt(v.get(), "OFF", 1);
        ZuSetMbrInt(v.get(), "Offset", offset);
    }
    auto* octets = dynamic_cast<CZuDVOctetStr*>(ZuAsStructuredDV(v.get())->CreateSubValByName("Stream Data", 3));
    octets->SetSize(static_cast<int32_t>(data.size()));
    for (size_t i = 0; i < data.size(); ++i)
        octets->SetBits(static_cast<UINT>(8 * i), data[i], 8, 0);
    return v;
}

struct CStackRun
{
    // Told of every PDU that Decode finds (its value and PCO), while set.
    static inline std::function<void(const CZuDV*, const CZuPCO*)> s_onPDU;
    CZuReassCache cache;
    CReassResult result;
    int32_t msg = 0;

    // The PDUs (PCO and registered type) decoded above one STREAM frame (its data at the offset
    // given, else at 0: the frame leaves the offset out).
    std::vector<std::string> Decode(int64_t streamId, int fin, const Bytes& data, int64_t offset = 0)
    {
        std::unique_ptr<CZuDV> v = NewStreamFrame(streamId, fin, data, offset > 0 ? offset : -1);
        CZuDecodeRequest req;
        req.pRegistry = &CDefinitions::Get().provider->GetRegistry();
        req.pCache = &cache;
        req.pResult = &result;
        req.nMsgNum = msg++;
        CZuExceptions ambiguous;
        req.pAmbiguities = &ambiguous;
        CZuDecodeTrees trees(false);
        CZuDecodeLevel level;
        level.pPCO = ZuGetQUICProvider()->m_QUICFrame;
        level.pValue = v.release();
        level.nodes = trees.Roots();
        level.dwFlags = 0x7;
        CZuProvider::DecodeAtPCO(req, level);
        std::vector<std::string> out;
        Collect(trees.values.get(), &trees.pcos, out);
        return out;
    }

    static void Collect(const CZuTree<CZuDV*>* v, const CZuTree<CZuPCO*>* p, std::vector<std::string>& out)
    {
        for (int64_t i = 0; i < v->GetChildCount() && i < p->GetChildCount(); ++i) {
            const CZuDV* value = v->GetChild(i)->GetValue();
            const CZuPCO* pco = p->GetChild(i)->GetValue();
            if (value && pco) {
                if (s_onPDU) s_onPDU(value, pco);
                std::string name = Str(pco->GetIdText());
                for (int32_t k = 0; k < pco->GetRegisteredTypeCount(); ++k)
                    if (pco->GetRegisteredType(k)->GetType() == value->GetDTD())
                        name += " " + Str(pco->GetRegisteredType(k)->GetIdText());
                out.push_back(name);
            }
            Collect(v->GetChild(i), p->GetChild(i), out);
        }
    }
};

} // namespace h3test
