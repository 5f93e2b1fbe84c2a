#include "foundation/errors/SeverityText.h"

const char* ZuGetSeverityText(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return "Error";
    case MB_ICONEXCLAMATION: return "Warning";
    case MB_ICONASTERISK: return "Information";
    default: return "Attention";
    }
}

void ZuAddDefaultIcon(UINT& style)
{
    if (style & MB_ICONMASK) return;
    switch (style & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL: style |= MB_ICONEXCLAMATION; break;
    case MB_YESNOCANCEL:
    case MB_YESNO: style |= MB_ICONQUESTION; break;
    default: break;
    }
}
