// The five HTTP/2 service primitives that scripts exchange with the external network emulator
// on link 36 of its second data interface, registered at "HTTP/2 Service" in their order. Each
// is an identifier-wrapped structure whose first octet, "Message Type", is its code; "HTTP2_Data"
// carries one HPACK header block (with a 16-bit "Headers Length") and a message body, and fills
// its "content-length" from the body when it is encoded.
#include "protocols/http/HTTPProvider.h"

#include "fieldtypes/fieldtypes.h"
#include "protocols/http/HTTP2DataWithContentLen.h"
#include "transport/fieldtypes/ConsistentTypes.h"

#include <cstring>

namespace {

const char* const kRFC7540 = "RFC 7540 - Hypertext Transfer Protocol Version 2 (HTTP/2)";

enum class CMbrKind
{
    u16,
    address,
    headers,
    body
};

struct CMbrDef
{
    const char* id;
    CMbrKind kind;
};

struct CPrimitiveDef
{
    int64_t code;
    const char* id;
    std::vector<CMbrDef> members;
};

const CPrimitiveDef kPrimitives[] = {
    {1,
     "HTTP2_Session_start",
     {{"Host Id", CMbrKind::u16},
      {"Local Address", CMbrKind::address},
      {"Local Port", CMbrKind::u16},
      {"Remote Address", CMbrKind::address},
      {"Remote Port", CMbrKind::u16}}},
    {2,
     "HTTP2_Session_ind",
     {{"Host Id", CMbrKind::u16},
      {"Local Address", CMbrKind::address},
      {"Local Port", CMbrKind::u16},
      {"Remote Address", CMbrKind::address},
      {"Remote Port", CMbrKind::u16},
      {"Session Id", CMbrKind::u16}}},
    {3, "HTTP2_Session_stop", {{"Host Id", CMbrKind::u16}, {"Session Id", CMbrKind::u16}}},
    {4,
     "HTTP2_Data",
     {{"Host Id", CMbrKind::u16},
      {"Session Id", CMbrKind::u16},
      {"Headers", CMbrKind::headers},
      {"Message-Body", CMbrKind::body}}},
    {5, "HTTP2_Session_stop_ind", {{"Host Id", CMbrKind::u16}, {"Session Id", CMbrKind::u16}}},
};

// Who may use a primitive, by its name: both ways for data, Receive for indications, else Send.
DWORD RegistrationFlags(const char* name)
{
    if (std::strstr(name, "_Data")) return 0x30;
    if (std::strstr(name, "_ind")) return 0x20;
    return 0x10;
}

} // namespace

void CPr_HTTP::BuildHTTP2ServiceTypes()
{
    if (m_pcoHTTP2Service == nullptr) return;
    const CZuDocReference doc(kRFC7540, nullptr);
    auto named = [&](const char* id) { return CZuIdentified(id, nullptr, nullptr, doc); };

    // The header block of "HTTP2_Data": the frames' header IEs behind a 16-bit length.
    auto headerBlock = [&] {
        auto* block = Own(new CWrapInLen<CHTTP2HeadersPDU>(0));
        block->ClearFlags(ZU_DTD_OPTION_A);
        block->AddLenMember(named("Headers Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        for (const CHeaderFieldDef& d : m_http2HeaderIEs)
            block->AddOptionalIE(d.GetIdent(), d.GetType(), d.IsRepeated());
        block->RecordFrameMbrs();
        return block;
    };

    for (const CPrimitiveDef& def : kPrimitives) {
        const CZuIdentified ident = named(def.id);
        CZuDTDStruct* primitive = nullptr;
        CWrappedInId* wrapper = nullptr;
        if (def.code == 4) {
            auto* data = Own(new CWrapInId<CHTTP2DataWithContentLen>());
            primitive = data;
            wrapper = data;
        } else {
            auto* plain = Own(new CWrapInId<CZuDTDStruct>());
            primitive = plain;
            wrapper = plain;
        }
        // "Artifical" and the double blank are the text as users know it.
        wrapper->AddIdMember(CZuIdentified("Message Type", nullptr, "The Artifical Code field  for a primitive.", doc),
                             def.code, 8, ident, 0);
        for (const CMbrDef& m : def.members) {
            CZuDTD* type = nullptr;
            switch (m.kind) {
            case CMbrKind::u16: type = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0)); break;
            case CMbrKind::address: type = CConsistentIPv46Address::GetShared(); break;
            case CMbrKind::headers: type = headerBlock(); break;
            case CMbrKind::body: type = m_pHTTP2DataBody ? m_pHTTP2DataBody->AsDTD() : nullptr; break;
            }
            if (type == nullptr) continue;
            primitive->AddMbr(named(m.id), type, FALSE, nullptr);
        }
        GetRegistry().RegisterType(ident, primitive, RegistrationFlags(def.id), m_pcoHTTP2Service);
    }
}
