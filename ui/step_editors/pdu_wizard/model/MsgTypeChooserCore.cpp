#include "ui/step_editors/pdu_wizard/model/MsgTypeChooserCore.h"

#include "flowchart/model/TID.h"
#include "platform/MessageBoxStyles.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/send/SendPDUTree.h"

#include <algorithm>

namespace {

// Types that a script can send or receive: the default type's mask without a mask of its own.
constexpr DWORD kSendOrReceive = 0x30;

void SortNoCase(std::vector<CString>& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
}

bool Contains(const std::vector<CString>& list, const CString& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

CZuPCOTypeSubset::CZuPCOTypeSubset(const CZuPDUTypeSelection& selection)
{
    for (int32_t p : selection.GetPCOIndexes()) {
        if (p < 0) continue;
        pcos.push_back(p);
        std::vector<int32_t>& list = types[p];
        if (const CArrayEx<int32_t>* t = selection.GetTypeIndexes(p))
            for (int32_t i : *t)
                if (i >= 0) list.push_back(i);
    }
}

const std::vector<int32_t>* CZuPCOTypeSubset::TypesOf(int32_t pco) const
{
    auto it = types.find(pco);
    return it == types.end() ? nullptr : &it->second;
}

CZuMsgSeqMsgTypeCore::CZuMsgSeqMsgTypeCore(CZuDataTypeRegistry* registry, bool anyAllowed, bool pcoOnly, DWORD mask,
                                           const CZuPCOTypeSubset* allowed, const CZuGnrlzdPDUType& current,
                                           const CZuGnrlzdPDUTypes* used, CString* name, IWZControl* callback)
    : m_pRegistry(registry), m_bAnyAllowed(anyAllowed), m_bPCOOnly(pcoOnly), m_dwMask(mask), m_pName(name),
      m_pCallback(callback)
{
    if (allowed) {
        m_allowed = *allowed;
        m_bHasAllowed = true;
    }
    if (used) m_used = *used;
    if (name) m_strName = *name;
    if (!current.IsEmpty()) SelectType(current);
}

void CZuMsgSeqMsgTypeCore::SetAllowedTypes(const CZuPCOTypeSubset* allowed)
{
    m_bHasAllowed = allowed != nullptr;
    m_allowed = allowed ? *allowed : CZuPCOTypeSubset();
}

const CZuPCOTypeSubset* CZuMsgSeqMsgTypeCore::Subset()
{
    if (m_bHasAllowed) return &m_allowed;
    if (!m_dwMask) return nullptr;
    BuildMaskSubset();
    return &m_maskSubset;
}

void CZuMsgSeqMsgTypeCore::BuildMaskSubset()
{
    if (m_bMaskSubsetBuilt || !m_pRegistry) return;
    m_bMaskSubsetBuilt = true;
    for (int32_t p = 0; p < m_pRegistry->GetPCOCount(); ++p) {
        const CZuPCO* pco = m_pRegistry->GetPCO(p);
        if (pco->IsHidden()) continue;
        std::vector<int32_t> list;
        for (int32_t t = 0; t < pco->GetRegisteredTypeCount(); ++t)
            if (pco->GetRegisteredType(t)->GetFlags() & m_dwMask) list.push_back(t);
        if (list.empty()) continue;
        m_maskSubset.pcos.push_back(p);
        m_maskSubset.types[p] = std::move(list);
    }
}

void CZuMsgSeqMsgTypeCore::Open()
{
    m_pcoList.clear();
    if (m_pRegistry) {
        auto add = [this](int32_t p) {
            if (p < 0 || p >= m_pRegistry->GetPCOCount()) return;
            const CZuPCO* pco = m_pRegistry->GetPCO(p);
            if (pco->IsHidden()) return;
            const CString id = pco->GetIdText();
            if (!Contains(m_pcoList, id)) m_pcoList.push_back(id);
        };
        if (const CZuPCOTypeSubset* subset = Subset())
            for (int32_t p : subset->pcos)
                add(p);
        else
            for (int32_t p = 0; p < m_pRegistry->GetPCOCount(); ++p)
                add(p);
    }
    SortNoCase(m_pcoList);
    if (!m_strPCO.IsEmpty()) FillTypeList();
}

CZuPCO* CZuMsgSeqMsgTypeCore::ChosenPCO() const
{
    return m_pRegistry && !m_strPCO.IsEmpty() ? m_pRegistry->FindPCO(m_strPCO) : nullptr;
}

void CZuMsgSeqMsgTypeCore::FillTypeList()
{
    m_typeList.clear();
    if (m_bAnyAllowed) m_typeList.push_back(kZuAnyPDUText);
    const CZuPCO* pco = ChosenPCO();
    if (!m_bPCOOnly && pco) {
        if (const CZuPCOTypeSubset* subset = Subset()) {
            if (const std::vector<int32_t>* list = subset->TypesOf(pco->GetRegistryIndex()))
                for (int32_t t : *list)
                    if (t >= 0 && t < pco->GetRegisteredTypeCount())
                        m_typeList.push_back(pco->GetRegisteredType(t)->GetIdText());
        } else {
            for (int32_t t = 0; t < pco->GetRegisteredTypeCount(); ++t)
                m_typeList.push_back(pco->GetRegisteredType(t)->GetIdText());
        }
    }
}

bool CZuMsgSeqMsgTypeCore::IsTypeAllowed(const CZuPCO* pco, int32_t typeIndex)
{
    if (typeIndex < 0) return false;
    const CZuPCOTypeSubset* subset = Subset();
    if (!subset) return true;
    const std::vector<int32_t>* list = subset->TypesOf(pco->GetRegistryIndex());
    return list && std::find(list->begin(), list->end(), typeIndex) != list->end();
}

int32_t CZuMsgSeqMsgTypeCore::DefaultTypeIndex(const CZuPCO* pco)
{
    const DWORD mask = m_dwMask ? m_dwMask : kSendOrReceive;
    const CZuDTD* last = ZuGetPDUDefaults()->GetLastType(pco, FALSE, mask);
    if (last) return pco->FindRegisteredTypeIndex(last);
    const CZuDTD* first = pco->FindRegisteredTypeByMask(mask, 0);
    return first ? pco->FindRegisteredTypeIndex(first) : -1;
}

CZuGnrlzdPDUType CZuMsgSeqMsgTypeCore::GetChosenType() const
{
    const CZuPCO* pco = ChosenPCO();
    if (!pco) return CZuGnrlzdPDUType();
    if (!m_bPCOOnly && !m_strType.IsEmpty() && m_strType != kZuAnyPDUText)
        if (const CZuPCO::CRegisteredType* rt = pco->FindRegisteredType(m_strType)) return CZuGnrlzdPDUType(rt);
    return CZuGnrlzdPDUType(pco);
}

void CZuMsgSeqMsgTypeCore::SelectType(const CZuGnrlzdPDUType& type)
{
    const CZuPCO* pco = type.GetPCO();
    m_strPCO = pco ? CString(pco->GetIdText()) : CString();
    m_strType = kZuAnyPDUText;
    if (pco && type.GetDTD())
        if (const CZuPCO::CRegisteredType* rt = pco->FindRegisteredTypeOf(type.GetDTD())) m_strType = rt->GetIdText();
    if (!m_pcoList.empty()) FillTypeList();
}

void CZuMsgSeqMsgTypeCore::ProposeName()
{
    if (m_bEmbedded || !m_pName || !m_pCallback) return;
    // The opener proposes by the type; the identification carries no more than the chosen id.
    CZuTIDObject typeId;
    m_strName = m_pCallback->SuggestName(typeId, "var", nullptr);
}

void CZuMsgSeqMsgTypeCore::OnPCOChosen(const CString& pcoText)
{
    const CString previous = m_strType;
    m_strPCO = pcoText;
    FillTypeList();
    const CZuPCO* pco = ChosenPCO();
    if (pco && !m_bPCOOnly) {
        int32_t index =
            previous.IsEmpty() || previous == kZuAnyPDUText ? -1 : pco->FindRegisteredTypeIndexByName(previous);
        if (!IsTypeAllowed(pco, index)) index = DefaultTypeIndex(pco);
        if (IsTypeAllowed(pco, index))
            m_strType = pco->GetRegisteredType(index)->GetIdText();
        else if (m_bAnyAllowed)
            m_strType = kZuAnyPDUText;
        else
            m_strType = m_typeList.empty() ? CString() : m_typeList.front();
    } else {
        m_strType = m_bAnyAllowed ? CString(kZuAnyPDUText) : CString();
    }
    ProposeName();
}

void CZuMsgSeqMsgTypeCore::OnTypeChosen(const CString& typeText)
{
    m_strType = typeText;
    ProposeName();
}

bool CZuMsgSeqMsgTypeCore::OnOK(CString& message, UINT& icon)
{
    message.Empty();
    icon = 0;
    if (m_strPCO.IsEmpty()) return false;
    const CZuGnrlzdPDUType chosen = GetChosenType();
    for (const CZuGnrlzdPDUType& u : m_used)
        if (u == chosen) {
            message = "This PDU type is already used";
            icon = MB_ICONERROR;
            return false;
        }
    if (m_pName) {
        if (m_pCallback && !m_pCallback->CheckName(m_strName, nullptr, message)) {
            icon = MB_ICONWARNING;
            return false;
        }
        *m_pName = m_strName;
    }
    return true;
}

// The node chooser.

void CZuMsgSeqMsgNodeCore::SetTree(CZuPDUNode* root)
{
    m_pRoot = root;
    if (root) SelectNode(root);
}

std::vector<CZuPDUNode*> CZuMsgSeqMsgNodeCore::Visit() const
{
    std::vector<CZuPDUNode*> nodes;
    if (!m_pRoot) return nodes;
    CZuPDUNode* pos = m_pRoot->LeftmostLeaf();
    while (CZuPDUNode* x = CZuPDUNode::GetNext(pos, 1))
        nodes.push_back(x);
    return nodes;
}

const CZuPCO::CRegisteredType* CZuMsgSeqMsgNodeCore::RegTypeOf(const CZuPDUNode* node) const
{
    if (!node || !node->GetValue() || !m_pRegistry) return nullptr;
    return m_pRegistry->FindRegisteredType(node->GetValue()->GetDTD());
}

CZuPCO* CZuMsgSeqMsgNodeCore::PCOOf(const CZuPDUNode* node) const
{
    const CZuPCO::CRegisteredType* rt = RegTypeOf(node);
    return rt ? rt->GetPCO() : nullptr;
}

CString CZuMsgSeqMsgNodeCore::DisplayName(const CZuPDUNode* node) const
{
    const CZuPCO::CRegisteredType* rt = RegTypeOf(node);
    if (!rt) return CString();
    return CString(rt->GetIdText()) + FormatSameTypeSuffix(GetSameTypePDUIndex(node));
}

void CZuMsgSeqMsgNodeCore::Open()
{
    m_pcoList.clear();
    for (const CZuPDUNode* n : Visit())
        if (const CZuPCO* pco = PCOOf(n)) {
            const CString id = pco->GetIdText();
            if (!Contains(m_pcoList, id)) m_pcoList.push_back(id);
        }
    SortNoCase(m_pcoList);
    FillPDUList();
}

void CZuMsgSeqMsgNodeCore::FillPDUList()
{
    m_pduList.clear();
    for (const CZuPDUNode* n : Visit()) {
        const CZuPCO* pco = PCOOf(n);
        if (pco && m_strPCO == pco->GetIdText()) m_pduList.push_back(DisplayName(n));
    }
}

void CZuMsgSeqMsgNodeCore::SelectNode(CZuPDUNode* node)
{
    const CZuPCO* pco = PCOOf(node);
    m_strPCO = pco ? CString(pco->GetIdText()) : CString();
    m_strPDU = DisplayName(node);
    FillPDUList();
}

void CZuMsgSeqMsgNodeCore::SelectByType(const CZuGnrlzdPDUType& type, int32_t sameTypeIndex)
{
    const std::vector<CZuPDUNode*> nodes = Visit();
    for (CZuPDUNode* n : nodes) {
        const CZuPCO::CRegisteredType* rt = RegTypeOf(n);
        if (rt && CZuGnrlzdPDUType(rt) == type && GetSameTypePDUIndex(n) == sameTypeIndex) {
            SelectNode(n);
            return;
        }
    }
    if (!nodes.empty()) SelectNode(nodes.front());
}

CZuPDUNode* CZuMsgSeqMsgNodeCore::GetChosenNode() const
{
    for (CZuPDUNode* n : Visit()) {
        const CZuPCO* pco = PCOOf(n);
        if (pco && m_strPCO == pco->GetIdText() && DisplayName(n) == m_strPDU) return n;
    }
    return m_pRoot;
}

void CZuMsgSeqMsgNodeCore::OnPCOChosen(const CString& pcoText)
{
    m_strPCO = pcoText;
    FillPDUList();
    m_strPDU = m_pduList.empty() ? CString() : m_pduList.front();
}
