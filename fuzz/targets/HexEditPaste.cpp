// Clipboard data pasted into the hex editor: octet 0 picks the form (the binary block of a byte
// count and the bytes, or text read as hex pairs), octet 1 where the selection lies; the rest is
// the clipboard's content. A count beyond the bytes that came, or any text, must never write past
// what the bytes back.
#include "ui/step_editors/pdu_wizard/model/HexEditCore.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const bool binary = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    CHexEditCore core;
    const BYTE initial[] = {0x10, 0x20, 0x30, 0x40};
    core.SetData(initial, sizeof initial);
    core.SetSel(data[1] % 6 == 5 ? -1 : data[1] % 6, data[1] % 6);
    core.m_getClipboard = [&](std::vector<BYTE>& bytes, CString& out) {
        out = text.c_str();
        if (!binary) return false;
        bytes = ZuBinaryClipboardBytes(data + 2, size - 2);
        return true;
    };
    core.Paste();
    std::vector<BYTE> pattern;
    if (ZuHexTextToBytes(text.c_str(), pattern, true)) core.FindNext(text.c_str(), (data[0] & 2) != 0);
    return 0;
}
