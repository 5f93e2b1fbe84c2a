// The Send block (send caches, assignments into the cached PDU tree, the busy check, the
// re-encode list, forcedly uncached containers), the run-time send of a PDU tree and the
// application of assignment and comparison lists.
#include "datatypes/model/DV.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "engine/exec/Conversions.h"
#include "engine/instances/Kernel.h"
#include "engine/receive/ReceiveRules.h"
#include "engine/settings/NativeDTReg.h"
#include "foundation/errors/ExceptionEx.h"
#include "stack/provider/Provider.h"
#include "stack/send/SendPDUTree.h"

#include <functional>

namespace {

bool AboveMinimal(int32_t v)
{
    return v > 0 && v != 7;
}
bool Detailed(int32_t v)
{
    return (v >= 2 && v <= 6) || v > 8;
}

bool SendCheckConstraints(const CZuEngine& engine)
{
    const CZuDVBoolean* b =
        ZuAsBooleanDV(ZuSettingsMember(ZuSettingsMember(engine.GetSettings(), "SendSide"), "Check constraints"));
    return b && b->GetVal();
}

void PreOrder(CZuPDUNode* node, const std::function<void(CZuPDUNode*)>& visit)
{
    if (!node) return;
    visit(node);
    for (int64_t c = 0; c < node->GetChildCount(); ++c)
        PreOrder(node->GetChild(c), visit);
}

void PostOrder(CZuPDUNode* node, const std::function<bool(CZuPDUNode*)>& visit, bool& stop)
{
    if (!node || stop) return;
    for (int64_t c = 0; c < node->GetChildCount() && !stop; ++c)
        PostOrder(node->GetChild(c), visit, stop);
    if (!stop && visit(node)) stop = true;
}

int64_t CountNodes(const CZuPDUNode* node)
{
    if (!node) return 0;
    int64_t n = 1;
    for (int64_t c = 0; c < node->GetChildCount(); ++c)
        n += CountNodes(node->GetChild(c));
    return n;
}

CZuPDUNode* NodeAt(CZuPDUNode* root, const CArrayEx<int>& path)
{
    CZuPDUNode* node = root;
    for (int64_t i = 0; i < path.GetSize() && node; ++i)
        node = path[i] >= 0 && path[i] < node->GetChildCount() ? node->GetChild(path[i]) : nullptr;
    return node;
}

CZuDV* FieldAt(CZuDV* root, const CArrayEx<CString>& path)
{
    CZuDV* val = root;
    for (int64_t i = 0; i < path.GetSize() && val; ++i) {
        const int32_t idx = val->GetSubValIdxByName(path[i]);
        val = idx < 0 ? nullptr : val->GetSubValAt(idx);
    }
    return val;
}

bool IsStringKind(const CZuDV* v)
{
    const ZuDTDKind k = v->GetDTD()->Kind();
    return k == ZuDTDKind::octetStr || k == ZuDTDKind::bitStr;
}

} // namespace

