#include "capture/calls/PartyField.h"

#include <cstring>

void FormatPartyField(BYTE* field, const char* text)
{
    std::memset(field, 0, kPartyFieldSize);
    if (!text) return;
    if (text[0] == '@') {
        field[0] = '@';
        return;
    }
    const size_t length = std::strlen(text);
    if (length < kPartyFieldSize) {
        std::memcpy(field, text, length);
        return;
    }
    std::memcpy(field, text, kPartyFieldSize - 4);
    std::memcpy(field + kPartyFieldSize - 4, "...", 3);
}
