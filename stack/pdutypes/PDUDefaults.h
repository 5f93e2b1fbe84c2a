// CZuPDUDefaults: the program-wide memory of the PCOs, types and values last used by Send and
// Receive steps, from which new steps and new lower PDUs are pre-filled; and the candidate type
// lists that the editors offer (which types can stand above or below a PDU in a PDU tree).
#pragma once

#include "stack/pdutree/PDUTree.h"
#include "stack/pdutypes/GnrlzdPDUType.h"

#include <map>
#include <memory>

class CZuPDUDefaults
{
public:
    // Empty maps; BuildDefaults fills the built-in default from the current registry.
    CZuPDUDefaults() = default;
    CZuPDUDefaults(const CZuPDUDefaults&) = delete;
    CZuPDUDefaults& operator=(const CZuPDUDefaults&) = delete;

    // The built-in default PCO and type (the first registered of "HTTP" "GET", "IPv4" "Frame",
    // "DNS" "Query", ...), the PCO last used below it and its fresh value.
    void BuildDefaults();

    void SetPCOPair(const CZuPCO* upper, const CZuPCO* lower);
    void SetType(const CZuPCO* pco, const CZuDTD* type, BOOL carrier);
    // Stores a copy of the value when it passes its own check; its fields are remembered.
    void SetValue(const CZuDTD* type, const CZuDV* val);
    void SetPCOList(const CZuPCO* pco, const CArrayEx<CZuPCO*>& list) { m_pcoLists[pco] = list; }

    // The lower PCO last used under upper (null: on top); under null, a stored PCO without a type
    // that shares a bit with a non-zero mask gives way to the built-in default.
    CZuPCO* GetLastLowerPCO(const CZuPCO* upper, DWORD mask) const;
    CZuPCO* GetLastUpperPCO(const CZuPCO* lower, DWORD mask) const;
    // The type last used at the PCO (as carrier or on top), searched cyclically from it for a
    // registered type whose flag word shares a bit with the mask; null when nothing is stored.
    CZuDTD* GetLastType(const CZuPCO* pco, BOOL carrier, DWORD mask) const;
    // A copy of the last value of the type (the caller owns it), or null.
    CZuDV* GetLastValue(const CZuDTD* type) const;
    // A new value of the type with the remembered field values applied (the caller owns it).
    CZuDV* GetFreshValue(const CZuDTD* type, DWORD creationFlags = 16) const;
    const CArrayEx<CZuPCO*>* GetPCOList(const CZuPCO* pco) const;

private:
    // One remembered field: its path from the value and its text.
    struct CField
    {
        CZuValPath path;
        CString text;
    };
    CZuPCO* BuiltInDefaultPCO() const;
    static void RememberFields(const CZuDV* val, CZuValPath& path, std::map<CString, CField>& fields, int depth);

    std::map<const CZuPCO*, CZuPCO*> m_lowerByUpper;
    std::map<const CZuPCO*, CZuPCO*> m_upperByLower;
    std::map<const CZuPCO*, CArrayEx<CZuPCO*>> m_pcoLists;
    std::map<const CZuPCO*, CZuDTD*> m_topType;
    std::map<const CZuPCO*, CZuDTD*> m_carrierType;
    std::map<const CZuDTD*, std::unique_ptr<CZuDV>> m_lastValue;
    // Remembered field values: per type, the leaf fields (members of nested structures, chosen
    // alternatives, fields of fielded strings) by the text of their path.
    std::map<const CZuDTD*, std::map<CString, CField>> m_fields;
};

// The program-wide defaults, built on the first call from the current registry.
CZuPDUDefaults* ZuGetPDUDefaults();
// Drops the program-wide defaults (the next call builds them anew; a test's registry is gone).
void ZuResetPDUDefaults();

// Types that can carry the upper value (lower PDUs), in order: the transformers down of its PCO,
// those whose lower PCO has transceivers first; every sendable type of the lower PCO whose fresh
// value can carry it (and every node of uppers, when given). firstOnly stops at the first hit.
CArrayEx<CZuDTD*> ZuGetCarrierTypes(const CZuDV* upper, BOOL firstOnly, const CArrayEx<CZuPDUNode*>* uppers = nullptr,
                                    const CZuPDUDefaults* defaults = nullptr);
// Types that can stand above a node (or, without one, at the top of a new tree).
CArrayEx<CZuDTD*> ZuGetUpperTypes(CZuPDUNode* node, BOOL forSending, BOOL firstOnly,
                                  const CZuPDUDefaults* defaults = nullptr);

// A lower PDU for the tree below node (null: for an empty tree), from the defaults, of the wanted
// type when given. The caller owns it; null when none can be made.
CZuDV* ZuMakeLowerPDU(CZuPDUNode* node, const CZuPDUDefaults* defaults, const CZuDTD* wanted);
// A new upper PDU value for a node (the user adds a PDU under it), of the requested type when
// given. The caller owns it; null when none can be made.
CZuDV* ZuNewUpperPDUValue(CZuPDUNode* node, const CZuPDUDefaults* defaults, const CZuDTD* requested);

// The editors' predicates over a PDU-tree node: whether some type can stand above the node (for
// sending); whether some type can carry the node's children together with a PDU of one of the
// given types (a missing node counts as one without children); whether a node may be left as it
// is (mode 0 with exactly one child whose PCO passes the caller's test, or no child with the
// caller's flag).
bool ZuCanAddUpperPDU(CZuPDUNode* node);
bool ZuCanCarryChildrenWith(CZuPDUNode* node, const CArrayEx<CZuDTD*>& types);
bool ZuMayLeaveNode(const CZuPDUNode* node, int32_t mode, bool (*pcoTest)(const CZuPCO*), BOOL ownFlag);

// Re-stacking after the value of one node changed: the node (null: the first leaf) takes the new
// value (the tree owns it); walking down, every lower PDU that no longer carries its upper PDU is
// replaced by a new lower PDU from the defaults (of a PCO not used on this walk yet). A lower PDU
// that carries other branches too is not replaced: the changed branch moves into a new tree in
// cutAway. The walk stops at a PDU that fits and can be a bottom (with sending: has transceivers).
void ZuRestackPDUTree(CZuObjectPDUTree* tree, CZuPDUNode* node, CZuDV* newValue, const CZuPDUDefaults* defaults,
                      BOOL sending, CArrayEx<CZuObjectPDUTree*>* cutAway);

// Setting one node's value (the editors' operation), or, with addUnder, adding a
// node with the value under the given node (the new node goes to added): the value replaces the
// node's (the tree owns it; the old value is deleted). In the tree's assigned state the node's
// value must still carry its upper PDUs (the carrier check of the SDU preparation on the node's children);
// outside it the upper PDUs below the node are discarded instead. Then the lower PDU must still
// carry the node with its siblings. Answers whether the carrier checks hold; the tree keeps the
// changes either way.
bool ZuSetPDUNodeValue(CZuPDUNode* node, CZuDV* value, BOOL assigned, BOOL addUnder = FALSE,
                       CZuPDUNode** added = nullptr);