int32_t CZuKernel::ApplyAssignments(CZuSDL* model, CUDVarAsses& list, int32_t mode, CZuInstance* instance,
                                    CZuPDUNode* tree, const CZuDV* selector, const CArrayEx<CZuPCO*>* pcoFilter,
                                    CString& failure, CZuFormatted* details, bool useSkipContext, bool onlySelected)
{
    ZuStepSeams& seams = ZuGetStepSeams();
    int32_t result = 1;
    // The branches marked distinct, skipped while another branch is analysed.
    std::vector<const CZuPDUNode*> skipped;
    if (useSkipContext && tree) {
        const CArrayEx<CArrayEx<int>>& paths = GetInstancePaths();
        for (int64_t p = 0; p < paths.GetSize(); ++p) {
            if (p == GetKeptPath()) continue;
            if (const CZuPDUNode* n = NodeAt(tree, paths[p])) skipped.push_back(n);
        }
    }
    auto isSkipped = [&skipped](const CZuPDUNode* n) {
        for (; n; n = n->GetParent())
            for (const CZuPDUNode* s : skipped)
                if (s == n) return true;
        return false;
    };
    CZuDataTypeRegistry* registry = GetProvider() ? &GetProvider()->GetRegistry() : nullptr;
    for (int64_t a = 0; a < list.GetSize(); ++a) {
        CUDVarAss& ass = list[a];
        if (ass.IsDisabled()) continue;
        int32_t ok = 0;
        if (mode == 0) {
            CZuDV* target = static_cast<CZuDV*>(ass.m_pPtr1);
            if (selector && onlySelected != (target == selector)) continue;
            ok = seams.ApplyVarAss(*this, model, ass, 0, instance, target, failure, details);
        } else {
            int32_t sameIdx = 0;
            const CZuGnrlzdPDUType& type = ass.GetPDUType(&sameIdx);
            CZuDV* found = nullptr;
            bool stop = false;
            PostOrder(
                tree,
                [&](CZuPDUNode* n) {
                    CZuDV* v = n->GetValue();
                    if (!v || isSkipped(n)) return false;
                    const CZuPCO::CRegisteredType* rt = registry ? registry->FindRegisteredType(v->GetDTD()) : nullptr;
                    if (pcoFilter) {
                        bool in = false;
                        for (int64_t k = 0; k < pcoFilter->GetSize() && !in; ++k)
                            in = rt && (*pcoFilter)[k] == rt->GetPCO();
                        if (!in) return false;
                    }
                    if (!(rt ? type.MatchesRegisteredType(rt) : type.Accepts(v))) return false;
                    found = v;
                    return true;
                },
                stop);
            if (found) {
                ok = seams.ApplyVarAss(*this, model, ass, mode, instance, found, failure, details);
            } else {
                if (!failure.IsEmpty()) failure += "; ";
                failure += type.GetName() + " not found in the packet";
            }
        }
        if (!ok) {
            result = 0;
            if (mode == 2) break;
        }
    }
    return result;
}

