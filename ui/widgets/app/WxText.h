// Texts between the program's byte strings and the toolkit's strings: the bytes are UTF-8.
#pragma once

#include "platform/String.h"

#include <wx/string.h>

inline wxString ZuWx(const CString& s)
{
    return wxString::FromUTF8(s.GetString());
}

inline CString ZuText(const wxString& s)
{
    return CString(s.utf8_str().data());
}
