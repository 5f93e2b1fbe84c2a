// One node of a parsed formula and the tree below it: the compiled form of a formula text.
// The engine's CFormula (engine/records/Formula.h) keeps a formula's text and its compiled form
// behind an opaque interface; this class is that compiled form (ZuInstallFormulaFactory makes
// the engine compile its formulas into trees of these nodes). A text is parsed once (Parse) and
// evaluated many times (Evaluate); identifiers are resolved through caller-supplied resolvers.
#pragma once

#include "engine/records/Formula.h"
#include "foundation/containers/ArrayEx.h"
#include "operations/formula/FormulaValue.h"

#include <boost/regex_fwd.hpp>
#include <cstdint>
#include <memory>

class CFormulaNode : public CFormula::CCompiled
{
public:
    using Value = CFormulaValue;
    using Number = CFormulaNumber;

    // Parse options.
    static constexpr uint32_t FormulaTypeCheck = 0x10;
    static constexpr uint32_t FormulaAnyFieldKind = 0x20;
    // Nesting limit of a formula (operators, brackets and calls one inside the other).
    static constexpr int kMaxDepth = 200;

    // The parse-time resolver: names a field path; a non-zero handle when the path names
    // something (kind receives its kind bits), else 0 with an error text or an empty one.
    using ParseResolver = int64_t (*)(const char* name, int32_t& slot, CArrayEx<CString>& names, int32_t& index,
                                      void* context, CString& error, uint32_t& kind);
    // The evaluation resolver (the engine's identifier callback): stores the value of a field
    // path into its result (a list for several occurrences; empty when the path names nothing).
    // It may throw.
    using EvalResolver = CFormula::CResolver;

    CFormulaNode();
    CFormulaNode(const CFormulaNode& src);
    CFormulaNode& operator=(const CFormulaNode& src);
    CFormulaNode(CFormulaNode&&) noexcept;
    CFormulaNode& operator=(CFormulaNode&&) noexcept;
    ~CFormulaNode() override;
    std::unique_ptr<CFormula::CCompiled> Clone() const override;

    // Parses text into this tree; the error text, empty on success. A null resolver accepts
    // every field path (kind 3, handle 1).
    CString Parse(CString text, ParseResolver resolver, void* context, uint32_t options);
    // The value of the formula in the engine's operand form.
    CFormula::Value Evaluate(EvalResolver resolver, void* context) const override;
    // The value of the formula, with its arithmetic; EvaluateInto reuses out's storage.
    Value EvaluateValue(EvalResolver resolver, void* context) const;
    void EvaluateInto(Value& out, EvalResolver resolver, void* context) const;
    // The path of a field reference with its computed indexes filled in; throws the OLE
    // exception DISP_E_BADINDEX for a negative or fractional index or one that is no number.
    void ResolveIndexes(EvalResolver resolver, void* context, CArrayEx<CString>& namesOut, int32_t& indexOut) const;
    // For c ? x : y the branch to use (not evaluated); null for any other node.
    const CFormulaNode* SelectBranch(EvalResolver resolver, void* context) const;
    bool GetFieldRef(CString* nameOut, CArrayEx<CString>* namesOut, int32_t* indexOut) const override;
    // Whether the value type is fixed before evaluation, and which.
    bool GetStaticType(Value::Type& type) const;
    bool IsFieldRef() const { return op == 1; }
    bool IsPlainStringConstant() const;
    bool IsPlainConstant() const;

    uint8_t op = 0;
    uint8_t variant = 0;
    Value value;
    CString name;
    mutable int32_t slot = -1; // the resolvers may fill it, also while evaluating
    CArrayEx<CString> names;
    int32_t index = -1;
    CArrayEx<int32_t> indexPositions;
    uint32_t kind = 0;
    int64_t handle = 0;
    CArrayEx<CFormulaNode> subs;
    std::shared_ptr<const boost::regex> regex;
    CString text;

private:
    CString ParseAt(CString text, ParseResolver resolver, void* context, uint32_t options, int depth);
    CString ParseCall(CString& text, ParseResolver resolver, void* context, uint32_t options, int depth, bool& isCall);
    CString ParseFieldPath(const CString& text, ParseResolver resolver, void* context, uint32_t options, int depth);
    CString TypeCheck(uint32_t options) const;
    void Eval(Value& out, EvalResolver resolver, void* context) const;

    // The description used in type-check messages ("'+' operation", "Mid() function", ...).
    CString m_desc;
};

// The compiled form of an engine formula, or null when it has none (or another kind).
const CFormulaNode* ZuGetFormulaNode(const CFormula& formula);
// The engine's operand form of a value and back (lists included).
CFormula::Value ZuToEngineValue(const CFormulaValue& v);
void ZuFromEngineValue(CFormulaValue& out, CFormula::Value&& v);
// Installs the factories through which the engine's formulas compile into CFormulaNode trees
// (field paths are accepted as written; the engine resolves them at evaluation).
void ZuInstallFormulaFactory();