DWORD CZuKernel::StepSend(CZuSDL* model, CZuInstance* instance, uint16_t cell, int64_t now, int64_t& deadline,
                          bool& taken)
{
    CZuSDLCompiledDefs* defs = Defs(model);
    const CZuSDLCompiledCell& c = defs->cells[cell];
    const int32_t msgIndex = c.nValue;
    if (msgIndex < 0 || msgIndex >= static_cast<int32_t>(defs->messages.size())) return 0;
    CZuSDLCompiledMessage& msg = defs->messages[msgIndex];
    if (m_sendCaches.size() < defs->messages.size()) m_sendCaches.resize(defs->messages.size());
    CZuSendCacheEntry& cache = m_sendCaches[msgIndex];
    ZuStepSeams& seams = ZuGetStepSeams();
    CZuDataTypeRegistry* registry = GetProvider() ? &GetProvider()->GetRegistry() : nullptr;

    const DWORD senderOptions = GetSenderOptionFlags();
    if (!cache.pTree) {
        cache.dwCopyOptions = 0x20 | ((senderOptions & 0x2000) ? 0x8000 : 0);
        cache.pTree = std::make_unique<CZuObjectPDUTree>(static_cast<const CZuPDUNode&>(msg.tree), cache.dwCopyOptions);
        cache.targets.assign(static_cast<size_t>(msg.asses.GetSize()), nullptr);
        cache.containers.assign(static_cast<size_t>(msg.asses.GetSize()), nullptr);
        cache.pQualifying = nullptr;
        cache.reencode.RemoveAll();
        // The target of each assignment: the first PDU of its type (pre-order) at its place among
        // the PDUs of that type.
        std::vector<CZuPDUNode*> groups;
        std::vector<bool> indexed;
        for (int64_t a = 0; a < msg.asses.GetSize(); ++a) {
            CUDVarAss& ass = msg.asses[a];
            ass.m_pPtr1 = nullptr;
            ass.m_pPtr2 = nullptr;
            if (ass.IsDisabled()) continue;
            int32_t sameIdx = 0;
            const CZuGnrlzdPDUType& type = ass.GetPDUType(&sameIdx);
            CZuPDUNode* target = nullptr;
            PreOrder(cache.pTree.get(), [&](CZuPDUNode* n) {
                if (target || !n->GetValue()) return;
                const CZuPCO::CRegisteredType* rt =
                    registry ? registry->FindRegisteredType(n->GetValue()->GetDTD()) : nullptr;
                if (!(rt ? type.MatchesRegisteredType(rt) : type.Accepts(n->GetValue()))) return;
                const int32_t idx = GetSameTypePDUIndex(n);
                if ((sameIdx <= 0 && idx <= 0) || idx == sameIdx) target = n;
            });
            if (!target) continue;
            cache.targets[a] = target->GetValue();
            ass.m_pPtr1 = target->GetValue();
            // The field's container, when the path has no index and every value from the field up
            // to the PDU is a structure (changed in place).
            if (!ass.HasWildcards()) {
                CZuDV* fieldVal = CZuDVRef(target->GetValue(), 1).FindByPathReadOnly(ass.m_path);
                CZuDV* container = fieldVal ? fieldVal->GetParent() : nullptr;
                bool inPlace = container != nullptr;
                for (CZuDV* v = container; v && inPlace; v = v == target->GetValue() ? nullptr : v->GetParent())
                    inPlace = v->GetDTD()->Kind() == ZuDTDKind::structure;
                if (inPlace) {
                    cache.containers[a] = container;
                    ass.m_pPtr2 = container;
                }
            }
            size_t g = 0;
            while (g < groups.size() && groups[g] != target)
                ++g;
            if (g == groups.size()) {
                groups.push_back(target);
                indexed.push_back(false);
            }
            if (ass.HasWildcards()) indexed[g] = true;
        }
        // The re-encode list: one leaf PDU, the only one on the PDU below it, assigned without
        // indexed paths.
        if (groups.size() == 1 && !indexed[0] && groups[0]->GetParent() && groups[0]->GetChildCount() == 0 &&
            groups[0]->GetParent()->GetChildCount() == 1)
            cache.pQualifying = groups[0];
    }
    // The assignments' target slots belong to this block's cache.
    for (int64_t a = 0; a < msg.asses.GetSize() && a < static_cast<int64_t>(cache.targets.size()); ++a) {
        msg.asses[a].m_pPtr1 = cache.targets[a];
        msg.asses[a].m_pPtr2 = cache.containers[a];
    }
    CZuPDUNode* root = cache.pTree.get();
    const int32_t verbosity = GetVerbosity();
    CZuFormatted details;
    CZuFormatted* detailsArg = Detailed(verbosity) ? &details : nullptr;
    CString failure;

    // The busy check, after the root's own assignments.
    bool rootDone = false;
    int32_t rootOk = 1;
    if (seams.MessageFlags && (seams.MessageFlags(model, msgIndex) & 0x2)) {
        rootOk = ApplyAssignments(model, msg.asses, 0, instance, root, root->GetValue(), nullptr, failure, detailsArg,
                                  false, true);
        rootDone = true;
        if (rootOk) {
            CZuPCO::CTransceiver* t = ChooseSendTransceiver(root->GetValue());
            static thread_local CZuPCO::CTransceiver::CStateMap noStates;
            if (t && t->IsBusy(GetRunStates() ? *GetRunStates() : noStates)) {
                deadline = now;
                taken = false;
                return 4;
            }
        }
    }
    int32_t ok = ApplyAssignments(model, msg.asses, 0, instance, root, rootDone ? root->GetValue() : nullptr, nullptr,
                                  failure, detailsArg, false, false);
    ok = ok && rootOk;
    const CZuScriptPos pos = CellPosition(model, cell, instance);
    if (!ok) {
        // Nothing goes out with fields that could not be assigned.
        GetPosition() = pos;
        CString text = "Assignment(s) failed for 'Send' above";
        if (!failure.IsEmpty()) text += ": " + failure;
        throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
    }

    const bool useList = !cache.reencode.IsEmpty() && cache.dwSenderOptions == senderOptions;
    const int32_t sent = SendPDU(root, nullptr, &pos, c.strText, detailsArg, 8, static_cast<int32_t>(senderOptions),
                                 useList ? &cache.reencode : nullptr);
    // A send the transceiver postponed goes out when its link is ready (the transceiver keeps
    // the data): the block is taken, so that the PDU is neither lost nor sent twice.
    (void)sent;
    if (cache.pQualifying) {
        cache.reencode.RemoveAll();
        cache.reencode.Add(cache.pQualifying);
        cache.dwSenderOptions = senderOptions;
    }
    instance->SetCell(cell);
    taken = true;

    // Forcedly uncached containers go back to the template's content.
    if (seams.UncachedContainers && CountNodes(root) == CountNodes(&msg.tree)) {
        CArrayEx<CArrayEx<int>> indexPaths;
        CArrayEx<CArrayEx<CString>> fieldPaths;
        seams.UncachedContainers(model, msgIndex, indexPaths, fieldPaths);
        for (int64_t k = 0; k < indexPaths.GetSize() && k < fieldPaths.GetSize(); ++k) {
            CZuPDUNode* mine = NodeAt(root, indexPaths[k]);
            CZuPDUNode* templ = NodeAt(&msg.tree, indexPaths[k]);
            if (!mine || !templ || !mine->GetValue() || !templ->GetValue()) continue;
            CZuDV* f = FieldAt(mine->GetValue(), fieldPaths[k]);
            CZuDV* t = FieldAt(templ->GetValue(), fieldPaths[k]);
            if (!f || !t || !IsStringKind(f) || !IsStringKind(t)) continue;
            if (f->GetDTD()->Kind() == t->GetDTD()->Kind()) ZuAssignConverted(t, f, 0);
        }
    }
    return 1;
}

