// User variables, their assignments and comparisons, and the operations of Operations blocks,
// with the table of the 16 operation kinds and the operation functions behind its first rows.
// The records are nested classes of the engine (CZuEngine::CUDVar, ...): they are declared in
// CZuEngineRecords, the engine's base of record types.
#pragma once

#include "datatypes/paths/ValPath.h"
#include "engine/records/Formula.h"
#include "foundation/script/Identified.h"
#include "platform/Object.h"
#include "stack/pdutypes/GnrlzdPDUType.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CZuDV;
class CZuDTD;

// The definition source of an item: -1 the document itself, else the index of the include.
struct CZuSDLDefSrc
{
    CZuSDLDefSrc() = default;
    explicit CZuSDLDefSrc(int32_t v) : m_nValue(v) {}
    bool IsOwn() const { return m_nValue == -1; }
    bool operator==(const CZuSDLDefSrc& o) const { return m_nValue == o.m_nValue; }
    int32_t m_nValue = -1;
};

class CZuEngineRecords
{
public:
    class CUDVar;
    class CUDVarAss;
    class CUDVarOp;
    class CUDVars;
    class CUDVarVals;
    using CUDVarAsses = CArrayEx<CUDVarAss>;
    class CUDVarOps;
    class CEvent;
    class CSendCache;
    class CSDLProcessState;
    class CTextIncludesGroupCompiled;
};

// The hook of the operations subsystem through which a variable's value is set; its default
// serves until the higher subsystem installs its own. The conversions that the operation
// functions use are engine/exec/Conversions.h.
struct ZuValueOpHooks
{
    // Sets a variable's value (the operations subsystem's value setter): takes a copy of val.
    void (*setVarValue)(CZuEngineRecords::CUDVar& var, const CZuDV* val) = nullptr;
};
ZuValueOpHooks& ZuGetValueOpHooks();

// One row of the operation-kind table.
struct ZuUDVarOpKind
{
    int32_t (*fn)(CZuDV* x, CZuDV* y); // null: carried out by the operations executor
    const char* name;
    const char* templ;
};
constexpr int32_t ZU_UDVAROP_KIND_COUNT = 16;
// The row of a kind code, or null above 15.
const ZuUDVarOpKind* ZuGetUDVarOpKind(int32_t kind);

// The operation functions (X first, Y second).
int32_t ZuUDVarOpAssign(CZuDV* x, CZuDV* y);
int32_t ZuUDVarOpAdd(CZuDV* x, CZuDV* y);
int32_t ZuUDVarOpSubtract(CZuDV* x, CZuDV* y);
int32_t ZuUDVarOpEqual(CZuDV* x, CZuDV* y);
int32_t ZuUDVarOpNotEqual(CZuDV* x, CZuDV* y);
int32_t ZuUDVarOpGreater(CZuDV* x, CZuDV* y);
int32_t ZuUDVarOpGreaterOrEqual(CZuDV* x, CZuDV* y);
int32_t ZuUDVarOpLess(CZuDV* x, CZuDV* y);
int32_t ZuUDVarOpLessOrEqual(CZuDV* x, CZuDV* y);

class CZuEngineRecords::CUDVarAss
{
public:
    CUDVarAss() = default;
    // Equal when flags, variable names, PDU types, same-type indices, field paths and formula
    // texts are equal (the compiled formula does not count).
    bool operator==(const CUDVarAss& o) const;
    bool IsDisabled() const { return (m_dwFlags & 1) != 0; }
    // The sort order of the step editors.
    bool IsGreater(const CUDVarAss& o) const;
    // The field side as shown: the PDU type's name, its same-type suffix and the field's path
    // (the given field value's own path, else the stored one); with a formula text, that text
    // with every "Packet_field" replaced by it.
    CString GetFieldText(const CZuDV* field = nullptr) const;
    // The assignment as shown for its kind: 0 (send) "field := variable", 1 (receive)
    // "variable := field", 2 (comparison) "variable == field"; empty for other kinds.
    CString GetText(int32_t kind, const CZuDV* field = nullptr) const;

    // Queries of the editors and the executor (engine/queries/).
    CString GetVarName() const { return m_strVarName; }
    CString GetFormulaText() const { return m_strFormula; }
    // The compiled formula, compiled on the first call only (the parse error goes to error when
    // it differs; later calls leave error alone).
    CFormula& GetFormula(CString* error);
    const CZuGnrlzdPDUType& GetPDUType(int32_t* sameTypeIdx) const;
    // The field path with wildcards and indexes made "0" when the first of them is a wildcard.
    CZuValPath GetConcretePath() const;
    // Some path element is ".*", ".+" or decimal digits only.
    bool HasWildcards() const;
    // The concrete path leads to a sub-value of the value.
    bool IsFieldIn(const CZuDV* val) const;
    // The descriptor of the assignment's PDU type. For a whole PCO, the PCO's registered types
    // with flag 0x20 are tried (those at the given indexes, in that order, else all): the first
    // whose default value holds the field path, else the first of them; null when there is none.
    CZuDTD* FindPDUTypeDTD(const CArrayEx<int32_t>* regTypeIndexes = nullptr) const;
    // The check of an edited assignment (operations/checks/): the variable, its type, the PDU
    // field (in the sample packet when given, else in the PDU type's default value), the formula
    // (with checkFormula) and the convertibility of the two types. 1 when acceptable, else 0
    // with the message in outMessage when given; a loose type mismatch is a "warning: " finding
    // that answers 1 without a message wanted (an error with bit 0 of strictTypes).
    int32_t Check(const CUDVars& variables, CZuPDUNode* packet, BOOL checkFormula, CString* outMessage,
                  DWORD strictTypes);

