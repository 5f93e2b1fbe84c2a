// CZuDCRegTypeAndSubValConds: a constraint that a whole PDU value satisfies when it is of a named
// PDU type (a registered type, or any PDU of a PCO) and its fields hold the values that the
// conditions give (a value path and the text of the expected value). The special cases of Receive
// steps are such constraints; the PDU wizard marks the fields they name; Apply writes the
// conditions into a value to build a matching PDU.
#pragma once

#include "stack/pdutypes/GnrlzdPDUType.h"

struct CZuDCSubValCond
{
    CZuValPath path;
    CString text;
};

class CZuDCRegTypeAndSubValConds : public CZuDC, public CArrayEx<CZuDCSubValCond>
{
public:
    CZuDCRegTypeAndSubValConds() = default;
    explicit CZuDCRegTypeAndSubValConds(const CZuGnrlzdPDUType& type) : m_type(type) {}

    const CZuGnrlzdPDUType& GetType() const { return m_type; }
    void SetType(const CZuGnrlzdPDUType& type) { m_type = type; }

    // Whether the value is of the named type and satisfies every condition. Never raises.
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    // Apply: writes every condition into the value (members created on the way); 1 when all were
    // written.
    BOOL Conform(CZuDV* val) override { return Apply(val); }
    BOOL Apply(CZuDV* val) const;
    // "path = value" of each condition, joined by ", ".
    void Describe(CZuFormattedList& out) const override;

    // Inserts a condition before the index (-1 at the end).
    void AddCond(const CZuValPath& path, const char* text, int32_t index);
    // Whether some condition has exactly this path (element by element, case-sensitive).
    BOOL HasCondOnPath(const CZuValPath& path) const;
    // Resets the field at the path in the value (when given and found) to a new value of its type,
    // then removes the first condition with the path.
    void RemoveCond(CZuDV* val, const CZuValPath& path);
    // Each condition's text becomes the display text of its field in the value; a condition whose
    // path reaches nothing is removed with remove, else kept.
    void RefreshCondTexts(const CZuDV* val, BOOL remove);
    // The array operations with the checks of the conditions' array (invalid argument).
    void InsertConds(int32_t index, const CZuDCSubValCond& cond, int32_t count);
    void RemoveConds(int32_t index, int32_t count);

    // Texts.
    CString FormatConds(const char* separator, BOOL withValues) const;
    CString FormatCond(int32_t index, BOOL withValue) const;
    // The condition's value as the PDU type prints it (the condition's own text when it cannot be
    // applied).
    CString GetCondValueText(int32_t index) const;
    // The sub-value that holds condition index after writing it into the value; null when the
    // path reaches nothing or the text does not parse.
    CZuDV* ApplyCond(CZuDV* val, int32_t index) const;

private:
    static bool SamePath(const CZuValPath& a, const CZuValPath& b);
    CZuGnrlzdPDUType m_type;
};
