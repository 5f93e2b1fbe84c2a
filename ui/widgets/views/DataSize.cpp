#include "ui/widgets/views/DataSize.h"

UINT GetDataSize(const wxDataObject* data, const wxDataFormat& format)
{
    if (!data || !data->IsSupported(format, wxDataObject::Get)) return 0;
    return UINT(data->GetDataSize(format));
}
