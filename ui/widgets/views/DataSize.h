// The size of the data a data object offers in a format.
#pragma once

#include "platform/Types.h"

#include <wx/dataobj.h>

// Bytes offered in format; 0 when the format is not offered.
UINT GetDataSize(const wxDataObject* data, const wxDataFormat& format);
