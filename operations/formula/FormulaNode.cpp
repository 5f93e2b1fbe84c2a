#include "operations/formula/FormulaNode.h"

#include <boost/regex.hpp>

CFormulaNode::CFormulaNode() = default;
CFormulaNode::CFormulaNode(const CFormulaNode& src) = default;
CFormulaNode& CFormulaNode::operator=(const CFormulaNode& src) = default;
CFormulaNode::CFormulaNode(CFormulaNode&&) noexcept = default;
CFormulaNode& CFormulaNode::operator=(CFormulaNode&&) noexcept = default;
CFormulaNode::~CFormulaNode() = default;

std::unique_ptr<CFormula::CCompiled> CFormulaNode::Clone() const
{
    return std::make_unique<CFormulaNode>(*this);
}

bool CFormulaNode::GetFieldRef(CString* nameOut, CArrayEx<CString>* namesOut, int32_t* indexOut) const
{
    if (op != 1) return false;
    if (nameOut) *nameOut = name;
    if (namesOut) *namesOut = names;
    if (indexOut) *indexOut = index;
    return true;
}

bool CFormulaNode::IsPlainStringConstant() const
{
    return op == 0 && value.IsString() && text.Find('\\') < 0;
}

bool CFormulaNode::IsPlainConstant() const
{
    if (op != 0) return false;
    if (value.IsNumber()) {
        const CString t = CString(text).Trim();
        return !(t.GetLength() >= 2 && t[0] == '0' && t[1] == 'x');
    }
    return IsPlainStringConstant();
}

const CFormulaNode* ZuGetFormulaNode(const CFormula& formula)
{
    return dynamic_cast<const CFormulaNode*>(formula.GetCompiled());
}

namespace {
std::unique_ptr<CFormula::CCompiled> CompileFormulaWithOptions(const char* text, CString* error, DWORD options)
{
    auto node = std::make_unique<CFormulaNode>();
    const CString err = node->Parse(text ? text : "", nullptr, nullptr, options);
    if (!err.IsEmpty()) {
        if (error) *error = err;
        return nullptr;
    }
    if (error) error->Empty();
    return node;
}
std::unique_ptr<CFormula::CCompiled> CompileFormula(const char* text, CString* error)
{
    return CompileFormulaWithOptions(text, error, 0);
}
} // namespace

void ZuInstallFormulaFactory()
{
    CFormula::SetFactory(&CompileFormula);
    CFormula::SetOptionsFactory(&CompileFormulaWithOptions);
}
