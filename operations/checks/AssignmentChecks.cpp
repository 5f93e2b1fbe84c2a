// The check of one assignment or comparison between a variable and a PDU field, as the step
// editors run it before they accept an entry.
#include "datatypes/model/DTDKinds.h"
#include "datatypes/paths/ValRef.h"
#include "engine/core/Engine.h"
#include "engine/exec/Conversions.h"
#include "foundation/text/StringHelpers.h"
#include "operations/exec/OperationCompile.h"
#include "operations/formula/FormulaNode.h"
#include "stack/send/SendPDUTree.h"

#include <functional>

namespace {

// Creation flags of a default value that holds its mandatory members.
constexpr DWORD kDefaultValue = 16;

int32_t Fail(CString* out, const CString& message)
{
    if (out) *out = message;
    return 0;
}

// The first node in pre-order from node whose value is of the assignment's PDU type at its
// occurrence and holds the field path; any node of that type and occurrence sets qualified.
const CZuDV* FindFieldInPacket(const CZuEngineRecords::CUDVarAss& ass, CZuPDUNode* node, bool& qualified)
{
    if (!node) return nullptr;
    const CZuDV* value = node->GetValue();
    if (value && ass.m_pduType.Matches(value->GetDTD()) && GetSameTypePDUIndex(node) == ass.m_nSameTypeIdx) {
        qualified = true;
        if (const CZuDV* field = CZuDVRef(value, 1).FindByPathReadOnly(ass.GetConcretePath(), ZU_FIND_FIRST))
            return field;
    }
    for (int64_t i = 0; i < node->GetChildCount(); ++i)
        if (const CZuDV* field = FindFieldInPacket(ass, node->GetChild(i), qualified)) return field;
    return nullptr;
}

// The type of a compiled formula: the field's for a plain reference to "Packet_field", the
// default integer or character string for a number or a text; null when run time decides.
const CZuDTD* FormulaType(const CFormulaNode& node, const CZuDTD* fieldType)
{
    if (node.IsFieldRef()) return node.names.GetSize() == 0 ? fieldType : nullptr;
    CFormulaNode::Value::Type type;
    if (!node.GetStaticType(type)) return nullptr;
    if (type == CFormulaNode::Value::Number) return CZuDTDInteger::Default();
    if (type == CFormulaNode::Value::String) return CZuDTDCharStr::Default();
    return nullptr;
}

} // namespace

int32_t CZuEngineRecords::CUDVarAss::Check(const CUDVars& variables, CZuPDUNode* packet, BOOL checkFormula,
                                           CString* outMessage, DWORD strictTypes)
{
    // Steps 1 to 3: the variable and its type.
    if (variables.GetCount() == 0) return Fail(outMessage, "No variables. Create at least one variable");
    const int32_t at = variables.Find(m_strVarName.GetString());
    if (at < 0)
        return Fail(outMessage, m_strVarName.IsEmpty() ? CString("No variable specified")
                                                       : ZuFormat("Variable '%s' not found", m_strVarName.GetString()));
    const CZuDTD* varType = variables.GetAt(at).GetDTD();
    if (!varType) return Fail(outMessage, ZuFormat("Variable '%s' is not defined properly", m_strVarName.GetString()));

    // Step 4: the field's type.
    const CZuDTD* fieldType = nullptr;
    if (packet) {
        bool qualified = false;
        if (const CZuDV* field = FindFieldInPacket(*this, packet, qualified)) fieldType = field->GetDTD();
        if (!qualified)
            return Fail(outMessage, ZuFormat("Cannot find packet '%s'",
                                             (m_pduType.GetName() + FormatSameTypeSuffix(m_nSameTypeIdx)).GetString()));
    } else {
        CZuDTD* pduDTD = FindPDUTypeDTD();
        if (!pduDTD) {
            const CZuPCO* pco = m_pduType.GetPCOField();
            return Fail(outMessage, ZuFormat("Cannot find suitable PDU type at '%s' PCO",
                                             pco ? pco->GetId().GetString() : m_pduType.GetName().GetString()));
        }
        const std::unique_ptr<CZuDV> sample = pduDTD->CreateDV(kDefaultValue, nullptr, -1);
        const CZuValPath path = GetConcretePath();
        const CZuDV* field = sample ? CZuDVRef(sample.get(), 1).FindByPathReadOnly(path, ZU_FIND_FIRST) : nullptr;
        if (field) {
            fieldType = field->GetDTD();
        } else {
            CZuValPath typePath(path);
            int32_t index = -1;
            fieldType = CZuEngine::ResolveTypeFieldPath(pduDTD, typePath, &index, "", nullptr);
        }
    }

    // Step 5: the formula, where "Packet_field" stands for the field.
    const bool withFormula = checkFormula && !m_strFormula.IsEmpty();
    CFormulaNode formula;
    if (withFormula) {
        const CString error =
            formula.Parse(m_strFormula, &ZuResolvePacketFieldIdentifier, this, CFormulaNode::FormulaTypeCheck);
        if (!error.IsEmpty()) return Fail(outMessage, ZuFormat("Formula error: %s", error.GetString()));
    }
    // Step 6.
    if (!fieldType) return Fail(outMessage, ZuFormat("Cannot find packet element '%s'", m_path.ToStr().GetString()));
    // Step 7.
    if (withFormula) {
        const CZuDTD* type = FormulaType(formula, fieldType);
        if (type && !ZuIsConvertibleWith(type, varType))
            return Fail(outMessage, ZuFormat("Type of formula '%s' is not compatible with the type of '%s' variable",
                                             m_strFormula.GetString(), m_strVarName.GetString()));
        return 1;
    }
    // Step 8.
    if (ZuIsConvertibleWith(fieldType, varType)) return 1;
    const CString pathText = m_path.ToStr();
    const CString element = pathText.IsEmpty() ? CString() : ZuFormat("element '%s' ", pathText.GetString());
    const CString message = ZuFormat("Type of packet %sis not compatible with the type of '%s' variable",
                                     element.GetString(), m_strVarName.GetString());
    if ((strictTypes & 1) || !ZuIsLooselyConvertibleWith(fieldType, varType)) return Fail(outMessage, message);
    if (outMessage) return Fail(outMessage, "warning: " + message);
    return 1;
}
