// The transfer of one upper PDU into its lower PDU on sending, and the naming of the PDU in which
// an encoding error arose.
#include "datatypes/datatypes.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/trace/Trace.h"
#include "stack/decode/Decode.h"
#include "stack/model/Transformer.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"
#include "stack/provider/ValueCopies.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/send/SendPDUTree.h"

#include <atomic>

namespace {

std::atomic<const CZuSendTextHooks*> g_pTextHooks{nullptr};

class CSendScope
{
public:
    CSendScope(CZuDV* ctx, CZuPDUNode* node) : m_encoco(ctx, 1), m_node(node) {}

private:
    CZuCurrentEncocoScope m_encoco;
    CZuCurrentPDUNodeScope m_node;
};

// Scratch strings of this thread, reused from transfer to transfer.
struct CScratchBits
{
    CArrayEx<CZuDV*> parts;
    CZuPCO::CTransformer::CUsedHosts localHosts;
    CZuBitString reuse;
    CZuBitString prefixed;
    CZuBitString log;
};
CScratchBits& Scratch()
{
    thread_local CScratchBits s;
    return s;
}

// Encoding errors name the upper PDU.
template <class F> void NamingUpper(const CZuPDUNode* U, const CZuPCO::CRegisteredType* rt, F f)
{
    try {
        f();
    } catch (CExceptionEx& e) {
        SetExcTopOwner(e, U, rt);
        throw;
    }
}

} // namespace

const CZuSendTextHooks* ZuSetSendTextHooks(const CZuSendTextHooks* hooks)
{
    return g_pTextHooks.exchange(hooks);
}

const CZuSendTextHooks* ZuGetSendTextHooks()
{
    return g_pTextHooks.load();
}

int32_t GetSameTypePDUIndex(const CZuPDUNode* node)
{
    if (!node || !node->GetValue()) return -1;
    const CZuDTD* dtd = node->GetValue()->GetDTD();
    CZuPDUNode* root = const_cast<CZuPDUNode*>(node)->GetRoot();
    CZuPDUNode* pos = root->LeftmostLeaf();
    int32_t before = 0;
    int32_t others = 0;
    bool passed = false;
    while (CZuPDUNode* x = CZuPDUNode::GetNext(pos, 1)) {
        if (x == node) {
            passed = true;
            continue;
        }
        if (!x->GetValue() || x->GetValue()->GetDTD() != dtd) continue;
        ++others;
        if (!passed) ++before;
    }
    return others ? before : -1;
}

CString FormatSameTypeSuffix(int32_t index)
{
    CString s;
    if (index >= 0) s.Format(" (%d)", index + 1);
    return s;
}

void SetExcTopOwner(CExceptionEx& e, const CZuPDUNode* node, const CZuPCO::CRegisteredType* regType)
{
    if (!regType && node && node->GetValue())
        if (CZuDataTypeRegistry* reg = ZuGetCurrentRegistry())
            regType = reg->FindRegisteredType(node->GetValue()->GetDTD());
    if (!regType) return;
    if (!e.GetContext().IsEmpty()) {
        ZuTrace("WARNING: ...SetExcTopOwner() double call");
        return;
    }
    const int32_t index = GetSameTypePDUIndex(node);
    const CString name = regType->GetQualifiedName();
    e.SetContext(name, index);
    e.SetDescription(name + FormatSameTypeSuffix(index) + ", " + e.GetDescription());
}

