#include "ui/step_editors/model/OperationEditorRules.h"

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"
#include "engine/settings/NativeDTReg.h"
#include "engine/words/ClassifyIdentifier.h"
#include "operations/exec/OperationCompile.h"
#include "operations/formula/FormulaNode.h"
#include "stack/provider/Provider.h"
#include "ui/step_editors/model/FormulaDialogRules.h"
#include "ui/step_editors/model/VariableRules.h"

#include <memory>

using CZuUDVarOpRec = CZuEngineRecords::CUDVarOp;
using CZuRegFun = CZuFunRegistry::CRegisteredFun;

namespace {

bool SyntaxHas(int32_t kind, char letter)
{
    const ZuUDVarOpKind* row = ZuGetUDVarOpKind(kind);
    if (!row || !row->templ) return false;
    for (const char* p = row->templ; *p; ++p)
        if (*p == letter) return true;
    return false;
}

const CZuRegFun* FunOf(const CZuUDVarOpRec& op)
{
    return op.m_nKind == 6 ? ZuFindApiFunction(op.m_strY) : nullptr;
}

// The enumerated values of a type as (script form, display form).
std::vector<ZuFormulaValuePair> EnumPairs(const CZuDTD* type)
{
    return type ? ZuFormulaValueList(type) : std::vector<ZuFormulaValuePair>();
}

// The display text of the enumerated value that the text denotes (empty when none): the text
// parsed into a value of the type and compared with each value.
CString EnumDisplayText(const CZuDTD* type, const CString& text)
{
    if (!type || type->GetEnumValCount() <= 0 || text.IsEmpty()) return CString();
    std::unique_ptr<CZuDV> value = type->CreateDV(16, nullptr, -1);
    if (!value || !value->FromStr(text.GetString(), nullptr)) return CString();
    for (int32_t i = 0; i < type->GetEnumValCount(); ++i) {
        const CZuDV* named = type->GetEnumVal(i);
        if (!named || !value->IsEqualTo(named, 0)) continue;
        CString shown;
        named->FormatVal(shown, 64);
        return shown;
    }
    return CString();
}

// The compiled reference that X names (null when it does not compile to one).
std::unique_ptr<CFormulaNode> CompileReference(const CString& x, const CZuEngineRecords::CUDVars& vars)
{
    if (x.IsEmpty()) return nullptr;
    auto node = std::make_unique<CFormulaNode>();
    if (!node->Parse(x, ZuResolveFormulaIdentifier, const_cast<CZuEngineRecords::CUDVars*>(&vars), 0).IsEmpty())
        return nullptr;
    if (!node->IsFieldRef()) return nullptr;
    return node;
}

} // namespace

ZuOpKindTraits ZuOpKindTraitsOf(int32_t kind)
{
    ZuOpKindTraits t;
    if (!ZuGetUDVarOpKind(kind)) return t;
    t.hasX = SyntaxHas(kind, 'X');
    t.xOptional = t.hasX && (kind == 5 || kind == 6);
    t.xMandatory = t.hasX && !t.xOptional;
    t.hasY = SyntaxHas(kind, 'Y');
    t.secondField = t.hasY || kind == 5 || kind == 6 || kind == 13 || kind == 14;
    t.formulaButton = t.hasY || kind == 13 || kind == 14;
    t.hasArgs = kind == 3 || kind == 5 || kind == 6;
    return t;
}

bool ZuOpIsDecisionKind(int32_t kind)
{
    return (kind >= 7 && kind <= 12) || kind == 14;
}

CString ZuOpTypeListText(int32_t kind)
{
    const ZuUDVarOpKind* row = ZuGetUDVarOpKind(kind);
    if (!row) return CString();
    return SyntaxHas(kind, 'X') && SyntaxHas(kind, 'Y') ? CString(row->templ) : CString(row->name);
}

std::vector<int32_t> ZuOpTypeListKinds(bool operationClass, int32_t editedKind)
{
    std::vector<int32_t> kinds;
    for (int32_t k = 0; k < ZU_UDVAROP_KIND_COUNT; ++k) {
        if (ZuOpIsDecisionKind(k) == operationClass) continue;
        if (k == 5 && editedKind != 5) continue;
        kinds.push_back(k);
    }
    return kinds;
}

CString ZuOpEditorCaption(bool operationClass, bool isNew)
{
    if (!operationClass) return "'Decision' step - specify condition";
    return isNew ? "New Operation" : "Edit Operation";
}

CString ZuOpXLabel(int32_t kind)
{
    if (kind == 4) return "Proc.:";
    return ZuOpKindTraitsOf(kind).hasX ? "X:" : "";
}

