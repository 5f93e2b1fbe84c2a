// Small helpers that shorten the construction calls of the protocol definitions: building the
// transformer and segment-stream identifier lists handed to the stack model, and the open-type
// view of a registered type. (The vendor table's registration call is ZuAddVendor, beside the
// vendor map.)
#pragma once

#include "datatypes/datatypes.h"
#include "stack/model/PCO.h"
#include "stack/model/Transformer.h"

// A copy of the list with the transformer appended; the given list is left unchanged.
CArrayEx<CZuPCO::CTransformer*> ZuAppendTransformer(const CArrayEx<CZuPCO::CTransformer*>& transformers,
                                                    CZuPCO::CTransformer* transformer);

// A copy of the list with a copy of the extender appended; the given list is left unchanged.
CArrayEx<CZuPCO::CTransformer::CSegStreamIdExtender>
AppendStreamIdExtender(const CArrayEx<CZuPCO::CTransformer::CSegStreamIdExtender>& extenders,
                       const CZuPCO::CTransformer::CSegStreamIdExtender& extender);

// The descriptor's open-type view, or null (also for null).
CZuDTDOpen* ZuAsOpen(CZuDTD* dtd);