    DWORD m_dwFlags = 0;
    CString m_strVarName;
    CString m_strFormula;
    CZuGnrlzdPDUType m_pduType;
    int32_t m_nSameTypeIdx = -1;
    void* m_pPtr1 = nullptr;
    void* m_pPtr2 = nullptr;
    CZuValPath m_path;
    int32_t m_nValue1 = 0; // nonzero once the formula text was compiled (whether or not it parsed)
    CFormula m_formula;
    int32_t m_nValue2 = -1;
};
// a < b as the step editors sort: IsGreater of b and a.
bool ZuUDVarAssLess(const CZuEngineRecords::CUDVarAss& a, const CZuEngineRecords::CUDVarAss& b);

class CZuEngineRecords::CUDVarOp
{
public:
    // One conversion of a Print's format: the C conversion as handed to the formatter ("%s" when
    // the written one was not valid), the modifier letters F (show the name), L, Q and R (value
    // text flags), and whether it converts integers or reals.
    struct CPrintVarFormat
    {
        CString strText;
        int32_t bF = 0;
        int32_t bL = 0;
        int32_t bQ = 0;
        int32_t bR = 0;
        int32_t bInteger = 0;
        int32_t bReal = 0;
    };
    static constexpr BYTE optDisabled = 0x1;
    static constexpr BYTE optInColumn = 0x2;
    static constexpr BYTE optToReport = 0x4;
    static constexpr BYTE optToWatch = 0x10;

    CUDVarOp() = default;
    bool IsDisabled() const { return (m_bOptions & optDisabled) != 0; }
    bool IsInColumn() const { return (m_bOptions & optInColumn) != 0; }
    bool IsToReport() const { return (m_bOptions & optToReport) != 0; }
    bool IsToWatch() const { return (m_bOptions & optToWatch) != 0; }
    // The editor's check boxes: switched off, "Print in column", "Report", "Watch".
    void SetDisabled(int on) { SetOption(optDisabled, on); }
    void SetPrintInColumn(int on) { SetOption(optInColumn, on); }
    void SetReport(int on) { SetOption(optToReport, on); }
    void SetWatch(int on) { SetOption(optToWatch, on); }
    void SetOption(BYTE bit, int on) { m_bOptions = static_cast<BYTE>(on ? (m_bOptions | bit) : (m_bOptions & ~bit)); }
    // Kinds 3, 5 and 6 take arguments.
    bool HasArgs() const { return m_nKind == 3 || m_nKind == 5 || m_nKind == 6; }

    // Queries of the editors and the executor (engine/queries/).
    bool HasTarget() const;
    bool HasExprOrCall() const;
    bool HasExpr() const;
    // Kinds that act rather than compare: 0 to 6, 13 and 15.
    static bool IsAction(int32_t kind);
    // Adds the target and the variables that the expression or the arguments name (whole words,
    // case-insensitive) to the name set, each once.
    void CollectVarNames(const CUDVars& vars, CArrayEx<CString>& names) const;
    // The type that the target X stands for, or null (error: unknown identifier or path error).
    CZuDTD* GetTargetDTD(const CUDVars& vars, CString* error);

    // The editors' kind predicates (the template of the kind names X, Y or a procedure).
    bool IsExecuteApiCall() const { return m_nKind == 6; }
    bool IsExecuteProcedure() const { return m_nKind == 4; }
    bool HasPlainXOperand() const;
    bool HasPlainXOrProcedure() const;
    bool HasYOrExpression() const;
    // The check of an edited operation against the variables it may use (operations/checks/):
    // 1 when acceptable, else 0 with the message in outMessage when given ("warning: " marks a
    // soft finding). Flag bit 0 adds the formula parser's static type check. Trims X and Y.
    int32_t Check(const CUDVars& variables, CString* outMessage, DWORD flags);

    int32_t m_nKind = 0;
    CString m_strX;
    CString m_strY;
    CArrayEx<CString> m_args;
    int32_t m_nValue1 = 0;
    CFormula m_formula;
    CArrayEx<CFormula> m_argFormulas;
    int32_t m_nValue2 = -1;
    int16_t m_nValue3 = -1;
    BYTE m_bOptions = 0;
    CString m_strPrintFormat;
};