CString ZuOpYLabel(int32_t kind)
{
    switch (kind) {
    case 5: return "Script:";
    case 6: return "Call:";
    case 13: return "Code:";
    case 14: return "Exp.:";
    default: return ZuOpKindTraitsOf(kind).secondField ? "Y:" : "";
    }
}

CString ZuOpVariablesButtonText(int32_t kind)
{
    return kind == 4 ? "Procedures List..." : "Variables List...";
}

CString ZuOpEditorToolTip(int id, int32_t kind)
{
    switch (id) {
    case kZuOpIdVariables: return "Edit variable set";
    case kZuOpIdX: return kind == 4 ? "Procedure name" : "'X' variable";
    case kZuOpIdY:
        if (kind == 5) return "Script path";
        if (kind == 6) return "API Call";
        return "'Y' variable or formula";
    case kZuOpIdType: return "Operation type";
    case kZuOpIdElement: return "Select field of structured variable";
    case kZuOpIdBrowse: return "Browse for script file";
    default: return CString();
    }
}

bool ZuOpControlShown(int id, int32_t kind)
{
    const ZuOpKindTraits t = ZuOpKindTraitsOf(kind);
    switch (id) {
    case kZuOpIdX: return t.hasX || kind == 4;
    case kZuOpIdElement: return t.hasX;
    case kZuOpIdY: return t.secondField && kind != 6;
    case kZuOpIdApi:
    case kZuOpIdApiHelp: return kind == 6;
    case kZuOpIdFormula: return t.formulaButton;
    case kZuOpIdBrowse: return kind == 5;
    case kZuOpIdArgsLabel:
    case kZuOpIdArgs:
    case kZuOpIdArgAdd:
    case kZuOpIdArgEdit:
    case kZuOpIdArgDelete:
    case kZuOpIdArgUp:
    case kZuOpIdArgDown: return t.hasArgs;
    case kZuOpIdInColumn:
    case kZuOpIdDuplicateLabel:
    case kZuOpIdReport:
    case kZuOpIdWatch:
    case kZuOpIdFormatOn:
    case kZuOpIdFormat:
    case kZuOpIdFormats: return kind == 3;
    default: return true;
    }
}

// ---- API functions ----

const CZuRegFun* ZuFindApiFunction(const CString& name)
{
    if (name.IsEmpty()) return nullptr;
    if (const CZuProvider* provider = CZuProvider::GetCurrent())
        if (const CZuFunRegistry* extender = ZuGetScriptAPIExtender(provider))
            if (const CZuRegFun* fun = extender->FindFun(name.GetString())) return fun;
    return GetNativeDTRegSample()->FindFun(name.GetString());
}

std::vector<const CZuRegFun*> ZuApiFunctionList()
{
    std::vector<const CZuRegFun*> list;
    auto add = [&list](const CZuFunRegistry* reg) {
        if (!reg) return;
        for (int32_t i = 0; i < reg->GetFunCount(); ++i) {
            const CZuRegFun* fun = reg->GetFunAt(i);
            const DWORD flags = fun ? fun->GetFunFlags() : 0;
            if (fun && (flags & CZuFunRegistry::funCallableFromQDL) && !(flags & CZuFunRegistry::funHidden))
                list.push_back(fun);
        }
    };
    if (const CZuProvider* provider = CZuProvider::GetCurrent()) add(ZuGetScriptAPIExtender(provider));
    add(GetNativeDTRegSample());
    return list;
}

bool ZuApiReturnsNoValue(const CZuRegFun* fun)
{
    return fun && !(fun->GetFunFlags() & CZuFunRegistry::funHasRetVal);
}

// ---- Fields ----

CZuOpEditorFields ZuOpLoadFields(const CZuUDVarOpRec& op)
{
    CZuOpEditorFields f;
    const int32_t kind = op.m_nKind;
    const ZuOpKindTraits t = ZuOpKindTraitsOf(kind);
    f.kind = kind;
    const bool blankX = op.m_strX.IsEmpty() || op.m_strX == " ";
    if ((t.xOptional && blankX) || (kind == 6 && ZuApiReturnsNoValue(FunOf(op))))
        f.x = kZuDoNotStoreResult;
    else if (t.hasX || kind == 4)
        f.x = op.m_strX;
    f.y = kind == 6 ? CString() : op.m_strY;
    f.api = kind == 6 ? op.m_strY : CString();
    f.inColumn = op.IsInColumn();
    f.report = op.IsToReport();
    f.watch = op.IsToWatch();
    f.format = op.m_strPrintFormat;
    f.formatOn = !f.format.IsEmpty();
    return f;
}

