// Display text of values: each kind's own one-line text under the display flags, the display
// line with the descriptor's decorations, the tree of named lines, and the editable text form.
#pragma once

#include "datatypes/model/DVKinds.h"
#include "foundation/text/Formatted.h"

#include <vector>

// Display flags.
constexpr DWORD ZU_DISP_QUOTE_MASK = 0xF;        // quote style of the editable form (3: single quotes)
constexpr DWORD ZU_DISP_EDITABLE = 0x10;         // editable form
constexpr DWORD ZU_DISP_NO_COMPOSED = 0x20;      // no "{...}" marker
constexpr DWORD ZU_DISP_NO_COUNT = 0x40;         // no count prefix; character strings quote an empty text
constexpr DWORD ZU_DISP_NO_NAMES = 0x80;         // no named bits, no named-value decoration
constexpr DWORD ZU_DISP_NO_QUOTES = 0x400;       // character strings without quotes
constexpr DWORD ZU_DISP_ENCPOS = 0x800;          // encoding positions appended
constexpr DWORD ZU_DISP_FIELDS_MARKER = 0x1000;  // octet strings with fields show only the marker
constexpr DWORD ZU_DISP_NO_ELEM_COUNT = 0x2000;  // arrays show no element count
constexpr DWORD ZU_DISP_SHORT_OCTETS = 0x4000;   // octet strings show at most 5 octets
constexpr DWORD ZU_DISP_BITS_ON_LINES = 0x10000; // named bits on lines of their own
constexpr DWORD ZU_DISP_NO_ARC_NAMES = 0x40000;  // object identifiers without arc names

// Fixed combinations.
constexpr DWORD ZU_DISP_PLAIN = 0x24E0;
constexpr DWORD ZU_DISP_DETAILED = 0x424E0;

// The value's own text (the kind's FormatVal), with the number of characters that precede the
// value proper.
void ZuFormatVal(const CZuDV* val, CString& text, DWORD dispFlags, int32_t* prefixLen = nullptr);
// The display line: raw data shown instead of a replaced value (unless editable), else the own
// text completed by the descriptor's decorations.
void ZuValToStr(const CZuDV* val, CString& out, DWORD dispFlags, const void* fmtOpts = nullptr,
                int32_t* prefixLen = nullptr);
CString ZuValToStr(const CZuDV* val, DWORD dispFlags);
// The tree of named lines: "name = text", one sub-piece per sub-value.
void ZuValToFormattedLine(const CZuDV* val, CZuFormatted& out, DWORD dispFlags, const char* name,
                          const void* fmtOpts = nullptr);
// The display line under the fixed combinations; "[raw data]" for a value replaced by raw data.
CString ZuGetDisplayText(const CZuDV* val, BOOL detailed, const void* fmtOpts = nullptr);
// The descriptor's completion of a display line: encoding positions (0x800) and the name of an
// equal named value (unless 0x10 or 0x80).
void ZuFormatValDecorations(const CZuDTD* dtd, const CZuDV* val, CString& text, DWORD dispFlags);
// The text between two quote characters of the quote style (no escaping).
CString ZuQuoteValText(const char* text, DWORD dispFlags);
// Appends the placeholder values of the tree, depth first.
void ZuCollectPlaceHolderVals(const CZuDV* val, std::vector<CZuDV*>& out);
// The identifier of the protocol object (PCO) behind a dispatch object; false when it is none.
// The protocol stack model installs it; generic VARIANT values holding a PCO show "PCO " + id.
using ZuPCOIdentifierFn = bool (*)(IDispatch* disp, CString& id);
void ZuSetPCOIdentifierHook(ZuPCOIdentifierFn fn);
// The value (descriptor) object behind a script's dispatch object; null when the object is not
// a dispatch face of the system, its object is not a value (descriptor), or it is gone.
CZuDV* ZuDVFromDispatch(IDispatch* disp);
CZuDTD* ZuDTDFromDispatch(IDispatch* disp);
// Removes every occurrence of the character; answers how many went.
int32_t ZuRemoveChar(CString& text, char ch);
