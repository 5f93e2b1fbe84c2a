#include "operations/exec/OperationCompile.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/paths/ValRef.h"
#include "engine/resolve/Resolve.h"
#include "operations/records/OperationText.h"

#include <strings.h>

namespace {

constexpr uint32_t kOperandOptions = CFormulaNode::FormulaTypeCheck | CFormulaNode::FormulaAnyFieldKind;

// Parses a text into a formula with the variable resolver; the parser's error text.
CString ParseWithVars(CFormula& formula, const CString& text, const CZuEngineRecords::CUDVars& vars, uint32_t options)
{
    auto node = std::make_unique<CFormulaNode>();
    const CString error =
        node->Parse(text, ZuResolveFormulaIdentifier, const_cast<CZuEngineRecords::CUDVars*>(&vars), options);
    if (!error.IsEmpty()) {
        formula.Clear();
        return error;
    }
    formula.Adopt(text.GetString(), std::move(node));
    return CString();
}

// The type at a path with a trailing index taken off on an indexable type; sets the kind bits.
int64_t ResolvePathKind(CZuDTD* dtd, const char* name, CArrayEx<CString>& names, int32_t& index, CString& error,
                        uint32_t& kind)
{
    CZuValPath path;
    for (int64_t i = 0; i < names.GetSize(); ++i)
        path.Add(names[i]);
    int32_t trailing = -1;
    CZuDTD* found =
        CZuEngine::ResolveTypeFieldPath(dtd, path, index == ZU_INDEX_VALUE ? &trailing : nullptr, name, &error);
    if (!found) return 0;
    if (trailing >= 0) {
        names.RemoveAt(names.GetSize() - 1);
        index = trailing;
    }
    kind = ZuGetFormulaTypeClass(found, index);
    return 1;
}

} // namespace

CZuDTD* ZuGetVectorElementDTD(const CZuDTD* dtd)
{
    if (!dtd) return nullptr;
    switch (dtd->Kind()) {
    case ZuDTDKind::octetStr:
    case ZuDTDKind::bitStr:
    case ZuDTDKind::objId: return CZuDTDInteger::Default();
    case ZuDTDKind::charStr: return CZuDTDCharStr::Default();
    default: return nullptr;
    }
}

uint32_t ZuGetFormulaTypeClass(const CZuDTD* dtd, int32_t index)
{
    if (dtd && index >= 0) {
        if (const CZuDTD* element = ZuGetVectorElementDTD(dtd))
            dtd = element;
        else if (dtd->Kind() == ZuDTDKind::array && const_cast<CZuDTD*>(dtd)->AsArray())
            dtd = const_cast<CZuDTD*>(dtd)->AsArray()->GetElementDTD();
    }
    if (!dtd) return 7;
    uint32_t kind = 0;
    if (dtd->IsPrimitive()) {
        const ZuDTDKind k = dtd->Kind();
        kind = (k == ZuDTDKind::integer || k == ZuDTDKind::boolean) ? 1 : 2;
    }
    if (dtd->IsAnyKind()) kind |= 7;
    if (dtd->AsSized()) kind |= 4;
    return kind;
}

bool ZuHasPlainIntOrStrType(const CZuEngineRecords::CUDVar& var)
{
    return var.m_pDTD == CZuDTDInteger::Default() || var.m_pDTD == CZuDTDCharStr::Default();
}

int64_t ZuResolveFormulaIdentifier(const char* name, int32_t&, CArrayEx<CString>& names, int32_t& index, void* context,
                                   CString& error, uint32_t& kind)
{
    const auto* vars = static_cast<const CZuEngineRecords::CUDVars*>(context);
    CZuDTD* dtd = vars ? vars->GetDTDByName(name) : nullptr;
    if (!dtd) {
        error = CString("Unknown identifier: ") + (name ? name : "");
        return 0;
    }
    return ResolvePathKind(dtd, name, names, index, error, kind);
}

int64_t ZuResolvePacketFieldIdentifier(const char* name, int32_t&, CArrayEx<CString>& names, int32_t& index,
                                       void* context, CString& error, uint32_t& kind)
{
    if (!name || ::strcasecmp(name, "Packet_field") != 0) return 0;
    auto* ass = static_cast<CZuEngineRecords::CUDVarAss*>(context);
    CZuDTD* pduDTD = ass ? ass->FindPDUTypeDTD() : nullptr;
    CZuDTD* fieldDTD = nullptr;
    if (pduDTD) {
        std::unique_ptr<CZuDV> sample = pduDTD->CreateDV(0, nullptr, -1);
        const CZuValPath path = ass->GetConcretePath();
        CZuDV* field = sample ? CZuDVRef(sample.get(), 1).FindByPathReadOnly(path, ZU_FIND_FIRST) : nullptr;
        fieldDTD = field ? field->GetDTD() : nullptr;
        if (!fieldDTD) {
            CZuValPath typePath(path);
            int32_t unused = -1;
            fieldDTD = CZuEngine::ResolveTypeFieldPath(pduDTD, typePath, &unused, "", nullptr);
        }
    }
    if (!fieldDTD) {
        kind = 7;
        return 1;
    }
    const CString fieldName = ass->GetPDUType(nullptr).GetName() + "." + ass->GetConcretePath().ToStr();
    return ResolvePathKind(fieldDTD, fieldName.GetString(), names, index, error, kind);
}

