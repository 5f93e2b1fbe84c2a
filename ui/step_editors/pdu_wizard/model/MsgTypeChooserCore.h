// The PCO and PDU type choosers apart from any toolkit. CZuMsgSeqMsgTypeCore chooses a PDU type
// of the data-type registry (a PCO and one of its registered types, "--- any PDU ---" or a PCO
// only), optionally with a variable name; CZuMsgSeqMsgNodeCore chooses one PDU of a message's
// PDU tree by its PCO and its type name with the same-type suffix. The windows (CZuMsgSeqMsgType,
// CZuMsgSeqMsgNode) show the lists and texts these hold and hand the user's selections back.
#pragma once

#include "stack/pdutypes/GnrlzdPDUType.h"
#include "ui/step_editors/model/WZControl.h"

#include <map>
#include <vector>

class CZuDataTypeRegistry;

// The first entry of a type list that allows any PDU of the PCO.
constexpr const char* kZuAnyPDUText = "--- any PDU ---";

// A subset of the registry's PCOs and types by index: PCO positions in the registry and, per PCO
// position, positions in that PCO's registered-type array.
struct CZuPCOTypeSubset
{
    std::vector<int32_t> pcos;
    std::map<int32_t, std::vector<int32_t>> types;

    CZuPCOTypeSubset() = default;
    explicit CZuPCOTypeSubset(const CZuPDUTypeSelection& selection);
    const std::vector<int32_t>* TypesOf(int32_t pco) const;
};

class CZuMsgSeqMsgTypeCore
{
public:
    // anyAllowed: the type list starts with the any entry; pcoOnly: no type is chosen; mask: the
    // registered-type flag mask (16 sendable, 32 receivable, 0 none); allowed: the caller's subset
    // or null; used: types that may not be chosen again (copied); name: the caller's variable
    // name or null; callback: proposes and checks names, or null.
    CZuMsgSeqMsgTypeCore(CZuDataTypeRegistry* registry, bool anyAllowed, bool pcoOnly, DWORD mask,
                         const CZuPCOTypeSubset* allowed, const CZuGnrlzdPDUType& current,
                         const CZuGnrlzdPDUTypes* used, CString* name, IWZControl* callback);

    CString GetTitle() const { return m_bPCOOnly ? "Select PCO (layer)" : "Select PDU type"; }
    bool IsPCOOnly() const { return m_bPCOOnly; }
    bool HasName() const { return m_pName != nullptr; }

    // Opening: the PCO list (sorted, without hidden PCOs) and, with a PCO text, the type list.
    void Open();
    void SetAllowedTypes(const CZuPCOTypeSubset* allowed);
    void FillTypeList();
    const std::vector<CString>& GetPCOList() const { return m_pcoList; }
    const std::vector<CString>& GetTypeList() const { return m_typeList; }
    bool IsPCOListEnabled() const { return m_pcoList.size() > 1; }
    bool IsTypeListEnabled() const { return m_typeList.size() > 1; }

    // The registered type named by the type text at the PCO named by the PCO text; the whole PCO
    // when the type text names none.
    CZuGnrlzdPDUType GetChosenType() const;
    void SelectType(const CZuGnrlzdPDUType& type);

    // The user's selections; the texts are the combos' new texts. Both refill what depends on
    // them and, not embedded, propose a variable name.
    void OnPCOChosen(const CString& pcoText);
    void OnTypeChosen(const CString& typeText);
    // OK: true when the dialog may end; else message and icon (MB_ICON...) say why. The caller's
    // name receives the name text on success.
    bool OnOK(CString& message, UINT& icon);

    CString m_strPCO, m_strType, m_strName;
    bool m_bEmbedded = false;

private:
    CZuPCO* ChosenPCO() const;
    // The subset that limits the lists: the caller's, else the mask subset; null for all.
    const CZuPCOTypeSubset* Subset();
    void BuildMaskSubset();
    bool IsTypeAllowed(const CZuPCO* pco, int32_t typeIndex);
    int32_t DefaultTypeIndex(const CZuPCO* pco);
    void ProposeName();

    CZuDataTypeRegistry* m_pRegistry;
    bool m_bAnyAllowed, m_bPCOOnly;
    DWORD m_dwMask;
    CZuPCOTypeSubset m_allowed;
    bool m_bHasAllowed = false;
    CZuPCOTypeSubset m_maskSubset;
    bool m_bMaskSubsetBuilt = false;
    CZuGnrlzdPDUTypes m_used;
    CString* m_pName;
    IWZControl* m_pCallback;
    std::vector<CString> m_pcoList, m_typeList;
};

class CZuMsgSeqMsgNodeCore
{
public:
    explicit CZuMsgSeqMsgNodeCore(CZuDataTypeRegistry* registry) : m_pRegistry(registry) {}

    void SetTree(CZuPDUNode* root);
    // Opening: the PCOs met in the tree (sorted) and the PDU list.
    void Open();
    void FillPDUList();
    const std::vector<CString>& GetPCOList() const { return m_pcoList; }
    const std::vector<CString>& GetPDUList() const { return m_pduList; }
    bool IsPCOListEnabled() const { return m_pcoList.size() > 1; }
    bool IsPDUListEnabled() const { return m_pduList.size() > 1; }

    void SelectNode(CZuPDUNode* node);
    // The first node of the type whose same-type index is the given one; else the first node.
    void SelectByType(const CZuGnrlzdPDUType& type, int32_t sameTypeIndex);
    // The first node of the chosen PCO whose display name is the PDU text; the root when none.
    CZuPDUNode* GetChosenNode() const;

    void OnPCOChosen(const CString& pcoText);
    void OnPDUChosen(const CString& pduText) { m_strPDU = pduText; }

    // The type's id with the same-type suffix.
    CString DisplayName(const CZuPDUNode* node) const;
    CZuPCO* PCOOf(const CZuPDUNode* node) const;

    CString m_strPCO, m_strPDU;
    bool m_bEmbedded = false;

private:
    // Post-order: every node after its children, siblings in order.
    std::vector<CZuPDUNode*> Visit() const;
    const CZuPCO::CRegisteredType* RegTypeOf(const CZuPDUNode* node) const;

    CZuDataTypeRegistry* m_pRegistry;
    CZuPDUNode* m_pRoot = nullptr;
    std::vector<CString> m_pcoList, m_pduList;
};
