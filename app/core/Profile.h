// The per-user profile of the program: sections under the key Software\Tessvar\Marlowin of the
// per-user store. Section names keep their "\" between levels in the code; this is the one place
// that turns them into the store's "/".
#pragma once

#include "platform/String.h"

#include <vector>

// The store's key of a section.
CString ZuProfileKey(const CString& section);

// A binary value; false when it is absent or not binary.
bool ZuProfileGetBinary(const CString& section, const CString& entry, std::vector<BYTE>& out);
bool ZuProfileWriteBinary(const CString& section, const CString& entry, const std::vector<BYTE>& bytes);
// An integer value (a stored number); the default when absent or of another type.
int32_t ZuProfileGetInt(const CString& section, const CString& entry, int32_t defaultValue);
bool ZuProfileWriteInt(const CString& section, const CString& entry, int32_t value);

// A string value; false when absent or not a string.
bool ZuProfileGetString(const CString& section, const CString& entry, CString& out);
bool ZuProfileWriteString(const CString& section, const CString& entry, const CString& text);
