// Live HTTP/2 checks' decoding: one frame decoded at the HTTP/2 PCO with the type its
// discriminator chooses, summed up as "TYPE length flags stream" with its header fields and its
// DATA body's decoded content, and a captured direction cut into its units.
#pragma once

#include "tests/http/HTTP2BlockFixture.h"
#include "tests/http/HTTPSegCutter.h"

#include "transport/net/ValueAccess.h"

#include <memory>
#include <string>
#include <vector>

namespace h2test {

inline const char* FrameName(uint8_t type)
{
    static const char* const names[] = {"DATA",         "HEADERS", "PRIORITY", "RST_STREAM",    "SETTINGS",
                                        "PUSH_PROMISE", "PING",    "GOAWAY",   "WINDOW_UPDATE", "CONTINUATION"};
    return type < 10 ? names[type] : "UNKNOWN";
}

inline std::string Text(const CZuDV* v)
{
    const auto* o = ZuAsOctetStrDV(const_cast<CZuDV*>(v));
    return o ? std::string(reinterpret_cast<const char*>(o->GetData()), o->GetLengthInBytes()) : std::string();
}

// The decoded content of a DATA frame's body: its octets, or its parts' bodies one after another.
inline std::string BodyContent(const CZuDV* frame, int* parts)
{
    const auto* data = ZuAsUnionDV(ZuMbr(ZuMbr(frame, "Message-Body"), "data"));
    if (data == nullptr) return "<no body>";
    *parts = 0;
    const CZuDTDMembered* alts = data->GetDTD()->AsMembered();
    if (alts->GetMbr(data->GetChosen()).GetId() != "multipart") return Text(data->GetChosenVal());
    std::string out;
    const auto* list = ZuAsArrayDV(ZuMbr(data->GetChosenVal(), "parts"));
    for (int32_t i = 0; list && i < list->GetSize(); ++i) {
        const auto* inner = ZuAsUnionDV(ZuMbr(ZuMbr(list->GetElement(i), "Message-Body"), "data"));
        if (inner) out += Text(inner->GetChosenVal());
        ++*parts;
    }
    return out;
}

// One frame decoded at the HTTP/2 PCO: "TYPE length flags stream" (or the error count), its
// header fields and, for DATA, its body's content (when body is given).
inline std::string DecodeAtH2(const CZuPCO* pco, const std::string& unit, CZuDV* context, CZuPDUNode* segment,
                              Fields& headers, std::string* body = nullptr)
{
    const CZuBitString bits(unit.data(), static_cast<int>(unit.size()));
    const int32_t idx = pco->GetTypeDiscrs()[0]->Get(bits, nullptr);
    if (idx < 0) return "no type";
    const CZuDTD* type = pco->GetRegisteredType(idx)->GetType();
    std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1).release());
    CZuCurrentEncocoScope scope(context, 0);
    CZuCurrentPDUNodeScope node(segment);
    CZuExceptions errors;
    int32_t pos = 0;
    type->Decode(v.get(), bits, pos, &errors, 0);
    if (errors.GetSize() || pos != static_cast<int32_t>(unit.size() * 8))
        return "errors " + std::to_string(errors.GetSize());
    CZuBitString flags;
    ZuMbr(v.get(), "Flags")->Encode(flags, 0);
    headers = HeaderList(v.get());
    const std::string kind = pco->GetRegisteredType(idx)->GetIdText();
    if (body && kind == "DATA") {
        int parts = 0;
        *body = BodyContent(v.get(), &parts);
    }
    return kind + " " + std::to_string(ZuIntOf(ZuMbr(v.get(), "Length"))) + " " +
           std::to_string(flags.GetBits(0, 8, 0)) + " " + std::to_string(ZuIntOf(ZuMbr(v.get(), "Stream Identifier")));
}

// The units that a direction's octets cut into, with their octets.
struct CCutUnit
{
    httpseg::CUnit unit;
    std::string octets;
};

inline std::vector<CCutUnit> CutUnits(const std::vector<std::string>& segments,
                                      const std::vector<std::string>& methods = {})
{
    httpseg::CCutter cutter(methods);
    std::string all;
    for (const std::string& s : segments) {
        all += s;
        cutter.Add(s);
    }
    std::vector<CCutUnit> out;
    for (const httpseg::CUnit& u : cutter.units())
        out.push_back({u, all.substr(u.from, u.to - u.from)});
    return out;
}

} // namespace h2test
