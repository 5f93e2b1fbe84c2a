// The text of signalling point codes: split into up to four fields of given bit widths, shown
// in decimal or hex and joined with "-", or replaced by an alias. The display settings are the
// first part of the decoding settings record, which the decoding-settings layer owns and
// installs; until then the defaults hold.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/Archive.h"
#include "platform/String.h"
#include "platform/Types.h"

// One alias of a point code.
struct opc_alias
{
    DWORD code = 0;
    BYTE flag24 = 0; // set when the alias is for a 24-bit point code
    CString alias;

    // Archive form: the code (32-bit), the flag (8-bit), the alias (string form).
    void Serialize(CArchive& ar);
    bool operator==(const opc_alias& other) const
    {
        return code == other.code && flag24 == other.flag24 && alias == other.alias;
    }
};

// The point-code display settings.
struct CZuPointCodeSettings
{
    BYTE widths[4] = {14, 0, 0, 0}; // field widths in bits, most significant field first; 0 = none
    BYTE hex = 0;                   // fields in hexadecimal instead of decimal
    BYTE useAliases = 1;
    BYTE spare[2] = {};
    CArrayEx<opc_alias> aliases;
};

// The text of a point code (empty for 0xFFFFFFFF). plain, when given, tells whether the text is
// the plain decimal number.
CString ZuPointCodeText(DWORD code, bool is24Bit, const CZuPointCodeSettings& settings, bool* plain = nullptr);

// The settings in force: those the decoding-settings layer installed, else the defaults. A null
// hook restores the defaults.
using ZuPointCodeSettingsHook = const CZuPointCodeSettings& (*)();
void ZuSetPointCodeSettingsHook(ZuPointCodeSettingsHook hook);
const CZuPointCodeSettings& ZuGetPointCodeSettings();
