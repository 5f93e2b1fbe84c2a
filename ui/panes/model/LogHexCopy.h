// "Copy as bytes" of an Output pane row: a row whose text holds "(hex):" gives the octets written
// after it, continued on the following sibling rows while the text ends in the wrap mark "...".
// The lower-case text style writes the same octets as "N octets: 0a 1b ..." (no "(hex)"): the
// octets after such a count are taken too.
#pragma once

#include "ui/widgets/trees/model/TreeItems.h"

#include <cstdint>
#include <vector>

// The octets of a hex text: bracketed parts removed, blanks folded; each blank-separated word an
// even number of hex digits. Any other word gives no octets at all.
std::vector<uint8_t> ZuParseHexOctets(const CString& text);
// The text after "(hex):" (or "N octets: ") of row, joined with its continuation rows (empty
// without either).
CString ZuHexRowText(HTREEITEM row);
// The octets of a row (empty when it holds none), and their clipboard block under
// "BinaryData-358349" (empty without octets).
std::vector<uint8_t> ZuHexRowOctets(HTREEITEM row);
std::vector<BYTE> ZuHexRowBinaryBlock(HTREEITEM row);
// The block of one row's copy text (its columns joined by tabs): a field row shows its octets in
// the value column, not in the row's own text.
std::vector<BYTE> ZuHexTextBinaryBlock(const CString& text);