class CZuEngineRecords::CUDVarOps : public CArrayEx<CZuEngineRecords::CUDVarOp>
{
};

class CZuEngineRecords::CUDVar
{
public:
    static constexpr DWORD flagGlobal = 0x2;
    static constexpr DWORD flagReadOnly = 0x4;

    CUDVar();
    CUDVar(const CUDVar& src);
    CUDVar& operator=(const CUDVar& src);
    ~CUDVar();

    // Equal identification, the same descriptor object, equal declared-like types and paths,
    // equal flags and equal values (both absent or equal by value).
    bool IsSameDefinition(const CUDVar& o) const;
    // Origin index and definition source both -1.
    bool IsOwn() const { return m_nOrigin == -1 && m_defSrc.IsOwn(); }
    CString GetName() const { return m_ident.GetId(); }
    // Takes the value (owned); the old one is deleted.
    void SetValue(std::unique_ptr<CZuDV> val);
    // The type as shown: the kind name of an own type; for a variable declared like a PDU field
    // the PDU type's name, "." and the path (with definition, " ::= " and the field type's kind
    // name); empty when the field cannot be found.
    CString GetTypeText(BOOL withDefinition) const;

    // Queries (engine/queries/): the variable's own type, or the type of the PDU field it is
    // declared like.
    CZuDTD* GetDTD() const;
    bool IsDeclaredLikeField() const { return m_pDTD == nullptr; }
    const CZuValPath& GetFieldPath() const { return m_likePath; }
    // The value as shown: a primitive value's text, another value's default text, else empty.
    CString GetValueText() const;
    // A new whole value for the variable: a deep copy of its PDU value, else a default value of
    // its PDU type; none when the field path does not reach a field in it.
    std::unique_ptr<CZuDV> MakeValueCopy() const;
    // Copies the value into the field at the variable's path inside the PDU value.
    bool CopyValueToField(CZuDV* pdu) const;

    CZuIdentified m_ident;
    std::unique_ptr<CZuDV> m_pVal;
    std::unique_ptr<CZuDV> m_pVal2;
    CZuDTD* m_pDTD;
    CZuGnrlzdPDUType m_likeType;
    CZuValPath m_likePath;
    DWORD m_dwFlags = 0;
    int32_t m_nOrigin = -1;
    CArrayEx<int> m_indices;
    CZuSDLDefSrc m_defSrc;
    CArrayEx<CZuSDLDefSrc> m_defSrcs;
};

// A document's variables with a name index (names compared as script identifiers).
class CZuEngineRecords::CUDVars : public CObject
{
public:
    CUDVars() = default;
    CUDVars(const CUDVars& src) : CObject(), m_vars(src.m_vars) {}
    int32_t GetCount() const { return static_cast<int32_t>(m_vars.size()); }
    CUDVar& GetAt(int32_t i) { return m_vars[i]; }
    const CUDVar& GetAt(int32_t i) const { return m_vars[i]; }
    // The position of a name (of the last variable of that name), or -1.
    int32_t Find(const char* name) const;
    void Add(const CUDVar& var) { m_vars.push_back(var); }
    // Appends a copy unless the name is empty or already present.
    void AddIfAbsent(const CUDVar& var);
    // The type of a script name: "getTime" the engine clock's, "Settings" the Settings tree's,
    // else the type of the variable of that name; null when there is none (engine/resolve/).
    CZuDTD* GetDTDByName(const char* name) const;
    void RemoveAll() { m_vars.clear(); }

private:
    std::vector<CUDVar> m_vars;
};

// Comparisons and tests that the editors and panes share.
bool ZuStringPairsEqual(const CArrayEx<CArrayEx<CString>>& a, const CArrayEx<CArrayEx<CString>>& b);
CArrayEx<CString> ZuStringPair(const CString& a, const CString& b);
CString ZuListAlternatives(const CArrayEx<CString>& names);
bool IsQdlExtension(const char* ext);
CString ZuGetQdlExtension(BOOL flag);

// A text include: the path of a text definition file and the path of its parser script.
struct CZuTextInclude
{
    CString strFile;
    CString strParser;
    bool operator==(const CZuTextInclude& o) const { return strFile == o.strFile && strParser == o.strParser; }
};

// The dynamic-creation names of copied lists (also their clipboard format names).
constexpr const char* ZU_CLIPBOARD_UDVARASSES = "CZuEngineCUDVarAsses";
constexpr const char* ZU_CLIPBOARD_UDVAROPS = "CZuEngineCUDVarOps";
constexpr const char* ZU_CLIPBOARD_UDVARS = "CZuEngineCUDVars";
// Creates an empty list by its class name; null for an unknown name. The caller owns it.
CObject* ZuCreateUDVarListByName(const char* className);
