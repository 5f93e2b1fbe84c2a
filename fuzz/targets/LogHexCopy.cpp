// Row texts of the Output pane given to "Copy as bytes": the texts come from decoded packets
// (outside bytes). The input is split at line ends into sibling rows; whatever they hold, the
// octets are read without a crash, and the clipboard block reads back to the same octets.
#include "ui/panes/model/LogHexCopy.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTreeItems tree;
    HTREEITEM first = nullptr;
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            HTREEITEM row = tree.InsertItem(CString(line.c_str()));
            if (!first) first = row;
            line.clear();
        } else if (data[i] != 0) {
            line += static_cast<char>(data[i]);
        }
    }
    const std::vector<uint8_t> octets = ZuHexRowOctets(first);
    const std::vector<BYTE> block = ZuHexRowBinaryBlock(first);
    std::vector<BYTE> back;
    if (!octets.empty() && (!ZuReadBinaryBlock(block.data(), block.size(), back) || back != octets)) std::abort();
    // The first row's text as a copy text (its columns joined by tabs).
    const std::vector<BYTE> text = ZuHexTextBinaryBlock(first->text);
    if (!text.empty() && !ZuReadBinaryBlock(text.data(), text.size(), back)) std::abort();
    return 0;
}
