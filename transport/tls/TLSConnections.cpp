#include "transport/tls/TLSConnections.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/Equality.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "fieldtypes/tls/TLSRecord.h"
#include "foundation/trace/Trace.h"
#include "stack/registry/DataTypeRef.h"
#include "transport/fieldtypes/SocketAddressType.h"
#include "transport/net/ValueAccess.h"
#include "transport/tls/TLSValueNumbers.h"

using fieldtypes::CTLSConnView;
using fieldtypes::FindSubVal;
using fieldtypes::MbrCreationFlags;
using tlsvalues::IntOr;

namespace {

const CZuDTD* RegisteredType(const char* pco, const char* type)
{
    return CZuDataTypeRef(static_cast<CZuDataTypeRegistry*>(nullptr)).Child(pco).Child(type).GetType();
}

bool IsType(const CZuDV* v, const char* pco, const char* type)
{
    const CZuDTD* t = RegisteredType(pco, type);
    return t != nullptr && v->GetDTD() == t;
}

std::unique_ptr<CZuDV> NewSockAddr()
{
    return ZuGetSocketAddressType()->CreateDV(0, nullptr, -1);
}

void CopyAddress(CZuDV* sockAddr, const CZuDV* address)
{
    if (const auto* s = dynamic_cast<const CZuBitString*>(address))
        ZuSetMbrOctets(sockAddr, "IP Address", s->GetData(), s->GetLengthInBytes());
}

void SetEapAddress(CZuDV* sockAddr, int64_t port)
{
    static const BYTE kAny[4] = {0, 0, 0, 0};
    ZuSetMbrInt(sockAddr, "Family", 2);
    ZuSetMbrOctets(sockAddr, "IP Address", kAny, 4);
    ZuSetMbrInt(sockAddr, "Port", port);
}

bool Equal(const CZuDV* a, const CZuDV* b)
{
    return a != nullptr && b != nullptr && ZuIsEqualTo(a, b, 0);
}

} // namespace

bool GetSrcAndDst(CZuPDUNode* node, std::unique_ptr<CZuDV>& src, std::unique_ptr<CZuDV>& dst)
{
    src = NewSockAddr();
    dst = NewSockAddr();
    for (CZuPDUNode* n = node; n != nullptr; n = n->GetParent()) {
        const CZuDV* v = n->GetValue();
        if (v == nullptr) continue;
        if (IsType(v, "TCP", "Frame") || IsType(v, "UDP", "Frame")) {
            ZuSetMbrInt(src.get(), "Port", IntOr(ZuMbr(v, "Source Port")));
            ZuSetMbrInt(dst.get(), "Port", IntOr(ZuMbr(v, "Destination Port")));
            CZuPDUNode* p = n->GetParent();
            const CZuDV* ip = p ? p->GetValue() : nullptr;
            const int64_t family = ip == nullptr                 ? 0
                                   : IsType(ip, "IPv4", "Frame") ? 2
                                   : IsType(ip, "IPv6", "Frame") ? 23
                                                                 : 0;
            if (family != 0) {
                ZuSetMbrInt(src.get(), "Family", family);
                ZuSetMbrInt(dst.get(), "Family", family);
                CopyAddress(src.get(), ZuMbr(ip, "Source Address"));
                CopyAddress(dst.get(), ZuMbr(ip, "Destination Address"));
                return true;
            }
            if (p == nullptr) break;
            n = p;
            continue;
        }
        const bool request = IsType(v, "EAP", "Request");
        if (request || IsType(v, "EAP", "Response")) {
            SetEapAddress(src.get(), request ? 0 : 1);
            SetEapAddress(dst.get(), request ? 1 : 0);
            return true;
        }
        if (IsType(v, "TCP/IP Control", "Data Indication")) {
            const CZuDV* local = ZuMbr(v, "Local Address");
            const CZuDV* remote = ZuMbr(v, "Remote Address");
            if (local && remote) {
                src->CopyFrom(local, ZU_COPY_EXACT);
                dst->CopyFrom(remote, ZU_COPY_EXACT);
                return true;
            }
        }
    }
    src.reset();
    dst.reset();
    return false;
}

