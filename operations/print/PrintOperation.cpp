#include "operations/print/PrintOperation.h"

#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/resolve/Resolve.h"
#include "operations/exec/OperationCompile.h"
#include "operations/formula/FormulaNode.h"
#include "operations/formula/FormulaValue.h"
#include "operations/print/PrintFormat.h"

#include <climits>
#include <vector>

namespace {

// Value-text flags of a directive's options.
constexpr DWORD kNoQuotes = 1024; // lacks Q
constexpr DWORD kRaw = 0x8200;    // R
constexpr DWORD kNoLengths = 64;  // lacks L

DWORD TextFlags(const CZuPrintVarFormat* dir)
{
    if (!dir) return 0;
    DWORD flags = 0;
    if (!dir->bQ) flags |= kNoQuotes;
    if (dir->bR) flags |= kRaw;
    if (!dir->bL) flags |= kNoLengths;
    return flags;
}

// The formula value taken to the nearest integer (halves away from minus infinity, as the
// number's fraction is never negative) and clamped to 32 bits.
int32_t NearestInt32(const CFormula::Value& v)
{
    int64_t r = v.whole;
    if (v.fraction >= 0.5 && r < INT64_MAX) ++r;
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}

CString FormulaText(const CFormula::Value& v)
{
    CFormulaValue text;
    ZuFromEngineValue(text, CFormula::Value(v));
    return text.GetText();
}

// The state of one execution: the heading, the pending pieces and the watch text.
class CPrintRun
{
public:
    CPrintRun(ZuOperationCall& call) : m_call(call), m_watch(call.op->IsToWatch()) {}

    void AppendHeading(const CString& text) { m_heading.GetText() += text; }
    void AppendWatch(const CString& text)
    {
        if (m_watch) m_watchText += text;
    }
    void AppendValueWatch(const CString& text, bool numeric)
    {
        if (!m_watch) return;
        if (!m_watchText.IsEmpty()) m_watchText += "\n";
        if (!numeric) m_watchText += "$";
        m_watchText += text;
    }
    bool WatchEmpty() const { return m_watchText.IsEmpty(); }
    bool HeadingTextEmpty() const { return m_heading.GetText().IsEmpty(); }
    CZuFormatted& Heading() { return m_heading; }
    void AddPending(CZuFormatted piece) { m_pending.push_back(std::move(piece)); }

    void Emit()
    {
        if (m_pending.size() == 1) {
            m_heading.Append(m_pending[0]);
        } else {
            for (const CZuFormatted& piece : m_pending)
                if (!piece.IsLeaf()) m_heading.Add(piece);
        }
        const CZuScriptPos* pos = &m_call.pos;
        m_call.engine->LogPrint(m_heading, pos, m_call.op->IsToReport() ? 1 : 0, m_watchText);
        m_heading = CZuFormatted();
        m_pending.clear();
        m_watchText.Empty();
    }

private:
    ZuOperationCall& m_call;
    const bool m_watch;
    CZuFormatted m_heading;
    std::vector<CZuFormatted> m_pending;
    CString m_watchText;
};

} // namespace