CString ZuCompileX(CZuUDVarOp& op, const CZuEngineRecords::CUDVars& vars, uint32_t options)
{
    if (!ZuOpUsesX(op)) {
        op.m_formula = CFormula();
        return CString();
    }
    return ParseWithVars(op.m_formula, op.m_strX, vars, options | kOperandOptions);
}

CString ZuCompileY(CZuUDVarOp& op, const CZuEngineRecords::CUDVars& vars, uint32_t options)
{
    op.m_argFormulas.RemoveAll();
    CString error;
    if (!op.HasArgs()) {
        if (op.m_strY.IsEmpty()) return op.m_nKind == 13 ? CString() : CString("No 'Y' specified");
        op.m_argFormulas.SetSize(1);
        error = ParseWithVars(op.m_argFormulas[0], op.m_strY, vars, options | kOperandOptions);
    } else {
        if (op.m_args.GetSize() == 0) return CString();
        op.m_argFormulas.SetSize(op.m_args.GetSize());
        for (int64_t i = 0; i < op.m_args.GetSize() && error.IsEmpty(); ++i) {
            if (op.m_nKind == 6 && op.m_args[i].IsEmpty()) continue;
            error = ParseWithVars(op.m_argFormulas[i], op.m_args[i], vars, options | kOperandOptions);
        }
    }
    if (!error.IsEmpty()) op.m_argFormulas.RemoveAll();
    return error;
}

CString ZuCompileStartFormulas(CZuSDLCompiledOnProcess& trigger, const CZuEngineRecords::CUDVars& vars,
                               uint32_t options)
{
    const CString* texts[3] = {&trigger.m_strText1, &trigger.m_strText2, &trigger.m_strText3};
    for (int i = 0; i < 3; ++i) {
        const CString error =
            ParseWithVars(trigger.m_formulas[i], *texts[i], vars, options | CFormulaNode::FormulaTypeCheck);
        if (!error.IsEmpty()) return error;
    }
    return CString();
}

namespace {

// The stored value of a plain reference node; errorText as ZuResolveFormulaValue.
CZuDV* ResolveReference(const CFormulaNode& node, CFormula::CResolver resolver, ZuEvalContext& ctx,
                        const CZuSDLCompiledDefs* defs, CZuEngineRecords::CSDLProcessState* instance,
                        CString& errorText)
{
    CArrayEx<CString> path;
    int32_t index = ZU_INDEX_VALUE;
    node.ResolveIndexes(resolver, &ctx, path, index);
    if (index != ZU_INDEX_VALUE) return nullptr; // one element of a vector: evaluated instead
    CZuEngine* engine = ctx.engine;
    CZuDV* root = engine->ResolveIdentifier(defs, ZuGetInstanceValues(engine, instance), node.name.GetString(),
                                            &node.slot, &path, &errorText);
    if (!root || path.GetSize() == 0) return root;
    CZuValPath valPath;
    for (int64_t i = 0; i < path.GetSize(); ++i)
        valPath.Add(path[i]);
    CZuDV* found = nullptr;
    try {
        found = CZuDVRef(root, 1).FindByPathReadOnly(valPath, ZU_FIND_FIRST);
    } catch (const CException&) {
        found = nullptr;
    }
    if (found) return found;
    int32_t trailing = ZU_INDEX_VALUE;
    if (CZuEngine::ResolveValueFieldPath(root, path, &trailing, false)) return nullptr;
    CString pathText;
    valPath.ToStr(pathText, TRUE);
    errorText.Format("unknown or missing '%s%s'", node.name.GetString(), pathText.GetString());
    return nullptr;
}

CZuDV* ResolveNode(const CFormulaNode* node, CFormula::CResolver resolver, ZuEvalContext& ctx,
                   const CZuSDLCompiledDefs* defs, CZuEngineRecords::CSDLProcessState* instance, CString& errorText)
{
    if (!node) return nullptr;
    if (node->IsFieldRef()) return ResolveReference(*node, resolver, ctx, defs, instance, errorText);
    const CFormulaNode* branch = node->SelectBranch(resolver, &ctx);
    if (!branch) return nullptr;
    CString dropped; // an error of the chosen branch: the caller evaluates the whole formula
    return ResolveNode(branch, resolver, ctx, defs, instance, dropped);
}

} // namespace

CZuDV* ZuResolveFormulaValue(const CFormula& formula, CFormula::CResolver resolver, void* context,
                             const CZuSDLCompiledDefs* defs, CZuEngineRecords::CSDLProcessState* instance,
                             CString& errorText)
{
    errorText.Empty();
    auto* ctx = static_cast<ZuEvalContext*>(context);
    if (!ctx || !ctx->engine) return nullptr;
    return ResolveNode(ZuGetFormulaNode(formula), resolver, *ctx, defs, instance, errorText);
}