void ZuOpSaveFields(const CZuOpEditorFields& f, CZuUDVarOpRec& op)
{
    op.m_nKind = f.kind < 0 ? 0 : f.kind;
    op.m_strX = f.x == kZuDoNotStoreResult ? CString() : f.x;
    op.m_strY = op.m_nKind == 6 ? f.api : f.y;
    op.SetPrintInColumn(f.inColumn);
    op.SetReport(f.report);
    op.SetWatch(f.watch);
    op.m_strPrintFormat = f.formatOn ? f.format : CString();
}

bool ZuOpXEnabled(const CZuUDVarOpRec& op)
{
    return !(op.m_nKind == 6 && ZuApiReturnsNoValue(FunOf(op)));
}

// ---- Argument rows ----

std::vector<CZuOpArgRow> ZuOpArgumentRows(const CZuUDVarOpRec& op)
{
    std::vector<CZuOpArgRow> rows;
    if (!op.HasArgs()) return rows;
    const CZuRegFun* fun = FunOf(op);
    const int32_t count = fun ? fun->GetArgCount() : static_cast<int32_t>(op.m_args.GetSize());
    for (int32_t i = 0; i < count; ++i) {
        CZuOpArgRow row;
        row.value = i < op.m_args.GetSize() ? op.m_args[i] : CString();
        if (op.m_nKind == 6) {
            if (!fun || i >= fun->GetArgCount()) {
                row.caption = "???";
            } else {
                const CZuFunRegistry::CRegFunArg& arg = fun->GetArg(i);
                row.apiArgument = true;
                row.caption = CString(arg.GetId()) + "  ";
                row.type = arg.GetDTD();
                row.optional = (arg.GetTypeWord() & CZuFunRegistry::argOptional) != 0;
                const CString shown = EnumDisplayText(row.type, row.value);
                if (!shown.IsEmpty()) {
                    row.value = shown;
                    row.enumText = true;
                }
            }
            row.valueImage = !row.value.IsEmpty() || (row.apiArgument && !row.optional);
        } else {
            row.valueImage = !row.value.IsEmpty();
        }
        rows.push_back(row);
    }
    return rows;
}

void ZuOpStoreArgumentRows(const std::vector<CString>& rowTexts, CZuUDVarOpRec& op)
{
    if (!op.HasArgs()) return;
    const CZuRegFun* fun = FunOf(op);
    op.m_args.RemoveAll();
    for (size_t i = 0; i < rowTexts.size(); ++i) {
        CString text = rowTexts[i];
        if (fun && static_cast<int32_t>(i) < fun->GetArgCount())
            for (const ZuFormulaValuePair& pair : EnumPairs(fun->GetArg(static_cast<int32_t>(i)).GetDTD()))
                if (pair.second == text) {
                    text = pair.first;
                    break;
                }
        op.m_args.Add(text);
    }
}

ZuOpArgButtons ZuOpArgButtonStates(int32_t kind, int32_t selected, int32_t argCount, int32_t rowCount)
{
    ZuOpArgButtons b;
    b.add = kind != 6;
    const bool within = selected >= 0 && selected < argCount;
    b.edit = within;
    b.del = within;
    b.up = within && kind != 6 && selected > 0;
    b.down = within && kind != 6 && selected < rowCount - 1;
    return b;
}

int32_t ZuOpDeleteArgument(CZuUDVarOpRec& op, int32_t row)
{
    if (row < 0 || row >= op.m_args.GetSize()) return -1;
    if (op.m_nKind == 6) {
        op.m_args[row].Empty();
        return row;
    }
    op.m_args.RemoveAt(row);
    const int32_t left = static_cast<int32_t>(op.m_args.GetSize());
    if (left == 0) return -1;
    return row < left ? row : left - 1;
}

int32_t ZuOpMoveArgument(CZuUDVarOpRec& op, int32_t row, bool up)
{
    const int32_t count = static_cast<int32_t>(op.m_args.GetSize());
    if (op.m_nKind == 6 || row < 0 || row >= count) return -1;
    const int32_t to = up ? row - 1 : row + 1;
    if (to < 0 || to >= count) return -1;
    const CString moved = op.m_args[row];
    op.m_args[row] = op.m_args[to];
    op.m_args[to] = moved;
    return to;
}

// ---- Type and API changes ----

