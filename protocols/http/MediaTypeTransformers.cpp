#include "protocols/http/MediaTypeTransformers.h"

#include "stack/model/Transformer.h"

CArrayEx<CZuPCO::CTransformer*> ZuMakeMediaTypeTransformers(CPr_HTTP& http, CZuPCO* lower, CZuDC* subtypeCheck,
                                                            const char* typeName)
{
    using CInner = CZuDCInnerMultiple;
    // The media type's subtype satisfies the check (its presence is not asked).
    CInner::CComponents media(1); // the other members as they are
    media.AddConstraintOnly("subtype", subtypeCheck);
    // (The two checks below are owned by the conditions that hold them.)
    auto* mediaCheck = new CInner(media);
    // A multipart/mixed body, within which a part is built when sending.
    CInner::CComponents multipart("type.multipart");
    auto* mixed = new CZuDCSingleVal;
    const CZuDVCharStr mixedText{CZuCharString("mixed")};
    mixed->AddValCopy(&mixedText);
    multipart.AddEntry("subtype", CInner::present, std::shared_ptr<CZuDC>(mixed));
    auto* multipartCheck = new CInner(multipart);

    CZuDC* valueCheck = http.OwnDC(new CInner(CInner::CComponents("Content-Type.media-type", mediaCheck)));
    CZuDC* ownBody =
        http.OwnDC(new CInner(CInner::CComponents((std::string("Content-Type.media-type.type.") + typeName).c_str())));
    CZuDC* withinMultipart = http.OwnDC(new CInner(CInner::CComponents("Content-Type.media-type", multipartCheck)));

    // Every "octets" body at most seven levels below the message's body, and back up to the
    // entity that owns it: the message itself, or a part of its multipart body.
    CArrayEx<CZuValPath> hosts;
    hosts.Add(CZuValPath("Message-Body", ".*", ".*", ".*", ".*", ".*", ".*", "octets", "..", "..", ".."));
    CArrayEx<CZuPCO::CTransformer*> out;
    out.Add(http.OwnTransformer(std::make_unique<CZuPCO::CTransformer>(
        lower, CZuValPath("Message-Body", "data", "octets"), valueCheck, 0, hosts, CArrayEx<CZuDC*>(),
        CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, ownBody, withinMultipart, nullptr, CZuBitString(),
        nullptr)));
    return out;
}