int32_t ZuExecutePrint(ZuOperationCall& call)
{
    CZuEngine* engine = call.engine;
    CZuUDVarOp& op = *call.op;
    if (engine->GetVerbosity() < 0) return 1;

    // The last format parsed on this thread is kept: a Print in a loop parses it once.
    thread_local CString lastFormat;
    thread_local CArrayEx<CString> literals;
    thread_local CArrayEx<CString> labels;
    thread_local CArrayEx<CZuPrintVarFormat> parsed;
    const bool hasFormat = !op.m_strPrintFormat.IsEmpty();
    if (hasFormat && op.m_strPrintFormat != lastFormat) {
        lastFormat.Empty();
        literals.RemoveAll();
        labels.RemoveAll();
        parsed.RemoveAll();
        CString format = op.m_strPrintFormat;
        ZuParsePrintFormat(format, literals, labels, parsed);
        lastFormat = op.m_strPrintFormat;
    }
    // Copies: the cache may change while the values are computed, and a numeric conversion
    // that falls back to %s does so for this execution only.
    CArrayEx<CString> literalList;
    CArrayEx<CString> labelList;
    CArrayEx<CZuPrintVarFormat> formats;
    if (hasFormat) {
        literalList = literals;
        labelList = labels;
        formats = parsed;
    }

    ZuEvalContext ctx(engine, call.defs, call.instance);
    CPrintRun run(call);
    const int32_t count = static_cast<int32_t>(op.m_argFormulas.GetSize());
    for (int32_t i = 0; i < count; ++i) {
        const CFormula& formula = op.m_argFormulas[i];
        CZuPrintVarFormat* dir = i < formats.GetSize() ? &formats[i] : nullptr;
        const DWORD flags = TextFlags(dir);
        const bool numericConversion = dir && (dir->bInteger || dir->bReal);

        // 1. The value and its text.
        CZuFormatted piece;
        CFormula::Value number;
        bool numeric = false;
        bool stored = false;
        CString error;
        CZuDV* value = formula.IsCompiled() ? ZuResolveFormulaValue(formula, ZuResolveVariableOperand, &ctx, call.defs,
                                                                    call.instance, error)
                                            : nullptr;
        if (value) {
            stored = true;
            numeric = ZuAsIntegerDV(value) != nullptr;
            // An integer under a numeric conversion prints the converted number alone.
            if (numericConversion && numeric)
                ZuDVToFormulaValue(value, number, ZU_INDEX_VALUE, true);
            else
                value->ToFormattedLine(piece, flags, nullptr);
        } else if (!error.IsEmpty()) {
            piece.SetText(error);
        } else {
            number = formula.Evaluate(ZuResolveVariableOperand, &ctx);
            numeric = number.IsNumber();
            CZuDV* scratch = nullptr;
            if (!number.IsEmpty() && dir && (dir->bL || dir->bQ || dir->bR))
                scratch = engine->MakeScratchValue(number, number.IsNumber() && number.fraction != 0);
            if (scratch)
                scratch->ToFormattedLine(piece, flags, nullptr);
            else
                piece.SetText(FormulaText(number));
        }

        // 2. The conversion.
        CString text = piece.GetText();
        bool showName = stored;
        if (dir) {
            if (numericConversion && numeric && number.IsNumber()) {
                text = dir->bReal ? ZuFormatPrintReal(*dir, static_cast<double>(number.whole) + number.fraction)
                                  : ZuFormatPrintInteger(*dir, NearestInt32(number));
            } else {
                if (numericConversion) {
                    dir->strText = "%s";
                    dir->bInteger = 0;
                    dir->bReal = 0;
                }
                text = ZuFormatPrintText(*dir, text.GetString());
            }
            showName = dir->bF != 0;
        }
        // 3. The name.
        if (showName) text = (i < op.m_args.GetSize() ? op.m_args[i] : formula.GetText()) + " = " + text;

        // 4. The literal before the value.
        const bool hasLiteral = i < literalList.GetSize();
        if (hasLiteral) {
            CString literal = literalList[i];
            for (int cut; (cut = literal.Find("\\n")) >= 0;) {
                const CString before = literal.Left(cut);
                run.AppendHeading(before);
                run.AppendWatch(before);
                run.Emit();
                literal = literal.Mid(cut + 2);
            }
            const CString label = i < labelList.GetSize() ? labelList[i] : CString();
            if (!dir || dir->bF)
                literal += label;
            else
                text = label + text;
            run.AppendHeading(literal);
            if (!run.WatchEmpty()) run.AppendWatch(literal);
        }
        // 6. The separator.
        if (!hasLiteral && !run.HeadingTextEmpty()) run.AppendHeading(", ");
        // 7. The value text.
        run.AppendHeading(text);
        run.AppendValueWatch(text, numeric);
        // 8. Column or pending.
        piece.SetText(text);
        if (!hasFormat && op.IsInColumn()) {
            run.Heading().Append(piece);
            if (!run.Heading().IsEmpty()) run.Emit();
        } else {
            run.AddPending(std::move(piece));
        }
    }
    // The trailing text.
    if (count < literalList.GetSize()) {
        const CString tail = literalList[count] + (count < labelList.GetSize() ? labelList[count] : CString());
        run.AppendHeading(tail);
        run.AppendWatch(tail);
    }
    if (!run.HeadingTextEmpty()) run.Emit();
    return 1;
}

void ZuInstallPrintOperation()
{
    ZuSetOperationKindHandler(3, ZuExecutePrint);
}