CString ZuOpXAfterTypeChange(int32_t kind, const CString& x, const std::vector<CString>& items, bool hasVariables)
{
    for (const CString& item : items)
        if (item == x) return x;
    const ZuOpKindTraits t = ZuOpKindTraitsOf(kind);
    if (!t.xMandatory && kind != 4) return CString();
    if (!items.empty() && (kind == 4 || hasVariables)) return items.front();
    return CString();
}

bool ZuOpKeepsYOnTypeChange(int32_t oldKind, int32_t newKind)
{
    const bool oldY = ZuOpKindTraitsOf(oldKind).hasY || oldKind == 14;
    const bool newY = ZuOpKindTraitsOf(newKind).hasY || newKind == 14;
    return oldY && newY;
}

CString ZuOpXAtOpening(int32_t kind, const CString& x, const std::vector<CString>& items, bool hasVariables)
{
    if (!x.IsEmpty() || items.empty()) return x;
    if (kind == 4) return items.front();
    if (ZuOpKindTraitsOf(kind).xMandatory && hasVariables) return items.front();
    return x;
}

void ZuOpApiFunctionChanged(CZuUDVarOpRec& op, const CZuEngineRecords::CUDVars& sortedVars)
{
    op.m_args.RemoveAll();
    const CZuRegFun* fun = ZuFindApiFunction(op.m_strY);
    if (!fun) return;
    if (ZuApiReturnsNoValue(fun)) op.m_strX.Empty();
    if ((fun->GetFunFlags() & CZuFunRegistry::funNoSideEffect) && op.m_strX.IsEmpty())
        for (int32_t i = 0; i < sortedVars.GetCount(); ++i) {
            const CZuEngineRecords::CUDVar& v = sortedVars.GetAt(i);
            if (v.m_dwFlags & CZuEngineRecords::CUDVar::flagReadOnly) continue;
            op.m_strX = v.GetName();
            break;
        }
    for (int32_t i = 0; i < fun->GetArgCount(); ++i)
        op.m_args.Add(CString());
}

CString ZuOpDefaultPrintFormat(CZuUDVarOpRec op, const CZuEngineRecords::CUDVars& vars)
{
    if (op.m_args.GetSize() == 0) return CString();
    op.SetDisabled(0);
    CString message;
    if (!op.Check(vars, &message, 0) && !message.IsEmpty()) return CString();
    CString format;
    for (int64_t i = 0; i < op.m_argFormulas.GetSize(); ++i) {
        if (i > 0) format += ", ";
        const auto* node = dynamic_cast<const CFormulaNode*>(op.m_argFormulas[i].GetCompiled());
        format += node && node->IsFieldRef() ? "%FLQs" : "%s";
    }
    return format;
}

bool ZuOpElementEnabled(const CString& x, const CZuEngineRecords::CUDVars& vars)
{
    std::unique_ptr<CFormulaNode> node = CompileReference(x, vars);
    if (!node) return false;
    CFormula formula;
    formula.Adopt(x.GetString(), std::move(node));
    const CZuDTD* type = formula.GetLValueDTD(vars, nullptr, nullptr);
    if (!type) return false;
    if (type->Kind() == ZuDTDKind::array) return true;
    const auto* membered = dynamic_cast<const CZuDTDMembered*>(type);
    return membered && type->Kind() == ZuDTDKind::structure && membered->GetMbrCount() > 0;
}

void ZuOpSplitElement(const CString& x, const CZuEngineRecords::CUDVars& vars, CString& name, CArrayEx<CString>& path)
{
    path.RemoveAll();
    name.Empty();
    if (std::unique_ptr<CFormulaNode> node = CompileReference(x, vars)) {
        int32_t index = -1;
        if (node->GetFieldRef(&name, &path, &index)) {
            if (index >= 0) path.Add(CString(std::to_string(index).c_str()));
            return;
        }
    }
    int cut = x.GetLength();
    for (int i = 0; i < x.GetLength(); ++i)
        if (x[i] == '.' || x[i] == '[') {
            cut = i;
            break;
        }
    name = x.Left(cut);
}

ZuOpOKVerdict ZuOpCheckForOK(CZuUDVarOpRec& op, const CZuEngineRecords::CUDVars& vars)
{
    ZuOpOKVerdict v;
    CString message;
    const BYTE options = op.m_bOptions;
    op.SetDisabled(0);
    op.Check(vars, &message, 0);
    op.m_bOptions = options;
    if (message.IsEmpty()) return v;
    if (ZuWarningQuestion(message, v.text)) {
        v.action = 1;
        return v;
    }
    v.action = 2;
    v.text = message;
    return v;
}
