// Print formats: the printf-like text of a Print operation split into literal texts, labels and
// one conversion record per argument, and the formatting of one value by such a record.
#pragma once

#include "engine/records/UserVariables.h"

using CZuPrintVarFormat = CZuEngineRecords::CUDVarOp::CPrintVarFormat;

// Splits format (consumed: empty on return) and appends to the three lists. The literal and
// label lists end with one entry more than the conversion list.
void ZuParsePrintFormat(CString& format, CArrayEx<CString>& literals, CArrayEx<CString>& labels,
                        CArrayEx<CZuPrintVarFormat>& formats);

// Copies the record to the index, growing the list to index + 1 when needed.
void ZuSetPrintVarFormat(CArrayEx<CZuPrintVarFormat>& formats, int32_t index, const CZuPrintVarFormat& format);

// Widths and precisions above this are printed as this.
constexpr int32_t ZU_PRINT_MAX_WIDTH = 4096;

// The value printed by the record's conversion. Only a conversion text that the parser rebuilt
// is used (a "%", flags, width, precision and one conversion character); anything else prints as
// "%s". Widths and precisions are clamped to ZU_PRINT_MAX_WIDTH. An integer conversion takes
// the whole number, a real one the number as a double; "%s" and "%c" of texts take the text.
CString ZuFormatPrintInteger(const CZuPrintVarFormat& format, int64_t value);
CString ZuFormatPrintReal(const CZuPrintVarFormat& format, double value);
CString ZuFormatPrintText(const CZuPrintVarFormat& format, const char* text);