int32_t CZuKernel::SendPDU(CZuPDUNode* root, CZuPCO::CTransceiver* transceiver, const CZuScriptPos* pos,
                           CString displayName, CZuFormatted* callerDetail, DWORD txFlags, int32_t encoderOptions,
                           const CArrayEx<CZuPDUNode*>* encodeOnly)
{
    CZuRunTransceivers* set = GetTransceiverSet();
    // Outside a run nothing can be sent: a failure with its text, never the answer 1 that the
    // Part gives (a failure reported as success). Nothing is validated, encoded or logged.
    if (!set) throw CZuExceptionDV(nullptr, ZuErr::sendFailed, CString("no script is running"));
    const int32_t verbosity = GetVerbosity();
    const bool above = AboveMinimal(verbosity), detailed = Detailed(verbosity);
    if (!GetProvider()) AfxThrowOleException(E_FAIL);
    CZuDataTypeRegistry& registry = GetProvider()->GetRegistry();

    // Every PDU must be of a sendable type.
    std::vector<std::pair<CZuPDUNode*, CZuPCO::CRegisteredType*>> leaves;
    CString names;
    PreOrder(root, [&](CZuPDUNode* n) {
        CZuDV* v = n->GetValue();
        CZuPCO::CRegisteredType* rt = v ? registry.FindRegisteredType(v->GetDTD()) : nullptr;
        if (!rt || !(rt->GetFlags() & 0x10))
            throw CZuExceptionDV(v, ZuErr::genericEncoding, CString("PDU is not of sendable type"));
        if (n->GetChildCount() == 0) {
            leaves.emplace_back(n, rt);
            if (!names.IsEmpty()) names += ", ";
            names += rt->GetQualifiedName();
            if (above) names += FormatSameTypeSuffix(GetSameTypePDUIndex(n));
        }
    });
    const CString namePart = pos ? displayName : names;

    CZuFormatted txDetail;
    CZuTree<CZuFormatted> encodeLog;
    CArrayEx<CZuDV*> created;
    struct CCreated
    {
        CArrayEx<CZuDV*>& list;
        ~CCreated()
        {
            for (int64_t i = 0; i < list.GetSize(); ++i)
                delete list[i];
        }
    } createdGuard{created};

    int32_t answer = 0;
    try {
        const bool check = SendCheckConstraints(*this);
        if (check)
            for (auto& [node, rt] : leaves)
                if (std::unique_ptr<CZuExceptionDV> e = CZuDVRef(node->GetValue(), 1).Validate(2)) {
                    SetExcTopOwner(*e, node, rt);
                    e->Throw();
                }
        const DWORD options = encoderOptions == -1 ? GetSenderOptionFlags() : static_cast<DWORD>(encoderOptions);
        CZuInstance* inst = static_cast<CZuInstance*>(GetCurrentInstance());
        CZuDV* sendCtx = inst && inst->m_pSendState ? inst->m_pSendState.get() : GetSendEncodingState();
        CZuDV* receiveCtx = inst && inst->m_pReceiveState ? inst->m_pReceiveState.get() : GetReceiveEncodingState();
        CZuProvider::EncodeForSend(root, 1, &created, options, sendCtx, receiveCtx, nullptr,
                                   detailed ? &encodeLog : nullptr, encodeOnly);
        if (check) {
            std::function<void(CZuPDUNode*)> inner = [&](CZuPDUNode* n) {
                for (int64_t c = 0; c < n->GetChildCount(); ++c)
                    inner(n->GetChild(c));
                if (n->GetChildCount() == 0 || !n->GetValue()) return;
                if (std::unique_ptr<CZuExceptionDV> e = CZuDVRef(n->GetValue(), 1).Validate(2)) e->Throw();
            };
            inner(root);
        }
        if (!transceiver) {
            transceiver = ChooseSendTransceiver(root->GetValue());
            txFlags |= 4;
            if (!transceiver) {
                CZuPCO::CRegisteredType* rt = registry.FindRegisteredType(root->GetValue()->GetDTD());
                CZuPCO* pco = rt ? rt->GetPCO() : nullptr;
                const CArrayEx<CZuPCO::CTransceiver*> none;
                const CArrayEx<CZuPCO::CTransceiver*>& ts = pco ? pco->GetTransceivers() : none;
                if (ts.IsEmpty()) {
                    // A PCO without any transceiver is named, not reported as a parameter count.
                    txDetail.SetText(CString("no transceiver at PCO ") + (pco ? pco->GetIdText() : ""));
                    throw CZuExceptionDV(nullptr, ZuErr::sendFailed, txDetail.GetText());
                }
                txDetail.SetText(CString("No means available to send the packet. Please start ") +
                                 ZuJoinTransceiverNames(ts));
                throw CZuExceptionDV(nullptr, ZuErr::sendFailed, CString("no means available to send the packet"));
            }
        }
        CString messages;
        answer = transceiver->TX(set->states, &GetGeneralInterrupter(), root->GetValue(), &messages, txFlags);
        if (!messages.IsEmpty()) txDetail.Add(CZuFormatted(messages));
    } catch (CException&) {
        if (!GetStopFlag()) {
            CZuFormatted text(CString("Sent ") + namePart + "...error during sending" +
                              (txDetail.GetText().IsEmpty() ? CString() : ": " + txDetail.GetText()));
            if (callerDetail) {
                txDetail.Append(*callerDetail);
                *callerDetail = CZuFormatted();
            }
            text.Append(txDetail);
            LogEventLocked(0, pos, text, 0, reinterpret_cast<int64_t>(root), CString(), CString(), 0, -1, -1,
                           &encodeLog);
        }
        throw;
    }
    if (answer && above) {
        CZuFormatted text(CString("Sent ") + namePart);
        if (detailed) {
            if (callerDetail) txDetail.Append(*callerDetail);
            text.Append(txDetail);
        }
        LogEventLocked(0, pos, text, 0, detailed ? reinterpret_cast<int64_t>(root) : 0, CString(), CString(), 1, -1, -1,
                       &encodeLog);
    }
    return answer;
}

int32_t CZuKernel::SendPDUTree(const CZuObjectPDUTree& tree)
{
    // The node structure is copied; the values stay the tree's.
    std::function<CZuPDUNode*(const CZuPDUNode*)> copy = [&](const CZuPDUNode* n) {
        auto* c = new CZuPDUNode(n->GetValue());
        for (int64_t i = 0; i < n->GetChildCount(); ++i)
            c->InsertChild(copy(n->GetChild(i)));
        return c;
    };
    std::unique_ptr<CZuPDUNode> root(copy(&tree));
    return SendPDU(root.get(), nullptr, nullptr, CString(), nullptr, 0, -1, nullptr);
}
