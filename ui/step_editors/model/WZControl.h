// The services that the PDU wizard asks of whoever opened it: a proposed name for a new item,
// whether a name may be used, and a new value when the user switches the PDU type inside the
// wizard. Each opener nests its own implementation; the main frame implements it as well.
#pragma once

#include "engine/records/UserVariables.h"
#include "platform/String.h"
#include "stack/model/PCO.h"

#include <memory>

class CZuDTD;
class CZuDV;
class CZuProvider;
class CZuTIDObject;

class IWZControl
{
public:
    virtual ~IWZControl() = default;
    // The name to propose when the user picks a PDU type in a chooser with a name box.
    virtual CString SuggestName(const CZuTIDObject& typeId, const char* baseName, CZuProvider* provider) = 0;
    // Nonzero when the name may be used; else message says why.
    virtual int32_t CheckName(const char* name, CZuProvider* provider, CString& message) = 0;
    // A new value of the type (owned by the caller), or null to refuse: then the wizard keeps
    // its value and the opener's record stays as it was.
    virtual std::unique_ptr<CZuDV> CreateValue(const CZuDTD* type, const CZuDV* current) = 0;
};

// The variable editor's and the formula editor's implementation: proposes "x", accepts every
// name, answers a fresh value of the type.
class CZuWZControlVar : public IWZControl
{
public:
    CString SuggestName(const CZuTIDObject& typeId, const char* baseName, CZuProvider* provider) override;
    int32_t CheckName(const char* name, CZuProvider* provider, CString& message) override;
    std::unique_ptr<CZuDV> CreateValue(const CZuDTD* type, const CZuDV* current) override;
};

// The Send editor's and the main frame's implementation: proposes nothing, accepts every name,
// remembers the current value among the last-used PDU values and answers a value from there.
class CZuWZControlLastUsed : public IWZControl
{
public:
    CString SuggestName(const CZuTIDObject& typeId, const char* baseName, CZuProvider* provider) override;
    int32_t CheckName(const char* name, CZuProvider* provider, CString& message) override;
    std::unique_ptr<CZuDV> CreateValue(const CZuDTD* type, const CZuDV* current) override;
};

// The assignment editor's implementation (its IWZControlImpl): proposes nothing, accepts every
// name; a new value is a fresh one of the type without a message tree, else a copy of the first
// PDU of that type in the tree (pre-order). With a value the record under edit follows the
// request (a typed PDU type becomes the requested type, a whole PCO the PCO it is registered
// at; the same-type index -1) and its field path is made in the value; a refusal (null) leaves
// the record as it was. The opener fills the context fields before it runs the wizard.
class CZuWZControlAss : public IWZControl
{
public:
    CString SuggestName(const CZuTIDObject& typeId, const char* baseName, CZuProvider* provider) override;
    int32_t CheckName(const char* name, CZuProvider* provider, CString& message) override;
    std::unique_ptr<CZuDV> CreateValue(const CZuDTD* type, const CZuDV* current) override;

    CZuEngineRecords::CUDVarAss* m_pAss = nullptr;
    // The Send step's message tree; null for a Receive step.
    const CZuPDUNode* m_pTree = nullptr;
    CArrayEx<CString> m_reservedNames;
};

// The wizard's side of a type switch: asks the opener for a value of the new type with the
// current one; a value replaces the wizard's, null leaves the wizard's value as it was. True
// when the value was replaced.
bool ZuWZSwitchType(IWZControl& control, const CZuDTD* type, std::unique_ptr<CZuDV>& value);