void CZuPCO::CTransformer::PutSDU(CZuDV* u, CZuDV* l, CZuPDUNode* L, CZuPDUNode* U, CUsedHosts* hosts, DWORD encOpts,
                                  CZuTree<CZuFormatted>* text, BOOL encode, CZuDV* upperCtx, CZuDV* lowerCtx) const
{
    // 1. The lower PDU must suit the upper PDU's type.
    const CRegisteredType* rt = m_pUpper ? m_pUpper->FindRegisteredTypeOf(u->GetDTD()) : nullptr;
    if (rt)
        if (CZuDC* c = GetUpperTypeConstraint(rt->GetConstraintSelector()))
            if (!c->Check(l, 0)) ZuThrowDispError(DISP_E_TYPEMISMATCH);

    // 2. A free host and its SDU parts.
    CScratchBits& scratch = Scratch();
    CArrayEx<CZuDV*>& parts = scratch.parts;
    bool reuse = false;
    {
        CSendScope scope(lowerCtx, L->GetParent());
        CUsedHosts& local = scratch.localHosts;
        local.clear();
        CUsedHosts* list = hosts ? hosts : &local;
        const size_t before = list->size();
        GetSDUs4TX(l, list, (encOpts & 0x2000) ? TRUE : FALSE, parts);
        if (parts.IsEmpty()) ZuThrowDispError(DISP_E_TYPEMISMATCH);
        reuse = list->size() == before;
        if (reuse && !(m_dwTransformerFlags & flagSharedHost) && !m_pLengthCallback)
            ZuThrowDispError(DISP_E_TYPEMISMATCH);
    }

    // 3. The encodings go into the parts.
    CSendScope scope(upperCtx, L);
    const DWORD flags = encOpts | (m_dwTransformerFlags & flagModeMask);
    const bool withDirMaps = !m_dirMaps.IsEmpty();
    const bool map0HasSource = !m_sduMaps.IsEmpty() && !m_sduMaps[0].sourcePath.IsEmpty();
    if (text) scratch.log.Empty();
    for (int64_t i = 0; i < m_sduMaps.GetSize() && i < parts.GetSize(); ++i) {
        const CZuDV* source = u;
        if (!m_sduMaps[i].sourcePath.IsEmpty()) {
            source = CZuDVRef(u, 1).FindByPathReadOnly(m_sduMaps[i].sourcePath);
            if (!source) continue;
        }
        CZuDV* part = parts[i];
        if (part->GetDTD()->AsCharStr()) {
            // A text part: the upper PDU as text.
            auto* chars = ZuAsCharStrDV(part);
            const CZuSendTextHooks* hooks = ZuGetSendTextHooks();
            if (!chars || !hooks || !hooks->isTextValue || !hooks->encodeText || !hooks->isTextValue(source))
                ZuThrowDispError(DISP_E_TYPEMISMATCH);
            CString t;
            bool ok = false;
            NamingUpper(U, rt, [&] { ok = hooks->encodeText(source, t); });
            if (!ok) continue;
            if (const CZuDV* stray = source->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END)) {
                CZuBitString bits;
                NamingUpper(U, rt, [&] { stray->Encode(bits, flags); });
                if (hooks->charsFromBits) t += hooks->charsFromBits(source, bits);
            }
            if (reuse)
                chars->SetChars(CZuCharString(chars->GetChars().GetStr() + t));
            else
                chars->SetChars(CZuCharString(t));
            if (text) {
                CZuDVCharStr logged(static_cast<const char*>(t), chars->GetDTD()->AsCharStr());
                logged.Encode(scratch.log, 0);
            }
            continue;
        }
        CZuBitString* partBits = ZuAsBitsDV(part);
        if (!partBits) ZuThrowDispError(DISP_E_TYPEMISMATCH);
        // The encoding is made in a scratch string of this thread and copied into the part (a
        // part may be a view into its parent's storage).
        CZuBitString* target = &scratch.reuse;
        // The leading fields that the direction maps carry are cut from entry 0's encoding.
        const bool cutPrefix = i == 0 && withDirMaps && !(m_dwTransformerFlags & flagNoDirMaps) && !map0HasSource;
        CZuBitString* into = cutPrefix ? &scratch.prefixed : target;
        if (encode) {
            into->Empty(); // keeps the scratch string's storage
            NamingUpper(U, rt, [&] { source->EncodeInto(*into, flags); });
        }
        if (text) scratch.log.Append(*into, 0);
        if (i == 0 && withDirMaps) {
            if (encode && cutPrefix) {
                const uint32_t p = static_cast<uint32_t>(GetDirMappedPrefixBits());
                if (scratch.prefixed.GetLengthInBits() < p)
                    ZuTrace("WARNING: offs > sdu2.GetLengthInBits() (%u)", scratch.prefixed.GetLengthInBits());
                else
                    scratch.prefixed.ExtractBits(p, *target, scratch.prefixed.GetLengthInBits() - p);
            }
            CZuDV* host = m_hostPaths.IsEmpty()      ? nullptr
                          : m_hostPaths[0].IsEmpty() ? l
                                                     : CZuDVRef(l, 1).FindByPathReadOnly(m_hostPaths[0]);
            if (!host) {
                ZuTrace("WARNING: !dvLowerSDU0");
            } else {
                for (const CDirMap& m : m_dirMaps) {
                    if (m.sourcePath.IsEmpty()) continue;
                    CZuDV* to = CZuDVRef(host, 1).FindByPathReadOnly(m.sourcePath);
                    if (!to) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
                    const CZuDV* from = CZuDVRef(u, 1).FindByPathReadOnly(m.targetPath);
                    if (!from) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
                    CZuDVRef(to, 0) = from;
                }
            }
        }
        if (encode) {
            if (reuse)
                partBits->Append(scratch.reuse, 0);
            else
                *partBits = scratch.reuse;
            part->MarkChanged(1);
        }
    }

    // 4. The transfer's text in the representation type of the upper PDU's first encoding method.
    if (text)
        if (const CZuDTD* repr = ZuGetSendReprType(u->GetDTD())) {
            CString rest = FormatXRepr(repr, scratch.log);
            CString line;
            bool more = true;
            while (more && !rest.IsEmpty()) {
                more = ZuCutLine(rest, INT32_MAX, 0, line, nullptr);
                text->GetValue().Add(CZuFormatted(line));
            }
        }
}

const CZuDTD* ZuGetSendReprType(const CZuDTD* dtd)
{
    // The table that definitions enter (text types do when finished), then the hooks.
    if (const CZuDTD* repr = ZuGetReprType(dtd)) return repr;
    const CZuSendTextHooks* hooks = ZuGetSendTextHooks();
    return hooks && hooks->reprTypeOf ? hooks->reprTypeOf(dtd) : nullptr;
}
