// "Copy as bytes" of an Output pane row: a row whose text holds "(hex):" gives the octets written
// after it, continued on the following sibling rows while the text ends in the wrap mark "...".
#pragma once

#include "ui/widgets/trees/model/TreeItems.h"

#include <cstdint>
#include <vector>

// The octets of a hex text: bracketed parts removed, blanks folded; each blank-separated word an
// even number of hex digits. Any other word gives no octets at all.
std::vector<uint8_t> ZuParseHexOctets(const CString& text);
// The text after "(hex):" of row, joined with its continuation rows (empty without "(hex):").
CString ZuHexRowText(HTREEITEM row);
// The octets of a row (empty when it holds none), and their clipboard block under
// "BinaryData-358349" (empty without octets).
std::vector<uint8_t> ZuHexRowOctets(HTREEITEM row);
std::vector<BYTE> ZuHexRowBinaryBlock(HTREEITEM row);