CZuDVStruct* TLS_LookUpConnection(CZuDV* encoco, BOOL any, CZuPDUNode* node, BOOL create, BOOL srcIsClient, BOOL* out)
{
    auto* ctx = ZuAsStructuredDV(encoco);
    auto* conns = ZuAsArrayDV(FindSubVal(ctx, "Connections"));
    if (any) {
        if (out) *out = static_cast<BOOL>(IntOr(ZuMbr(encoco, "Client")) != 0);
        return conns && conns->GetSize() ? dynamic_cast<CZuDVStruct*>(conns->GetElement(0)) : nullptr;
    }
    std::unique_ptr<CZuDV> src, dst;
    if (node == nullptr || !GetSrcAndDst(node, src, dst)) {
        ZuTrace("CPr_IP::TLS_GetConnection(), !lowerPDUs || !GetSrcAndDst()");
        return nullptr;
    }
    if (ctx == nullptr) return nullptr;
    CZuDVStruct* found = nullptr;
    BOOL dir = 0;
    for (int32_t i = 0; conns && i < conns->GetSize(); ++i) {
        auto* c = dynamic_cast<CZuDVStruct*>(conns->GetElement(i));
        if (c == nullptr) continue;
        const CZuDV* client = FindSubVal(c, "Client Address");
        const CZuDV* server = FindSubVal(c, "Server Address");
        if (Equal(client, src.get()) && Equal(server, dst.get())) {
            found = c;
            dir = 1;
        } else if (Equal(client, dst.get()) && Equal(server, src.get())) {
            found = c;
            dir = 0;
        }
    }
    if (found) {
        if (out) *out = dir;
        return found;
    }
    if (create) {
        if (conns == nullptr) {
            const int32_t idx = ctx->FindMbrIdx("Connections");
            if (idx < 0) return nullptr;
            conns = ZuAsArrayDV(ctx->GetOrCreateSubVal(idx, MbrCreationFlags(ctx)));
            if (conns == nullptr) return nullptr;
        }
        CZuChangeGuard guard(conns, TRUE);
        auto* c = dynamic_cast<CZuDVStruct*>(CTLSConnView::AppendElement(conns));
        if (c == nullptr) return nullptr;
        CZuDV* client = c->CreateSubValByName("Client Address", MbrCreationFlags(c));
        CZuDV* server = c->CreateSubValByName("Server Address", MbrCreationFlags(c));
        if (client) client->CopyFrom(srcIsClient ? src.get() : dst.get(), ZU_COPY_EXACT);
        if (server) server->CopyFrom(srcIsClient ? dst.get() : src.get(), ZU_COPY_EXACT);
        if (out) *out = srcIsClient;
        return c;
    }
    if (conns && conns->GetSize()) ZuTrace("WARNING: CPr_IP::TLS_GetConnection(), !conn");
    return nullptr;
}

void TLS_SetEncocoConnection(CZuDV* encoco, CZuPDUNode* node, CZuDV* target)
{
    BOOL out = 0;
    CZuDVStruct* c = TLS_LookUpConnection(encoco, FALSE, node, FALSE, FALSE, &out);
    auto* t = ZuAsStructuredDV(target);
    if (t == nullptr) return;
    if (c != nullptr) {
        const int32_t idx = t->FindMbrIdx("Connections");
        auto* conns = idx >= 0 ? ZuAsArrayDV(t->GetOrCreateSubVal(idx, MbrCreationFlags(t))) : nullptr;
        if (conns) {
            CZuChangeGuard guard(conns, TRUE);
            if (conns->GetSize() < 1) conns->SetSize(1);
            conns->GetElement(0)->CopyFrom(c, ZU_COPY_EXACT);
        }
    }
    ZuSetMbrInt(target, "Client", c != nullptr ? out : 0);
}

bool IsTLS13(const CZuDVStruct* connection)
{
    const CZuDV* v = FindSubVal(connection, "Version");
    if (v == nullptr) return false;
    const int64_t ver = IntOr(v);
    return ver == 772 || (ver >= 32526 && ver <= 32540);
}

CGcryptSSLCipher* GetTLSSSLCipher()
{
    return ZuGetTLSRecordCipher();
}

namespace {
CZuDVStruct* HookLookUp(CZuDV* encoco, int32_t perPCO, CZuPDUNode* node, BOOL create, BOOL* writtenByClient)
{
    return TLS_LookUpConnection(encoco, perPCO != 0, node, create, TRUE, writtenByClient);
}
} // namespace

void ZuInstallTLSConnectionHook()
{
    ZuSetTLSGetConnectionHook(&HookLookUp);
}
